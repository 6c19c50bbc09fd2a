#include "lsd/ElementKeywordSetHolder.h"

#include <algorithm>

#include "lsd/Element.h"
#include "lsd/GameComputations.h"

namespace LSD {

namespace {
const KeywordEntry kNoKeywordEntry;
}

ElementKeywordSetHolder::~ElementKeywordSetHolder()
{
    keywords.clear();
}

void ElementKeywordSetHolder::ChooseAnimation(Element& element)
{
    if (!upToDate && computations) {
        keywords.clear();
        computations->ComputeKeywords(keywords, element, true, groups);
    }
    upToDate = true;
    selected = stack.empty() ? -1 : int32_t(stack.size()) - 1;
}

const KeywordEntry& ElementKeywordSetHolder::GetCurrentKeywords() const
{
    return selected >= 0 && size_t(selected) < stack.size() ? stack[size_t(selected)] : kNoKeywordEntry;
}

void ElementKeywordSetHolder::AddKeywordGroup(const std::string& group)
{
    if (std::find(groups.begin(), groups.end(), group) == groups.end())
        groups.push_back(group);
    upToDate = false;
}

void ElementKeywordSetHolder::PushKeywords(SYS::Symbol keyword, int32_t count)
{
    stack.push_back(KeywordEntry{keyword, count});
}

void ElementKeywordSetHolder::PopKeywords()
{
    if (stack.empty())
        return;
    if (selected == int32_t(stack.size()) - 1)
        selected = -1;
    stack.pop_back();
}

void ElementKeywordSetHolder::Clear()
{
    selected = -1;
    stack.clear();
}

void ElementKeywordSetHolder::OnAnimationEnded()
{
    if (selected >= 0 && size_t(selected) < stack.size()) {
        KeywordEntry& entry = stack[size_t(selected)];
        if (!entry.IsEndless() && --entry.count <= 0 && size_t(selected) + 1 == stack.size())
            stack.pop_back();
    }
    selected = stack.empty() ? -1 : int32_t(stack.size()) - 1;
}

} // namespace LSD
