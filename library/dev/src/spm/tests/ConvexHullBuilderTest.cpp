/*
 * Runs the hull builder on point clouds and checks the triangle meshes it returns. Build turns the
 * points into a descriptor, copies the result into a Hull and releases the builder's arrays, so
 * the tests only handle their own vectors. ExpectValidHull then checks closedness and convexity,
 * and ExpectBox checks the boxes made from degenerate clouds. The other tests cover vertex
 * numbering, merging, the vertex limit and failure.
 */
#include "library/dev/src/spm/ConvexHullBuilder.h"

#include <cmath>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "library/dev/src/spm/V3d.h"

using SPM::ConvexHullBuilder;
using SPM::ConvexHullDesc;
using SPM::ConvexHullResult;
using SPM::V3d;

namespace {

// An owned copy of a result. On failure only the code is set and both vectors stay empty.
struct Hull
{
    int code = -1;
    std::vector<V3d> vertices;
    std::vector<std::uint32_t> indices;
};

Hull Build(const std::vector<V3d>& points, std::uint32_t maxVertices = 4096)
{
    ConvexHullDesc desc;
    desc.vertexCount = std::uint32_t(points.size());
    desc.vertices = points.empty() ? nullptr : &points[0].x;
    // The stride lets the builder step over whole vectors from the address of the first x.
    desc.vertexStride = sizeof(V3d);
    desc.maxVertices = maxVertices;
    ConvexHullResult result;
    Hull hull;
    hull.code = ConvexHullBuilder().CreateConvexHull(desc, result);
    if (hull.code != 0)
        return hull;
    // EXPECT is used because the ASSERT macros return without a value and so don't compile in a
    // function that returns a Hull.
    EXPECT_FALSE(result.polygons);
    EXPECT_EQ(result.faceCount * 3, result.indexCount);
    for (std::uint32_t i = 0; i < result.outputVertexCount; ++i)
        hull.vertices.emplace_back(result.outputVertices[3 * i], result.outputVertices[3 * i + 1],
                                   result.outputVertices[3 * i + 2]);
    hull.indices.assign(result.indices, result.indices + result.indexCount);
    // Has to come after both copies, since the result's arrays are gone afterwards.
    ConvexHullBuilder::ReleaseResult(result);
    return hull;
}

// Not normalised: its length is twice the area of the face. It points outwards when the corners
// run counter-clockwise seen from outside.
V3d Normal(const Hull& hull, std::size_t face)
{
    const V3d& a = hull.vertices[hull.indices[3 * face]];
    const V3d& b = hull.vertices[hull.indices[3 * face + 1]];
    const V3d& c = hull.vertices[hull.indices[3 * face + 2]];
    return V3d::Cross(b - a, c - b);
}

// Closed and every given point on or behind every face, within the
// builder's tolerance (0.001 of the cloud's diagonal).
void ExpectValidHull(const Hull& hull, const std::vector<V3d>& points, float tolerance)
{
    // A failed ASSERT leaves only this helper, so the calling test carries on.
    ASSERT_EQ(0, hull.code);
    // Counts directed edges, so the edge from 1 to 2 and the edge from 2 to 1 are separate keys.
    std::map<std::pair<std::uint32_t, std::uint32_t>, int> edges;
    const std::size_t faces = hull.indices.size() / 3;
    for (std::size_t f = 0; f < faces; ++f) {
        for (int k = 0; k < 3; ++k)
            ++edges[{hull.indices[3 * f + k], hull.indices[3 * f + (k + 1) % 3]}];
        V3d n = Normal(hull, f);
        // With a unit normal the dot product below is a distance, which can be compared with the
        // tolerance. The plain square root also serves very small faces, whose normals are short.
        n *= 1.0f / std::sqrt(V3d::Dot(n, n));
        const V3d& a = hull.vertices[hull.indices[3 * f]];
        for (const V3d& p : points)
            ASSERT_LE(V3d::Dot(n, p - a), tolerance) << "face " << f;
    }
    // In a closed mesh with consistent winding, two neighbouring faces run along their shared edge
    // in opposite directions. Each direction must therefore occur exactly once and have its
    // reverse.
    for (const auto& edge : edges) {
        EXPECT_EQ(1, edge.second);
        EXPECT_EQ(1u, edges.count({edge.first.second, edge.first.first}));
    }
    // Euler: V - E + F = 2 for a closed triangle mesh.
    EXPECT_EQ(2, int(hull.vertices.size()) - int(edges.size() / 2) + int(faces));
}

// Bits 0, 1 and 2 of the index choose x, y and z: index 5 is (size, 0, size).
std::vector<V3d> CubeCorners(float size)
{
    std::vector<V3d> corners;
    for (int i = 0; i < 8; ++i)
        corners.emplace_back((i & 1) ? size : 0.0f, (i & 2) ? size : 0.0f, (i & 4) ? size : 0.0f);
    return corners;
}

// Checks that every vertex lies on one of the two bounds on each axis; together with 8 vertices
// and 12 triangles this describes the box without depending on vertex order.
void ExpectBox(const Hull& hull, const V3d& lo, const V3d& hi)
{
    ASSERT_EQ(8u, hull.vertices.size());
    EXPECT_EQ(36u, hull.indices.size());
    for (const V3d& v : hull.vertices) {
        EXPECT_TRUE(std::fabs(v.x - lo.x) < 1e-5f || std::fabs(v.x - hi.x) < 1e-5f) << v.ToString();
        EXPECT_TRUE(std::fabs(v.y - lo.y) < 1e-5f || std::fabs(v.y - hi.y) < 1e-5f) << v.ToString();
        EXPECT_TRUE(std::fabs(v.z - lo.z) < 1e-5f || std::fabs(v.z - hi.z) < 1e-5f) << v.ToString();
    }
}

} // namespace

