/*
 * Works out how far a runner has come at a given time and, the other way round, when it reaches a
 * given distance, from one phase of constant acceleration followed by cruise at the target speed.
 * The forward way reads the phase from the avatar table and writes the speed back, passing through
 * ClampAvatarSpeed once the phase has run out; the inverse works on plain numbers and leaves the
 * table alone. The last two methods turn a distance into a matrix, by rail or by track, and place
 * the element with it.
 */
#include "strida/src/client/AvatarHelper.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "strida/src/client/PathRail.h"
#include "strida/src/common/RaceTrack.h"
#include "strida/src/common/StridaLog.h"
#include "library/dev/src/lsd/PhysicElement.h"
#include "library/dev/src/phy/Element.h"

namespace Strida {

namespace {

// An entry that is no number reads as 0.0, so a table filled only in part still gives a defined
// phase.
double Field(const LuaPlus::LuaObject& table, const char* key)
{
    const LuaPlus::LuaObject value = table.GetByName(key);
    return value.IsNumber() ? value.GetNumber() : 0.0;
}

void Place(LSD::Element& element, const SPM::Mtx4x3& matrix)
{
    element.SetMatrix(matrix);
    if (auto* const physic = dynamic_cast<LSD::PhysicElement*>(&element))
        if (PHY::Element* const body = physic->GetBody())
            body->SetMatrix(matrix);
}

} // namespace

double AvatarHelper::TimeToReachTargetSpeed(double acceleration, double targetSpeed, double speed)
{
    if (targetSpeed < speed && acceleration >= 0.0) {
        SYS_LOG_ERROR(GetLogger(), "AvatarHelper",
                      "Target speed (%f) is under current speed (%f) and will never be reached due to positive "
                      "acceleration (%f).\nPlease change it.",
                      targetSpeed, speed, acceleration);
        return 0.0;
    }
    // Equal speeds without acceleration would land here too, so both callers compare the speeds
    // first and take 0 for them.
    if (acceleration == 0.0)
        return std::numeric_limits<double>::infinity();
    return (targetSpeed - speed) / acceleration;
}

void AvatarHelper::SetAccelerationState(LuaPlus::LuaObject& avatar, double speed, double distance, double time,
                                        double acceleration)
{
    avatar.SetNumber("speed", speed);
    avatar.SetNumber("accelerationStateStartTime", time);
    avatar.SetNumber("speedAtAccelerationStateStartTime", speed);
    avatar.SetNumber("distanceAtAccelerationStateStartTime", distance);
    avatar.SetNumber("currentAcceleration", acceleration);
}

// Example: from speed 4 toward 10 at acceleration 2, starting at time 0 and distance 0, the target
// is reached after 3 s at distance 21; time 5 adds 2 s of cruise at 10 and gives 41.
double AvatarHelper::ComputeAvatarDistanceLUA(LuaPlus::LuaObject& avatar, double time)
{
    const double t0 = Field(avatar, "accelerationStateStartTime");
    const double a = Field(avatar, "currentAcceleration");
    const double v0 = Field(avatar, "speedAtAccelerationStateStartTime");
    const double vt = Field(avatar, "targetSpeed");
    const double d0 = Field(avatar, "distanceAtAccelerationStateStartTime");
    const double dt = time - t0;
    if (dt < 0.0) {
        SYS_LOG_ERROR(GetLogger(), "AvatarHelper",
                      "ComputeAvatarDistance: dt is negative, check where accelerationStateStartTime has been set");
        return 0.0;
    }
    const double tr = vt != v0 ? TimeToReachTargetSpeed(a, vt, v0) : 0.0;
    const double t1 = t0 + tr;
    if (t1 < time) {
        const double d1 = tr * tr * (a * 0.5) + v0 * tr + d0;
        // The clamp reads "speed" from the table, so the speed at t1 has to be stored before the
        // call.
        avatar.SetNumber("speed", v0 + tr * a);
        ClampAvatarSpeed(avatar, d1, t1);
        // Read again because the clamp may have started a new phase at t1 and d1, which makes a
        // and v0 stale.
        const double a1 = Field(avatar, "currentAcceleration");
        const double v1 = Field(avatar, "speedAtAccelerationStateStartTime");
        const double since = time - t1;
        return since * since * (a1 * 0.5) + since * v1 + d1;
    }
    // Only the speed is stored here: the phase keeps its start, so rounding does not add up from
    // call to call.
    avatar.SetNumber("speed", v0 + a * dt);
    return dt * dt * (a * 0.5) + dt * v0 + d0;
}

void AvatarHelper::ClampAvatarSpeed(LuaPlus::LuaObject& avatar, double distance, double time)
{
    const double vt = Field(avatar, "targetSpeed");
    const double v = Field(avatar, "speed");
    const double a = Field(avatar, "currentAcceleration");
    // A speed summed up to the target can miss it by rounding; without the tolerance, 9.9999999
    // with a target of 10 and positive acceleration would go on accelerating past it.
    const bool close = std::fabs(v - vt) < 1e-6;
    if (((v < vt || close) && a < 0.0) || ((v > vt || close) && a > 0.0)) {
        SetAccelerationState(avatar, vt, distance, time, 0.0);
        SYS_LOG_INFO(GetLogger(), "AvatarHelper", "clamping avatar speed");
    } else if (v < 0.0) {
        SetAccelerationState(avatar, 0.0, distance, time, 0.0);
        SYS_LOG_INFO(GetLogger(), "AvatarHelper", "clamping, avatar speed is below zero");
    }
}

double AvatarHelper::GetAvatarTimeAtDistance(double distance, double targetSpeed, double acceleration, double speed,
                                             double startTime, double startDistance)
{
    AccelerationState phase{acceleration, speed, startTime, startDistance};
    const double tr = speed != targetSpeed ? TimeToReachTargetSpeed(acceleration, targetSpeed, speed) : 0.0;
    // A target never reached: the current phase goes on for ever (infinity x 0
    // would be NaN).
    const double reach = std::isinf(tr) ? std::numeric_limits<double>::infinity()
                                        : tr * tr * (acceleration * 0.5) + tr * speed + startDistance;
    if (distance > reach)
        phase = AccelerationState{0.0, targetSpeed, startTime + tr, reach};
    const double h = phase.acceleration * 0.5;
    double tau = 0.0;
    if (h == 0.0) {
        if (phase.speed == 0.0) {
            SYS_LOG_ERROR(GetLogger(), "AvatarHelper",
                          "raceGetAvatarTimeForDistance : no speed and no acceleration, the distance is never reached");
            return phase.startTime;
        }
        tau = (distance - phase.startDistance) / phase.speed;
    } else {
        // Solves h * tau^2 + speed * tau + startDistance - distance = 0. From speed 4 at
        // acceleration 2, distance 5 gives disc 36 and the roots -5 and 1, so tau is 1.
        const double disc = phase.speed * phase.speed - 4.0 * h * (phase.startDistance - distance);
        if (disc > 0.0) {
            const double root = std::sqrt(disc);
            const double r1 = (-phase.speed - root) / (2.0 * h);
            const double r2 = (root - phase.speed) / (2.0 * h);
            // A braking runner has two positive roots, and the earlier is the first passage: speed
            // 10 at acceleration -2 meets distance 16 at 2 s and, by the formula alone, again at 8
            // s.
            if (r1 > 0.0 && r2 > 0.0)
                tau = std::min(r1, r2);
            else if (r1 > 0.0)
                tau = r1;
            else if (r2 > 0.0)
                tau = r2;
        } else if (disc == 0.0) {
            tau = -phase.speed / (2.0 * h);
        } else {
            SYS_LOG_ERROR(GetLogger(), "AvatarHelper", "raceGetAvatarTimeForDistance : delta is below 0");
        }
    }
    return phase.startTime + tau;
}

void AvatarHelper::SetAvatarPositionOnPath(LSD::Element& element, const PathRail& rail, float distance)
{
    const float fraction = rail.GetLength() > 0.0f ? distance / rail.GetLength() : 0.0f;
    SPM::Mtx4x3 matrix = rail.GetPositionAtPercentage(fraction);
    matrix.pos.y = 0.0f;
    Place(element, matrix);
}

void AvatarHelper::MoveAvatarOnTrack(LSD::Element& element, RaceTrack& track, float laneOffset, float distance)
{
    Place(element, track.GetMatrixAtRelativeTrackPosition(laneOffset, std::max(distance, 0.0f)));
}

} // namespace Strida
