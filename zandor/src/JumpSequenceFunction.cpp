/*
 * Plays a jump as a chain of steps, each giving position, speed and facing at its local time: a
 * standing wait, a standing impulse, a ballistic flight and a straight landing slide. A step is
 * filled by Reset from a script table or directly by Setup, and Reset itself ends in Setup. The
 * wait and the impulse can create their successor: they obtain it from the engine by name, copy
 * the jump values and origin into it, then hand over the facing target. The look-at variants reuse
 * the motion of their plain step and add a target that travels down the chain.
 */
#include "zandor/src/JumpSequenceFunction.h"

#include <cmath>

#include <lua.hpp>

#include "library/dev/src/gametools/TrajectoryManager.h"
#include "library/dev/src/lsd/PhysicElement.h"
#include "platform/luaplus/LuaState.h"
#include "zandor/src/GroundMotionFunction.h"

namespace Zandor {

namespace {

// The keys the first three steps share, from "climbingDuration" on.
void ReadFlightKeys(const LuaPlus::LuaObject& table, JumpValues& v, bool impulseName)
{
    ReadNumber(table, "climbingDuration", v.climbingDuration);
    ReadNumber(table, "takeBallAnimDuration", v.takeBallAnimDuration);
    // The flight passes false, since its Setup clears this name in any case.
    if (impulseName)
        ReadString(table, "jumpImpulseEventName", v.jumpImpulseEventName);
    ReadString(table, "startTakeBallEventName", v.startTakeBallEventName);
    ReadNumber(table, "landingAnimDuration", v.landingAnimDuration);
    ReadNumber(table, "landingAnimDate", v.landingAnimDate);
}

// The running engine's function of that name, of the class asked; null otherwise.
template <class Function>
Function* ObtainStep(const char* type)
{
    GT::TrajectoryManager* const manager = GetTrajectoryServices().trajectories;
    if (!manager)
        return nullptr;
    // The cast also gives null when the function under that name is of another class, so callers
    // need a single check. Function may be a base of what is found: a look-at impulsion passes as
    // a JumpImpulsionFunction.
    return dynamic_cast<Function*>(manager->GetOrCreateTrajectoryFunction(type));
}

} // namespace

SPM::V3d ComputeBallisticPos(const SPM::V3d& origin, const SPM::V3d& speed, const SPM::V3d& gravity, double t)
{
    // With an upward speed of 5 and a gravity of -10, t = 0.5 gives 2.5 - 1.25 = 1.25 above the
    // origin, and t = 1 gives 5 - 5 = 0, level with it again.
    return origin + speed * static_cast<float>(t) + gravity * static_cast<float>(t * t * 0.5);
}

// ---- Wait ----

WaitBeforeJumpFunction::WaitBeforeJumpFunction(const std::string& name) : TrajectoryFunction(name) {}

// The time plays no part, so the player stays on the origin even when asked about a time past
// waitDuration.
SPM::V3d WaitBeforeJumpFunction::ComputePos(double) const
{
    return GetOrigin();
}

SPM::V3d WaitBeforeJumpFunction::ComputeSpeed(double) const
{
    return GetOriginSpeed();
}

SPM::V3d WaitBeforeJumpFunction::ComputeDirection(double) const
{
    return SPM::V3d::Zero();
}

// The origin speed is zeroed because ComputeSpeed reports it. The take-off speed only travels
// along in values.jumpSpeed until JumpFunction::Setup turns it into motion.
void WaitBeforeJumpFunction::Setup(const JumpValues& v, const SPM::V3d& origin)
{
    values = v;
    SetOrigin(origin);
    SetOriginSpeed(SPM::V3d::Zero());
}

void WaitBeforeJumpFunction::Reset(const LuaPlus::LuaObject& table)
{
    // Names and durations start from the defaults of a fresh JumpValues, so nothing of an earlier
    // jump lingers in them. The three vectors start from the current values and keep them unless
    // the readers below overwrite them.
    JumpValues v;
    v.gravity = values.gravity;
    v.jumpSpeed = values.jumpSpeed;
    v.landingSpeed = values.landingSpeed;
    ReadString(table, "eventSource", v.eventSource);
    ReadString(table, "eventDest", v.eventDest);
    ReadNumber(table, "waitDuration", v.waitDuration);
    ReadNumber(table, "impulseAnimDuration", v.impulseAnimDuration);
    ReadFlightKeys(table, v, true);
    ReadVector(table, "gravity", v.gravity);
    ReadVector(table, "jumpSpeed", v.jumpSpeed);
    ReadVector(table, "landingSpeed", v.landingSpeed);
    SPM::V3d origin = SPM::V3d::Zero();
    ReadVector(table, "originPosition", origin);
    Setup(v, origin);
}

GT::TrajectoryFunction* WaitBeforeJumpFunction::CreateNextFunction() const
{
    // The name is virtual: a look-at wait asks for the look-at impulsion of the same kind, and the
    // plain class is enough to set it up.
    JumpImpulsionFunction* const next = ObtainStep<JumpImpulsionFunction>(GetNextFunctionName());
    if (!next)
        return nullptr;
    // Setup copies the values, so later changes to this step do not reach the next one. HandOver
    // then adds the facing target, which Setup knows nothing about.
    next->Setup(values, GetOrigin());
    HandOver(*next);
    return next;
}

void WaitBeforeJumpFunction::RegisterLuaMethods(LuaPlus::LuaObject& table)
{
    TrajectoryFunction::RegisterLuaMethods(table);
    RegisterResetMethod(table, this);
}

// ---- Impulsion ----

JumpImpulsionFunction::JumpImpulsionFunction(const std::string& name) : TrajectoryFunction(name) {}

SPM::V3d JumpImpulsionFunction::ComputePos(double) const
{
    return GetOrigin();
}

SPM::V3d JumpImpulsionFunction::ComputeSpeed(double) const
{
    return GetOriginSpeed();
}

SPM::V3d JumpImpulsionFunction::ComputeDirection(double) const
{
    return SPM::V3d::Zero();
}

void JumpImpulsionFunction::Setup(const JumpValues& v, const SPM::V3d& origin)
{
    values = v;
    // The wait is over once this step runs, so its duration is dropped and not passed on to the
    // flight.
    values.waitDuration = 0.0;
    SetOrigin(origin);
    SetOriginSpeed(SPM::V3d::Zero());
}

void JumpImpulsionFunction::Reset(const LuaPlus::LuaObject& table)
{
    // Same starting values as in the wait's Reset, but waitDuration is not read because Setup
    // zeroes it.
    JumpValues v;
    v.gravity = values.gravity;
    v.jumpSpeed = values.jumpSpeed;
    v.landingSpeed = values.landingSpeed;
    ReadString(table, "eventSource", v.eventSource);
    ReadString(table, "eventDest", v.eventDest);
    ReadNumber(table, "impulseAnimDuration", v.impulseAnimDuration);
    ReadFlightKeys(table, v, true);
    ReadVector(table, "gravity", v.gravity);
    ReadVector(table, "jumpSpeed", v.jumpSpeed);
    ReadVector(table, "landingSpeed", v.landingSpeed);
    SPM::V3d origin = SPM::V3d::Zero();
    ReadVector(table, "originPosition", origin);
    Setup(v, origin);
}

GT::TrajectoryFunction* JumpImpulsionFunction::CreateNextFunction() const
{
    JumpFunction* const next = ObtainStep<JumpFunction>(GetNextFunctionName());
    if (!next)
        return nullptr;
    // Neither ground step moves the player, so the flight takes off from the very origin the wait
    // was given.
    next->Setup(values, GetOrigin());
    HandOver(*next);
    return next;
}

void JumpImpulsionFunction::RegisterLuaMethods(LuaPlus::LuaObject& table)
{
    TrajectoryFunction::RegisterLuaMethods(table);
    RegisterResetMethod(table, this);
}

// ---- Flight ----

JumpFunction::JumpFunction(const std::string& name) : TrajectoryFunction(name) {}

SPM::V3d JumpFunction::ComputePos(double t) const
{
    return ComputeBallisticPos(GetOrigin(), GetOriginSpeed(), values.gravity, t);
}

SPM::V3d JumpFunction::ComputeSpeed(double t) const
{
    // The derivative of ComputeBallisticPos, so both must change together. With a speed of 5 and a
    // gravity of -10, the vertical speed at t = 0.5 is 0, the top of the jump.
    return GetOriginSpeed() + values.gravity * static_cast<float>(t);
}

SPM::V3d JumpFunction::ComputeDirection(double) const
{
    return SPM::V3d::Zero();
}

void JumpFunction::Setup(const JumpValues& v, const SPM::V3d& origin)
{
    values = v;
    values.waitDuration = 0.0;
    values.impulseAnimDuration = 0.0;
    values.jumpImpulseEventName.clear();
    SetOrigin(origin);
    // The flight's formulas read the origin speed, not values.jumpSpeed, so changing the latter
    // alone would not bend the path.
    SetOriginSpeed(v.jumpSpeed);
}

double JumpFunction::GetLandingTime() const
{
    // The positive root of S.y·t + G.y·t²/2 = 0.
    const double t = -2.0 * double(GetOriginSpeed().y) / double(values.gravity.y);
    // A speed of 5 and a gravity of -10 give -10 / -10 = 1. Zero vertical gravity makes the
    // division infinite or NaN, and a speed that is zero or points the same way as gravity gives
    // no positive root; these cases return -1.
    return std::isfinite(t) && t > 0.0 ? t : -1.0;
}

void JumpFunction::Reset(const LuaPlus::LuaObject& table)
{
    JumpValues v;
    v.gravity = values.gravity;
    v.landingSpeed = values.landingSpeed;
    ReadString(table, "eventSource", v.eventSource);
    ReadString(table, "eventDest", v.eventDest);
    ReadFlightKeys(table, v, false);
    ReadVector(table, "gravity", v.gravity);
    ReadVector(table, "landingSpeed", v.landingSpeed);
    ReadVector(table, "jumpSpeed", v.jumpSpeed);
    SPM::V3d origin = SPM::V3d::Zero();
    ReadVector(table, "originPosition", origin);
    Setup(v, origin);
}

void JumpFunction::RegisterLuaMethods(LuaPlus::LuaObject& table)
{
    TrajectoryFunction::RegisterLuaMethods(table);
    RegisterResetMethod(table, this);
}

// ---- Landing ----

LandingFunction::LandingFunction(const std::string& name) : TrajectoryFunction(name) {}

SPM::V3d LandingFunction::ComputePos(double t) const
{
    // Gravity plays no part and t is not limited to landingAnimDuration: a speed of 2 puts the
    // player 1 away from the origin at t = 0.5 and keeps going after the animation's length.
    return GetOrigin() + GetOriginSpeed() * static_cast<float>(t);
}

SPM::V3d LandingFunction::ComputeSpeed(double) const
{
    return GetOriginSpeed();
}

SPM::V3d LandingFunction::ComputeDirection(double) const
{
    return direction;
}

void LandingFunction::Setup(const std::string& source, const std::string& dest, double animDuration,
                            const SPM::V3d& facing, const SPM::V3d& origin, const SPM::V3d& speed)
{
    eventSource = source;
    eventDest = dest;
    landingAnimDuration = animDuration;
    direction = facing;
    SetOrigin(origin);
    SetOriginSpeed(speed);
}

void LandingFunction::Reset(const LuaPlus::LuaObject& table)
{
    std::string source;
    std::string dest;
    double animDuration = 0.0;
    // Facing and speed start from the current ones, while names, duration and origin start empty
    // or zero.
    SPM::V3d facing = direction;
    SPM::V3d origin = SPM::V3d::Zero();
    SPM::V3d speed = GetOriginSpeed();
    ReadString(table, "eventSource", source);
    ReadString(table, "eventDest", dest);
    ReadNumber(table, "landingAnimDuration", animDuration);
    ReadVector(table, "direction", facing);
    ReadVector(table, "originPosition", origin);
    ReadVector(table, "landingSpeed", speed);
    Setup(source, dest, animDuration, facing, origin, speed);
}

void LandingFunction::RegisterLuaMethods(LuaPlus::LuaObject& table)
{
    TrajectoryFunction::RegisterLuaMethods(table);
    RegisterResetMethod(table, this);
}

// ---- Facing variants ----

template <class Step>
SPM::V3d LookAtPosStep<Step>::ComputeDirection(double) const
{
    // Measured from the take-off origin, not from the position at t, so the facing stays constant
    // through the flight. GetOrigin needs this-> because Step is a dependent base.
    return HorizontalFacing(this->GetOrigin(), posToLookAt);
}

template <class Step>
void LookAtPosStep<Step>::Reset(const LuaPlus::LuaObject& table)
{
    Step::Reset(table);
    // Read straight into the member, so the former target stays unless the reader overwrites it.
    ReadVector(table, "posToLookAt", posToLookAt);
}

template <class Step>
void LookAtPosStep<Step>::RegisterLuaMethods(LuaPlus::LuaObject& table)
{
    Step::RegisterLuaMethods(table);
    RegisterResetMethod(table, this);
}

template <class Step>
SPM::V3d LookAtElementStep<Step>::ComputeDirection(double) const
{
    if (!elementToLookAt)
        return SPM::V3d::Zero();
    // The element's position is read at each call, so the facing follows a moving element; the
    // element must still exist whenever a direction is asked.
    return HorizontalFacing(this->GetOrigin(), elementToLookAt->GetPhysicPos());
}

template <class Step>
void LookAtElementStep<Step>::Reset(const LuaPlus::LuaObject& table)
{
    Step::Reset(table);
    // Unlike the fixed position, the former element is always replaced by what the table yields.
    elementToLookAt = ReadPhysicElement(table, "elementToLookAt");
}

template <class Step>
void LookAtElementStep<Step>::RegisterLuaMethods(LuaPlus::LuaObject& table)
{
    Step::RegisterLuaMethods(table);
    RegisterResetMethod(table, this);
}

// The member templates are defined in this source file only, so a look-at variant of another step
// needs its own line here to link.
template class LookAtPosStep<WaitBeforeJumpFunction>;
template class LookAtPosStep<JumpImpulsionFunction>;
template class LookAtPosStep<JumpFunction>;
template class LookAtElementStep<WaitBeforeJumpFunction>;
template class LookAtElementStep<JumpImpulsionFunction>;
template class LookAtElementStep<JumpFunction>;

namespace {

void HandOverPos(const LookAtPosTarget& from, GT::TrajectoryFunction& next)
{
    // A cast across to a sibling base: the step and its target are separate bases of the same
    // object. A next step without such a target is left as it is.
    if (auto* const target = dynamic_cast<LookAtPosTarget*>(&next))
        target->posToLookAt = from.posToLookAt;
}

void HandOverElement(const LookAtElementTarget& from, GT::TrajectoryFunction& next)
{
    if (auto* const target = dynamic_cast<LookAtElementTarget*>(&next))
        target->elementToLookAt = from.elementToLookAt;
}

} // namespace

WaitBeforeJumpLookAtPosFunction::WaitBeforeJumpLookAtPosFunction(const std::string& name) : LookAtPosStep(name) {}

void WaitBeforeJumpLookAtPosFunction::HandOver(GT::TrajectoryFunction& next) const
{
    HandOverPos(*this, next);
}

WaitBeforeJumpLookAtElementFunction::WaitBeforeJumpLookAtElementFunction(const std::string& name)
    : LookAtElementStep(name)
{
}

void WaitBeforeJumpLookAtElementFunction::HandOver(GT::TrajectoryFunction& next) const
{
    HandOverElement(*this, next);
}

JumpImpulsionLookAtPosFunction::JumpImpulsionLookAtPosFunction(const std::string& name) : LookAtPosStep(name) {}

void JumpImpulsionLookAtPosFunction::HandOver(GT::TrajectoryFunction& next) const
{
    HandOverPos(*this, next);
}

JumpImpulsionLookAtElementFunction::JumpImpulsionLookAtElementFunction(const std::string& name)
    : LookAtElementStep(name)
{
}

void JumpImpulsionLookAtElementFunction::HandOver(GT::TrajectoryFunction& next) const
{
    HandOverElement(*this, next);
}

// The flight variants end the chain: JumpFunction creates no next step, so they have nothing to
// hand over.
JumpLookAtPosFunction::JumpLookAtPosFunction(const std::string& name) : LookAtPosStep(name) {}

JumpLookAtElementFunction::JumpLookAtElementFunction(const std::string& name) : LookAtElementStep(name) {}

} // namespace Zandor
