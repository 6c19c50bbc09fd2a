/*
 * Lets scripts and native code ask which kind of game is running. CreateLuaObject builds the table
 * that scripts call, and Ask takes its Lua state from that same table, so the table must exist
 * before SetOnLine or a query that goes to the scripts. Those answers are not cached: each query
 * runs its script function again through Ask, while the online flag and the switches are read from
 * members.
 */
#include "zandor/src/ZandorGame.h"

#include <lua.hpp>

#include "platform/luaplus/LuaException.h"
#include "platform/luaplus/LuaState.h"

namespace Zandor {

void ZandorGame::CreateLuaObject(LuaPlus::LuaState* state)
{
    luaTable.AssignNewTable(state);
    LuaPlus::BindObject(luaTable, this);
    // The call is virtual, so the methods of a derived class land in the same table.
    RegisterLuaMethods(luaTable);
}

void ZandorGame::RegisterLuaMethods(LuaPlus::LuaObject& table)
{
    table.RegisterObjectDirect("SetOnLine", this, &ZandorGame::SetOnLine);
    table.RegisterObjectDirect("SetUsePlayersGroundMarker", this, &ZandorGame::SetUsePlayersGroundMarker);
    table.RegisterObjectDirect("UpdatePreprocessorFlags", this, &ZandorGame::UpdatePreprocessorFlags);
    using Query = bool (ZandorGame::*)();
    static const struct
    {
        const char* name;
        Query query;
    } queries[] = {
        {"IsInMatch", &ZandorGame::IsInMatch},
        {"IsInTournament", &ZandorGame::IsInTournament},
        {"IsInTutorial", &ZandorGame::IsInTutorial},
        {"IsInTutorialMatch", &ZandorGame::IsInTutorialMatch},
        {"IsInMission", &ZandorGame::IsInMission},
        {"IsInInstantiatedTutorial", &ZandorGame::IsInInstantiatedTutorial},
        {"IsTutorialOnLine", &ZandorGame::IsTutorialOnLine},
    };
    for (const auto& query : queries)
        table.RegisterObjectDirect(query.name, this, query.query);
    // IsOnLine is const, so its pointer does not fit the Query type used by the rows above.
    table.RegisterObjectDirect("IsOnLine", this, &ZandorGame::IsOnLine);
}

void ZandorGame::SetOnLine(bool value)
{
    online = value;
    // If this throws, online already holds the new value.
    Ask("Arbor", nullptr, "SetOnlineMode", &value);
}

bool ZandorGame::IsInGameTypeInstantiated()
{
    return Ask("ZandorInst", "GameMode", "IsInGameTypeInstantiated", nullptr);
}

bool ZandorGame::Ask(const char* global, const char* subTable, const char* name, const bool* flag)
{
    LuaPlus::LuaState* const state = luaTable.GetState();
    if (!state)
        throw LuaPlus::LuaException(std::string("no Lua state for ") + name);
    lua_State* const L = state->GetCState();
    // Also runs when a throw leaves the function, so neither the handler nor the error message
    // stays on the stack.
    const LuaPlus::LuaStackTopRestore restore(L);
    lua_rawgeti(L, LUA_REGISTRYINDEX, state->GetTracebackRef());
    // The handler lies below the call, so its index still holds after lua_pcall and marks where
    // the results begin.
    const int handler = lua_gettop(L);
    // Indexing a missing table would be an unprotected error: the look-ups
    // run inside the protected call too.
    struct Request
    {
        const char* global;
        const char* subTable;
        const char* name;
        const bool* flag;
    } request{global, subTable, name, flag};
    lua_pushcfunction(L, +[](lua_State* l) {
        const auto* const r = static_cast<const Request*>(lua_touserdata(l, 1));
        lua_settop(l, 0);
        lua_getglobal(l, r->global);
        if (r->subTable)
            lua_getfield(l, -1, r->subTable);
        lua_getfield(l, -1, r->name);
        lua_pushvalue(l, -2);
        int arguments = 1;
        if (r->flag) {
            lua_pushboolean(l, *r->flag ? 1 : 0);
            ++arguments;
        }
        // Counts the slots below the function. For SetOnlineMode the stack is Arbor, function,
        // Arbor, flag: 4 - 2 - 1 = 1, so after the call all that lies above slot 1 is a result.
        // With a sub-table and no flag it is 4 - 1 - 1 = 2.
        const int base = lua_gettop(l) - arguments - 1;
        lua_call(l, arguments, LUA_MULTRET);
        return lua_gettop(l) - base;
    });
    lua_pushlightuserdata(L, &request);
    if (lua_pcall(L, 1, LUA_MULTRET, handler) != 0)
        throw LuaPlus::LuaException(state, L, -1);
    // The last result decides; none reads as false.
    return lua_gettop(L) > handler && lua_toboolean(L, -1) != 0;
}

void ZandorGame::UpdatePreprocessorFlags()
{
    LuaPlus::LuaState* const state = luaTable.GetState();
    // Unlike Ask, this does not throw without a state: the switches keep their values.
    if (!state)
        return;
    const LuaPlus::LuaObject log = state->GetGlobal("NetworkMessageLog");
    if (log.IsBoolean())
        networkMessageLog = log.GetBoolean();
    const LuaPlus::LuaObject local = state->GetGlobal("SendGhostNetworkMessageToLocal");
    if (local.IsBoolean())
        sendGhostNetworkMessageToLocal = local.GetBoolean();
}

} // namespace Zandor
