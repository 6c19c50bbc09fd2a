#pragma once

#include <cstdint>
#include <vector>

#include "lsd/KeywordConfiguration.h"
#include "sys/Symbol.h"

namespace LSD {

class Element;
class GameComputationsInterface;

// One pushed keyword; a count of 0 never runs out.
struct KeywordEntry
{
    SYS::Symbol keyword;
    int32_t count = 0;
    bool IsEndless() const { return count == 0; }
};

class KeywordSetHolder
{
public:
    virtual ~KeywordSetHolder() = default;
    virtual void ChooseAnimation(Element& element) = 0;
    virtual const KeywordSet& GetKeywordSet() const = 0;
    // A shared empty entry when none is selected.
    virtual const KeywordEntry& GetCurrentKeywords() const = 0;
};

// The keyword sets of one element.
class KeywordsSetManager
{
public:
    virtual ~KeywordsSetManager() = default;

protected:
    KeywordSet keywords;
};

class ElementKeywordSetHolder : public KeywordSetHolder, public KeywordsSetManager
{
public:
    explicit ElementKeywordSetHolder(GameComputationsInterface* computations) : computations(computations) {}
    ~ElementKeywordSetHolder() override;

    void ChooseAnimation(Element& element) override;
    const KeywordSet& GetKeywordSet() const override { return keywords; }
    const KeywordEntry& GetCurrentKeywords() const override;

    void AddKeywordGroup(const std::string& group);
    void PushKeywords(SYS::Symbol keyword, int32_t count);
    void PopKeywords();
    void Clear();
    void OnAnimationEnded();
    bool IsStackEmpty() const { return stack.empty(); }
    size_t GetStackSize() const { return stack.size(); }
    bool IsUpToDate() const { return upToDate; }
    void SetOutOfDate() { upToDate = false; }

private:
    GameComputationsInterface* computations;
    std::vector<std::string> groups;
    std::vector<KeywordEntry> stack;
    // Index into the stack, or -1.
    int32_t selected = -1;
    bool upToDate = false;
};

} // namespace LSD
