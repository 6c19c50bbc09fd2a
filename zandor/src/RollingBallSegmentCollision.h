#pragma once

#include <vector>

#include "platform/luaplus/LuaObject.h"
#include "library/dev/src/spm/V3d.h"
#include "zandor/src/TrajectoryFunction.h"

namespace Zandor {

class RollingBallFunction;

// A rolling ball against vertical walls given as segments of the horizontal
// plane: the first crossing, and the roll on with the reflected speed.
class RollingBallSegmentCollision
{
public:
    // Horizontal plane, x then z; the normal's sign plays no part.
    struct Segment
    {
        float nx, nz;
        float bx, bz;
        float ex, ez;
    };

    // Sets the hit normal when the ball crosses a segment.
    double ComputeCollisionTime(RollingBallFunction& f);
    GT::TrajectoryFunction* ComputeCollision(const RollingBallFunction& f, double t,
                                             GT::CollisionDataMap& data) const;
    void ReadParameters(const LuaPlus::LuaObject&) {}

    // Appends B→E with its unit normal, shifted by offset along it.
    void AddSegment(const SPM::V3d& begin, const SPM::V3d& end, float offset);
    // The "beginPos"/"endPos" entries of a corner list in the table's order;
    // each gives the walls at the offsets given.
    void AddCornerList(const LuaPlus::LuaObject& list, const float* offsets, int offsetCount);

    const std::vector<Segment>& GetSegments() const { return segments; }
    const SPM::V3d& GetHitNormal() const { return hitNormal; }
    double GetRestitution() const { return restitution; }
    void SetRestitution(double value) { restitution = value; }

protected:
    // "key" when not nil: its number.
    void ReadRestitution(const LuaPlus::LuaObject& table, const char* key);

private:
    std::vector<Segment> segments;
    SPM::V3d hitNormal;
    double restitution = 0.0;
};

// The two sides of each goal net wall, offset by the ball radius.
class RollingBallNetCollisionCallback : public RollingBallSegmentCollision
{
public:
    void ReadParameters(const LuaPlus::LuaObject& table);
};

// The bench lines as given.
class RollingBallBenchCollisionCallback : public RollingBallSegmentCollision
{
public:
    void ReadParameters(const LuaPlus::LuaObject& table);
};

} // namespace Zandor
