/*
 * Moves a ball along a straight line with constant deceleration and turns it by the distance
 * covered. ComputeSpeed is the base of the rest: ComputePos takes the mean speed from it, and
 * ComputeRotationMatrix takes the rolled distance from ComputePos, so all three come to rest
 * together. Origin and origin speed come from the base and must be set besides Setup or Reset.
 */
#include "zandor/src/RollingBallFunction.h"

#include <cmath>

#include <lua.hpp>

#include "platform/luaplus/LuaState.h"
#include "zandor/src/BallFunction.h"

namespace Zandor {

RollingBallFunction::RollingBallFunction(const std::string& name) : TrajectoryFunction(name) {}

SPM::V3d RollingBallFunction::ComputeSpeed(double t) const
{
    const SPM::V3d& v = GetOriginSpeed();
    const float s = v.GetLength();
    const double c = friction * t;
    // Friction has used up the speed once c reaches s; without this the ball would roll backwards.
    // It also keeps a ball at rest from being normalised at t = 0.
    if (!(double(s) > c))
        return SPM::V3d::Zero();
    return v - v.GetNormalizedFast() * static_cast<float>(c);
}

SPM::V3d RollingBallFunction::ComputePos(double t) const
{
    const float s = GetOriginSpeed().GetLength();
    double tau = t;
    // Time after the stop adds no distance. Under constant deceleration the speed at half time is
    // the mean speed: from 4 with friction 2, t = 1 gives 3 × 1 = 3, and t = 5 is cut to 2, giving
    // 2 × 2 = 4. The division is reached only with a non-zero friction.
    if (friction * t > double(s))
        tau = double(s) / friction;
    return GetOrigin() + ComputeSpeed(tau * 0.5) * static_cast<float>(tau);
}

double RollingBallFunction::TimeStop() const
{
    const double t = static_cast<float>(double(GetOriginSpeed().GetLength()) / friction);
    // Zero friction divides to infinity, or to NaN for a ball at rest; both become -1.
    return std::isfinite(t) ? t : -1.0;
}

SPM::Mtx3 RollingBallFunction::ComputeRotationMatrix(double t) const
{
    const float rolled = (ComputePos(t) - GetOrigin()).GetLength();
    // Rolling without slipping, the angle is the distance over the radius, so the radius must not
    // be zero.
    const double degrees = WrapDegrees(static_cast<float>(-double(rolled) / ballRadius));
    SPM::Mtx3 rotation;
    rotation.SetFromAxisAngle(directionRotationAxis, static_cast<float>(degrees));
    return originMatrix * rotation;
}

bool RollingBallFunction::CanStop() const
{
    return false;
}

double RollingBallFunction::GetIntersectionTimeWithVerticalPlane(const SPM::V3d& point, const SPM::V3d& normal,
                                                                 double t) const
{
    float distance = 0.0f;
    if (!CrossVerticalPlane(*this, point, normal, t, distance))
        return -1.0;
    const double speed = HorizontalSpeed(ComputeSpeed(t));
    double best = -1.0;
    // Solves speed·T - friction/2·T² = distance, with T counted from t. Speed 4, friction 2 and
    // distance 3 give 1 and 3; the smaller is the real crossing, as the ball stops at 2. With no
    // usable root the result stays -1.
    for (const double root : SolveQuadratic(-(friction * 0.5), speed, -double(distance)))
        if (root >= 0.0 && std::isfinite(root) && (best < 0.0 || root < best))
            best = root;
    return best;
}

void RollingBallFunction::Setup(double senderGhostId_, double friction_, const SPM::Mtx3& originMatrix_,
                                const SPM::V3d& axis, double radius, double verticalRatio)
{
    senderGhostId = senderGhostId_;
    friction = friction_;
    originMatrix = originMatrix_;
    directionRotationAxis = axis;
    ballRadius = radius;
    verticalRotationAngleSpeedRatio = verticalRatio;
}

void RollingBallFunction::Reset(const LuaPlus::LuaObject& table)
{
    ReadNumber(table, "senderGhostId", senderGhostId);
    ReadNumber(table, "friction", friction);
    originMatrix = ReadRotation(table, "originMatrix");
    // The axis is cleared before reading, unlike the numbers, which are read straight into the
    // fields: a read that leaves its target untouched keeps the earlier number.
    directionRotationAxis = SPM::V3d::Zero();
    ReadVector(table, "directionRotationAxis", directionRotationAxis);
    ReadNumber(table, "ballRadius", ballRadius);
    ReadNumber(table, "verticalRotationAngleSpeedRatio", verticalRotationAngleSpeedRatio);
}

void RollingBallFunction::RegisterLuaMethods(LuaPlus::LuaObject& table)
{
    TrajectoryFunction::RegisterLuaMethods(table);
    table.RegisterObjectFunctor("Reset", this, +[](RollingBallFunction& f, lua_State* L) {
        // A colon call puts the receiver at stack index 1, so the parameter table is at 2.
        f.Reset(LuaPlus::LuaObject(LuaPlus::LuaState::CastState(L), L, 2));
        return 0;
    });
    table.RegisterObjectDirect("GetSenderGhostId", this, &RollingBallFunction::GetSenderGhostId);
    table.RegisterObjectDirect("TimeStop", this, &RollingBallFunction::TimeStop);
}

} // namespace Zandor
