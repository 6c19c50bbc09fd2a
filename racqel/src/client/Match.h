#pragma once

#include "common/GameRules.h"
#include "luaplus/LuaObject.h"

namespace Racqel {

// The tennis match of the in-game state: the rules it plays by, seen by the
// scripts through its Lua table.
class Match
{
public:
    Match();
    virtual ~Match();
    Match(const Match&) = delete;
    Match& operator=(const Match&) = delete;

    // Copies the rules into the match's own and puts them in force.
    void SetRules(const GameRules& rules);
    const GameRules& GetRules() const { return *rulesInForce; }
    const GameRules& GetOwnRules() const { return ownRules; }

    void SetLuaTable(const LuaPlus::LuaObject& table) { luaTable = table; }
    const LuaPlus::LuaObject& GetLuaTable() const { return luaTable; }
    // "Reset" and "ForceScore", then new sub-tables "GameRules" and "Score".
    void BindLua();

private:
    int ResetLua(lua_State* L);
    int ForceScoreLua(lua_State* L);

    GameRules ownRules;
    const GameRules* rulesInForce;
    LuaPlus::LuaObject luaTable;
};

} // namespace Racqel
