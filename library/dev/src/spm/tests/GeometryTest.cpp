/*
 * Checks planes, convex polyhedra, 2D point tests, rectangles and a clamped linear map against
 * small cases worked out by hand. The polyhedron tests cut a unit cube by planes and count the
 * faces and vertices left, while the frustum test feeds corners taken from a camera into the same
 * setter before clipping. Every test builds its own objects, so the order in which they run does
 * not matter.
 */
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "library/dev/src/spm/CameraNode.h"
#include "library/dev/src/spm/ClampedLinearMap.h"
#include "library/dev/src/spm/ConvexPolyhedron.h"
#include "library/dev/src/spm/Geometry2D.h"
#include "library/dev/src/spm/Rectangle.h"

using SPM::ConvexPolyhedron;
using SPM::Plane;
using SPM::V2d;
using SPM::V3d;

namespace {

// Corners of the box [lo, hi] in frustum-corner order (near = low z).
void BoxCorners(const V3d& lo, const V3d& hi, V3d c[8])
{
    // Both ends walk the same loop, (hi, hi), (lo, hi), (lo, lo), (hi, lo), so corners i and i + 4
    // differ only in z. For the unit cube c[5] is (0, 1, 1).
    for (int far = 0; far < 2; ++far) {
        const float z = far ? hi.z : lo.z;
        c[4 * far + 0] = V3d(hi.x, hi.y, z);
        c[4 * far + 1] = V3d(lo.x, hi.y, z);
        c[4 * far + 2] = V3d(lo.x, lo.y, z);
        c[4 * far + 3] = V3d(hi.x, lo.y, z);
    }
}

ConvexPolyhedron UnitCube()
{
    V3d c[8];
    BoxCorners(V3d(0, 0, 0), V3d(1, 1, 1), c);
    ConvexPolyhedron cube;
    cube.SetFromCorners(c);
    return cube;
}

} // namespace

TEST(PlaneTest, SidesAndIntersections)
{
    Plane plane;
    // The normal is the cross product of the edges from the first point, (1, 0, 0) x (0, 1, 0) =
    // (0, 0, 1), and the distance is that point's extent along it, 2. A point at z = 1 therefore
    // measures 1 - 2 = -1.
    plane.SetFromPoints(V3d(0, 0, 2), V3d(1, 0, 2), V3d(0, 1, 2));
    EXPECT_EQ(V3d(0, 0, 1), plane.normal);
    EXPECT_FLOAT_EQ(2.0f, plane.distance);
    EXPECT_FLOAT_EQ(-1.0f, plane.GetSignedDistance(V3d(5, 5, 1)));
    EXPECT_TRUE(plane.IsBehind(V3d(0, 0, 1)));
    // A point on the plane does not count as behind it.
    EXPECT_FALSE(plane.IsBehind(V3d(0, 0, 2)));

    V3d ab, ba;
    // Both directions must give equal points: neighbouring faces walk a shared edge in opposite
    // directions, and unequal cuts would open a crack between them.
    ASSERT_TRUE(plane.IntersectSegment(V3d(0.1f, 0.3f, 0.7f), V3d(3.3f, -1.7f, 5.1f), ab));
    ASSERT_TRUE(plane.IntersectSegment(V3d(3.3f, -1.7f, 5.1f), V3d(0.1f, 0.3f, 0.7f), ba));
    EXPECT_EQ(ab, ba);
    EXPECT_NEAR(2.0f, ab.z, 1e-5f);
    // A miss must leave the output alone, so it starts with a value that no hit on z = 2 could
    // produce.
    V3d unused(9, 9, 9);
    EXPECT_FALSE(plane.IntersectSegment(V3d(0, 0, 1), V3d(5, 0, 1.00001f), unused));
    EXPECT_FALSE(plane.IntersectSegment(V3d(0, 0, 0), V3d(0, 0, 1), unused));
    EXPECT_EQ(V3d(9, 9, 9), unused);

    V3d hit;
    ASSERT_TRUE(plane.IntersectTowards(V3d(0, 0, 0), V3d(0, 0, 4), hit));
    EXPECT_NEAR(2.0f, hit.z, 1e-4f);
    EXPECT_FALSE(plane.IntersectTowards(V3d(0, 0, 0), V3d(0, 0, 1), hit)); // too short
    EXPECT_FALSE(plane.IntersectTowards(V3d(0, 0, 0), V3d(0, 0, -4), hit)); // away
    EXPECT_FALSE(plane.IntersectTowards(V3d(0, 0, 0), V3d(4, 0, 0), hit));  // parallel
}

