#include "client/Match.h"

namespace Racqel {

Match::Match()
    : rulesInForce(&ownRules)
{
}

Match::~Match() = default;

void Match::SetRules(const GameRules& rules)
{
    ownRules = rules;
    rulesInForce = &ownRules;
}

void Match::BindLua()
{
    if (!luaTable.IsTable())
        return;
    luaTable.Register("Reset", *this, &Match::ResetLua);
    luaTable.Register("ForceScore", *this, &Match::ForceScoreLua);
    LuaPlus::LuaObject rulesTable = luaTable.CreateTable("GameRules");
    rulesInForce->RegisterLuaMethods(rulesTable);
    // The score model fills its own table once it exists.
    luaTable.CreateTable("Score");
}

int Match::ResetLua(lua_State* L)
{
    GameRules rules;
    rules.FromLua(LuaPlus::LuaObject(LuaPlus::LuaState::CastState(L), L, 2));
    SetRules(rules);
    BindLua();
    return 0;
}

int Match::ForceScoreLua(lua_State*)
{
    return 0;
}

} // namespace Racqel
