#pragma once

#include "library/dev/src/cln/GeometricObject.h"

namespace CLN {

// A line segment: origin, unit direction and length. A length of at least
// the largest float makes it a ray for the sphere test.
class Segment : public GeometricObject_ABC
{
public:
    Segment() = default;
    // Stored as given: the direction is not normalized.
    Segment(const SPM::V3d& origin, const SPM::V3d& direction, float length);

    CLN_DECLARE_DISPATCH()

    void Set(const SPM::V3d& origin, const SPM::V3d& direction, float length);
    // A difference shorter than 0.01 gives the zero direction and length.
    void SetFromPoints(const SPM::V3d& start, const SPM::V3d& end);

    const SPM::V3d& GetOrigin() const { return origin; }
    const SPM::V3d& GetDirection() const { return direction; }
    float GetLength() const { return length; }
    SPM::V3d GetEnd() const;
    SPM::V3d GetCenter() const;

    SPM::V3d ClosestPoint(const SPM::V3d& point) const;
    void ClosestPoints(const Segment& other, SPM::V3d& onThis, SPM::V3d& onOther) const;
    void ClosestPointsToOBox(const OBox& box, SPM::V3d& onSegment, SPM::V3d& inBox) const;
    float DistanceFromOrigin(const SPM::V3d& point) const;

private:
    SPM::V3d origin;
    SPM::V3d direction;
    float length = 0.0f;
};

} // namespace CLN