TEST(ConvexHullBuilderTest, CubeCorners)
{
    const std::vector<V3d> cube = CubeCorners(2.0f);
    const Hull hull = Build(cube);
    ASSERT_EQ(0, hull.code);
    EXPECT_EQ(8u, hull.vertices.size());
    EXPECT_EQ(12u, hull.indices.size() / 3);
    ExpectValidHull(hull, cube, 1e-4f);
    // A vector from the centre to any point of a face must agree with the outward normal, which
    // catches a hull that is closed but wound inside out.
    const V3d centre(1, 1, 1);
    for (std::size_t f = 0; f < 12; ++f)
        EXPECT_GT(V3d::Dot(Normal(hull, f), hull.vertices[hull.indices[3 * f]] - centre), 0.0f);
}

TEST(ConvexHullBuilderTest, InteriorPointsAreLeftOutAndNumberedByFirstUse)
{
    std::vector<V3d> points = CubeCorners(1.0f);
    // Placed among the corners, so the input positions of later corners shift and the output can't
    // simply reuse them.
    points.insert(points.begin() + 3, V3d(0.5f, 0.5f, 0.5f));
    points.emplace_back(0.25f, 0.75f, 0.5f);
    const Hull hull = Build(points);
    ASSERT_EQ(0, hull.code);
    EXPECT_EQ(8u, hull.vertices.size());
    for (const V3d& v : hull.vertices)
        EXPECT_FALSE(v == V3d(0.5f, 0.5f, 0.5f) || v == V3d(0.25f, 0.75f, 0.5f));
    // The highest index allowed so far. The sequence 0, 1, 2, 0, 2, 3 passes, while 0, 2 fails at
    // once because 2 is above 1.
    std::uint32_t next = 0;
    for (const std::uint32_t index : hull.indices) {
        ASSERT_LE(index, next);
        if (index == next)
            ++next;
    }
    // Every vertex was used by a face, so none is left over in the output.
    EXPECT_EQ(8u, next);
}

// The box is centred on the cloud's bounds. For (0, 0, 0) and (2, 4, 0) the centre is (1, 2, 0)
// and the half sizes are 2, 4 and 0.05 * 2 = 0.1, giving x from -1 to 3, y from -2 to 6 and z from
// -0.1 to 0.1.
TEST(ConvexHullBuilderTest, DegenerateCloudsBecomeBoxes)
{
    // One point, or the same point many times: 0.01 each way.
    ExpectBox(Build({V3d(1, 2, 3)}), V3d(0.99f, 1.99f, 2.99f), V3d(1.01f, 2.01f, 3.01f));
    ExpectBox(Build(std::vector<V3d>(5, V3d(1, 2, 3))), V3d(0.99f, 1.99f, 2.99f), V3d(1.01f, 2.01f, 3.01f));
    // Two points: twice the extent on the axes they differ, 0.05 x the smallest elsewhere.
    ExpectBox(Build({V3d(0, 0, 0), V3d(2, 4, 0)}), V3d(-1, -2, -0.1f), V3d(3, 6, 0.1f));
    // A flat cloud in z = 5.
    ExpectBox(Build({V3d(0, 0, 5), V3d(4, 0, 5), V3d(4, 2, 5), V3d(1, 1, 5)}), V3d(-2, -1, 4.9f), V3d(6, 3, 5.1f));
}

TEST(ConvexHullBuilderTest, NearDuplicatesMergeKeepingTheOuterOne)
{
    std::vector<V3d> points = CubeCorners(1.0f);
    // Within 0.001 of the extent of corner (1, 1, 1), slightly farther out.
    points.emplace_back(1.0005f, 1.0005f, 1.0005f);
    const Hull hull = Build(points);
    ASSERT_EQ(0, hull.code);
    // Still 8 and not 9: the added point took the place of the corner.
    EXPECT_EQ(8u, hull.vertices.size());
    bool outer = false;
    for (const V3d& v : hull.vertices) {
        EXPECT_FALSE(v == V3d(1, 1, 1));
        outer |= V3d::IsEqual(v, V3d(1.0005f, 1.0005f, 1.0005f), 1e-6f);
    }
    EXPECT_TRUE(outer);
}

