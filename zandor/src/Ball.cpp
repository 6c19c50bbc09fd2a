/*
 * Keeps track of who has the ball and which trajectory it follows, and predicts its position and
 * speed from them. A ghost that has the ball takes precedence over the trajectory, and with
 * neither the answers are the zero vector. The ball does not own the ghost or the trajectory: it
 * listens to the dispatcher and the trajectory manager and drops its pointer when either announces
 * the end of one. The script methods registered at the end convert their arguments and call the
 * same members.
 */
#include "zandor/src/Ball.h"

#include <lua.hpp>

#include "library/dev/src/gametools/Trajectory.h"
#include "library/dev/src/gametools/TrajectoryManager.h"
#include "library/dev/src/hsm/HolderLua.h"
#include "library/dev/src/lsd/AttributeKeys.h"
#include "library/dev/src/lsd/LevelEngine.h"
#include "library/dev/src/lua/ScriptValues.h"
#include "platform/luaplus/LuaKind.h"
#include "platform/luaplus/LuaException.h"
#include "platform/luaplus/LuaState.h"
#include "zandor/src/Agent.h"
#include "zandor/src/AgentDispatcher.h"
#include "zandor/src/AvatarMarkerComponent.h"
#include "zandor/src/GameEngine.h"
#include "zandor/src/HsmAgentHolderLua.h"
#include "zandor/src/HsmAgents.h"
#include "zandor/src/LuaArguments.h"
#include "zandor/src/Match.h"
#include "zandor/src/TrajectoryFunction.h"

