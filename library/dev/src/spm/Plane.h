#pragma once

#include "library/dev/src/spm/V3d.h"

namespace SPM {

struct ClipEdge;
struct ConvexFace;

// A point p is in front when normal . p >= distance, behind otherwise.
struct Plane
{
    V3d normal;
    float distance = 0.0f;

    Plane() = default;
    Plane(const V3d& normal, float distance) : normal(normal), distance(distance) {}

    Plane& SetFromPoints(const V3d& o, const V3d& p, const V3d& q);
    float GetSignedDistance(const V3d& p) const { return V3d::Dot(normal, p) - distance; }
    bool IsBehind(const V3d& p) const { return distance > V3d::Dot(normal, p); }
    bool IsInFront(const V3d& p) const { return V3d::Dot(normal, p) >= distance; }

    // Along the ray from start towards end, within the segment's length.
    bool IntersectTowards(const V3d& start, const V3d& end, V3d& point) const;
    // The same point whatever the order of a and b.
    bool IntersectSegment(const V3d& a, const V3d& b, V3d& point) const;
    // Keeps the part of the face behind the plane, recording where the face's
    // outline enters and leaves the kept side.
    void ClipFace(ConvexFace& face, ClipEdge& edge) const;
};

} // namespace SPM
