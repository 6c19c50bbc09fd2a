/*
 * Exposes ball-game agents to Lua. A holder fills its agent's table with functions that read their
 * arguments from the Lua stack, look up the agent, element or body behind the holder, and then
 * forward the call or push a neutral result. CreateLuaObject adds a metatable to that table, so a
 * key it lacks is looked up through IndexFallback in the element's table. The derived classes
 * register the base's functions first and then their own. The element pointer is shared by these
 * paths and can turn null through ForgetElement, so it is tested where it is used.
 */
#include "zandor/src/HsmAgentHolderLua.h"

#include <cmath>

#include <lua.hpp>

#include "library/dev/src/lsd/Element.h"
#include "library/dev/src/gametools/Trajectory.h"
#include "library/dev/src/lsd/PhysicElement.h"
#include "library/dev/src/phy/Element.h"
#include "library/dev/src/spm/Mtx4x3.h"
#include "library/dev/src/hsm/Statechart.h"
#include "library/dev/src/lua/ErrorReport.h"
#include "library/dev/src/lua/ScriptValues.h"
#include "platform/luaplus/LuaKind.h"
#include "platform/luaplus/LuaException.h"
#include "platform/luaplus/LuaState.h"
#include "library/dev/src/sys/Color.h"
#include "zandor/src/AgentDispatcher.h"
#include "zandor/src/AvatarMarkerComponent.h"
#include "zandor/src/HsmAgents.h"
#include "zandor/src/HsmAnimationHolder.h"
#include "zandor/src/LuaArguments.h"
#include "zandor/src/TrajectoryFunction.h"
#include "zandor/src/ZandorLog.h"

