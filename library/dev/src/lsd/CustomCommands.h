#pragma once

#include <map>
#include <string>
#include <vector>
#include "platform/luaplus/LuaKind.h"

struct lua_State;
namespace LuaPlus { class LuaObject; }

namespace LSD {

class LoaderInformationInterface;

using CommandBindings = std::map<std::string, std::vector<std::string>>;

// The keys bound to each game command: the defaults shipped in "InGame.xml"
// and the player's own in "Commands.xml", which win where they exist.
class CustomCommands : public virtual LuaPlus::Bound
{
public:
    explicit CustomCommands(const LoaderInformationInterface& information) : information(information) {}
    CustomCommands(const CustomCommands&) = delete;
    CustomCommands& operator=(const CustomCommands&) = delete;
    ~CustomCommands();

    bool LoadDefault();
    bool Load();
    bool Save() const;
    // The custom binding, else the default one, else none.
    std::vector<std::string> GetKeys(const std::string& name) const;
    // Empty and repeated names are skipped; an unknown command is ignored.
    void SetKeys(const std::string& name, const std::vector<std::string>& keys);

    // The table "Commands" of `parent` with the five script functions.
    void RegisterLua(LuaPlus::LuaObject& parent);

    std::string GetUserFilePath() const;
    const CommandBindings& GetDefaultBindings() const { return defaults; }
    const CommandBindings& GetCustomBindings() const { return custom; }

private:
    int LuaGetKeys(lua_State* L);
    int LuaSetKeys(lua_State* L);
    int LuaSave(lua_State* L);
    int LuaLoad(lua_State* L);
    int LuaLoadDefault(lua_State* L);

    const LoaderInformationInterface& information;
    CommandBindings custom;
    CommandBindings defaults;
};

} // namespace LSD
