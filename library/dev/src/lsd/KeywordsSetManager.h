#pragma once

#include <cstdint>
#include <deque>
#include <set>
#include <string>

#include "library/dev/src/sys/Symbol.h"

namespace LSD {

using KeywordSet = std::set<SYS::Symbol>;

// The words of a text: each run of capitals, lower-case letters and an
// optional "_2"-like suffix ("WalkFastLeft" gives Walk, Fast, Left); the rest
// is ignored.
KeywordSet SplitKeywords(const std::string& text);

// An element's stack of pushed keyword sets, the top at the front.
class KeywordsSetManager
{
public:
    struct Entry
    {
        KeywordSet words;
        bool repeatForever = false;
        int32_t remaining = 0;
    };

    KeywordsSetManager() = default;
    KeywordsSetManager(const KeywordsSetManager&) = delete;
    KeywordsSetManager& operator=(const KeywordsSetManager&) = delete;
    virtual ~KeywordsSetManager() = default;

    // A count of 0 or less never runs out. The current entry stays.
    void Push(const std::string& text, int32_t count);
    // At the end of each animation and right after a push.
    void Advance();
    void Pop();
    void Clear();
    // The current entry's words, or an empty set.
    const KeywordSet& GetCurrent() const;

    bool IsEmpty() const { return stack.empty(); }
    size_t GetSize() const { return stack.size(); }

private:
    void PopTop();

    std::deque<Entry> stack;
    // Into the stack (a deque keeps the other entries in place), or null.
    Entry* current = nullptr;
};

} // namespace LSD