TEST(ConvexPolyhedronTest, FacesFromCornersPointOutward)
{
    const ConvexPolyhedron cube = UnitCube();
    ASSERT_EQ(6u, cube.faces.size());
    const V3d centre(0.5f, 0.5f, 0.5f);
    for (const SPM::ConvexFace& face : cube.faces) {
        SCOPED_TRACE(face.id);
        EXPECT_EQ(4u, face.vertices.size());
        EXPECT_GT(V3d::Dot(face.normal, face.vertices[0] - centre), 0.0f);
    }
    // Face 0 is the near face, z = 0. Corner 0 sits at index 3 there, so a face need not list its
    // vertices in the order of the input corners; a corner of the far face gives -1.
    EXPECT_EQ(3, cube.faces[0].FindVertex(V3d(1, 1, 0)));
    EXPECT_EQ(-1, cube.faces[0].FindVertex(V3d(1, 1, 1)));
}

TEST(ConvexPolyhedronTest, CutAddsACap)
{
    ConvexPolyhedron cube = UnitCube();
    cube.ClipByPlane(Plane(V3d(0, 0, 1), 0.5f));
    // The far face is gone, the four sides are halved and a cap closes the cut.
    ASSERT_EQ(6u, cube.faces.size());
    const SPM::ConvexFace& cap = cube.faces.back();
    EXPECT_EQ(6, cap.id);
    ASSERT_EQ(4u, cap.vertices.size());
    for (const V3d& v : cap.vertices)
        EXPECT_FLOAT_EQ(0.5f, v.z);
    EXPECT_NEAR(1.0f, std::fabs(cap.normal.z), 1e-6f);
    std::vector<V3d> all;
    cube.GetVertices(all);
    for (const V3d& v : all)
        EXPECT_LE(v.z, 0.5f);
    // Vertices are listed per face and shared ones are not merged: 4 near, 4 for each of the 4
    // sides and 4 for the cap make 24.
    EXPECT_EQ(4u + 4 * 4 + 4, all.size());
}

TEST(ConvexPolyhedronTest, WholeSides)
{
    ConvexPolyhedron kept = UnitCube();
    kept.ClipByPlane(Plane(V3d(0, 0, 1), 5.0f));
    EXPECT_EQ(6u, kept.faces.size());
    for (const SPM::ConvexFace& face : kept.faces)
        EXPECT_EQ(4u, face.vertices.size());

    ConvexPolyhedron removed = UnitCube();
    // Clipping keeps what is behind the plane. At z = -5 the whole cube is in front, so nothing is
    // left, and clipping the empty result again must leave it empty.
    removed.ClipByPlane(Plane(V3d(0, 0, 1), -5.0f));
    EXPECT_TRUE(removed.faces.empty());
    removed.ClipByPlane(Plane(V3d(0, 0, 1), 0.0f));
    EXPECT_TRUE(removed.faces.empty());
}

TEST(ConvexPolyhedronTest, FrustumClippedByBox)
{
    SPM::CameraNode camera;
    camera.SetNearFar(1, 100);
    V3d corners[8];
    camera.GetFrustumCorners(corners);
    ConvexPolyhedron frustum;
    frustum.SetFromCorners(corners);
    frustum.ClipByBox(V3d(10, 10, 20), V3d(-10, -10, -20));
    std::vector<V3d> vertices;
    frustum.GetVertices(vertices);
    ASSERT_FALSE(vertices.empty());
    for (const V3d& v : vertices) {
        EXPECT_LE(v.z, 20.0f + 1e-4f);
        EXPECT_LE(std::fabs(v.x), 10.0f + 1e-4f);
        EXPECT_LE(std::fabs(v.y), 10.0f + 1e-4f);
    }
    // Six frustum faces less the far one, plus the caps of the box planes it reached.
    EXPECT_GE(frustum.faces.size(), 6u);
}

