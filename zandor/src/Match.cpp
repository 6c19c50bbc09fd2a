/*
 * Keeps the players of a match in one common list and in a list per team, next to the ball, the
 * camera and the cinematic flag that scripts set. Scripts reach the match through a table built on
 * the first request and bound to this object, and the destructor cuts that binding. The players
 * are held by pointer and are not deleted here.
 */
#include "zandor/src/Match.h"

#include <algorithm>

#include "library/dev/src/hsm/HolderLua.h"
#include "library/dev/src/lsd/ElementLua.h"
#include "platform/luaplus/LuaKind.h"
#include "platform/luaplus/LuaState.h"
#include "zandor/src/HsmAgents.h"
#include "zandor/src/ZandorLog.h"

namespace Zandor {

Match::Match() = default;

Match::~Match()
{
    // Scripts may keep the table: it must no longer reach this match.
    if (table.IsTable())
        table.SetNil("__object");
}

void Match::AddPlayer(HsmGhost* ghost, int team)
{
    if (team != 1 && team != 2) {
        SYS_LOG_ERROR(GetLogger(), "Match", "AddPlayer: team %d is neither 1 nor 2", team);
        return;
    }
    // Teams count from 1, the array from 0: team 2 goes to index 1. The check above keeps a team
    // of 0 from wrapping to a huge index.
    teams[static_cast<std::size_t>(team - 1)].push_back(ghost);
    players.push_back(ghost);
}

void Match::RemovePlayer(const HSM::HsmAgentHolderLua* holder)
{
    // Null ghosts can be in the lists, so they are skipped before their holder is asked for.
    const auto held = [holder](const HsmGhost* ghost) { return ghost && ghost->GetHsmHolder() == holder; };
    for (std::vector<HsmGhost*>& team : teams) {
        const auto found = std::find_if(team.begin(), team.end(), held);
        if (found != team.end())
            team.erase(found);
    }
    players.erase(std::remove_if(players.begin(), players.end(), held), players.end());
}

LuaPlus::LuaObject& Match::CreateLuaObject(LuaPlus::LuaState* state)
{
    // Once built, the same table is returned whatever state is passed. Without a state nothing is
    // built, and a later call can still do it.
    if (table.IsTable() || !state)
        return table;
    table.AssignNewTable(state);
    LuaPlus::BindObject(table, this);
    RegisterLuaMethods(table);
    return table;
}

void Match::RegisterLuaMethods(LuaPlus::LuaObject& luaTable)
{
    luaTable.RegisterObjectFunctor("SetCinematicMode", &Match::SetCinematicModeLua);
    luaTable.RegisterObjectFunctor("IsInCinematicMode", &Match::IsInCinematicModeLua);
    luaTable.RegisterObjectFunctor("SetPhysicCamera", &Match::SetPhysicCameraLua);
    luaTable.RegisterObjectFunctor("SetBall", &Match::SetBallLua);
}

int Match::SetCinematicModeLua(lua_State* L)
{
    luaL_checktype(L, 2, LUA_TBOOLEAN);
    cinematicMode = lua_toboolean(L, 2) != 0;
    return 0;
}

int Match::IsInCinematicModeLua(lua_State* L)
{
    lua_pushboolean(L, cinematicMode);
    return 1;
}

int Match::SetPhysicCameraLua(lua_State* L)
{
    // A missing argument or nil clears the camera.
    if (lua_isnoneornil(L, 2)) {
        camera = nullptr;
        return 0;
    }
    // LuaGetElement is only asked about tables; other values count as no element and take the
    // error path.
    LSD::Element* const element = lua_istable(L, 2) ? LSD::LuaGetElement(L, 2) : nullptr;
    if (!element)
        LuaPlus::RaiseObjectExpected<LSD::Element>(L, 2);
    camera = element;
    return 0;
}

// Unlike the camera, the ball cannot be cleared with nil: luaL_checktype raises a Lua error for
// anything but a table.
int Match::SetBallLua(lua_State* L)
{
    luaL_checktype(L, 2, LUA_TTABLE);
    lua_getfield(L, 2, "_object");
    if (!lua_isnil(L, -1))
        ball = lua_touserdata(L, -1);
    lua_pop(L, 1);
    return 0;
}

} // namespace Zandor
