#pragma once

#include <cstddef>
#include <vector>

#include "library/dev/src/cln/GeometricPairVisitor.h"
#include "library/dev/src/spm/Mtx3.h"

namespace CLN {

// A contact or a hit. The normal points from the second shape of the pair
// towards the first; the depth is the distance along a segment, or the
// penetration of two volumes.
struct IntersectionPoint
{
    SPM::V3d point;
    SPM::V3d normal;
    float depth = 0.0f;
};

// Where a pair meets: every handled pair empties the list, then appends its
// records; other pairs leave it alone. The storage is kept between pairs.
class IntersectionCalculator : public GeometricPairAssertVisitor
{
public:
    using GeometricPairAssertVisitor::Visit;

    std::size_t GetNumIntersections() const { return points.size(); }
    const IntersectionPoint& GetIntersection(std::size_t index) const { return points[index]; }
    const std::vector<IntersectionPoint>& GetIntersections() const { return points; }
    void Clear() { points.clear(); }

    void Visit(const Segment& first, const Triangle& second) override;
    void Visit(const Segment& first, const Sphere& second) override;
    void Visit(const Segment& first, const AABox& second) override;
    void Visit(const Segment& first, const OBox& second) override;
    void Visit(const Triangle& first, const Segment& second) override;
    void Visit(const Sphere& first, const Segment& second) override;
    void Visit(const Sphere& first, const Sphere& second) override;
    void Visit(const Sphere& first, const AABox& second) override;
    void Visit(const Sphere& first, const OBox& second) override;
    void Visit(const AABox& first, const Segment& second) override;
    void Visit(const AABox& first, const Sphere& second) override;
    void Visit(const AABox& first, const AABox& second) override;
    void Visit(const AABox& first, const OBox& second) override;
    void Visit(const OBox& first, const Segment& second) override;
    void Visit(const OBox& first, const Sphere& second) override;
    void Visit(const OBox& first, const AABox& second) override;
    void Visit(const OBox& first, const OBox& second) override;

private:
    // Runs the opposite pair, then turns the first record's normal around.
    template <class First, class Second>
    void VisitMirrored(const First& first, const Second& second);
    void AddBoxBoxContacts(const SPM::V3d& center1, const SPM::V3d& halfSize1, const SPM::Mtx3& axes1,
                           const SPM::V3d& center2, const SPM::V3d& halfSize2, const SPM::Mtx3& axes2);

    std::vector<IntersectionPoint> points;
};

// The first record of a pair through one calculator shared by all calls (not
// reentrant); false, with `out` unchanged, when the pair gives none.
bool ComputeIntersection(const GeometricObject_ABC& a, const GeometricObject_ABC& b, IntersectionPoint& out);

// Parameters of the closest points of two lines pa + ua alpha and pb + ub beta;
// both 0 for (nearly) parallel lines.
void ClosestApproachOfLines(const SPM::V3d& pa, const SPM::V3d& ua, const SPM::V3d& pb, const SPM::V3d& ub,
                            float& alpha, float& beta);

// Clips the quadrilateral quad (four x, y pairs) to the rectangle |x| < h0,
// |y| < h1; writes up to 8 points (x, y pairs) and returns their number.
int ClipRectQuad(float h0, float h1, const float (&quad)[8], float (&clipped)[16]);

} // namespace CLN
