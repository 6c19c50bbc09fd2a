#pragma once

#include <cstdint>

#include "library/dev/src/cln/Geometric2DPairVisitor.h"

namespace CLN {

struct IntersectionPoint2D
{
    SPM::V2d point;
    SPM::V2d normal;
    float depth = 0.0f;
};

// Crossing points of a planar segment with another shape (at most two),
// and the contact of two circles. Segment pairs write only the points, each
// on the segment.
class IntersectionCalculator2D : public Geometric2DPairAssertVisitor
{
public:
    enum
    {
        MaxIntersections = 2
    };

    using Geometric2DPairAssertVisitor::Visit;

    uint32_t GetNumIntersections() const { return count; }
    const IntersectionPoint2D& GetIntersection(uint32_t index) const { return points[index]; }

    void Visit(const Segment2D& first, const Segment2D& second) override;
    void Visit(const Segment2D& first, const Circle& second) override;
    void Visit(const Segment2D& first, const AARect& second) override;
    void Visit(const Segment2D& first, const ORect& second) override;
    void Visit(const Circle& first, const Segment2D& second) override;
    void Visit(const Circle& first, const Circle& second) override;
    void Visit(const AARect& first, const Segment2D& second) override;
    void Visit(const ORect& first, const Segment2D& second) override;

private:
    void Clear() { count = 0; }
    // Appends P0 + D0 t of the segment.
    void AddPoint(const Segment2D& segment, float t);
    void Add(const IntersectionPoint2D& point);

    uint32_t count = 0;
    IntersectionPoint2D points[MaxIntersections];
};

} // namespace CLN
