/*
 * Evaluates motion in closed form instead of stepping it: a time in milliseconds becomes seconds,
 * then position and speed follow from an origin, a start speed and a constant acceleration.
 * BallReboundFunction takes its origin and rules from its parameters, its start speed from
 * reboundSpeed, and gravity as the acceleration. PlayerMoveFunction uses the base origin and speed
 * with an acceleration of its own. Each class first lets its parent register Lua methods or clear
 * itself, then adds its own part. ComputeFallDuration solves the same fall for time and answers in
 * seconds, not milliseconds.
 */
#include "racqel/src/common/BallTrajectoryFunction.h"

#include "library/dev/src/lua/ScriptValues.h"
#include "library/dev/src/sys/FastMath.h"

namespace Racqel {
namespace Common {

const SPM::V3d kGravity(0.0f, -981.0f, 0.0f);
// Must stay below kGravity: objects at namespace scope in one file are initialised in the order of
// their definitions.
const SPM::V3d kHalfGravity = kGravity * 0.5f;

BallTrajectoryFunction::BallTrajectoryFunction(const std::string& typeName) : TrajectoryFunction(typeName) {}

// The pointers name virtual methods, so a script's call reaches the override of the actual ball
// function.
void BallTrajectoryFunction::RegisterLuaMethods(LuaPlus::LuaObject& table)
{
    TrajectoryFunction::RegisterLuaMethods(table);
    table.RegisterObjectDirect("ComputeModifiedSpeed", this, &BallTrajectoryFunction::ComputeModifiedSpeed);
    table.RegisterObjectDirect("GetReboundCount", this, &BallTrajectoryFunction::GetReboundCount);
    table.RegisterObjectDirect("GetMaxRebounds", this, &BallTrajectoryFunction::GetMaxRebounds);
    table.RegisterObjectDirect("IsLetAllowed", this, &BallTrajectoryFunction::IsLetAllowed);
    table.RegisterObjectDirect("DoesCollidesWithNet", this, &BallTrajectoryFunction::DoesCollidesWithNet);
    table.RegisterObjectDirect("GetReboundAngle", this, &BallTrajectoryFunction::GetReboundAngle);
    table.RegisterObjectDirect("GetReboundRestitution", this, &BallTrajectoryFunction::GetReboundRestitution);
    table.RegisterObjectDirect("GetReboundRoll", this, &BallTrajectoryFunction::GetReboundRoll);
    table.RegisterObjectDirect("GetDurationToReachGroundInSec", this,
                               &BallTrajectoryFunction::GetDurationToReachGroundInSec);
}

// By default the modified speed is the plain one. The call to ComputeSpeed is virtual, so each
// motion law gives its own speed here.
SPM::V3d BallTrajectoryFunction::ComputeModifiedSpeed(double relTime) const
{
    return ComputeSpeed(relTime);
}

// BallReboundFunction overrides neither this nor the angle and roll below, so after a bounce it
// reports 1, 0 and -0.5.
double BallTrajectoryFunction::GetReboundRestitution() const
{
    return 1.0;
}

double BallTrajectoryFunction::GetReboundAngle() const
{
    return 0.0;
}

double BallTrajectoryFunction::GetReboundRoll() const
{
    return -0.5;
}

double ComputeFallDuration(float originY, float vy, float height)
{
    // Discriminant of originY + vy*t - 490.5*t² = height, where 1962 is 2 * 981. Dropped at rest
    // from 100 to 0, d is 196200, r about 443, and the answer about 0.45 s.
    const float d = vy * vy + 1962.0f * (originY - height);
    // 0 below 0.0001: the roots fall together at the apex.
    const float r = d * SYS::FastInvSqrt(d);
    // The later root is the one met on the way down; the earlier one, ahead
    // only for a ball rising from below the height, would turn it back down
    // through the court.
    const double r2 = double((-vy - r) / -981.0f);
    // A root at or just after the start does not count as ahead. At rest exactly at the height it
    // is 0 and gives -1, while a ball leaving that height upward at 981 cm/s comes back after 2 s.
    return r2 > 0.0001 ? r2 : -1.0;
}

const std::string& BallReboundFunction::GetTypeName()
{
    static const std::string name = "ReboundFunction";
    return name;
}

BallReboundFunction::BallReboundFunction() : BallTrajectoryFunction(GetTypeName()) {}

// At relTime 500, s is 0.5 and gravity has taken 490.5 * 0.25, about 122.6 cm, off the straight
// path. The scaling is done in double and narrowed to float afterwards.
SPM::V3d BallReboundFunction::ComputePos(double relTime) const
{
    const float s = float(relTime * 0.001);
    return parameters.pos + reboundSpeed * s + kHalfGravity * (s * s);
}

SPM::V3d BallReboundFunction::ComputeSpeed(double relTime) const
{
    const float s = float(relTime * 0.001);
    return reboundSpeed + kGravity * s;
}

SPM::V3d BallReboundFunction::GetOrigin() const
{
    return parameters.pos;
}

void BallReboundFunction::RegisterLuaMethods(LuaPlus::LuaObject& table)
{
    BallTrajectoryFunction::RegisterLuaMethods(table);
    table.RegisterObjectDirect("GetReboundSpeed", this, &BallReboundFunction::GetReboundSpeed);
    table.RegisterObjectDirect("IsLetRebound", this, &BallReboundFunction::IsLetRebound);
}

// reboundSpeed lives outside the parameters, so it is reset by itself. For the same reason
// SetParameters leaves the speed alone, and a new bounce needs both setters.
void BallReboundFunction::Clear()
{
    BallTrajectoryFunction::Clear();
    parameters = BallReboundParameters();
    reboundSpeed = SPM::V3d::Zero();
}

uint32_t BallReboundFunction::GetReboundCount() const
{
    return uint32_t(parameters.reboundCount);
}

uint32_t BallReboundFunction::GetMaxRebounds() const
{
    return uint32_t(parameters.maxRebounds);
}

bool BallReboundFunction::DoesCollidesWithNet() const
{
    return parameters.collidesWithNet;
}

bool BallReboundFunction::IsLetAllowed() const
{
    return parameters.isLetAllowed;
}

// Counted from the bounce point and rebound speed, so the result runs from the function's begin,
// not from the current moment.
double BallReboundFunction::GetDurationToReachGroundInSec(double height) const
{
    return ComputeFallDuration(parameters.pos.y, reboundSpeed.y, float(height));
}

const std::string& PlayerMoveFunction::GetTypeName()
{
    static const std::string name = "PlayerMoveFunction";
    return name;
}

PlayerMoveFunction::PlayerMoveFunction() : TrajectoryFunction(GetTypeName()) {}

// With zero acceleration, as after Clear, this is a straight run at the origin speed.
SPM::V3d PlayerMoveFunction::ComputePos(double relTime) const
{
    const float s = float(relTime * 0.001);
    return GetOrigin() + GetOriginSpeed() * s + acceleration * (s * s * 0.5f);
}

SPM::V3d PlayerMoveFunction::ComputeSpeed(double relTime) const
{
    const float s = float(relTime * 0.001);
    return GetOriginSpeed() + acceleration * s;
}

bool PlayerMoveFunction::CanStop() const
{
    return false;
}

void PlayerMoveFunction::RegisterLuaMethods(LuaPlus::LuaObject& table)
{
    TrajectoryFunction::RegisterLuaMethods(table);
    table.RegisterObjectDirect("SetAcceleration", this, &PlayerMoveFunction::SetAcceleration);
}

void PlayerMoveFunction::Clear()
{
    TrajectoryFunction::Clear();
    acceleration = SPM::V3d::Zero();
}

} // namespace Common
} // namespace Racqel
