#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "library/dev/src/lsd/KeywordsSetManager.h"
#include "platform/luaplus/LuaObject.h"
#include "library/dev/src/sys/Symbol.h"

namespace XML { class Element; }

namespace LSD {

class AttributeHolder;
class LoaderInformationInterface;

// A word describing an element's situation, with its condition: an attribute
// that must be set, else a compiled Lua chunk.
class AnimKeyword
{
public:
    AnimKeyword() = default;
    AnimKeyword(const AnimKeyword&) = default;
    AnimKeyword& operator=(const AnimKeyword&) = default;
    virtual ~AnimKeyword();

    // Binds the keyword to the attribute of that name.
    void SetAttribute(const std::string& name);
    // A Lua error is reported and counts as no match.
    bool Matches(const AttributeHolder& attributes, bool luaAllowed) const;

    SYS::Symbol condition;
    LuaPlus::LuaObject luaCondition;
};

using KeywordGroup = std::map<SYS::Symbol, AnimKeyword>;

// The keyword groups read from "keywords.xml" and script-added files; the
// group "default" always applies.
class KeywordConfiguration
{
public:
    explicit KeywordConfiguration(LoaderInformationInterface& information) : information(information) {}
    KeywordConfiguration(const KeywordConfiguration&) = delete;
    KeywordConfiguration& operator=(const KeywordConfiguration&) = delete;
    virtual ~KeywordConfiguration();

    void LoadKeywordDefinitions();
    // Merges the file (first its copy under "ExternalRoot", when there is one).
    void AddKeywordFile(const std::string& path);
    void LoadFile(const std::string& path);
    void SelectKeywords(KeywordSet& result, const AttributeHolder& attributes,
                        const std::vector<std::string>& enabledGroups, bool luaAllowed) const;

    const std::map<std::string, KeywordGroup>& GetGroups() const { return groups; }
    void Clear() { groups.clear(); }

private:
    void ReadGroup(const XML::Element& element, KeywordGroup& group);
    void SelectFromGroup(KeywordSet& result, const std::string& name, const AttributeHolder& attributes,
                         bool luaAllowed) const;

    LoaderInformationInterface& information;
    std::map<std::string, KeywordGroup> groups;
};

} // namespace LSD
