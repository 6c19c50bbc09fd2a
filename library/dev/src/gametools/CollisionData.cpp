/*
 * Carries a Lua value as a trajectory event. SetLuaTable comes first: it stores the value and asks
 * for its name once, and the setup, process and cleanup hooks then pass that value to the
 * trajectory under the matching Lua hook name.
 */
#include "library/dev/src/gametools/CollisionData.h"

#include "library/dev/src/gametools/Trajectory.h"
#include "platform/luaplus/LuaException.h"
#include "platform/luaplus/LuaState.h"

namespace GameTools::Trajectories {

AbstractCollisionData::~AbstractCollisionData() = default;

void CollisionDataLua::SetupCollisionData(Trajectory& trajectory)
{
    trajectory.CallLuaSetupOrCleanupCollisionData("SetupCollisionDataLua", luaTable);
}

void CollisionDataLua::ProcessCollisionData(double time, Trajectory& trajectory)
{
    trajectory.CallLuaProcessCollisionData("ProcessCollisionDataLua", time, luaTable);
}

void CollisionDataLua::CleanupCollisionData(Trajectory& trajectory)
{
    trajectory.CallLuaSetupOrCleanupCollisionData("CleanupCollisionDataLua", luaTable);
}

void CollisionDataLua::SetLuaTable(const LuaPlus::LuaObject& table)
{
    luaTable = table;
    // Cleared before any early return or throw, so a reused datum cannot keep its former name.
    name.clear();
    if (!table.IsTable())
        return;
    const LuaPlus::LuaObject getName = table.GetByName("GetName");
    if (getName.IsNil())
        return;
    LuaPlus::LuaState* const state = table.GetState();
    lua_State* const L = state->GetCState();
    // Restores the stack on every way out, the throw included.
    const LuaPlus::LuaStackTopRestore restore(L);
    lua_rawgeti(L, LUA_REGISTRYINDEX, state->GetTracebackRef());
    getName.Push(L);
    table.Push(L);
    // The stack holds traceback handler, function and table, which puts the handler at -3.
    if (lua_pcall(L, 1, 1, -3) != 0)
        throw LuaPlus::LuaException(state, L, -1);
    if (lua_type(L, -1) == LUA_TSTRING || lua_type(L, -1) == LUA_TNUMBER) {
        std::size_t length = 0;
        const char* const text = lua_tolstring(L, -1, &length);
        name.assign(text, length);
    }
}

} // namespace GameTools::Trajectories
