/*
 * Gives the motions on the ground: a straight run, a tackle to a destination, and several ways of
 * standing that differ in where they face. Reset reads a Lua table into locals that start at zero,
 * false, empty or null and passes them to Setup, which stores them. The Compute methods then
 * answer from that state for a time t counted from the motion's start. A zero vector as direction
 * means that there is no facing to give.
 */
#include "zandor/src/GroundMotionFunction.h"

#include <cmath>
#include <limits>

#include <lua.hpp>

#include "library/dev/src/hsm/HolderLua.h"
#include "library/dev/src/lsd/ElementLua.h"
#include "library/dev/src/lsd/PhysicElement.h"
#include "platform/luaplus/LuaState.h"
#include "zandor/src/HsmAgents.h"

namespace Zandor {

// Null comes back for a non-table, for a value without a holder and for a holder whose agent is
// not a HsmGhost, so callers need a single test.
HsmGhost* ReadGhost(const LuaPlus::LuaObject& table, const char* key)
{
    if (!table.IsTable())
        return nullptr;
    HSM::HsmAgentHolderLua* const holder = HSM::HsmAgentHolderLua::FromLua(table.GetByName(key));
    return holder ? dynamic_cast<HsmGhost*>(holder->GetAgent()) : nullptr;
}

LSD::Element* ReadElement(const LuaPlus::LuaObject& table, const char* key)
{
    LSD::Element* const object = ReadObject<LSD::Element>(table, key);
    if (!object || !LSD::IsLiveElement(object))
        return nullptr;
    return object;
}

LSD::PhysicElement* ReadPhysicElement(const LuaPlus::LuaObject& table, const char* key)
{
    return dynamic_cast<LSD::PhysicElement*>(ReadElement(table, key));
}

// Height is ignored: from (0, 5, 0) to (3, 0, 4) gives (0.6, 0, 0.8). Points closer than 1e-6
// horizontally give zero.
SPM::V3d HorizontalFacing(const SPM::V3d& origin, const SPM::V3d& target)
{
    SPM::V3d v(target.x - origin.x, 0.0f, target.z - origin.z);
    const float length = v.NormalizeAndGetLength();
    return length < 1e-6f ? SPM::V3d::Zero() : v;
}

// ---- Move ----

MoveFunction::MoveFunction(const std::string& name) : TrajectoryFunction(name) {}

SPM::V3d MoveFunction::ComputePos(double t) const
{
    return GetOrigin() + GetOriginSpeed() * static_cast<float>(t);
}

SPM::V3d MoveFunction::ComputeSpeed(double) const
{
    return GetOriginSpeed();
}

// Blends linearly from the begin to the wanted direction over the duration, then holds the wanted
// one. The early return also avoids dividing by a zero duration. While both directions are equal,
// as Setup leaves them, the blend only normalises.
SPM::V3d MoveFunction::ComputeDirection(double t) const
{
    const double duration = GetEndTime() - GetBeginTime();
    if (duration <= 0.0 || t >= duration)
        return wantedDirection;
    const float r = static_cast<float>(t / duration);
    SPM::V3d blend = beginDirection * (1.0f - r) + wantedDirection * r;
    // Opposite directions cancel halfway, as (1, 0, 0) and (-1, 0, 0) do at r = 0.5, and so short
    // a vector has no usable direction.
    if (blend.GetSquaredLength() < 0.0001f)
        return SPM::V3d::Zero();
    return blend.NormalizeFast();
}

void MoveFunction::Setup(const SPM::V3d& speed, const SPM::V3d& direction, int mode, const std::string& eventName,
                         bool force)
{
    wantedDirectionMode = mode;
    // Mode 4 turns the facing round but leaves the speed alone: direction (0, 0, 1) faces (0, 0,
    // -1).
    beginDirection = mode == 4 ? -direction : direction;
    SetOriginSpeed(speed);
    arrivalEventName = eventName.empty() ? "OnGhostArrival" : eventName;
    // Whatever the run's direction, the facing stays the begin one.
    wantedDirection = beginDirection;
    forceMoving = force;
}

void MoveFunction::Reset(const LuaPlus::LuaObject& table)
{
    double mode = 0.0;
    ReadNumber(table, "wantedDirection", mode);
    std::string eventName;
    ReadString(table, "defaultArrivalEventName", eventName);
    SPM::V3d direction = SPM::V3d::Zero();
    ReadVector(table, "beginDirection", direction);
    SPM::V3d speed = SPM::V3d::Zero();
    ReadVector(table, "speed", speed);
    bool force = false;
    ReadBoolean(table, "forceMoving", force);
    // Out-of-range codes behave as no mode rather than overflowing.
    const int code = std::isfinite(mode) && std::fabs(mode) < 1e9 ? static_cast<int>(mode) : 0;
    Setup(speed, direction, code, eventName, force);
}

void MoveFunction::RegisterLuaMethods(LuaPlus::LuaObject& table)
{
    TrajectoryFunction::RegisterLuaMethods(table);
    RegisterResetMethod(table, this);
}

// ---- Tackle ----

TackleFunction::TackleFunction(const std::string& name) : TrajectoryFunction(name) {}

SPM::V3d TackleFunction::ComputePos(double t) const
{
    double r = t / duration;
    // With duration 2 the position is halfway at t = 1 and stays at the destination from t = 2.
    // The negated test also catches the NaN of 0 / 0, which a zero duration gives at t = 0 and
    // which counts as the start.
    if (!(r <= 1.0))
        r = std::isnan(r) && t <= 0.0 ? 0.0 : 1.0;
    // An endless duration means that the tackle stays at its origin.
    if (!std::isfinite(duration))
        r = 0.0;
    const float rf = static_cast<float>(r);
    return GetOrigin() * (1.0f - rf) + destination * rf;
}

SPM::V3d TackleFunction::ComputeSpeed(double) const
{
    return GetOriginSpeed();
}

SPM::V3d TackleFunction::ComputeDirection(double) const
{
    return direction;
}

void TackleFunction::Setup(const std::string& source, const std::string& dest, const SPM::V3d& origin,
                           const SPM::V3d& target, double velocity)
{
    eventSource = source;
    eventDest = dest;
    destination = target;
    const SPM::V3d offset = target - origin;
    // Within 0.01 of the target the direction is zero, and so is the speed built from it, though
    // the duration still uses the true length.
    direction = offset.GetSquaredLength() < 0.0001f ? SPM::V3d::Zero() : offset.GetNormalizedFast();
    const double length = offset.GetLength();
    // A length of 300 at velocity 600 lasts 0.5. Velocity 0 or NaN ends as an infinite duration;
    // an infinite velocity gives duration 0, an arrival at once, with a stored speed of 0.
    duration = velocity != 0.0 ? length / velocity : std::numeric_limits<double>::infinity();
    if (std::isnan(duration))
        duration = std::numeric_limits<double>::infinity();
    SetOrigin(origin);
    SetOriginSpeed(direction * static_cast<float>(std::isfinite(velocity) ? velocity : 0.0));
}

void TackleFunction::Reset(const LuaPlus::LuaObject& table)
{
    SPM::V3d origin = SPM::V3d::Zero();
    ReadVector(table, "originPosition", origin);
    SPM::V3d target = SPM::V3d::Zero();
    ReadVector(table, "destinationPosition", target);
    double velocity = 0.0;
    ReadNumber(table, "velocity", velocity);
    std::string source;
    ReadString(table, "eventSource", source);
    std::string dest;
    ReadString(table, "eventDest", dest);
    Setup(source, dest, origin, target, velocity);
}

void TackleFunction::RegisterLuaMethods(LuaPlus::LuaObject& table)
{
    TrajectoryFunction::RegisterLuaMethods(table);
    RegisterResetMethod(table, this);
}

// ---- Stand ----

StandFunction::StandFunction(const std::string& name) : TrajectoryFunction(name) {}

SPM::V3d StandFunction::ComputePos(double) const
{
    return GetOrigin();
}

SPM::V3d StandFunction::ComputeSpeed(double) const
{
    return GetOriginSpeed();
}

// A plain stand has no facing; the derived stands override this.
SPM::V3d StandFunction::ComputeDirection(double) const
{
    return SPM::V3d::Zero();
}

void StandFunction::Setup(const SPM::V3d& origin)
{
    SetOrigin(origin);
    SetOriginSpeed(SPM::V3d::Zero());
}

void StandFunction::Reset(const LuaPlus::LuaObject& table)
{
    SPM::V3d origin = SPM::V3d::Zero();
    ReadVector(table, "originPosition", origin);
    StandFunction::Setup(origin);
}

void StandFunction::RegisterLuaMethods(LuaPlus::LuaObject& table)
{
    TrajectoryFunction::RegisterLuaMethods(table);
    RegisterResetMethod(table, this);
}

StandLookAtPosFunction::StandLookAtPosFunction(const std::string& name) : StandFunction(name) {}

// Neither point depends on t, so the facing is the same throughout the stand.
SPM::V3d StandLookAtPosFunction::ComputeDirection(double) const
{
    return HorizontalFacing(GetOrigin(), posToLookAt);
}

void StandLookAtPosFunction::Setup(const SPM::V3d& origin, const SPM::V3d& target)
{
    StandFunction::Setup(origin);
    posToLookAt = target;
}

void StandLookAtPosFunction::Reset(const LuaPlus::LuaObject& table)
{
    SPM::V3d origin = SPM::V3d::Zero();
    ReadVector(table, "originPosition", origin);
    SPM::V3d target = SPM::V3d::Zero();
    ReadVector(table, "posToLookAt", target);
    Setup(origin, target);
}

void StandLookAtPosFunction::RegisterLuaMethods(LuaPlus::LuaObject& table)
{
    StandFunction::RegisterLuaMethods(table);
    RegisterResetMethod(table, this);
}

StandLookAtElementFunction::StandLookAtElementFunction(const std::string& name) : StandFunction(name) {}

// Reads the element's position at each call, so the facing follows a moving element; t is ignored,
// and a past or future t gets the present facing. Closer than 0.001 horizontally, whose square is
// 1e-6, the result is zero.
SPM::V3d StandLookAtElementFunction::ComputeDirection(double) const
{
    if (!elementToLookAt)
        return SPM::V3d::Zero();
    const SPM::V3d target = elementToLookAt->GetWorldPosition();
    const SPM::V3d origin = GetOrigin();
    const double dx = double(target.x) - double(origin.x);
    const double dz = double(target.z) - double(origin.z);
    const double squared = dx * dx + dz * dz;
    if (squared < 1e-6)
        return SPM::V3d::Zero();
    const double length = std::sqrt(squared);
    return SPM::V3d(static_cast<float>(dx / length), 0.0f, static_cast<float>(dz / length));
}

void StandLookAtElementFunction::Setup(const SPM::V3d& origin, LSD::Element* element)
{
    StandFunction::Setup(origin);
    elementToLookAt = element;
}

void StandLookAtElementFunction::Reset(const LuaPlus::LuaObject& table)
{
    SPM::V3d origin = SPM::V3d::Zero();
    ReadVector(table, "originPosition", origin);
    Setup(origin, ReadElement(table, "elementToLookAt"));
}

void StandLookAtElementFunction::RegisterLuaMethods(LuaPlus::LuaObject& table)
{
    StandFunction::RegisterLuaMethods(table);
    RegisterResetMethod(table, this);
}

StandLookAtBallFunction::StandLookAtBallFunction(const std::string& name) : StandLookAtElementFunction(name) {}

// While the agent has the ball, the body's own z axis is returned instead of the direction to the
// ball, or zero without a body. With no agent set, the ball is followed throughout.
SPM::V3d StandLookAtBallFunction::ComputeDirection(double t) const
{
    if (agent && agent->HasBall()) {
        const LSD::PhysicElement* const body = agent->GetPlayerElement();
        return body ? body->GetPhysicAxisZ() : SPM::V3d::Zero();
    }
    return StandLookAtElementFunction::ComputeDirection(t);
}

void StandLookAtBallFunction::Setup(const SPM::V3d& origin, LSD::Element* ball, HsmGhost* ghost)
{
    StandLookAtElementFunction::Setup(origin, ball);
    agent = ghost;
}

void StandLookAtBallFunction::Reset(const LuaPlus::LuaObject& table)
{
    SPM::V3d origin = SPM::V3d::Zero();
    ReadVector(table, "originPosition", origin);
    // A ball that ReadElement refuses is stored as null, which gives a zero facing unless the
    // agent has the ball.
    LSD::Element* const ball = ReadElement(table, "ball");
    Setup(origin, ball, ReadGhost(table, "agent"));
}

void StandLookAtBallFunction::RegisterLuaMethods(LuaPlus::LuaObject& table)
{
    // The whole base chain registers first, so this class's reset is the last one put on the
    // table.
    StandLookAtElementFunction::RegisterLuaMethods(table);
    RegisterResetMethod(table, this);
}

} // namespace Zandor
