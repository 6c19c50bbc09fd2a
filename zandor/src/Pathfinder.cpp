/*
 * Predicts when a movement on the ground first meets an opponent or a circular zone, and offers
 * the result to Lua. Distance and heading tests discard most of the work before a quadratic in
 * time is solved, and the smallest non-negative time wins. Init supplies the distances and the
 * cone used by those tests; before it, both distances are 0 and no opponent passes. The clock
 * limits the answer to the current graphic step.
 */
#include "zandor/src/Pathfinder.h"

#include <cmath>
#include <limits>

#include <lua.hpp>

#include "library/dev/src/gametools/Trajectory.h"
#include "library/dev/src/hsm/HolderLua.h"
#include "library/dev/src/lua/ScriptValues.h"
#include "platform/luaplus/LuaKind.h"
#include "platform/luaplus/LuaException.h"
#include "platform/luaplus/LuaState.h"
#include "zandor/src/AgentDispatcher.h"
#include "zandor/src/GameEngine.h"
#include "zandor/src/HsmAgentHolderLua.h"
#include "zandor/src/HsmAgents.h"
#include "zandor/src/LuaArguments.h"
#include "zandor/src/TrajectoryFunction.h"
#include "library/dev/src/gaf/TimeModifier.h"
#include "library/dev/src/sys/TimeModifier.h"