// A limit of 4 stops at the smallest closed solid, which has 4 vertices and 4 faces, although the
// cloud has 8 extreme points.
TEST(ConvexHullBuilderTest, MaximumVerticesFourGivesTheTetrahedron)
{
    const Hull hull = Build(CubeCorners(1.0f), 4);
    ASSERT_EQ(0, hull.code);
    EXPECT_EQ(4u, hull.vertices.size());
    EXPECT_EQ(4u, hull.indices.size() / 3);
}

TEST(ConvexHullBuilderTest, NoPointsFailAndLeaveTheResult)
{
    ConvexHullDesc desc;
    ConvexHullResult result;
    // A marker that would be overwritten if the failing call touched the result.
    result.faceCount = 77;
    EXPECT_EQ(1, ConvexHullBuilder().CreateConvexHull(desc, result));
    EXPECT_EQ(77u, result.faceCount);
    EXPECT_EQ(nullptr, result.indices);
}

TEST(ConvexHullBuilderTest, SmallDenseSphereStaysClosedAndConvex)
{
    // A 5 cm ball of points: faces far smaller than 0.01 in area must keep
    // their true normals for the hull to stay convex and closed.
    std::vector<V3d> points;
    const int rings = 24, segments = 36;
    const float radius = 0.05f;
    points.emplace_back(0, 0, radius);
    points.emplace_back(0, 0, -radius);
    for (int r = 1; r < rings; ++r) {
        const double theta = 3.141592653589793 * r / rings;
        for (int s = 0; s < segments; ++s) {
            // Odd rings are turned by half a step, so neighbouring rings don't line up.
            const double phi = 2 * 3.141592653589793 * (s + 0.5 * (r & 1)) / segments;
            points.emplace_back(float(radius * std::sin(theta) * std::cos(phi)),
                                float(radius * std::sin(theta) * std::sin(phi)), float(radius * std::cos(theta)));
        }
    }
    // Interior points never show up.
    for (int i = 0; i < 50; ++i)
        points.emplace_back(0.01f * std::sin(float(i)), 0.01f * std::cos(float(i * 3)), 0.0002f * float(i));
    const Hull hull = Build(points);
    // The tolerance is 0.001 of the diagonal of the ball's bounding cube: sqrt(3) * 0.1 * 0.001,
    // about 0.00017.
    ExpectValidHull(hull, points, 0.001f * std::sqrt(3.0f) * 2 * radius);
    // The surface has 2 + 23 * 36 = 830 points. Some may be left out, but a hull that drops many
    // of them would be too coarse.
    EXPECT_GT(hull.vertices.size(), 600u);
    // Interior points lie within about 0.018 of the centre, so one of them in the hull would fail
    // this clearly.
    for (const V3d& v : hull.vertices)
        EXPECT_NEAR(radius, std::sqrt(V3d::Dot(v, v)), 1e-5f);
}

TEST(ConvexHullBuilderTest, RandomCloudsGiveValidHulls)
{
    // A fixed seed, carried on through the rounds, gives each round new points and each run the
    // same ones.
    unsigned seed = 12345;
    auto next = [&] {
        seed = seed * 1664525u + 1013904223u;
        return float(seed >> 8) / float(1 << 24);
    };
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        std::vector<V3d> points;
        // Sizes go from 4 points, the fewest that can span a solid, to 194, and the scale
        // alternates between 0.2 and 100 so that tolerances are tried on small and large clouds.
        const int count = 4 + round * 10;
        const float scale = round % 2 ? 100.0f : 0.2f;
        for (int i = 0; i < count; ++i)
            points.emplace_back(next() * scale, next() * scale * 0.5f, next() * scale * 2.0f);
        // Points that are extreme only for a narrow cone of directions are
        // left out by the stabilised search: the hull's own vertices must
        // still be within it, and come from the cloud.
        const Hull hull = Build(points);
        V3d lo = points[0], hi = points[0];
        for (const V3d& p : points) {
            lo.Minimize(p);
            hi.Maximize(p);
        }
        // The hull's own vertices are passed as the points, while the tolerance comes from the
        // diagonal of the whole cloud.
        ExpectValidHull(hull, hull.vertices, 0.001f * std::sqrt(V3d::Dot(hi - lo, hi - lo)));
        // The match tolerance grows with the scale, because float rounding does too.
        for (const V3d& v : hull.vertices) {
            bool found = false;
            for (const V3d& p : points)
                found |= V3d::IsEqual(p, v, scale * 1e-5f);
            EXPECT_TRUE(found) << v.ToString();
        }
    }
}