namespace Zandor {

namespace {

AvatarMarkerComponent* MarkersOf(const HsmGhost* ghost)
{
    // Null at each missing step: no ghost, no player element, or no component. The name asked for
    // is the one AvatarMarkerComponent::GetName returns.
    LSD::Element* const element = ghost ? ghost->GetPlayerElement() : nullptr;
    return element ? dynamic_cast<AvatarMarkerComponent*>(element->GetComponent("AvatarMarker")) : nullptr;
}

// A ghost holder's table or nil; anything else is refused.
HsmGhost* GhostArgument(lua_State* L, int index)
{
    // Only an explicit nil means nobody. A missing argument is a different type to Lua, so it
    // falls through and is refused.
    if (lua_isnil(L, index))
        return nullptr;
    HSM::HsmAgentHolderLua* const holder =
        lua_istable(L, index) ? HSM::HsmAgentHolderLua::FromLua(LuaPlus::LuaObject(LuaPlus::LuaState::CastState(L), index))
                              : nullptr;
    // Both are checked: the holder must be a ghost's holder and its agent a ghost.
    auto* const ghost = holder && dynamic_cast<HsmGhostHolderLua*>(holder) ? dynamic_cast<HsmGhost*>(holder->GetAgent())
                                                                          : nullptr;
    if (!ghost)
        LuaPlus::ThrowObjectExpected(L, index, "Zandor::HsmGhostHolderLua");
    return ghost;
}

Ball& BallOf(LSD::Element& element)
{
    return BallOfElement<Ball>(element);
}

} // namespace

Ball::~Ball() = default;

void Ball::CreateBallShadow(LSD::LevelEngine* level)
{
    auto* const component = new BallShadowComponent;
    AddComponent(component);
    // The ball's name is part of the element's name, so several balls in a level get shadows of
    // their own. Without a level the component has no shadow element and its Compute returns at
    // once.
    if (level)
        component->SetShadow(level->CreateElement("BallShadow", "BallShadow" + GetName(), true));
    SetAttribute(LSD::Key::CastShadow, 0.0);
}

bool Ball::IsVisible() const
{
    return GetAttribute(LSD::Key::IsInvisible) == 0.0;
}

void Ball::SetVisible(bool visible)
{
    const double invisible = visible ? 0.0 : 1.0;
    SetAttribute(LSD::Key::IsInvisible, invisible);
    // The shadow is a separate element of the level and would stay on the ground after the ball
    // vanished, so it gets the same flag. A ball without a shadow changes only itself.
    auto* const shadow = dynamic_cast<BallShadowComponent*>(GetComponent("BallShadow"));
    if (shadow && shadow->GetShadow())
        shadow->GetShadow()->SetAttribute(LSD::Key::IsInvisible, invisible);
}

void Ball::SetTrajectory(GameTools::Trajectories::Trajectory* value)
{
    trajectory = value;
    // The old subscription goes first, so there is at most one, and none after a null. Without a
    // trajectory manager no subscription is made, and the pointer must then be cleared by a call
    // with null before the trajectory dies.
    trajectoryGone.disconnect();
    GT::TrajectoryManager* const manager = GetTrajectoryServices().trajectories;
    if (value && manager)
        trajectoryGone = manager->trajectoryDeleted.connect([this](GT::Trajectory* gone) {
            // The manager announces every trajectory it deletes, so the one gone is compared with
            // the ball's own.
            if (gone == trajectory)
                trajectory = nullptr;
        });
}

void Ball::SetDispatcher(AgentDispatcher* value)
{
    // The same dispatcher again keeps the existing subscription.
    if (value == dispatcher)
        return;
    dispatcher = value;
    ghostGone.disconnect();
    // AgentDispatcher::Unregister fires this before it deletes the ghost, so the ball lets go of
    // it in time.
    if (dispatcher)
        ghostGone = dispatcher->ghostUnregistered.connect([this](HsmGhost* gone) {
            if (gone == ghostHavingTheBall)
                ghostHavingTheBall = nullptr;
        });
}

void Ball::SetGhostHavingTheBall(HsmGhost* ghost)
{
    if (ghost) {
        // Follows the ghost to the dispatcher it runs in; otherwise its unregistering would go
        // unheard. A ghost run by another type of dispatcher leaves the current one in place.
        if (AgentDispatcher* const own = AgentDispatcher::Of(ghost))
            SetDispatcher(own);
        // The ring of the new holder shows only if ball markers are enabled for that player.
        // Players whose markers are inactive, as after HidePlayerMarker, are left alone.
        if (AvatarMarkerComponent* const markers = MarkersOf(ghost); markers && markers->AreMarkersActive())
            AvatarMarkerComponent::SetHidden(markers->GetBallMarker(), !markers->GetEnableBallMarkers());
        if (ghost->IsAuraAllowed())
            Agent::SetAura(ghost->GetPlayerElement(), true);
    }
    // Stored before the match is looked for, so the ball knows its holder even without a match.
    // Null skips the block above, and the loop below then clears the ring and aura of every
    // player.
    ghostHavingTheBall = ghost;
    GameEngine* const engine = dispatcher ? dispatcher->GetEngine() : nullptr;
    Match* const match = engine ? engine->GetMatch() : nullptr;
    if (!match)
        return;
    // Takes the signs of possession from everyone else. When the ball goes from one player to
    // another, the second got ring and aura above, and the first loses both here.
    for (HsmGhost* const other : match->GetPlayers()) {
        if (other == ghost)
            continue;
        if (AvatarMarkerComponent* const markers = MarkersOf(other); markers && markers->AreMarkersActive())
            AvatarMarkerComponent::SetHidden(markers->GetBallMarker(), true);
        Agent::SetAura(other->GetPlayerElement(), false);
    }
}

bool Ball::FollowsTrajectory() const
{
    // A pointer alone is not enough: the trajectory object may hold no trajectory, in which case
    // it counts as none.
    return trajectory && trajectory->HasTrajectory();
}

SPM::V3d Ball::GetPosInTime(double delay) const
{
    // The delay counts from now. For a free ball at trajectory time 1.2, a delay of 0.5 reads the
    // position at 1.7. Callers can't tell the zero vector of a ball with neither source from a
    // real position at the origin.
    if (ghostHavingTheBall)
        return ghostHavingTheBall->GetPosInTime(delay);
    if (FollowsTrajectory())
        return trajectory->GetPosAt(trajectory->GetCurrentTime() + delay);
    return SPM::V3d(0.0f, 0.0f, 0.0f);
}

SPM::V3d Ball::GetSpeedInTime(double delay) const
{
    if (ghostHavingTheBall)
        return ghostHavingTheBall->GetSpeedInTime(delay);
    if (FollowsTrajectory())
        return trajectory->GetSpeedAt(trajectory->GetCurrentTime() + delay);
    return SPM::V3d(0.0f, 0.0f, 0.0f);
}

SPM::V3d Ball::GetPosAtEndTrajectory() const
{
    return FollowsTrajectory() ? GetPosInTime(trajectory->GetEndTime()) : SPM::V3d(0.0f, 0.0f, 0.0f);
}

SPM::V3d Ball::GetNextBouncePos() const
{
    if (!FollowsTrajectory())
        return SPM::V3d(0.0f, 0.0f, 0.0f);
    // The collision time is measured on the trajectory, while GetPosInTime expects a delay. At
    // time 1.2 with a bounce at 2.0 the delay is 0.8, which leads back to 2.0. A time of zero or
    // less counts as no bounce ahead and gives the end position instead.
    const double current = trajectory->GetCurrentTime();
    const double bounce = trajectory->GetNextCollisionDataTime("OnBallRebound");
    return bounce > 0.0 ? GetPosInTime(bounce - current) : GetPosAtEndTrajectory();
}

void Ball::RegisterLuaMethods(LuaPlus::LuaObject& table)
{
    LSD::Object::RegisterLuaMethods(table);
    // The functors are registered on the element base, so each one receives an LSD::Element and
    // gets the ball back through BallOf.
    LSD::Element* const self = this;
    table.RegisterObjectFunctor("IsVisible", self, +[](LSD::Element& element, lua_State* L) {
        Ball& ball = BallOf(element);
        lua_pushboolean(L, ball.IsVisible());
        return 1;
    });
    table.RegisterObjectFunctor("SetVisible", self, +[](LSD::Element& element, lua_State* L) {
        Ball& ball = BallOf(element);
        ball.SetVisible(CheckLuaBoolean(L, 2));
        return 0;
    });
    // Each line binds one bool member to a getter and a setter. Scripts depend on the exact names,
    // and the rebound setter is SetRebound, without the Has of the other three.
    RegisterBallFlag<Ball, &Ball::isShooting>(table, self, "IsShooting", "SetIsShooting");
    RegisterBallFlag<Ball, &Ball::hasTrick>(table, self, "HasTrick", "SetHasTrick");
    RegisterBallFlag<Ball, &Ball::hasRebound>(table, self, "HasRebound", "SetRebound");
    RegisterBallFlag<Ball, &Ball::hasScored>(table, self, "HasScored", "SetHasScored");
    RegisterBallFlag<Ball, &Ball::hasBeenCaught>(table, self, "HasBeenCaught", "SetHasBeenCaught");
    table.RegisterObjectFunctor("SetTrajectory", self, +[](LSD::Element& element, lua_State* L) {
        Ball& ball = BallOf(element);
        GT::Trajectory* value = nullptr;
        // Nil takes the trajectory away. Another value that yields no trajectory raises before the
        // ball is changed.
        if (!lua_isnil(L, 2)) {
            value = TrajectoryFromLua(LuaPlus::LuaObject(LuaPlus::LuaState::CastState(L), 2));
            if (!value)
                LuaPlus::ThrowObjectExpected(L, 2, "GameTools::Trajectories::Trajectory");
        }
        ball.SetTrajectory(value);
        return 0;
    });
    table.RegisterObjectFunctor("GetTrajectory", self, +[](LSD::Element& element, lua_State* L) {
        Ball& ball = BallOf(element);
        if (ball.GetTrajectory())
            ball.GetTrajectory()->GetLuaObject(LuaPlus::LuaState::CastState(L)).Push(L);
        else
            lua_pushnil(L);
        return 1;
    });
    table.RegisterObjectFunctor("GetGhostHavingTheBall", self, +[](LSD::Element& element, lua_State* L) {
        Ball& ball = BallOf(element);
        HsmGhost* const ghost = ball.GetGhostHavingTheBall();
        HSM::HsmAgentHolderLua* const holder = ghost ? ghost->GetHsmHolder() : nullptr;
        // Returns no value at all, whereas GetTrajectory pushes nil. In an assignment both give
        // nil, but as the last argument of a call this one adds no argument.
        if (!holder || !dynamic_cast<HsmGhostHolderLua*>(holder))
            return 0;
        holder->GetLuaObject(LuaPlus::LuaState::CastState(L)).Push(L);
        return 1;
    });
    table.RegisterObjectFunctor("SetGhostHavingTheBall", self, +[](LSD::Element& element, lua_State* L) {
        Ball& ball = BallOf(element);
        // The argument is checked before the call, so a refused one leaves holder, rings and auras
        // as they were.
        ball.SetGhostHavingTheBall(GhostArgument(L, 2));
        return 0;
    });
    table.RegisterObjectFunctor("GetPosInTime", self, +[](LSD::Element& element, lua_State* L) {
        Ball& ball = BallOf(element);
        LUA::PushVectorTable(L, ball.GetPosInTime(CheckLuaNumber(L, 2)));
        return 1;
    });
    table.RegisterObjectFunctor("GetSpeedInTime", self, +[](LSD::Element& element, lua_State* L) {
        Ball& ball = BallOf(element);
        LUA::PushVectorTable(L, ball.GetSpeedInTime(CheckLuaNumber(L, 2)));
        return 1;
    });
    table.RegisterObjectFunctor("GetPosAtEndTrajectory", self, +[](LSD::Element& element, lua_State* L) {
        Ball& ball = BallOf(element);
        LUA::PushVectorTable(L, ball.GetPosAtEndTrajectory());
        return 1;
    });
    table.RegisterObjectFunctor("GetNextBouncePos", self, +[](LSD::Element& element, lua_State* L) {
        Ball& ball = BallOf(element);
        LUA::PushVectorTable(L, ball.GetNextBouncePos());
        return 1;
    });
}

} // namespace Zandor
