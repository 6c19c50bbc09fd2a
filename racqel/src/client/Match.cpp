/*
 * Holds one match's rules and score and exposes both to Lua. RegisterLua creates the global table
 * and BindLua fills it; a script's Reset comes back through SetRules, which binds again with new
 * sub-tables. The destructor cuts the link from those tables to the C++ objects.
 */
#include "racqel/src/client/Match.h"

#include "library/dev/src/lua/ObjectWithLuaSide.h"

namespace Racqel {

Match::Match() = default;

Match::~Match()
{
    // Scripts may keep the tables beyond the match: their methods must then
    // find no object rather than a freed one.
    for (LuaPlus::LuaObject& table : subTables) {
        if (table.IsTable())
            table.SetNil("__object");
    }
    if (LUA::GetObjectFromTable<Match>(luaTable) == this)
        luaTable.SetNil("__object");
}

void Match::RegisterLua(LuaPlus::LuaState* state)
{
    if (!state)
        return;
    luaTable = state->GetGlobals().CreateTable("Match");
    LuaPlus::BindObject(luaTable, this);
    BindLua();
}

void Match::SetRules(const GameRules& newRules)
{
    rules = newRules;
    // The score gets the address of the member, not of the argument: ResetLua passes a local that
    // is gone after the call.
    score.SetRules(&rules);
    BindLua();
}

void Match::BindLua()
{
    // Rules may be set before RegisterLua has run; then only the C++ side changes.
    if (!luaTable.IsTable())
        return;
    luaTable.Register("Reset", *this, &Match::ResetLua);
    luaTable.Register("ForceScore", *this, &Match::ForceScoreLua);
    LuaPlus::LuaObject rulesTable = luaTable.CreateTable("GameRules");
    rules.RegisterLuaMethods(rulesTable);
    LuaPlus::LuaObject scoreTable = luaTable.CreateTable("Score");
    score.RegisterLuaMethods(scoreTable);
    // Older sub-tables stay listed, since scripts may still hold them after a rebind.
    subTables.push_back(rulesTable);
    subTables.push_back(scoreTable);
}

int Match::ResetLua(lua_State* L)
{
    GameRules newRules;
    newRules.FromLua(LuaPlus::LuaObject(LuaPlus::LuaState::CastState(L), L, 2));
    SetRules(newRules);
    return 0;
}

int Match::ForceScoreLua(lua_State* L)
{
    const LuaPlus::LuaObject argument(LuaPlus::LuaState::CastState(L), L, 2);
    // An argument without a score behind it leaves the current score as it is.
    if (const auto* const other = LUA::GetObjectFromTable<const Score::Score>(argument))
        score.Assign(*other);
    return 0;
}

} // namespace Racqel