namespace Zandor {

namespace {

SPM::V3d OnGround(SPM::V3d v)
{
    v.y = 0.0f;
    return v;
}

// Zero for a horizontal speed the fast inverse square root drops.
SPM::V3d GroundDirection(const SPM::V3d& v)
{
    SPM::V3d flat = OnGround(v);
    return flat.NormalizeOrZero();
}

SPM::V3d VectorArgument(lua_State* L, int index)
{
    CheckLuaTable(L, index);
    return LUA::ToV3d(LuaPlus::LuaObject(LuaPlus::LuaState::CastState(L), index));
}

// Does not return null: a non-table, a holder of another kind, or a holder whose agent is missing
// or not a ghost all end in the Lua error.
HsmGhost* GhostArgument(lua_State* L, int index)
{
    HSM::HsmAgentHolderLua* const holder =
        lua_istable(L, index) ? HSM::HsmAgentHolderLua::FromLua(LuaPlus::LuaObject(LuaPlus::LuaState::CastState(L), index))
                              : nullptr;
    auto* const ghost = holder && dynamic_cast<HsmGhostHolderLua*>(holder) ? dynamic_cast<HsmGhost*>(holder->GetAgent())
                                                                          : nullptr;
    if (!ghost)
        LuaPlus::ThrowObjectExpected(L, index, "Zandor::HsmGhostHolderLua");
    return ghost;
}

// Leaves one table on the stack, indexed from 1 as Lua arrays are; no times give an empty table,
// not nil.
void PushTimes(lua_State* L, const std::vector<double>& times)
{
    lua_createtable(L, static_cast<int>(times.size()), 0);
    for (std::size_t i = 0; i < times.size(); ++i) {
        lua_pushnumber(L, times[i]);
        lua_rawseti(L, -2, static_cast<int>(i + 1));
    }
}

// Pushes exactly one value in both cases, which lets callers return 1 or set a field without
// checking.
void PushHolderTable(lua_State* L, HSM::HsmAgentHolderLua* holder)
{
    if (holder)
        holder->GetLuaObject(LuaPlus::LuaState::CastState(L)).Push(L);
    else
        lua_pushnil(L);
}

} // namespace

Pathfinder::~Pathfinder()
{
    // A script may keep the table longer than this object lives. The test covers a pathfinder for
    // which no table was created.
    if (luaObject.IsTable())
        luaObject.SetNil("__object");
}

void Pathfinder::Init(HSM::HsmAgentHolderLua* masterHolder, double radius, double coneAngle)
{
    master = masterHolder;
    // Two circles of radius r touch with centres 2r apart, hence 4r² squared. Detection reaches
    // the square root of 8 times r: radius 50 gives contact at 100 and detection at about 141.
    contactDistSq = 4.0 * radius * radius;
    detectDistSq = 8.0 * radius * radius;
    // The angle is the full opening in radians. An opening of 90 degrees accepts 45 to either
    // side, a cosine of about 0.707, which compares directly with a dot product of unit vectors.
    cosHalfCone = std::cos(coneAngle * 0.5);
    // A null master is allowed: the distances are set, while the clock and the watched dispatcher
    // stay as they were.
    if (HSM::HsmAgent* const agent = master ? master->GetAgent() : nullptr) {
        Watch(agent);
        GameEngine* const engine = dispatcher ? dispatcher->GetEngine() : nullptr;
        // Without a loop clock from the engine, one given through SetClock stays in use.
        if (engine && engine->GetLoopTimeModifier())
            clock = engine->GetLoopTimeModifier();
    }
}

HSM::HsmAgentHolderLua* Pathfinder::GetMasterHolder() const
{
    // The stored pointer can outlast the holder, so it is checked before being handed out.
    return HSM::HsmAgentHolderLua::IsLive(master) ? master : nullptr;
}

void Pathfinder::Watch(HSM::HsmAgent* agent)
{
    AgentDispatcher* const own = AgentDispatcher::Of(agent);
    if (!own || own == dispatcher)
        return;
    dispatcher = own;
    // Assigning a scoped_connection disconnects the previous one, so notices come from the latest
    // dispatcher. Erasing the ghost here keeps GetMinBlockingTime from reading an agent that has
    // gone. The connection ends with this object, so the captured pointer is not used afterwards.
    agentGone = dispatcher->ghostUnregistered.connect([this](HsmGhost* gone) { opponents.erase(gone); });
}

void Pathfinder::AddOpponent(HSM::HsmAgent* ghost)
{
    Watch(ghost);
    // A set, so adding the same ghost twice changes nothing. An agent without a dispatcher is
    // added too, but brings no notice of its removal.
    opponents.insert(ghost);
}

// Works in the other body's frame, where |p + v t|² = R² becomes a t² + b t + c = 0. Starting 300
// short of a still opponent at speed 1 with R = 100 gives a = 1, b = -600, c = 80000, and times
// 200 and 400: entering and leaving. Signs are not filtered here; GetMinBlockingTime skips
// negative times.
std::vector<double> Pathfinder::CollisionTrinome(const SPM::V3d& start, const SPM::V3d& velocity,
                                                 const SPM::V3d& otherPos, const SPM::V3d& otherSpeed,
                                                 double radiusSq) const
{
    const SPM::V3d p = OnGround(start - otherPos);
    const SPM::V3d v = OnGround(velocity - otherSpeed);
    const double rSq = radiusSq > 0.0 ? radiusSq : contactDistSq;
    const double a = SPM::V3d::Dot(v, v);
    const double b = 2.0 * SPM::V3d::Dot(v, p);
    const double c = SPM::V3d::Dot(p, p) - rSq;
    const QuadraticRoots roots = SolveQuadratic(a, b, c);
    return std::vector<double>(roots.begin(), roots.end());
}

std::vector<double> Pathfinder::OpponentTimes(const SPM::V3d& start, const SPM::V3d& velocity,
                                              const SPM::V3d& opponentPos, const SPM::V3d& opponentSpeed) const
{
    const SPM::V3d d = OnGround(opponentPos - start);
    const double distSq = SPM::V3d::Dot(d, d);
    // Written as a negation so that a NaN distance is rejected too.
    if (!(distSq < detectDistSq))
        return {};
    const SPM::V3d direction = GroundDirection(velocity);
    if (direction.GetSquaredLength() <= 0.0f)
        return {};
    // Uses the mover's own heading, not the relative speed: an opponent outside the cone does not
    // count even when running towards the mover.
    if (!(SPM::V3d::Dot(d.GetNormalized(), direction) > cosHalfCone))
        return {};
    // Already touching means blocked now. The quadratic would offer the exit instead: 50 apart
    // with R = 100 at speed 1 gives -50 and 150, and 150 would be taken as the first contact.
    if (distSq < contactDistSq)
        return {0.0};
    return CollisionTrinome(start, velocity, opponentPos, opponentSpeed, 0.0);
}

std::vector<double> Pathfinder::ZoneTimes(const SPM::V3d& start, const SPM::V3d& velocity, const SPM::V3d& centre,
                                          double radius) const
{
    const SPM::V3d d = OnGround(centre - start);
    const double distSq = SPM::V3d::Dot(d, d);
    const double rSq = radius * radius;
    // The reach is the sum of the squares: a zone of radius 300 with a detection distance of about
    // 141 counts from about 332 to its centre.
    if (!(distSq - detectDistSq < rSq))
        return {};
    const SPM::V3d direction = GroundDirection(velocity);
    if (direction.GetSquaredLength() <= 0.0f)
        return {};
    // Unlike opponents, a zone counts anywhere in the half-plane ahead; the cone is not used.
    if (!(SPM::V3d::Dot(d.GetNormalized(), direction) > 0.0f))
        return {};
    if (rSq > distSq - contactDistSq)
        return {0.0};
    // A zone stands still, hence the zero speed. A zone radius of 0 makes the solver fall back to
    // the contact distance.
    return CollisionTrinome(start, velocity, centre, SPM::V3d(0.0f, 0.0f, 0.0f), rSq);
}

std::optional<Pathfinder::Blocking> Pathfinder::GetMinBlockingTime(const SPM::V3d& start,
                                                                   const SPM::V3d& velocity) const
{
    if (velocity.x == 0.0f && velocity.y == 0.0f && velocity.z == 0.0f)
        return std::nullopt;
    // The extra time moves the sampling of opponents forward; the span is the length of the
    // current graphic step. Without a clock both are 0, and just a block at time 0 is reported.
    const double delay = clock ? clock->GetExtraTime() : 0.0;
    const double span = clock ? clock->GetGraphicCurrent() - clock->GetGraphicPrevious() : 0.0;
    double best = std::numeric_limits<double>::infinity();
    HSM::HsmAgent* hit = nullptr;
    for (HSM::HsmAgent* const agent : opponents) {
        auto* const ghost = dynamic_cast<HsmGhost*>(agent);
        GameTools::Trajectories::Trajectory* const trajectory = ghost ? ghost->GetTrajectory() : nullptr;
        // An opponent without trajectory has no known motion.
        if (!trajectory)
            continue;
        // Position and speed are sampled at one instant, and the opponent is then taken to move in
        // a straight line at that speed.
        const double t = trajectory->GetCurrentTime() + delay;
        for (double time : OpponentTimes(start, velocity, trajectory->GetPosAt(t), trajectory->GetSpeedAt(t)))
            if (time >= 0.0 && time < best) {
                best = time;
                hit = agent;
            }
    }
    // Zones come second with a strict comparison, so on equal times the opponent stays the
    // reported hit.
    for (const Zone& zone : collisionZones)
        for (double time : ZoneTimes(start, velocity, zone.centre, zone.radius))
            if (time >= 0.0 && time < best) {
                best = time;
                hit = nullptr;
            }
    // Also covers the case of no hit, where best is still infinite.
    if (!(best <= span))
        return std::nullopt;
    const auto f = static_cast<float>(best);
    return Blocking{best, start + velocity * f, hit};
}

void Pathfinder::CreateLuaObject(LuaPlus::LuaState* state)
{
    luaObject.AssignNewTable(state);
    LuaPlus::BindObject(luaObject, this);
    using Self = Pathfinder;
    luaObject.RegisterObjectFunctor("InitPathfinder", this, +[](Self& self, lua_State* L) {
        HSM::HsmAgentHolderLua* holder = nullptr;
        // An explicit nil clears the master; a missing argument is not nil to Lua and raises the
        // error below.
        if (!lua_isnil(L, 2)) {
            holder = lua_istable(L, 2)
                         ? HSM::HsmAgentHolderLua::FromLua(LuaPlus::LuaObject(LuaPlus::LuaState::CastState(L), 2))
                         : nullptr;
            if (!holder)
                LuaPlus::ThrowObjectExpected(L, 2, "HSM::HsmAgentHolderLua");
        }
        // Read into a local first: C++ leaves the evaluation order of call arguments open, and
        // this way a bad radius is reported before a bad angle.
        const double radius = CheckLuaNumber(L, 3);
        self.Init(holder, radius, CheckLuaNumber(L, 4));
        return 0;
    });
    luaObject.RegisterObjectFunctor("AddOpponentGhost", this, +[](Self& self, lua_State* L) {
        self.AddOpponent(GhostArgument(L, 2));
        return 0;
    });
    luaObject.RegisterObjectFunctor("RemoveOpponentGhost", this, +[](Self& self, lua_State* L) {
        self.RemoveOpponent(GhostArgument(L, 2));
        return 0;
    });
    luaObject.RegisterObjectFunctor("AddCollisionZone", this, +[](Self& self, lua_State* L) {
        const SPM::V3d centre = VectorArgument(L, 2);
        self.AddCollisionZone(centre, CheckLuaNumber(L, 3));
        return 0;
    });
    luaObject.RegisterObjectFunctor("ResetCollisionZoneList", this, +[](Self& self, lua_State*) {
        self.ResetCollisionZones();
        return 0;
    });
    luaObject.RegisterObjectFunctor("GetMinBlockingTime", this, +[](Self& self, lua_State* L) {
        const SPM::V3d start = VectorArgument(L, 2);
        const std::optional<Blocking> blocking = self.GetMinBlockingTime(start, VectorArgument(L, 3));
        if (!blocking) {
            lua_pushnil(L);
            return 1;
        }
        lua_createtable(L, 0, 3);
        lua_pushnumber(L, blocking->blockTime);
        lua_setfield(L, -2, "blockTime");
        LUA::PushVectorTable(L, blocking->position);
        lua_setfield(L, -2, "position");
        // A zone hit has a null agent, so the script's table then has no collidedGhost key.
        auto* const ghost = dynamic_cast<HsmGhost*>(blocking->collidedGhost);
        if (ghost && ghost->GetHsmHolder()) {
            PushHolderTable(L, ghost->GetHsmHolder());
            lua_setfield(L, -2, "collidedGhost");
        }
        return 1;
    });
    // Start and velocity come from the script's arguments; the stored master is not consulted.
    luaObject.RegisterObjectFunctor("GetMasterCollisionList", this, +[](Self& self, lua_State* L) {
        const SPM::V3d start = VectorArgument(L, 2);
        const SPM::V3d velocity = VectorArgument(L, 3);
        const SPM::V3d position = VectorArgument(L, 4);
        PushTimes(L, self.OpponentTimes(start, velocity, position, VectorArgument(L, 5)));
        return 1;
    });
    luaObject.RegisterObjectFunctor("GetMasterZoneCollisionList", this, +[](Self& self, lua_State* L) {
        const SPM::V3d start = VectorArgument(L, 2);
        const SPM::V3d velocity = VectorArgument(L, 3);
        const SPM::V3d centre = VectorArgument(L, 4);
        PushTimes(L, self.ZoneTimes(start, velocity, centre, CheckLuaNumber(L, 5)));
        return 1;
    });
    // The last argument is a squared radius, unlike the plain radius of the zone call above.
    luaObject.RegisterObjectFunctor("CreateCollisionTrinome", this, +[](Self& self, lua_State* L) {
        const SPM::V3d start = VectorArgument(L, 2);
        const SPM::V3d velocity = VectorArgument(L, 3);
        const SPM::V3d position = VectorArgument(L, 4);
        const SPM::V3d speed = VectorArgument(L, 5);
        PushTimes(L, self.CollisionTrinome(start, velocity, position, speed, CheckLuaNumber(L, 6)));
        return 1;
    });
    luaObject.RegisterObjectFunctor("GetMaster", this, +[](Self& self, lua_State* L) {
        PushHolderTable(L, self.GetMasterHolder());
        return 1;
    });
}

} // namespace Zandor
