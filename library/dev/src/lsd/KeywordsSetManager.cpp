/*
 * Splits texts into keyword sets and keeps them on a counted stack, where a pushed set takes
 * effect only once Advance has made it current.
 */
#include "library/dev/src/lsd/KeywordsSetManager.h"

#include <boost/regex.hpp>

namespace LSD {

KeywordSet SplitKeywords(const std::string& text)
{
    // The match is greedy: "ABRun_2x" gives the single word "ABRun_2", and the "x" is dropped.
    static const boost::regex word("\\u+\\l*(_*\\d+)?");
    KeywordSet words;
    for (boost::sregex_iterator it(text.begin(), text.end(), word), end; it != end; ++it)
        words.insert(SYS::Symbol::FromString(it->str()));
    return words;
}

void KeywordsSetManager::Push(const std::string& text, int32_t count)
{
    Entry entry;
    entry.words = SplitKeywords(text);
    entry.repeatForever = count <= 0;
    entry.remaining = count;
    stack.push_front(std::move(entry));
}

void KeywordsSetManager::PopTop()
{
    // The pointer must be cleared before the pop, or it would refer to a destroyed entry.
    if (current == &stack.front())
        current = nullptr;
    stack.pop_front();
}

void KeywordsSetManager::Advance()
{
    if (stack.empty())
        return;
    // For a lone entry pushed with count 2, the first call only selects it, the second leaves 1,
    // and the third reaches 0 and removes it.
    if (current && !current->repeatForever) {
        --current->remaining;
        if (current->remaining <= 0)
            PopTop();
    }
    if (!stack.empty())
        current = &stack.front();
}

void KeywordsSetManager::Pop()
{
    if (!stack.empty())
        PopTop();
}

void KeywordsSetManager::Clear()
{
    current = nullptr;
    stack.clear();
}

const KeywordSet& KeywordsSetManager::GetCurrent() const
{
    static const KeywordSet none;
    return current ? current->words : none;
}

} // namespace LSD
