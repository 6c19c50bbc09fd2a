/*
 * Checks the yes-or-no intersection test for pairs of solid shapes, and the test of whether one
 * volume contains another. Helpers build boxes and segments, and most pairs go through a check
 * that asks the question in both orders. The rows sit close to the limits, just touching, just
 * apart or separated along one particular axis, so that a changed tolerance or a dropped axis
 * shows up as a failure. The last tests fix the answer for pairs that aren't handled and the
 * conservative rule for containment.
 */
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "library/dev/src/cln/AABox.h"
#include "library/dev/src/cln/IntersectionTester.h"
#include "library/dev/src/cln/OBox.h"
#include "library/dev/src/cln/Segment.h"
#include "library/dev/src/cln/Sphere.h"
#include "library/dev/src/cln/Triangle.h"

namespace {

using SPM::V3d;

// Takes half the size, while the oriented helper below takes the full size: a half size of (1, 1,
// 1) here and a size of (2, 2, 2) there make the same cube.
CLN::AABox Box(const V3d& center, const V3d& halfSize)
{
    CLN::AABox box;
    box.SetFromHalfSizeAndCenter(halfSize, center);
    return box;
}

CLN::OBox OBox(const V3d& center, const V3d& size, const SPM::Mtx3& orientation = SPM::Mtx3::Identity())
{
    CLN::OBox box;
    box.SetFromSizeOrientationAndCenter(size, orientation, center);
    return box;
}

// Takes both end points, whereas the Segment constructor used in other rows takes a start, a
// direction and a length.
CLN::Segment FromPoints(const V3d& start, const V3d& end)
{
    CLN::Segment segment;
    segment.SetFromPoints(start, end);
    return segment;
}

// Both orders of the pair must agree.
void ExpectIntersects(const CLN::GeometricObject_ABC& a, const CLN::GeometricObject_ABC& b, bool expected)
{
    EXPECT_EQ(CLN::Intersects(a, b), expected);
    EXPECT_EQ(CLN::Intersects(b, a), expected);
}

} // namespace

TEST(IntersectionTesterTest, SpheresTouchWithinTheSquaredDistanceTolerance)
{
    const CLN::Sphere a(V3d(0, 0, 0), 1.0f);
    // The tolerance applies to squared distances, where the limit is 2 * 2 = 4. A distance of
    // 2.00002 squares to about 4.00008 and still passes, while 2.0001 squares to about 4.0004 and
    // fails.
    const struct
    {
        float distance;
        bool intersects;
    } rows[] = {{1.5f, true}, {2.0f, true}, {2.00002f, true}, {2.0001f, false}, {3.0f, false}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.distance);
        ExpectIntersects(a, CLN::Sphere(V3d(row.distance, 0, 0), 1.0f), row.intersects);
    }
}

