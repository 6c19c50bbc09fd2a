#pragma once

#include <string>
#include <vector>

#include "library/dev/src/lsd/KeywordConfiguration.h"
#include "library/dev/src/lsd/KeywordsSetManager.h"

namespace LSD {

class Element;
class GameComputationsInterface;

class KeywordSetHolder
{
public:
    virtual ~KeywordSetHolder() = default;
    virtual void Evaluate(Element& element) = 0;
    virtual const KeywordSet& GetKeywordSet() const = 0;
    // The current pushed entry's words, or an empty set.
    virtual const KeywordSet& GetCurrentKeywords() const = 0;
};

// One element's keywords: the set its situation gives (evaluated through the
// engine's keyword configuration) and its stack of pushed sets.
class ElementKeywordSetHolder : public KeywordSetHolder
{
public:
    explicit ElementKeywordSetHolder(GameComputationsInterface* computations) : computations(computations) {}
    ~ElementKeywordSetHolder() override;

    // Only while not evaluated; the Lua global "elt" is the element meanwhile.
    void Evaluate(Element& element) override;
    const KeywordSet& GetKeywordSet() const override { return keywordSet; }
    const KeywordSet& GetCurrentKeywords() const override { return manager.GetCurrent(); }

    KeywordsSetManager& GetManager() { return manager; }
    const KeywordsSetManager& GetManager() const { return manager; }
    void AddKeywordGroup(const std::string& group);
    bool IsEvaluated() const { return evaluated; }
    // The element's attributes or groups changed.
    void SetOutOfDate() { evaluated = false; }

private:
    GameComputationsInterface* computations;
    std::vector<std::string> groups;
    KeywordSet keywordSet;
    KeywordsSetManager manager;
    bool evaluated = false;
};

} // namespace LSD
