/*
 * Keeps a polyline as points that carry their share of the total length, and turns a fraction of
 * that length into a position and an orientation. Adding a point updates the shares, which
 * FindSegment searches and GetPositionAtPercentage interpolates between.
 */
#include "strida/src/client/PathRail.h"

#include <algorithm>

#include "strida/src/common/StridaLog.h"

namespace Strida {

PathRail::~PathRail() = default;

void PathRail::AddPoint(const SPM::V3d& position)
{
    RailPoint point;
    point.position = position;
    if (!points.empty()) {
        const SPM::V3d delta = position - points.back().position;
        point.segmentLength = delta.GetLength();
        SPM::V3d direction = delta;
        direction.NormalizeOrZero();
        points.back().direction = direction;
    }
    points.push_back(point);
    length += point.segmentLength;
    if (length == 0.0f)
        return;
    // A longer rail changes the share of each earlier segment, so all points are recomputed:
    // points at 0, 10 and 40 on a line get the cumulative fractions 0, 0.25 and 1.
    float cumulative = 0.0f;
    for (RailPoint& p : points) {
        p.segmentFraction = p.segmentLength / length;
        cumulative += p.segmentFraction;
        p.cumulativeFraction = cumulative;
    }
}

std::size_t PathRail::FindSegment(float fraction) const
{
    if (points.size() < 2 || points.front().cumulativeFraction >= fraction)
        return 0;
    for (std::size_t i = 1; i < points.size(); ++i)
        if (points[i].cumulativeFraction >= fraction)
            return i - 1;
    // Past the last cumulative fraction (its rounding): the last segment.
    return points.size() - 2;
}

SPM::Mtx4x3 PathRail::GetPositionAtPercentage(float fraction) const
{
    if (fraction < 0.0f || fraction > 1.0f) {
        SYS_LOG_ERROR(GetLogger(), "PathRail", "percentage is outside the path (%f)", double(fraction));
        fraction = std::max(fraction, 0.0f) < 0.99f ? std::max(fraction, 0.0f) : 0.99f;
    }
    if (points.empty())
        return SPM::Mtx4x3::Identity();
    const RailPoint& a = points[FindSegment(fraction)];
    SPM::V3d position = a.position;
    if (points.size() >= 2 && length > 0.0f) {
        const RailPoint& b = points[FindSegment(fraction) + 1];
        // With those points, fraction 0.5 falls in the segment from 10 to 40: t = (0.5 - 0.25) /
        // 0.75 = 1/3, which gives 20, half the length.
        const float t = b.segmentFraction > 0.0f ? (fraction - a.cumulativeFraction) / b.segmentFraction : 0.0f;
        position = a.position + (b.position - a.position) * std::min(std::max(t, 0.0f), 1.0f);
    }
    SPM::Mtx4x3 m;
    m.at = a.direction;
    m.up = SPM::V3d(0.0f, 1.0f, 0.0f);
    m.right = SPM::V3d(a.direction.z, 0.0f, -a.direction.x);
    m.pos = position;
    return m;
}

} // namespace Strida
