/*
 * Computes where a player stands, flies or falls around a dunk, how fast it moves and which way it
 * faces, as functions of a local time t. Each trajectory takes its values in Setup; Reset fetches
 * the same values from a Lua table and passes them on to Setup, so both routes end in the same
 * state. Wait holds its origin and follows the ball with its facing, while Dunk and DunkFall share
 * one ballistic formula and differ in how they turn. The anonymous helpers serve the turn of the
 * fall.
 */
#include "zandor/src/ReceiveDunkFunction.h"

#include <lua.hpp>

#include "library/dev/src/lsd/PhysicElement.h"
#include "platform/luaplus/LuaState.h"
#include "library/dev/src/spm/Quat.h"
#include "zandor/src/GroundMotionFunction.h"
#include "zandor/src/JumpSequenceFunction.h"

namespace Zandor {

namespace {

// Rows right = up × d, up, at = d; not normalised.
SPM::Mtx3 FacingRotation(const SPM::V3d& d)
{
    // The direction (0, 0, 1) gives right (1, 0, 0), so the matrix is the identity. The up row is
    // constant, hence a matrix built here is not null for IsNullRotation, whatever d holds.
    return SPM::Mtx3(SPM::V3d(d.z, 0.0f, -d.x), SPM::V3d(0.0f, 1.0f, 0.0f), d);
}

bool IsNullRotation(const SPM::Mtx3& m)
{
    return m.right.IsZero() && m.up.IsZero() && m.at.IsZero();
}

SPM::V3d FlatUnitOrZero(SPM::V3d v)
{
    // Height goes before the length is taken, so only the horizontal part counts: (3, 5, 4) has
    // length 5 and becomes (0.6, 0, 0.8). A practically vertical vector has no heading and gives
    // zero rather than magnified rounding noise.
    v.y = 0.0f;
    const float length = v.NormalizeAndGetLength();
    return length < 1e-6f ? SPM::V3d::Zero() : v;
}

} // namespace

// ---- Wait before receiving ----

WaitBeforeReceiveStandFunction::WaitBeforeReceiveStandFunction(const std::string& name) : TrajectoryFunction(name) {}

SPM::V3d WaitBeforeReceiveStandFunction::ComputePos(double) const
{
    return GetOrigin();
}

SPM::V3d WaitBeforeReceiveStandFunction::ComputeSpeed(double) const
{
    return GetOriginSpeed();
}

SPM::V3d WaitBeforeReceiveStandFunction::ComputeDirection(double) const
{
    // The facing follows the ball's present position at each call and does not depend on the time
    // passed in. Without a ball there is nothing to face, and zero stands for no direction.
    if (!ball)
        return SPM::V3d::Zero();
    const SPM::V3d b = ball->GetPhysicPos();
    const SPM::V3d o = GetOrigin();
    const float dx = b.x - o.x;
    const float dz = b.z - o.z;
    // Compares squared distances, so the limit is 0.001 in the plane. A ball straight above the
    // player falls under it whatever its height, and would give no stable heading.
    if (dx * dx + dz * dz < 1e-6f)
        return SPM::V3d::Zero();
    return HorizontalFacing(o, b);
}

void WaitBeforeReceiveStandFunction::Setup(const std::string& source, const std::string& dest, double time,
                                           const std::string& eventName, LSD::PhysicElement* theBall,
                                           HsmGhost* theAgent, const SPM::V3d& origin)
{
    eventSource = source;
    eventDest = dest;
    takeBallTime = time;
    takeBallEventName = eventName;
    ball = theBall;
    agent = theAgent;
    // ComputeSpeed returns the origin speed, so it has to be zeroed here for a player that stands
    // still; a reused object would otherwise report the speed of its former use.
    SetOriginSpeed(SPM::V3d::Zero());
    SetOrigin(origin);
}

void WaitBeforeReceiveStandFunction::Reset(const LuaPlus::LuaObject& table)
{
    // The locals start empty or zero, and Setup overwrites every field with them, so nothing from
    // an earlier Reset survives in a reused object.
    std::string source;
    std::string dest;
    double time = 0.0;
    std::string eventName;
    ReadString(table, "eventSource", source);
    ReadString(table, "eventDest", dest);
    ReadNumber(table, "takeBallTime", time);
    ReadString(table, "takeBallEventName", eventName);
    LSD::PhysicElement* const theBall = ReadPhysicElement(table, "ball");
    HsmGhost* const theAgent = ReadGhost(table, "agent");
    SPM::V3d origin = SPM::V3d::Zero();
    ReadVector(table, "originPosition", origin);
    Setup(source, dest, time, eventName, theBall, theAgent, origin);
}

void WaitBeforeReceiveStandFunction::RegisterLuaMethods(LuaPlus::LuaObject& table)
{
    TrajectoryFunction::RegisterLuaMethods(table);
    RegisterResetMethod(table, this);
}

// ---- Dunk ----

DunkFunction::DunkFunction(const std::string& name) : TrajectoryFunction(name) {}

SPM::V3d DunkFunction::ComputePos(double t) const
{
    return ComputeBallisticPos(GetOrigin(), GetOriginSpeed(), gravity, t);
}

SPM::V3d DunkFunction::ComputeSpeed(double t) const
{
    // Gravity acts from t = 0, the moment of the origin speed: a rise of 4 under a gravity of -10
    // has become -1 at t = 0.5, already on the way down.
    return GetOriginSpeed() + gravity * static_cast<float>(t);
}

SPM::V3d DunkFunction::ComputeDirection(double t) const
{
    // Measured from the point reached at t, not from the origin, so the facing keeps turning
    // towards the target as the player drifts past it.
    return HorizontalFacing(ComputePos(t), wantedPosition);
}

void DunkFunction::Setup(bool ghost, const std::string& source, const std::string& dest, const SPM::V3d& g,
                         const SPM::V3d& wanted)
{
    isGhost = ghost;
    eventSource = source;
    eventDest = dest;
    gravity = g;
    wantedPosition = wanted;
}

void DunkFunction::Reset(const LuaPlus::LuaObject& table)
{
    bool ghost = false;
    std::string source;
    std::string dest;
    SPM::V3d wanted = SPM::V3d::Zero();
    SPM::V3d g = SPM::V3d::Zero();
    ReadBoolean(table, "isGhost", ghost);
    ReadString(table, "eventSource", source);
    ReadString(table, "eventDest", dest);
    ReadVector(table, "wantedPosition", wanted);
    ReadVector(table, "gravity", g);
    Setup(ghost, source, dest, g, wanted);
}

void DunkFunction::RegisterLuaMethods(LuaPlus::LuaObject& table)
{
    TrajectoryFunction::RegisterLuaMethods(table);
    RegisterResetMethod(table, this);
}

// ---- Fall after the dunk ----

DunkFallFunction::DunkFallFunction(const std::string& name) : TrajectoryFunction(name) {}

SPM::V3d DunkFallFunction::ComputePos(double t) const
{
    return ComputeBallisticPos(GetOrigin(), GetOriginSpeed(), gravity, t);
}

SPM::V3d DunkFallFunction::ComputeSpeed(double t) const
{
    return GetOriginSpeed() + gravity * static_cast<float>(t);
}

SPM::V3d DunkFallFunction::ComputeDirection(double t) const
{
    if (IsNullRotation(originRotation) || IsNullRotation(endRotation))
        return SPM::V3d::Zero();
    // The turn must be over when the landing animation begins, so its duration is taken off the
    // end. Begin 10, end 12 and a duration of 0.5 leave a span of 1.5; t = 0.75 is then halfway
    // through the turn. t counts from the begin time.
    const double span = (GetEndTime() - landingAnimDuration) - GetBeginTime();
    // No time to turn: the end facing at once.
    if (!(span > 0.0))
        return endRotation.at;
    const double r = t / span;
    if (r < 0.0)
        return originRotation.at;
    if (r > 1.0)
        return endRotation.at;
    // Quaternions turn at an even rate between the two headings. The result is flattened and made
    // unit length, whereas before and after the turn the stored direction is returned with the
    // length it was given.
    SPM::Quat from;
    from.SetFromMatrix(originRotation);
    SPM::Quat to;
    to.SetFromMatrix(endRotation);
    return FlatUnitOrZero(SPM::Quat::Slerp(from, to, static_cast<float>(r)).GetMatrix().at);
}

void DunkFallFunction::Setup(const std::string& source, const std::string& dest, double animDuration,
                             double animDate, const SPM::V3d& g, const SPM::V3d& fromDirection,
                             const SPM::V3d& toDirection, const SPM::V3d& origin, const SPM::V3d& speed)
{
    eventSource = source;
    eventDest = dest;
    landingAnimDuration = animDuration;
    landingAnimDate = animDate;
    gravity = g;
    originDirection = fromDirection;
    endDirection = toDirection;
    // Both matrices change together or not at all, so the two ends of a turn come from the same
    // call. A zero direction would give a matrix without a heading.
    if (!fromDirection.IsZero() && !toDirection.IsZero()) {
        originRotation = FacingRotation(fromDirection);
        endRotation = FacingRotation(toDirection);
    }
    SetOrigin(origin);
    SetOriginSpeed(speed);
}

void DunkFallFunction::Reset(const LuaPlus::LuaObject& table)
{
    std::string source;
    std::string dest;
    double animDuration = 0.0;
    double animDate = 0.0;
    SPM::V3d g = SPM::V3d::Zero();
    SPM::V3d fromDirection = SPM::V3d::Zero();
    SPM::V3d toDirection = SPM::V3d::Zero();
    SPM::V3d origin = SPM::V3d::Zero();
    SPM::V3d speed = SPM::V3d::Zero();
    ReadString(table, "eventSource", source);
    ReadString(table, "eventDest", dest);
    ReadNumber(table, "landingAnimDuration", animDuration);
    ReadNumber(table, "landingAnimDate", animDate);
    ReadVector(table, "gravity", g);
    ReadVector(table, "originDirection", fromDirection);
    ReadVector(table, "endDirection", toDirection);
    ReadVector(table, "originPosition", origin);
    ReadVector(table, "originSpeed", speed);
    Setup(source, dest, animDuration, animDate, g, fromDirection, toDirection, origin, speed);
}

void DunkFallFunction::RegisterLuaMethods(LuaPlus::LuaObject& table)
{
    TrajectoryFunction::RegisterLuaMethods(table);
    RegisterResetMethod(table, this);
}

} // namespace Zandor
