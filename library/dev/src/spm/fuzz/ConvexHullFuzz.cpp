// Hulls are built from the points of models: any cloud, however degenerate
// (duplicates, flat, huge or tiny, non-finite), gives a hull or code 1.
#include <cstdint>
#include <algorithm>
#include <cstring>
#include <vector>

#include "library/dev/src/spm/ConvexHullBuilder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    // The first byte picks the vertex limit; the rest are packed floats.
    const std::uint32_t maxVertices = data[0] % 64;
    const std::size_t count = std::min<std::size_t>((size - 1) / 12, 256);
    std::vector<float> points(count * 3);
    if (count)
        std::memcpy(points.data(), data + 1, count * 12);
    SPM::ConvexHullDesc desc;
    desc.vertexCount = std::uint32_t(count);
    desc.vertices = points.empty() ? nullptr : points.data();
    desc.maxVertices = maxVertices;
    SPM::ConvexHullResult result;
    if (SPM::ConvexHullBuilder().CreateConvexHull(desc, result) == 0) {
        for (std::uint32_t i = 0; i < result.indexCount; ++i)
            if (result.indices[i] >= result.outputVertexCount)
                __builtin_trap();
        SPM::ConvexHullBuilder::ReleaseResult(result);
    }
    return 0;
}