TEST(Geometry2DTest, PointInTriangleAndPolygon)
{
    const V2d a(0, 0), b(4, 0), c(0, 4);
    EXPECT_TRUE(SPM::IsPointInTriangle2D(V2d(1, 1), a, b, c));
    EXPECT_TRUE(SPM::IsPointInTriangle2D(V2d(2, 0), a, b, c)); // on an edge
    EXPECT_TRUE(SPM::IsPointInTriangle2D(V2d(1, 1), a, c, b)); // either winding
    EXPECT_FALSE(SPM::IsPointInTriangle2D(V2d(3, 3), a, b, c));

    const std::vector<V2d> square = {V2d(0, 0), V2d(4, 0), V2d(4, 4), V2d(0, 4)};
    EXPECT_TRUE(SPM::IsPointInPolygon2D(V2d(2, 2), square));
    EXPECT_FALSE(SPM::IsPointInPolygon2D(V2d(5, 2), square));
    EXPECT_FALSE(SPM::IsPointInPolygon2D(V2d(-1, 2), square));
    // A concave outline.
    const std::vector<V2d> u = {V2d(0, 0), V2d(6, 0), V2d(6, 6), V2d(4, 6), V2d(4, 2), V2d(2, 2), V2d(2, 6), V2d(0, 6)};
    EXPECT_FALSE(SPM::IsPointInPolygon2D(V2d(3, 4), u));
    EXPECT_TRUE(SPM::IsPointInPolygon2D(V2d(1, 4), u));
    // A ray through the lower vertex of a diamond crosses once, not twice.
    const std::vector<V2d> diamond = {V2d(2, 0), V2d(4, 2), V2d(2, 4), V2d(0, 2)};
    // The point is level with (0, 2) and (4, 2), where two edges meet; counting both edges at such
    // a vertex would give an even number and put the point outside.
    EXPECT_TRUE(SPM::IsPointInPolygon2D(V2d(1, 2), diamond));
    EXPECT_FALSE(SPM::IsPointInPolygon2D(V2d(0, 0), diamond));
    EXPECT_FALSE(SPM::IsPointInPolygon2D(V2d(1, 1), std::vector<V2d>()));
}

TEST(RectangleTest, CornersAndExtension)
{
    SPM::Rectangle<> r(0, 0, 1, 1);
    r.ExtendToPoint(3, -1);
    EXPECT_EQ(0.0f, r.x);
    EXPECT_EQ(-1.0f, r.y);
    EXPECT_EQ(3.0f, r.width);
    EXPECT_EQ(2.0f, r.height);
    r.ExtendToPoint(1, 0);
    EXPECT_EQ(0.0f, r.x);
    EXPECT_EQ(-1.0f, r.y);
    EXPECT_EQ(3.0f, r.width);
    EXPECT_EQ(2.0f, r.height);
    // The second x is smaller than the first, so the width stops at 0 instead of 2 - 5 = -3, while
    // the height is 7 - 5 = 2.
    r.SetFromCorners(5, 5, 2, 7);
    EXPECT_EQ(0.0f, r.width);
    EXPECT_EQ(2.0f, r.height);
    SPM::Rectangle<int, int> pixels;
    pixels.SetFromCorners(1, 2, 11, 22);
    EXPECT_EQ(10, pixels.width);
}

TEST(ClampedLinearMapTest, Mapping)
{
    SPM::ClampedLinearMap map;
    // Inputs 0 to 10 map to 1 to 3: 5 gives 1 + 0.5 * 2 = 2, and inputs beyond either end take
    // that end's output.
    map.Set(0, 10, 1, 3);
    const float rows[][2] = {{5, 2}, {-1, 1}, {12, 3}, {0, 1}, {10, 3}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row[0]);
        EXPECT_FLOAT_EQ(row[1], map.Evaluate(row[0]));
    }
    SPM::ClampedLinearMap flat;
    flat.Set(0, 10, 4, 4);
    EXPECT_EQ(4.0f, flat.Evaluate(5));
    SPM::ClampedLinearMap reversed;
    // A reversed input range is not interpolated: 5 gives the first output, 1, and not the
    // midpoint 2.
    reversed.Set(10, 0, 1, 3);
    EXPECT_EQ(1.0f, reversed.Evaluate(5));
}
