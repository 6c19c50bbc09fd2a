#pragma once

#include <string>
#include <vector>

#include "library/dev/src/gametools/AbstractCollisionCallback.h"
#include "platform/luaplus/LuaObject.h"
#include "library/dev/src/spm/V3d.h"
#include "zandor/src/TrajectoryFunction.h"

namespace Zandor {

class BallFunction;

// A face of the net box: the points corner + (u·extent.x, v·extent.y,
// w·extent.z) for fractions in 0..1.
struct NetPanel
{
    SPM::V3d corner;
    SPM::V3d extent;
    SPM::V3d normal;
};

// The ball meets the net box behind the goal line: it bounces off, or rolls
// on the roof.
class BallGoalNetCollisionCallback
{
public:
    double ComputeCollisionTime(BallFunction& f);
    GT::TrajectoryFunction* ComputeCollision(const BallFunction& f, double t, GT::CollisionDataMap& data) const;
    // Reads the keys, then rebuilds the eight panels.
    void ReadParameters(const LuaPlus::LuaObject& table);

    bool isZoneAGoal = false;
    double rollingBallNetFriction = 0.0;
    SPM::V3d upRightMostCorner;
    SPM::V3d upLeftMostCorner;
    double postRadius = 0.0;
    double goalNetOffsetZ = 0.0;
    double netRestitution = 0.0;
    double ballRadius = 0.0;
    std::vector<NetPanel> panels;
    SPM::V3d lastNormal;
};

// The ball meets a post or the crossbar and bounces off it.
class BallGoalPostCollisionCallback
{
public:
    double ComputeCollisionTime(BallFunction& f);
    GT::TrajectoryFunction* ComputeCollision(const BallFunction& f, double t, GT::CollisionDataMap& data) const;
    void ReadParameters(const LuaPlus::LuaObject& table);

    bool isZoneAGoal = false;
    SPM::V3d upRightMostCorner;
    SPM::V3d upLeftMostCorner;
    double postRadius = 0.0;
    double postCollisionSoftness = 0.0;
    std::string eventSource;
    std::string eventDest;
    SPM::V3d lastNormal;

private:
    struct Candidate
    {
        double time;
        SPM::V3d normal;
    };
    bool CrossbarCandidate(const BallFunction& f, double reach, Candidate& out) const;
    bool PostCandidate(const BallFunction& f, const SPM::V3d& post, double reach, Candidate& out) const;
};

} // namespace Zandor
