#pragma once

#include <cstdint>
#include <vector>

#include "library/dev/src/spm/Plane.h"

namespace SPM {

struct ConvexFace
{
    std::vector<V3d> vertices; // in order around the face
    V3d normal;                // not normalized
    std::int32_t id = 0;

    // (C - B) x (A - B) of the first three vertices.
    void ComputeNormal();
    // The first vertex relatively equal to p, or -1.
    int FindVertex(const V3d& p) const;
};

// Where clipping one face crossed the plane.
struct ClipEdge
{
    V3d entry;
    V3d exit;
    std::uint8_t uncut = 1;
    std::int32_t faceId = -1;
};

// A convex volume as a list of faces, clipped by planes and capped.
struct ConvexPolyhedron
{
    std::vector<ConvexFace> faces;

    // Corners as GetFrustumCorners gives them: near top-right, top-left,
    // bottom-left, bottom-right, then the far four.
    void SetFromCorners(const V3d corners[8]);
    // Keeps the part behind the plane and closes the cut with a cap face.
    // Uses one scratch list for the program: one thread at a time.
    void ClipByPlane(const Plane& plane);
    // Keeps the part inside the box.
    void ClipByBox(const V3d& max, const V3d& min);
    void GetVertices(std::vector<V3d>& out) const;
};

} // namespace SPM
