#pragma once

#include <cstdint>

namespace SPM {

struct ConvexHullDesc
{
    std::uint32_t flags = 1; // bit 0: triangle list, the only output form
    std::uint32_t vertexCount = 0;
    const float* vertices = nullptr;
    std::uint32_t vertexStride = 12; // bytes from one point to the next
    float normalEpsilon = 0.001f;    // merge tolerance, in units of the cloud's extent per axis
    float skinWidth = 0.01f;         // not used for triangle lists
    std::uint32_t maxVertices = 4096; // 0: no limit
    std::uint32_t maxFaces = 4096;    // not used
};

// Filled on success; the caller releases the arrays (ReleaseResult).
struct ConvexHullResult
{
    bool polygons = false;
    std::uint32_t outputVertexCount = 0;
    float* outputVertices = nullptr;
    std::uint32_t faceCount = 0;
    std::uint32_t indexCount = 0;
    std::uint32_t* indices = nullptr;
};

// Convex hull of a point cloud as a triangle mesh with densely numbered
// vertices. Builds share one triangle table: one build at a time.
class ConvexHullBuilder
{
public:
    // 0 on success, 1 on failure (result untouched).
    int CreateConvexHull(const ConvexHullDesc& desc, ConvexHullResult& result);
    static void ReleaseResult(ConvexHullResult& result);
};

} // namespace SPM
