#pragma once

#include <vector>

#include "library/dev/src/spm/Mtx4x3.h"
#include "library/dev/src/spm/V3d.h"

namespace Strida {

// A polyline a runner follows, placed by the fraction of its length covered.
class PathRail
{
public:
    struct RailPoint
    {
        SPM::V3d position;
        // Toward the next point; zero on the last.
        SPM::V3d direction;
        // From the previous point; 0 on the first.
        float segmentLength = 0.0f;
        float segmentFraction = 0.0f;
        // Up to and including this point: 0 on the first, 1 on the last.
        float cumulativeFraction = 0.0f;
    };

    virtual ~PathRail();

    void AddPoint(const SPM::V3d& position);
    // Rows right (up x at, not normalized), up (0, 1, 0), at (the segment's
    // direction); a fraction outside [0, 1] is logged and pulled in (at most
    // 0.99). An empty rail gives the identity, a rail of length 0 its start.
    SPM::Mtx4x3 GetPositionAtPercentage(float fraction) const;
    // The index of the point that starts the segment holding the fraction;
    // never the last point of a rail of two or more.
    std::size_t FindSegment(float fraction) const;

    float GetLength() const { return length; }
    const std::vector<RailPoint>& GetPoints() const { return points; }

private:
    std::vector<RailPoint> points;
    float length = 0.0f;
};

} // namespace Strida
