#pragma once

#include <string>

#include "library/dev/src/gametools/AbstractCollisionCallback.h"
#include "zandor/src/TrajectoryFunction.h"
#include "platform/luaplus/LuaObject.h"
#include "library/dev/src/spm/V3d.h"

namespace Zandor {

class BallFunction;
class RollingBallFunction;

// The ball flight that continues `from` at its local time t with speed v
// from q: spin of v, the old sender, radius and ratio.
GT::TrajectoryFunction* ContinueBall(const BallFunction& from, double t, const SPM::V3d& v, const SPM::V3d& q);
// Files event (from source to destination, parameter = q) at t when both
// names are set; an undefined event is logged and nothing is filed.
void AnnounceAt(GT::CollisionDataMap& data, double t, const std::string& event, const std::string& parameter,
                const SPM::V3d& q, const std::string& source, const std::string& destination);

// The ball meets the court floor (or, with a court height of 1 or more, the
// ceiling plane at that height): a rebound, or a roll when it comes down too
// slowly.
class BallCourtCollisionCallback
{
public:
    double ComputeCollisionTime(BallFunction& f) const;
    GT::TrajectoryFunction* ComputeCollision(const BallFunction& f, double t, GT::CollisionDataMap& data) const;
    void ReadParameters(const LuaPlus::LuaObject& table);

    double groundRestitution = 0.5;
    double groundReboundScale = 0.65;
    double minYBallSpeedToRebound = 0.1;
    double rollingBallFriction = 0.0008;
    std::string eventSource;
    std::string eventDest;
    double courtHeight = 0.0;
};

// The ball meets the floor and bounces straight up.
class BallCourtNoBounceCollisionCallback
{
public:
    double ComputeCollisionTime(BallFunction& f) const;
    GT::TrajectoryFunction* ComputeCollision(const BallFunction& f, double t, GT::CollisionDataMap& data) const;
    void ReadParameters(const LuaPlus::LuaObject& table);

    double groundRestitution = 0.5;
    std::string eventSource;
    std::string eventDest;
};

// The ball reaches the benches on the border of the court rectangle.
class BallBenchCollisionCallback
{
public:
    double ComputeCollisionTime(BallFunction& f) const;
    GT::TrajectoryFunction* ComputeCollision(const BallFunction& f, double t, GT::CollisionDataMap& data) const;
    void ReadParameters(const LuaPlus::LuaObject& table);

    double benchRestitution = 15.0;
    double ballMoveMinDistance = 4000.0;
    double benchReboundScale = 0.6;
};

// A rolling ball comes to rest.
class RollingBallStopCollisionCallback
{
public:
    double ComputeCollisionTime(RollingBallFunction& f) const;
    GT::TrajectoryFunction* ComputeCollision(const RollingBallFunction& f, double t,
                                             GT::CollisionDataMap& data) const;
    void ReadParameters(const LuaPlus::LuaObject&) {}
};

} // namespace Zandor
