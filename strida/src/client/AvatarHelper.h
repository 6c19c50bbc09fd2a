#pragma once

#include <cstdint>

#include "platform/luaplus/LuaObject.h"

namespace LSD {
class Element;
}

namespace Strida {

class PathRail;
class RaceTrack;

// A phase of constant acceleration of a runner.
struct AccelerationState
{
    double acceleration = 0.0;
    double speed = 0.0;
    double startTime = 0.0;
    double startDistance = 0.0;
};

// The speed model of a runner: phases of constant acceleration toward a
// target speed, then cruise at that speed. The phase lives in the scripts'
// avatar table ("speed", "targetSpeed", "currentAcceleration",
// "accelerationStateStartTime", "speedAtAccelerationStateStartTime",
// "distanceAtAccelerationStateStartTime").
class AvatarHelper
{
public:
    // The distance at time t; "speed" follows, and a phase that reached its
    // target is reset to cruise. A time before the phase start gives 0 and
    // leaves the table.
    double ComputeAvatarDistanceLUA(LuaPlus::LuaObject& avatar, double time);
    // +infinity when the target is never reached without acceleration.
    static double TimeToReachTargetSpeed(double acceleration, double targetSpeed, double speed);
    void ClampAvatarSpeed(LuaPlus::LuaObject& avatar, double distance, double time);
    static void SetAccelerationState(LuaPlus::LuaObject& avatar, double speed, double distance, double time,
                                     double acceleration);
    // The time the runner reaches distance D; a phase that never gets there
    // answers its start time (logged when it cannot move at all).
    double GetAvatarTimeAtDistance(double distance, double targetSpeed, double acceleration, double speed,
                                   double startTime, double startDistance);
    // On the rail at that distance, on the ground (y = 0).
    void SetAvatarPositionOnPath(LSD::Element& element, const PathRail& rail, float distance);
    void MoveAvatarOnTrack(LSD::Element& element, RaceTrack& track, float laneOffset, float distance);
};

} // namespace Strida
