/*
 * Reads keyword definitions from XML into named groups and selects the words whose conditions hold
 * for an element. Loading runs from AddKeywordFile through LoadFile to ReadGroup, which merges
 * into the groups already there. Selection runs from SelectKeywords through SelectFromGroup to
 * AnimKeyword::Matches and only ever adds to the caller's set. Lua conditions are compiled while
 * loading and called at each match.
 */
#include "library/dev/src/lsd/KeywordConfiguration.h"

#include <exception>
#include <memory>

#include <lua.hpp>

#include "library/dev/src/lsd/AttributeHolder.h"
#include "library/dev/src/lsd/LoaderInformationInterface.h"
#include "library/dev/src/lsd/LsdLog.h"
#include "library/dev/src/lua/ErrorReport.h"
#include "platform/luaplus/LuaFunction.h"
#include "library/dev/src/sys/DiskFileSystem.h"
#include "library/dev/src/sys/MultiFileSystem.h"
#include "library/dev/src/xml/Document.h"
#include "library/dev/src/xml/LoadXmlOrBinaryFile.h"

namespace LSD {

AnimKeyword::~AnimKeyword() = default;

void AnimKeyword::SetAttribute(const std::string& name)
{
    condition = SYS::Symbol::FromString(name);
}

bool AnimKeyword::Matches(const AttributeHolder& attributes, bool luaAllowed) const
{
    // An attribute condition decides alone: when it is bound, the Lua chunk is not consulted,
    // whatever luaAllowed says.
    if (condition != SYS::Symbol())
        return attributes.HasAttribute(condition);
    if (!luaAllowed)
        return false;
    try {
        const LuaPlus::LuaObject result = LuaPlus::LuaFunction<LuaPlus::LuaObject>(luaCondition)();
        // Follows Lua's own truth rule: nil and false fail, while 0 or an empty string counts as a
        // match.
        return !result.IsNil() && !(result.IsBoolean() && !result.GetBoolean());
    } catch (const LuaPlus::LuaException& exception) {
        LUA::ReportException(exception);
        return false;
    }
}

KeywordConfiguration::~KeywordConfiguration() = default;

void KeywordConfiguration::LoadKeywordDefinitions()
{
    // Starts afresh, so files merged earlier through AddKeywordFile have to be added again after
    // this call.
    groups.clear();
    AddKeywordFile(SYS::JoinPath(information.GetDataRoot("Models"), "keywords.xml"));
}

void KeywordConfiguration::AddKeywordFile(const std::string& path)
{
    SYS::MultiFileSystem& files = SYS::MultiFileSystem::Instance();
    const std::string external = information.GetDataRoot("ExternalRoot");
    if (!external.empty()) {
        const std::string externalPath = SYS::JoinPath(external, path);
        if (files.Exists(externalPath))
            LoadFile(externalPath);
    }
    // Read after the external copy, so this file has the last word: if "Walk" has condition "a"
    // there and "b" here, it ends up with "b".
    if (files.Exists(path))
        LoadFile(path);
}

void KeywordConfiguration::LoadFile(const std::string& path)
{
    SYS_LOG_INFO(Logger(), "KeywordConfiguration", "Loading keywords definitions: %s", path.c_str());
    try {
        const std::unique_ptr<XML::Document> document(
            XML::LoadXmlOrBinaryFile(SYS::MultiFileSystem::Instance().FindFile(path)));
        const XML::Element* const root = document ? document->GetRoot() : nullptr;
        if (!root)
            return;
        ReadGroup(*root, groups["default"]);
        for (const XML::Element* group = root->FindChild("group"); group; group = group->FindNextSibling("group")) {
            // The preset name serves a group without a name attribute; its words join those placed
            // directly under the root.
            std::string name = "default";
            group->GetAttribute("name", name);
            ReadGroup(*group, groups[name]);
        }
    } catch (const std::exception&) {
        // What was read so far stays.
    }
}

void KeywordConfiguration::ReadGroup(const XML::Element& element, KeywordGroup& group)
{
    for (const XML::Element* anim = element.FindChild("anim"); anim; anim = anim->FindNextSibling("anim")) {
        std::string word;
        if (!anim->GetAttribute("word", word))
            continue;
        // A repeated word gets its existing entry back, which is how several files merge into one
        // group.
        AnimKeyword& keyword = group[SYS::Symbol::FromString(word)];
        std::string condition;
        if (anim->GetAttribute("condition", condition)) {
            keyword.SetAttribute(condition);
            continue;
        }
        const std::string text = anim->GetText();
        LuaPlus::LuaState* const state = information.GetLuaState();
        if (text.empty() || !state)
            continue;
        lua_State* const L = state->GetCState();
        const int top = lua_gettop(L);
        // This compiles the chunk without running it. The word becomes the chunk name, so Lua's
        // error messages point to the keyword.
        if (luaL_loadbuffer(L, text.data(), text.size(), word.c_str()) != 0) {
            if (lua_type(L, -1) == LUA_TSTRING)
                SYS_LOG_ERROR(Logger(), "KeywordConfiguration", "%s", lua_tostring(L, -1));
        } else {
            keyword.luaCondition = LuaPlus::LuaObject(state, -1);
        }
        // Either the compiled chunk or the error message is still on the Lua stack. Restoring the
        // height drops it, after the LuaObject was built from it.
        lua_settop(L, top);
    }
}

void KeywordConfiguration::SelectKeywords(KeywordSet& result, const AttributeHolder& attributes,
                                          const std::vector<std::string>& enabledGroups, bool luaAllowed) const
{
    // The result is not cleared first, and being a set it absorbs duplicates. Naming "default" or
    // a group twice adds no word, though its conditions are tested again.
    SelectFromGroup(result, "default", attributes, luaAllowed);
    for (const std::string& name : enabledGroups)
        SelectFromGroup(result, name, attributes, luaAllowed);
}

void KeywordConfiguration::SelectFromGroup(KeywordSet& result, const std::string& name,
                                           const AttributeHolder& attributes, bool luaAllowed) const
{
    // Looks the group up without creating it, so an enabled name that no file defines is simply
    // ignored.
    const auto found = groups.find(name);
    if (found == groups.end())
        return;
    for (const auto& entry : found->second)
        if (entry.second.Matches(attributes, luaAllowed))
            result.insert(entry.first);
}

} // namespace LSD