namespace Zandor {

HsmAgentHolderLua::HsmAgentHolderLua(HSM::HsmAgent* agent, LSD::Element* element_)
    : HSM::HsmAgentHolderLua(agent), element(element_)
{
}

void HsmAgentHolderLua::RegisterMethods(LuaPlus::LuaObject& table)
{
    HSM::HsmAgentHolderLua::RegisterMethods(table);
    // Argument 1 is the agent's table itself, as in a colon call, so the functions registered here
    // and below read their own arguments from 2 on. After ForgetElement this one answers nil.
    table.RegisterObjectFunctor("GetLsdAgent", this, +[](HsmAgentHolderLua& holder, lua_State* L) {
        if (!holder.element) {
            lua_pushnil(L);
            return 1;
        }
        holder.element->GetLuaObject(LuaPlus::LuaState::CastState(L)).Push(L);
        return 1;
    });
}

void HsmAgentHolderLua::CreateLuaObject(LuaPlus::LuaState* state)
{
    // The table has to exist before a metatable can be set on it. Without an element there is no
    // fallback, and a missing key simply reads as nil.
    HSM::CreateHolderLuaObject(*this, state);
    LuaPlus::LuaObject& table = GetTable();
    if (!element || !table.IsTable())
        return;
    lua_State* const L = state->GetCState();
    const LuaPlus::LuaStackTopRestore restore(L);
    table.Push(L);
    lua_newtable(L);
    // The stack is now agent table, metatable, closure. lua_setfield pops the closure into the
    // metatable, and lua_setmetatable pops the metatable and leaves the agent table. Lua consults
    // __index only for keys that are absent, so a method registered on the agent's table hides an
    // element key of the same name.
    LuaPlus::PushObjectClosure(L, &HsmAgentHolderLua::IndexFallback, this);
    lua_setfield(L, -2, "__index");
    lua_setmetatable(L, -2);
}

// Lua calls this with the agent's table at index 1 and the missing key at index 2. The result is
// not stored in the agent's table, so the next read of the same key comes here again and sees the
// element's present value.
int HsmAgentHolderLua::IndexFallback(lua_State* L)
{
    // The table outlives the holder; a deleted holder answers nil, and so
    // does the table when another holder is made in its memory.
    auto* const holder = LuaPlus::FindUpvalueObject<HsmAgentHolderLua>(L);
    if (!holder || !holder->element) {
        lua_pushnil(L);
        return 1;
    }
    {
        // Gone before any Lua error can jump over it.
        LuaPlus::LuaObject elementTable = holder->element->GetLuaObject(LuaPlus::LuaState::CastState(L));
        if (!elementTable.IsTable()) {
            lua_pushnil(L);
            return 1;
        }
        elementTable.Push(L);
    }
    lua_pushvalue(L, 2);
    // This lookup honours the element table's own metatable, so it may run script code and raise
    // an error. That is why the C++ wrapper's scope ends before it.
    lua_gettable(L, -2);
    // Values that are not functions, nil included, are returned as found.
    if (!lua_isfunction(L, -1))
        return 1;
    // Errors of the adapter stay Lua errors of the indexing script.
    const int function = lua_gettop(L);
    // The index taken above is absolute because the pushes here would shift a relative one. The
    // adapter receives the agent's table and the element's function, and its single result is what
    // the script gets for the key, so the adapter runs on the lookup, before the script calls
    // anything.
    lua_getglobal(L, "lsdFunctionAdapter");
    lua_pushvalue(L, 1);
    lua_pushvalue(L, function);
    lua_call(L, 2, 1);
    return 1;
}

// The body runs before the base class is destroyed, so the base's table can still be reached here.
HsmRefereeHolderLua::~HsmRefereeHolderLua()
{
    LuaPlus::LuaObject& table = GetTable();
    LuaPlus::LuaState* const state = table.GetState();
    // Without a Lua state there is no script to tell.
    if (!state)
        return;
    lua_State* const L = state->GetCState();
    const LuaPlus::LuaStackTopRestore restore(L);
    // The handler is pushed before the function because lua_pcall removes the function and its
    // arguments but needs the handler to stay at a fixed index during the call.
    lua_rawgeti(L, LUA_REGISTRYINDEX, state->GetTracebackRef());
    const int handler = lua_gettop(L);
    // A destructor must not throw: the error is reported here.
    lua_pushcfunction(L, +[](lua_State* l) {
        // Even the global and field lookups sit inside the protected function: if "ZandorInst" is
        // nil, lua_getfield raises an error, which must end in lua_pcall and not outside it.
        lua_getglobal(l, "ZandorInst");
        lua_getfield(l, -1, "SetReferee");
        // The stack holds ZandorInst and SetReferee, so index -2 is ZandorInst again. It becomes
        // the self argument, followed by nil as the referee.
        lua_pushvalue(l, -2);
        lua_pushnil(l);
        lua_call(l, 2, 0);
        return 0;
    });
    // On failure the error value is on top of the stack and is read there, before the guard
    // restores the old top.
    if (lua_pcall(L, 0, 0, handler) != 0)
        LUA::ReportException(LuaPlus::LuaException(state, L, -1));
}

void HsmPeriodicTickHolderLua::RegisterMethods(LuaPlus::LuaObject& table)
{
    HsmAgentHolderLua::RegisterMethods(table);
    table.RegisterObjectFunctor("SetTickPeriod", this, +[](HsmPeriodicTickHolderLua& holder, lua_State* L) {
        // The argument is checked before the agent is looked up, so a wrong type is reported even
        // when there is no agent to set it on.
        const double period = CheckLuaNumber(L, 2);
        // An agent of another type, or none, leaves the call without effect.
        if (auto* const agent = dynamic_cast<HsmPeriodicTickAgent*>(holder.GetAgent()))
            agent->SetTickPeriod(static_cast<float>(period));
        return 0;
    });
    table.RegisterObjectFunctor("GetCurrentDeltaTickTime", this, +[](HsmPeriodicTickHolderLua& holder, lua_State* L) {
        const auto* const agent = dynamic_cast<HsmPeriodicTickAgent*>(holder.GetAgent());
        // A holder without a periodic agent reports 0, the same number as a tick that took no
        // time.
        lua_pushnumber(L, agent ? static_cast<float>(agent->GetCurrentDeltaTickTime()) : 0.0f);
        return 1;
    });
}

// The cast is made anew on each call and gives null when the agent is missing or is no ghost.
// Callers have to test the result.
HsmGhost* HsmGhostHolderLua::GetGhost() const
{
    return dynamic_cast<HsmGhost*>(GetAgent());
}

// Null has three causes here: no element, an element that is not physical, or a physic element
// without a body.
PHY::Element* HsmGhostHolderLua::GetBody() const
{
    const auto* const element = dynamic_cast<const LSD::PhysicElement*>(GetElement());
    return element ? element->GetBody() : nullptr;
}

SPM::V3d HsmGhostHolderLua::GetUpdatedAxis(int row) const
{
    PHY::Element* const body = GetBody();
    // The zero vector stands for a missing body. It has length 0, so a caller must not take it for
    // a unit axis.
    if (!body)
        return SPM::V3d(0.0f, 0.0f, 0.0f);
    body->UpdateMatrixFromRootActor();
    return body->GetMatrix().Row(row);
}

AvatarMarkerComponent* HsmGhostHolderLua::GetMarkers() const
{
    LSD::Element* const element = GetElement();
    return element ? dynamic_cast<AvatarMarkerComponent*>(element->GetComponent("AvatarMarker")) : nullptr;
}

// The marker methods do nothing without the player's marker component.
template <void (AvatarMarkerComponent::*Method)(bool)>
int HsmGhostHolderLua::MarkerFlag(HsmGhostHolderLua& holder, lua_State* L)
{
    // Since the method is a template argument, each instantiation is a plain function with the
    // signature the registration takes, with no capture needed. The flag is checked even if there
    // are no markers to pass it to.
    const bool value = CheckLuaBoolean(L, 2);
    if (AvatarMarkerComponent* const markers = holder.GetMarkers())
        (markers->*Method)(value);
    return 0;
}

// The variant for methods without an argument: it leaves the Lua stack unread, so extra arguments
// from the script are ignored.
template <void (AvatarMarkerComponent::*Method)()>
int HsmGhostHolderLua::MarkerCall(HsmGhostHolderLua& holder, lua_State*)
{
    if (AvatarMarkerComponent* const markers = holder.GetMarkers())
        (markers->*Method)();
    return 0;
}

void HsmGhostHolderLua::CreateMarkersLua(lua_State* L)
{
    // A name that is no string counts as empty.
    std::string texts[6];
    // Arguments 2 to 7 fill texts[0] to texts[5]: the colour name in argument 2 goes to texts[0],
    // the last text in argument 7 to texts[5]. The exact type test also turns numbers away, which
    // lua_isstring would accept.
    for (int i = 0; i < 6; ++i)
        if (lua_type(L, i + 2) == LUA_TSTRING)
            texts[i] = lua_tostring(L, i + 2);
    LSD::Element* const element = GetElement();
    // Leaving here, before the component is allocated, means nothing is created that no element
    // would hold.
    if (!element)
        return;
    HSM::HsmAgent* const agent = GetAgent();
    // The engine is reached through agent, statechart and dispatcher. If a link is missing or the
    // dispatcher is of another type, the component is built with a null engine.
    auto* const dispatcher =
        agent && agent->GetStatechart() ? dynamic_cast<AgentDispatcher*>(agent->GetStatechart()->GetDispatcher()) : nullptr;
    auto* const markers = new AvatarMarkerComponent(dispatcher ? dispatcher->GetEngine() : nullptr);
    element->AddComponent(markers);
    markers->CreateMarkers(::GetColorByString(texts[0]), texts[1], texts[2], texts[3], texts[4], texts[5]);
}

void HsmGhostHolderLua::SetMarkerParametersLua(lua_State* L)
{
    CheckLuaTable(L, 2);
    AvatarMarkerComponent* const markers = GetMarkers();
    if (!markers)
        return;
    // Reads one field and leaves the stack as it was. A missing key yields 0, as does a value Lua
    // cannot convert to a number; present is false only for the missing key.
    auto number = [L](const char* key, bool& present) {
        lua_getfield(L, 2, key);
        present = !lua_isnil(L, -1);
        const double value = lua_tonumber(L, -1);
        lua_pop(L, 1);
        return value;
    };
    bool present = false;
    // The height and the player arrow are set on each call without looking at present, so leaving
    // out "markerHeight" sets it to 0. A script that changes one of these three values must pass
    // the others too.
    markers->SetMarkerHeight(static_cast<float>(number("markerHeight", present)));
    const double arrowScale = number("playerArrowScale", present);
    markers->SetPlayerArrowParameters(static_cast<float>(arrowScale),
                                      static_cast<float>(number("playerArrowHeight", present)));
    // The four GPS arrow values are set together or not at all. A table with only
    // playerGPSArrowScale = 2 sets scale 2 and offset, height and alpha 0; a table with none of
    // the four keys leaves the arrow's parameters as they are.
    bool any = false;
    const double gpsScale = number("playerGPSArrowScale", present);
    any |= present;
    const double gpsOffset = number("playerGPSArrowOffsetZ", present);
    any |= present;
    const double gpsHeight = number("playerGPSArrowHeight", present);
    any |= present;
    const double gpsAlpha = number("playerGPSArrowAlpha", present);
    any |= present;
    if (any)
        markers->SetGPSArrowParameters(static_cast<float>(gpsScale), static_cast<float>(gpsOffset),
                                       static_cast<float>(gpsHeight), LuaPlus::CheckedArgumentInteger<std::int32_t>(gpsAlpha, 2));
    // A colour that is missing or no string keeps the one set before.
    auto colour = [L](const char* key, std::uint32_t kept) {
        lua_getfield(L, 2, key);
        const std::uint32_t value = lua_type(L, -1) == LUA_TSTRING ? ::GetColorByString(lua_tostring(L, -1)) : kept;
        lua_pop(L, 1);
        return value;
    };
    // C++ does not fix the order in which the two arguments are evaluated. That does no harm,
    // because each colour call pops what it pushed and both kept colours are read before the
    // setter runs.
    markers->SetCompassColors(colour("baseCompassColor", markers->GetBaseCompassColor()),
                              colour("highlightCompassColor", markers->GetHighlightCompassColor()));
}

void HsmGhostHolderLua::RegisterMethods(LuaPlus::LuaObject& table)
{
    HsmAgentHolderLua::RegisterMethods(table);
    using Self = HsmGhostHolderLua;
    // The script passes milliseconds: 1500 / 1000 = 1.5 is cut to 1 second, and 999 becomes 0.
    table.RegisterObjectFunctor("AddAnimTransitionDuration", this, +[](Self& holder, lua_State* L) {
        const std::string from = CheckLuaString(L, 2);
        const std::string to = CheckLuaString(L, 3);
        // Whole seconds: the scripts' durations are kept as they always were.
        const double seconds = std::trunc(CheckLuaNumber(L, 4) / 1000.0);
        if (HsmGhost* const ghost = holder.GetGhost())
            ghost->SetAnimTransitionTime(from, to, static_cast<float>(seconds));
        return 0;
    });
    table.RegisterObjectFunctor("TickAnimations", this, +[](Self& holder, lua_State* L) {
        const double milliseconds = CheckLuaNumber(L, 2);
        if (HsmGhost* const ghost = holder.GetGhost()) {
            // The milliseconds are passed on unscaled, unlike the transition duration above.
            // FinishUpdate follows the update within the same call, so a script needs only this
            // one function for a step.
            ghost->UpdateAnimation(static_cast<float>(milliseconds));
            ghost->FinishUpdate();
        }
        return 0;
    });
    table.RegisterObjectFunctor("GetBlendAnimTime", this, +[](Self& holder, lua_State* L) {
        const std::string anim = CheckLuaString(L, 2);
        HsmGhost* const ghost = holder.GetGhost();
        auto* const animation = ghost ? dynamic_cast<HsmAnimationHolder*>(ghost->GetHolder()) : nullptr;
        // -1 tells the script that there is no ghost or that its holder is not an
        // HsmAnimationHolder.
        lua_pushnumber(L, animation ? animation->GetAnimTime(anim) : -1.0f);
        return 1;
    });
    table.RegisterObjectFunctor("GetBlendAnimDuration", this, +[](Self& holder, lua_State* L) {
        const std::string anim = CheckLuaString(L, 2);
        HsmGhost* const ghost = holder.GetGhost();
        // Here -1 stands only for a missing ghost; otherwise the ghost's own answer for the name
        // is passed on.
        lua_pushnumber(L, ghost ? ghost->GetAnimDuration(anim) : -1.0f);
        return 1;
    });
    table.RegisterObjectFunctor("SetDefaultAnimTransitionTime", this, +[](Self& holder, lua_State* L) {
        const double time = CheckLuaNumber(L, 2);
        // This goes to the element and not to the ghost, so it also needs no ghost to work. The
        // number is handed over in the unit the script used.
        if (LSD::Element* const element = holder.GetElement())
            element->SetDefaultAnimTransitionTime(static_cast<float>(time));
        return 0;
    });
    // The element's world position, which needs no physics body. GetPhysicPos below answers from
    // the physic element instead, and gives zero when there is no body.
    table.RegisterObjectFunctor("GetPos", this, +[](Self& holder, lua_State* L) {
        LSD::Element* const element = holder.GetElement();
        LUA::PushVectorTable(L, element ? element->GetWorldPosition() : SPM::V3d(0.0f, 0.0f, 0.0f));
        return 1;
    });
    table.RegisterObjectFunctor("GetPhysicPos", this, +[](Self& holder, lua_State* L) {
        const auto* const element = dynamic_cast<LSD::PhysicElement*>(holder.GetElement());
        LUA::PushVectorTable(L, element && element->GetBody() ? element->GetPhysicPos() : SPM::V3d(0.0f, 0.0f, 0.0f));
        return 1;
    });
    // Without a physics body: the zero vector (the identity matrix), nothing changed.
    table.RegisterObjectFunctor("SetPhysicPos", this, +[](Self& holder, lua_State* L) {
        CheckLuaTable(L, 2);
        const SPM::V3d position = LUA::GetV3d(LuaPlus::LuaObject(LuaPlus::LuaState::CastState(L), L, 2));
        if (PHY::Element* const body = holder.GetBody()) {
            // Works on a copy of the body's matrix and replaces only the translation, so the three
            // axes go back unchanged.
            SPM::Mtx4x3 matrix = body->GetMatrix();
            matrix.pos = position;
            body->SetMatrix(matrix);
        }
        return 0;
    });
    table.RegisterObjectFunctor("GetPhysicMatrix", this, +[](Self& holder, lua_State* L) {
        PHY::Element* const body = holder.GetBody();
        // The matrix is brought up to date from the root actor before it is read, as
        // GetUpdatedAxis does for a single row.
        if (body)
            body->UpdateMatrixFromRootActor();
        LUA::PushMatrixTable(L, body ? body->GetMatrix() : SPM::Mtx4x3::Identity());
        return 1;
    });
    table.RegisterObjectFunctor("SetPhysicMatrix", this, +[](Self& holder, lua_State* L) {
        CheckLuaTable(L, 2);
        // The whole matrix is replaced, axes as well as position, and is passed on just as the
        // script's table gives it.
        const SPM::Mtx4x3 matrix = LUA::GetMtx4x3(LuaPlus::LuaObject(LuaPlus::LuaState::CastState(L), L, 2));
        if (PHY::Element* const body = holder.GetBody())
            body->SetMatrix(matrix);
        return 0;
    });
    table.RegisterObjectFunctor("UpdatePhysicToModel", this, +[](Self& holder, lua_State*) {
        if (auto* const element = dynamic_cast<LSD::PhysicElement*>(holder.GetElement()))
            element->UpdatePhysicToModel();
        return 0;
    });
    table.RegisterObjectFunctor("SetPhysicDirAtAndUp", this, +[](Self& holder, lua_State* L) {
        CheckLuaTable(L, 2);
        CheckLuaTable(L, 3);
        // All three arguments are checked before the vectors are read, and also when there is no
        // body to turn.
        const double factor = CheckLuaNumber(L, 4);
        LuaPlus::LuaState* const state = LuaPlus::LuaState::CastState(L);
        const SPM::V3d at = LUA::GetV3d(LuaPlus::LuaObject(state, L, 2));
        const SPM::V3d up = LUA::GetV3d(LuaPlus::LuaObject(state, L, 3));
        auto* const element = dynamic_cast<LSD::PhysicElement*>(holder.GetElement());
        if (element && element->GetBody())
            element->BlendPhysicAngle(at, up, static_cast<float>(factor));
        return 0;
    });
    table.RegisterObjectFunctor("GetPhysicDirAt", this, +[](Self& holder, lua_State* L) {
        LUA::PushVectorTable(L, holder.GetUpdatedAxis(2));
        return 1;
    });
    table.RegisterObjectFunctor("GetPhysicDirUp", this, +[](Self& holder, lua_State* L) {
        LUA::PushVectorTable(L, holder.GetUpdatedAxis(1));
        return 1;
    });
    table.RegisterObjectFunctor("GetPhysicDirRight", this, +[](Self& holder, lua_State* L) {
        LUA::PushVectorTable(L, holder.GetUpdatedAxis(0));
        return 1;
    });
    table.RegisterObjectFunctor("SetTrajectory", this, +[](Self& holder, lua_State* L) {
        GameTools::Trajectories::Trajectory* trajectory = nullptr;
        // SetTrajectory() and SetTrajectory(nil) both hand a null trajectory to the ghost. Any
        // other value has to resolve to a trajectory, or the call ends in an argument error and
        // the ghost keeps what it had.
        if (!lua_isnoneornil(L, 2)) {
            // Only a trajectory the running manager still holds: a table may
            // outlive its trajectory.
            trajectory = TrajectoryFromLua(LuaPlus::LuaObject(LuaPlus::LuaState::CastState(L), L, 2));
            if (!trajectory)
                LuaPlus::ThrowObjectExpected(L, 2, "GameTools::Trajectories::Trajectory");
        }
        if (HsmGhost* const ghost = holder.GetGhost())
            ghost->SetTrajectory(trajectory);
        return 0;
    });
    table.RegisterObjectFunctor("GetTrajectory", this, +[](Self& holder, lua_State* L) {
        HsmGhost* const ghost = holder.GetGhost();
        GameTools::Trajectories::Trajectory* const trajectory = ghost ? ghost->GetTrajectory() : nullptr;
        // Nil covers both a missing ghost and a ghost without a trajectory.
        if (!trajectory) {
            lua_pushnil(L);
            return 1;
        }
        trajectory->GetLuaObject(LuaPlus::LuaState::CastState(L)).Push(L);
        return 1;
    });
    table.RegisterObjectFunctor("GetPosInTime", this, +[](Self& holder, lua_State* L) {
        const double t = CheckLuaNumber(L, 2);
        HsmGhost* const ghost = holder.GetGhost();
        // Without a ghost the answer is the zero vector, which a script cannot tell from a real
        // position at the origin. GetSpeedInTime does the same, where it reads as standing still.
        LUA::PushVectorTable(L, ghost ? ghost->GetPosInTime(t) : SPM::V3d(0.0f, 0.0f, 0.0f));
        return 1;
    });
    table.RegisterObjectFunctor("GetSpeedInTime", this, +[](Self& holder, lua_State* L) {
        const double t = CheckLuaNumber(L, 2);
        HsmGhost* const ghost = holder.GetGhost();
        LUA::PushVectorTable(L, ghost ? ghost->GetSpeedInTime(t) : SPM::V3d(0.0f, 0.0f, 0.0f));
        return 1;
    });
    table.RegisterObjectFunctor("AssignAvatarIDCpp", this, +[](Self& holder, lua_State* L) {
        const auto id = static_cast<std::uint32_t>(CheckLuaInteger(L, 2));
        // The casts keep the 32 bits and change only their reading: 4294967295 as an unsigned id
        // is stored as -1.
        if (HsmGhost* const ghost = holder.GetGhost())
            ghost->SetPlayerId(static_cast<std::int32_t>(id));
        return 0;
    });
    table.RegisterObjectFunctor("GetRepulsionVector", this, +[](Self& holder, lua_State* L) {
        HsmGhost* const ghost = holder.GetGhost();
        LUA::PushVectorTable(L, ghost ? ghost->GetRepulsionVector() : SPM::V3d(0.0f, 0.0f, 0.0f));
        return 1;
    });
    table.RegisterObjectFunctor("CreateMarkers", this, +[](Self& holder, lua_State* L) {
        holder.CreateMarkersLua(L);
        return 0;
    });
    table.RegisterObjectFunctor("SetMarkerParameters", this, +[](Self& holder, lua_State* L) {
        holder.SetMarkerParametersLua(L);
        return 0;
    });
    table.RegisterObjectFunctor("SetPlayerMarker", this, &MarkerFlag<&AvatarMarkerComponent::SetPlayerMarker>);
    table.RegisterObjectFunctor("SetEnableGroundMarkers", this,
                                &MarkerFlag<&AvatarMarkerComponent::SetEnableGroundMarkers>);
    table.RegisterObjectFunctor("SetEnableBallMarkers", this, &MarkerFlag<&AvatarMarkerComponent::SetEnableBallMarkers>);
    table.RegisterObjectFunctor("SetGPSArrowVisible", this, &MarkerFlag<&AvatarMarkerComponent::SetGPSArrowVisible>);
    table.RegisterObjectFunctor("EnableCompassHighLight", this,
                                &MarkerFlag<&AvatarMarkerComponent::EnableCompassHighLight>);
    table.RegisterObjectFunctor("HidePlayerMarker", this, &MarkerCall<&AvatarMarkerComponent::HidePlayerMarker>);
    table.RegisterObjectFunctor("ShowPlayerMarker", this, &MarkerCall<&AvatarMarkerComponent::ShowPlayerMarker>);
    table.RegisterObjectFunctor("HidePlayerArrowHead", this, &MarkerCall<&AvatarMarkerComponent::HidePlayerArrowHead>);
    table.RegisterObjectFunctor("ShowPlayerArrowHead", this, &MarkerCall<&AvatarMarkerComponent::ShowPlayerArrowHead>);
    table.RegisterObjectFunctor("UpdateGPSArrow", this, +[](Self& holder, lua_State* L) {
        const bool show = CheckLuaBoolean(L, 2);
        // Position and direction are required even when show is false, so a script that hides the
        // arrow still has to pass two tables.
        CheckLuaTable(L, 3);
        CheckLuaTable(L, 4);
        LuaPlus::LuaState* const state = LuaPlus::LuaState::CastState(L);
        const SPM::V3d position = LUA::GetV3d(LuaPlus::LuaObject(state, L, 3));
        const SPM::V3d direction = LUA::GetV3d(LuaPlus::LuaObject(state, L, 4));
        if (AvatarMarkerComponent* const markers = holder.GetMarkers())
            markers->UpdateGPSArrow(show, position, direction);
        return 0;
    });
    table.RegisterObjectFunctor("GetRepulsionPairs", this, +[](Self& holder, lua_State* L) {
        // The list is created before the ghost is looked up, so a script always gets a table to
        // loop over, empty when there is no ghost or no contact.
        lua_newtable(L);
        HsmGhost* const ghost = holder.GetGhost();
        if (!ghost)
            return 1;
        int index = 1;
        for (const HsmGhost::Contact& contact : ghost->GetContacts()) {
            // Contacts (3, 7) and (5, 2) become {{3, 7}, {5, 2}}. Each lua_rawseti pops the value
            // it stores: the first two fill the pair at index -2, and the third puts the finished
            // pair into the list, which is then on top again for the next round.
            lua_newtable(L);
            lua_pushnumber(L, contact.first);
            lua_rawseti(L, -2, 1);
            lua_pushnumber(L, contact.second);
            lua_rawseti(L, -2, 2);
            lua_rawseti(L, -2, index++);
        }
        return 1;
    });
}

} // namespace Zandor