TEST(IntersectionTesterTest, SegmentAgainstSphere)
{
    const CLN::Sphere sphere(V3d(0, 0, 0), 1.0f);
    const float ray = std::numeric_limits<float>::max();
    // A start inside or on the sphere is a hit whatever follows: the first row goes from 0.5 to
    // 0.6 and never reaches the surface, and the second leads outwards. Ending exactly on the
    // surface counts, as -5 + 4 = -1, but grazing it sideways doesn't. In the ray row the start is
    // 1e30 away, a distance whose square doesn't fit in a float, and the answer must still be a
    // hit.
    const struct
    {
        const char* name;
        CLN::Segment segment;
        bool intersects;
    } rows[] = {
        {"starts inside, any direction", CLN::Segment(V3d(0.5f, 0, 0), V3d(1, 0, 0), 0.1f), true},
        {"starts on the surface", CLN::Segment(V3d(0, 1, 0), V3d(0, 1, 0), 1.0f), true},
        {"points away", CLN::Segment(V3d(0, 0, -5), V3d(0, 0, -1), 100.0f), false},
        {"exactly tangent", CLN::Segment(V3d(-5, 1, 0), V3d(1, 0, 0), 10.0f), false},
        {"long enough", CLN::Segment(V3d(0, 0, -5), V3d(0, 0, 1), 4.0f), true},
        {"stops short", CLN::Segment(V3d(0, 0, -5), V3d(0, 0, 1), 3.9f), false},
        {"a ray reaches any distance", CLN::Segment(V3d(0, 0, -1e30f), V3d(0, 0, 1), ray), true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ExpectIntersects(row.segment, sphere, row.intersects);
    }
}

TEST(IntersectionTesterTest, SegmentAgainstTriangle)
{
    const CLN::Triangle triangle(V3d(0, 0, 0), V3d(2, 0, 0), V3d(0, 2, 0));
    // The triangle covers x >= 0, y >= 0 and x + y <= 2. The point (1.5, 1.5) is within its
    // bounding square but has a sum of 3, so it is outside the slanted edge. Both directions
    // through the plane count. A parallel segment is rejected even when it lies in the plane and
    // crosses the triangle.
    const struct
    {
        const char* name;
        CLN::Segment segment;
        bool intersects;
    } rows[] = {
        {"through the inside", FromPoints(V3d(0.5f, 0.5f, -1), V3d(0.5f, 0.5f, 1)), true},
        {"from the back side", FromPoints(V3d(0.5f, 0.5f, 1), V3d(0.5f, 0.5f, -1)), true},
        {"ends before the plane", FromPoints(V3d(0.5f, 0.5f, -2), V3d(0.5f, 0.5f, -0.5f)), false},
        {"outside the edges", FromPoints(V3d(1.5f, 1.5f, -1), V3d(1.5f, 1.5f, 1)), false},
        {"behind a corner", FromPoints(V3d(-0.5f, 0.5f, -1), V3d(-0.5f, 0.5f, 1)), false},
        {"parallel in the plane", FromPoints(V3d(-1, 0.5f, 0), V3d(3, 0.5f, 0)), false},
        {"parallel just above it", FromPoints(V3d(-1, 0.5f, 0.1f), V3d(3, 0.5f, 0.1f)), false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ExpectIntersects(row.segment, triangle, row.intersects);
    }
}

TEST(IntersectionTesterTest, SegmentAgainstBoxes)
{
    const CLN::AABox box = Box(V3d(0, 0, 0), V3d(1, 1, 1));
    const CLN::OBox obox = OBox(V3d(0, 0, 0), V3d(2, 2, 2));
    const CLN::OBox turned = OBox(V3d(0, 0, 0), V3d(2, 2, 2), SPM::Mtx3::RotY(45.0f));
    // The turned box reaches 1.414 along x and z, so lines at x = 1.2 and 1.3 miss the straight
    // box but hit the turned one, and x = 1.5 misses both. The row that skims an edge keeps x - z
    // = 2.1, while the straight box reaches 2 there. Its extents overlap the box on x, y and z, so
    // only an axis perpendicular to the segment tells them apart. A segment wholly inside counts
    // as intersecting.
    const struct
    {
        const char* name;
        CLN::Segment segment;
        bool axisAligned;
        bool turned;
    } rows[] = {
        {"through the middle", FromPoints(V3d(0, 0, -5), V3d(0, 0, 5)), true, true},
        {"ends before the box", FromPoints(V3d(0, 0, -5), V3d(0, 0, -1.5f)), false, false},
        {"touches a face", FromPoints(V3d(0, 0, -5), V3d(0, 0, -1)), true, true},
        {"passes beside", FromPoints(V3d(1.2f, 0, -5), V3d(1.2f, 0, 5)), false, true},
        {"skims past an edge", FromPoints(V3d(-3, 0, -5.1f), V3d(5.1f, 0, 3)), false, false},
        {"crosses over a corner", FromPoints(V3d(-1, 0, -1.5f), V3d(1.5f, 0, 1)), true, true},
        {"inside", FromPoints(V3d(-0.1f, 0, 0), V3d(0.1f, 0, 0)), true, true},
        {"beside the turned corner", FromPoints(V3d(1.3f, -5, 0), V3d(1.3f, 5, 0)), false, true},
        {"past the turned corner", FromPoints(V3d(1.5f, -5, 0), V3d(1.5f, 5, 0)), false, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ExpectIntersects(row.segment, box, row.axisAligned);
        // This box is the same cube as the axis-aligned one, so both must give the same answer.
        ExpectIntersects(row.segment, obox, row.axisAligned);
        ExpectIntersects(row.segment, turned, row.turned);
    }
}

TEST(IntersectionTesterTest, SphereAgainstBoxes)
{
    const CLN::AABox box = Box(V3d(0, 0, 0), V3d(1, 1, 1));
    // What counts is the distance from the center to the closest point of the box, touching
    // included. At the edge, 0.7 * 1.414 = 0.99 is within radius 1, but 0.75 * 1.414 = 1.06 isn't.
    // At the corner, the distance is 0.5 * 1.732 = 0.866, which lies between the radii 0.85 and
    // 0.9.
    const struct
    {
        const char* name;
        CLN::Sphere sphere;
        bool intersects;
    } rows[] = {
        {"center inside", CLN::Sphere(V3d(0.5f, 0, 0), 0.1f), true},
        {"touching a face", CLN::Sphere(V3d(2, 0, 0), 1.0f), true},
        {"off a face", CLN::Sphere(V3d(2.01f, 0, 0), 1.0f), false},
        {"reaching an edge", CLN::Sphere(V3d(1.7f, 1.7f, 0), 1.0f), true},
        {"beside an edge", CLN::Sphere(V3d(1.75f, 1.75f, 0), 1.0f), false},
        {"reaching a corner", CLN::Sphere(V3d(1.5f, 1.5f, 1.5f), 0.9f), true},
        {"beside a corner", CLN::Sphere(V3d(1.5f, 1.5f, 1.5f), 0.85f), false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ExpectIntersects(row.sphere, box, row.intersects);
        ExpectIntersects(row.sphere, OBox(V3d(0, 0, 0), V3d(2, 2, 2)), row.intersects);
    }

    // In a turned box's frame: the x corner of a box turned 45 degrees about y
    // lies at 1.414.
    const CLN::OBox turned = OBox(V3d(0, 0, 0), V3d(2, 2, 2), SPM::Mtx3::RotY(45.0f));
    // The gap to the corner is 2.3 - 1.414 = 0.886, just under the radius. At 2.4 it is 0.986 and
    // out of reach.
    ExpectIntersects(CLN::Sphere(V3d(2.3f, 0, 0), 0.9f), turned, true);
    ExpectIntersects(CLN::Sphere(V3d(2.4f, 0, 0), 0.9f), turned, false);
}

TEST(IntersectionTesterTest, BoxesAgainstBoxes)
{
    const CLN::AABox box = Box(V3d(0, 0, 0), V3d(1, 1, 1));
    ExpectIntersects(box, Box(V3d(2, 0, 0), V3d(1, 1, 1)), true); // sharing a face
    ExpectIntersects(box, Box(V3d(2.001f, 0, 0), V3d(1, 1, 1)), false);
    ExpectIntersects(box, Box(V3d(1.5f, 1.5f, 1.5f), V3d(1, 1, 1)), true);

    // Oriented boxes allow a gap of 0.0001 along any axis.
    const CLN::OBox unit = OBox(V3d(0, 0, 0), V3d(1, 1, 1));
    ExpectIntersects(unit, OBox(V3d(1.00005f, 0, 0), V3d(1, 1, 1)), true);
    ExpectIntersects(unit, OBox(V3d(1.001f, 0, 0), V3d(1, 1, 1)), false);
    // A mixed pair gets the same allowance as two oriented boxes.
    ExpectIntersects(box, OBox(V3d(0, 2.00005f, 0), V3d(2, 2, 2)), true);
    ExpectIntersects(box, OBox(V3d(0, 2.001f, 0), V3d(2, 2, 2)), false);

    // Turned about different axes, these two are kept apart only by the cross
    // product of their edges (y by z) between 2.83 and 3.83.
    const CLN::OBox a = OBox(V3d(0, 0, 0), V3d(2, 2, 2), SPM::Mtx3::RotY(45.0f));
    // Along x both cubes reach 1.414, so they meet up to a distance of 2.83: 3.0 is apart and 2.7
    // overlaps.
    ExpectIntersects(a, OBox(V3d(3.0f, 0, 0), V3d(2, 2, 2), SPM::Mtx3::RotZ(45.0f)), false);
    ExpectIntersects(a, OBox(V3d(2.7f, 0, 0), V3d(2, 2, 2), SPM::Mtx3::RotZ(45.0f)), true);
    // On x and y these overlap, since 2.3 is less than 1 + 1.414. The turned box's own face axis,
    // the diagonal, separates them: the centers are 2.3 * 1.414 = 3.25 apart there, against a
    // reach of 1.414 + 1 = 2.414. With 1.7 the distance is 2.404, which just overlaps.
    ExpectIntersects(box, OBox(V3d(2.3f, 2.3f, 0), V3d(2, 2, 2), SPM::Mtx3::RotZ(45.0f)), false);
    ExpectIntersects(box, OBox(V3d(1.7f, 1.7f, 0), V3d(2, 2, 2), SPM::Mtx3::RotZ(45.0f)), true);
}

TEST(IntersectionTesterTest, UnhandledPairsAnswerFalse)
{
    const CLN::Segment a(V3d(0, 0, 0), V3d(1, 0, 0), 10.0f);
    const CLN::Segment b(V3d(5, -5, 0), V3d(0, 1, 0), 10.0f);
    // These segments do cross, at (5, 0, 0). A false answer for such a pair therefore doesn't show
    // that the shapes are apart.
    EXPECT_FALSE(CLN::Intersects(a, b));
    const CLN::Triangle triangle(V3d(0, 0, 0), V3d(1, 0, 0), V3d(0, 1, 0));
    EXPECT_FALSE(CLN::Intersects(CLN::Sphere(V3d(), 5.0f), triangle));
    EXPECT_FALSE(CLN::Intersects(triangle, triangle));
}

TEST(IntersectionTesterTest, ContainsVolume)
{
    const CLN::AABox box = Box(V3d(0, 0, 0), V3d(2, 2, 2));
    const CLN::OBox obox = OBox(V3d(1, 1, 1), V3d(2, 4, 2), SPM::Mtx3::RotY(30.0f));
    const CLN::Sphere sphere(V3d(0, 0, 0), 3.0f);
    // The first argument is the container. A shape contains itself, so shared borders are allowed.
    EXPECT_TRUE(CLN::ContainsVolume(box, box));
    EXPECT_TRUE(CLN::ContainsVolume(obox, obox));
    EXPECT_TRUE(CLN::ContainsVolume(sphere, sphere));

    EXPECT_TRUE(CLN::ContainsVolume(box, CLN::Sphere(V3d(0.5f, 0, 0), 1.0f)));
    // The center is inside, but the sphere reaches x = 2.5 and the box ends at 2.
    EXPECT_FALSE(CLN::ContainsVolume(box, CLN::Sphere(V3d(1.5f, 0, 0), 1.0f))); // bounds stick out
    EXPECT_FALSE(CLN::ContainsVolume(box, CLN::Sphere(V3d(5, 0, 0), 0.1f)));    // center outside

    // A flat box fits inside a ball by its bounds, but its bounding sphere is
    // larger than the ball's: never contained.
    const CLN::AABox flat = Box(V3d(0, 0, 0), V3d(2.5f, 2.5f, 0.1f));
    const CLN::Sphere ball(V3d(0, 0, 0), 3.5f);
    EXPECT_TRUE(flat.IsInside(ball));
    // The box's bounding sphere has a radius of sqrt(2.5 * 2.5 + 2.5 * 2.5 + 0.1 * 0.1), about
    // 3.54. That is more than 3.5 and less than the 3.6 of the ball below, which does contain it.
    EXPECT_FALSE(CLN::ContainsVolume(ball, flat));
    EXPECT_TRUE(CLN::ContainsVolume(CLN::Sphere(V3d(0, 0, 0), 3.6f), flat));
}
