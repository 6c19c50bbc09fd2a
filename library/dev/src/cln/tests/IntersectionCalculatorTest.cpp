#include <algorithm>
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "library/dev/src/cln/AABox.h"
#include "library/dev/src/cln/IntersectionCalculator.h"
#include "library/dev/src/cln/OBox.h"
#include "library/dev/src/cln/Segment.h"
#include "library/dev/src/cln/Sphere.h"
#include "library/dev/src/cln/Triangle.h"

namespace {

using SPM::V3d;

void ExpectNear(const V3d& actual, const V3d& expected, float tolerance = 1e-4f)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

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

std::vector<CLN::IntersectionPoint> Contacts(const CLN::GeometricObject_ABC& a, const CLN::GeometricObject_ABC& b)
{
    CLN::IntersectionCalculator calculator;
    a.Accept(calculator, b);
    return calculator.GetIntersections();
}

CLN::IntersectionPoint Single(const CLN::GeometricObject_ABC& a, const CLN::GeometricObject_ABC& b)
{
    const std::vector<CLN::IntersectionPoint> points = Contacts(a, b);
    EXPECT_EQ(points.size(), 1u);
    return points.empty() ? CLN::IntersectionPoint() : points.front();
}

void ExpectRecord(const CLN::IntersectionPoint& record, const V3d& point, const V3d& normal, float depth)
{
    ExpectNear(record.point, point);
    ExpectNear(record.normal, normal);
    EXPECT_NEAR(record.depth, depth, 1e-4f);
}

// Contacts of a face pair, in no particular order.
bool HasPoint(const std::vector<CLN::IntersectionPoint>& points, const V3d& point)
{
    return std::any_of(points.begin(), points.end(), [&](const CLN::IntersectionPoint& p) {
        return SPM::V3d::IsEqual(p.point, point, 1e-4f);
    });
}

} // namespace

TEST(IntersectionCalculatorTest, SegmentHitsASphereAtItsEntryOrFromInsideAtItsExit)
{
    const CLN::Sphere sphere(V3d(0, 0, 0), 1.0f);
    ExpectRecord(Single(CLN::Segment(V3d(0, 0, -10), V3d(0, 0, 1), 20.0f), sphere), V3d(0, 0, -1), V3d(0, 0, -1),
                 9.0f);
    EXPECT_TRUE(Contacts(CLN::Segment(V3d(0, 0, -10), V3d(0, 0, 1), 5.0f), sphere).empty());
    // From inside: the exit point, with the normal facing inwards.
    ExpectRecord(Single(CLN::Segment(V3d(0, 0, 0), V3d(0, 0, 1), 20.0f), sphere), V3d(0, 0, 1), V3d(0, 0, -1),
                 1.0f);
    EXPECT_TRUE(Contacts(CLN::Segment(V3d(0, 0, 5), V3d(0, 0, 1), 20.0f), sphere).empty()); // behind
    EXPECT_TRUE(Contacts(CLN::Segment(V3d(0, 2, -10), V3d(0, 0, 1), 20.0f), sphere).empty());

    // The reversed pair gives the same record with the normal turned around.
    ExpectRecord(Single(sphere, CLN::Segment(V3d(0, 0, -10), V3d(0, 0, 1), 20.0f)), V3d(0, 0, -1), V3d(0, 0, 1),
                 9.0f);
}

TEST(IntersectionCalculatorTest, SegmentHitsABoxOnTheFaceItEnters)
{
    const CLN::AABox box = Box(V3d(0, 0, 0), V3d(1, 1, 1));
    const CLN::Segment segment(V3d(0, 0, -10), V3d(0, 0, 1), 20.0f);
    ExpectRecord(Single(segment, box), V3d(0, 0, -1), V3d(0, 0, -1), 9.0f);
    ExpectRecord(Single(box, segment), V3d(0, 0, -1), V3d(0, 0, 1), 9.0f);

    const CLN::Segment fromInside(V3d(0.5f, 0, 0), V3d(1, 0, 0), 5.0f);
    ExpectRecord(Single(fromInside, box), V3d(1, 0, 0), V3d(-1, 0, 0), 0.5f);

    // Parallel to x at y = 2: outside the y slab with no motion along y.
    EXPECT_TRUE(Contacts(CLN::Segment(V3d(-5, 2, 0), V3d(1, 0, 0), 10.0f), box).empty());
    EXPECT_TRUE(Contacts(CLN::Segment(V3d(0, 0, -10), V3d(0, 0, 1), 8.5f), box).empty()); // too short
    EXPECT_TRUE(Contacts(CLN::Segment(V3d(0, 0, 0), V3d(0, 0, 0), 5.0f), box).empty());  // no direction

    // A slanted entry through the -x face.
    CLN::Segment slanted;
    slanted.SetFromPoints(V3d(-3, -1, 0), V3d(1, 1, 0));
    const CLN::IntersectionPoint hit = Single(slanted, box);
    ExpectNear(hit.point, V3d(-1, 0, 0), 1e-3f);
    ExpectNear(hit.normal, V3d(-1, 0, 0));
    EXPECT_NEAR(hit.depth, std::sqrt(5.0f), 1e-3f);
}

TEST(IntersectionCalculatorTest, SegmentHitsATurnedBoxWithTheBoxAxisAsNormal)
{
    const CLN::OBox box = OBox(V3d(5, 0, 0), V3d(2, 2, 2), SPM::Mtx3::RotY(45.0f));
    // Along x towards the box's -x corner edge region: the face entered is the
    // one whose outward normal is -right or -at of the box.
    const CLN::Segment segment(V3d(0, 0, 0.2f), V3d(1, 0, 0), 10.0f);
    const CLN::IntersectionPoint hit = Single(segment, box);
    const SPM::Mtx3& axes = box.GetOrientation();
    EXPECT_TRUE(SPM::V3d::IsEqual(hit.normal, -axes.right, 1e-5f) || SPM::V3d::IsEqual(hit.normal, -axes.at, 1e-5f));
    EXPECT_NEAR(hit.point.z, 0.2f, 1e-5f);
    EXPECT_NEAR(hit.depth, hit.point.x, 1e-4f);
    // On the surface: |x'| or |z'| is the half size.
    const V3d local = axes.InverseRotate(hit.point - box.GetCenter());
    EXPECT_NEAR(std::max(std::fabs(local.x), std::fabs(local.z)), 1.0f, 1e-4f);

    const CLN::OBox aligned = OBox(V3d(0, 0, 0), V3d(2, 2, 2));
    ExpectRecord(Single(CLN::Segment(V3d(0, 0, -10), V3d(0, 0, 1), 20.0f), aligned), V3d(0, 0, -1), V3d(0, 0, -1),
                 9.0f);
    ExpectRecord(Single(aligned, CLN::Segment(V3d(0, 0, -10), V3d(0, 0, 1), 20.0f)), V3d(0, 0, -1), V3d(0, 0, 1),
                 9.0f);
}

TEST(IntersectionCalculatorTest, SegmentHitsATriangleAlongItsPlaneNormal)
{
    const CLN::Triangle triangle(V3d(0, 0, 0), V3d(2, 0, 0), V3d(0, 2, 0));
    const CLN::Segment down(V3d(0.5f, 0.5f, 3), V3d(0, 0, -1), 10.0f);
    // The normal is the triangle's own, not turned towards the segment.
    ExpectRecord(Single(down, triangle), V3d(0.5f, 0.5f, 0), V3d(0, 0, 1), 3.0f);
    const CLN::Segment up(V3d(0.5f, 0.5f, -2), V3d(0, 0, 1), 10.0f);
    ExpectRecord(Single(up, triangle), V3d(0.5f, 0.5f, 0), V3d(0, 0, 1), 2.0f);
    ExpectRecord(Single(triangle, up), V3d(0.5f, 0.5f, 0), V3d(0, 0, -1), 2.0f);
    EXPECT_TRUE(Contacts(CLN::Segment(V3d(0.5f, 0.5f, -2), V3d(0, 0, 1), 1.5f), triangle).empty());
}

TEST(IntersectionCalculatorTest, SpheresMeetInTheMiddleOfTheirOverlap)
{
    ExpectRecord(Single(CLN::Sphere(V3d(0, 0, 0), 1.0f), CLN::Sphere(V3d(1.5f, 0, 0), 1.0f)), V3d(0.75f, 0, 0),
                 V3d(-1, 0, 0), 0.5f);
    ExpectRecord(Single(CLN::Sphere(V3d(0, 0, 0), 1.0f), CLN::Sphere(V3d(0, 0, 0), 2.0f)), V3d(0, 0, 0),
                 V3d(1, 0, 0), 3.0f);
    EXPECT_TRUE(Contacts(CLN::Sphere(V3d(0, 0, 0), 1.0f), CLN::Sphere(V3d(0, 2.1f, 0), 1.0f)).empty());
    // Unequal radii: the middle of the overlap along the line of centers.
    ExpectRecord(Single(CLN::Sphere(V3d(0, 0, 0), 2.0f), CLN::Sphere(V3d(0, 0, 2.5f), 1.0f)), V3d(0, 0, 1.75f),
                 V3d(0, 0, -1), 0.5f);
}

TEST(IntersectionCalculatorTest, SphereAgainstBoxes)
{
    // Inside: the least penetrated axis, x first; rel_x = 0 gives -x.
    ExpectRecord(Single(CLN::Sphere(V3d(0, 0, 0), 1.0f), Box(V3d(0, 0, 0), V3d(2, 3, 4))), V3d(0, 0, 0),
                 V3d(-1, 0, 0), 3.0f);
    ExpectRecord(Single(CLN::Sphere(V3d(0, 2.5f, 0), 1.0f), Box(V3d(0, 0, 0), V3d(2, 3, 4))), V3d(0, 2.5f, 0),
                 V3d(0, 1, 0), 1.5f);
    // Outside: the closest point of the box.
    ExpectRecord(Single(CLN::Sphere(V3d(2.5f, 0, 0), 1.0f), Box(V3d(0, 0, 0), V3d(2, 3, 4))), V3d(2, 0, 0),
                 V3d(1, 0, 0), 0.5f);
    EXPECT_TRUE(Contacts(CLN::Sphere(V3d(3.5f, 0, 0), 1.0f), Box(V3d(0, 0, 0), V3d(2, 3, 4))).empty());
    ExpectRecord(Single(Box(V3d(0, 0, 0), V3d(2, 3, 4)), CLN::Sphere(V3d(2.5f, 0, 0), 1.0f)), V3d(2, 0, 0),
                 V3d(-1, 0, 0), 0.5f);

    // The same in a turned box's frame, taken back to world space.
    const CLN::OBox turned = OBox(V3d(0, 0, 0), V3d(4, 6, 8), SPM::Mtx3::RotZ(90.0f));
    const SPM::Mtx3& axes = turned.GetOrientation();
    ExpectRecord(Single(CLN::Sphere(V3d(0, 0, 0), 1.0f), turned), V3d(0, 0, 0), -axes.right, 3.0f);
    const V3d outside = axes.right * 2.5f;
    ExpectRecord(Single(CLN::Sphere(outside, 1.0f), turned), axes.right * 2.0f, axes.right, 0.5f);
    ExpectRecord(Single(turned, CLN::Sphere(outside, 1.0f)), axes.right * 2.0f, -axes.right, 0.5f);
}

TEST(IntersectionCalculatorTest, OverlappingCubesTouchOnTheEnteringFace)
{
    const CLN::AABox a = Box(V3d(0, 0, 0), V3d(0.5f, 0.5f, 0.5f));
    const CLN::AABox b = Box(V3d(0.9f, 0, 0), V3d(0.5f, 0.5f, 0.5f));
    for (const bool oriented : {false, true}) {
        SCOPED_TRACE(oriented);
        const CLN::OBox ob = OBox(b.GetCenter(), V3d(1, 1, 1));
        const std::vector<CLN::IntersectionPoint> points = oriented ? Contacts(a, ob) : Contacts(a, b);
        ASSERT_EQ(points.size(), 4u);
        for (const CLN::IntersectionPoint& p : points) {
            ExpectNear(p.normal, V3d(-1, 0, 0));
            EXPECT_NEAR(p.depth, 0.1f, 1e-5f);
        }
        for (const V3d& corner : {V3d(0.4f, -0.5f, -0.5f), V3d(0.4f, -0.5f, 0.5f), V3d(0.4f, 0.5f, 0.5f),
                                  V3d(0.4f, 0.5f, -0.5f)})
            EXPECT_TRUE(HasPoint(points, corner)) << corner.ToString();
    }

    // Reversed, the reference face is the second box's and the normal turns.
    const std::vector<CLN::IntersectionPoint> reversed = Contacts(b, a);
    ASSERT_EQ(reversed.size(), 4u);
    ExpectNear(reversed.front().normal, V3d(1, 0, 0));
    EXPECT_TRUE(HasPoint(reversed, V3d(0.5f, 0.5f, 0.5f)));

    EXPECT_TRUE(Contacts(a, Box(V3d(1.1f, 0, 0), V3d(0.5f, 0.5f, 0.5f))).empty());
}

TEST(IntersectionCalculatorTest, TurnedIncidentFaceIsClippedToTheReferenceFace)
{
    // A flat plate turned 45 degrees about y, sunk into the top of a wide
    // cube. The plate's face is the reference: the contacts lie on the cube's
    // top face, under the plate's four corners, all at the same depth.
    const CLN::AABox floor = Box(V3d(0, 0, 0), V3d(2, 0.5f, 2));
    const CLN::OBox plate = OBox(V3d(0, 0.6f, 0), V3d(1, 0.4f, 1), SPM::Mtx3::RotY(45.0f));
    const std::vector<CLN::IntersectionPoint> points = Contacts(plate, floor);
    ASSERT_EQ(points.size(), 4u);
    for (const CLN::IntersectionPoint& p : points) {
        ExpectNear(p.normal, V3d(0, 1, 0));
        EXPECT_NEAR(p.depth, 0.1f, 1e-5f);
        EXPECT_NEAR(p.point.y, 0.5f, 1e-5f);
    }
    EXPECT_TRUE(HasPoint(points, V3d(0.70710677f, 0.5f, 0)));
    EXPECT_TRUE(HasPoint(points, V3d(0, 0.5f, -0.70710677f)));

    // A square turned 45 degrees over a smaller reference face: the clipped
    // polygon is an octagon, eight contacts.
    const CLN::AABox small = Box(V3d(0, 0, 0), V3d(0.5f, 0.5f, 0.5f));
    const CLN::OBox wide = OBox(V3d(0, 0.9f, 0), V3d(1.2f, 1, 1.2f), SPM::Mtx3::RotY(45.0f));
    const std::vector<CLN::IntersectionPoint> octagon = Contacts(small, wide);
    ASSERT_EQ(octagon.size(), 8u);
    for (const CLN::IntersectionPoint& p : octagon) {
        ExpectNear(p.normal, V3d(0, -1, 0));
        EXPECT_NEAR(p.depth, 0.1f, 1e-5f);
        EXPECT_LE(std::fabs(p.point.x), 0.5f + 1e-5f);
        EXPECT_LE(std::fabs(p.point.z), 0.5f + 1e-5f);
    }
}

TEST(IntersectionCalculatorTest, CrossedEdgesGiveOneContactBetweenThem)
{
    // A cube turned about y and one turned about z, edge to edge along x.
    const CLN::OBox a = OBox(V3d(0, 0, 0), V3d(2, 2, 2), SPM::Mtx3::RotY(45.0f));
    const CLN::OBox b = OBox(V3d(2.7f, 0, 0), V3d(2, 2, 2), SPM::Mtx3::RotZ(45.0f));
    const std::vector<CLN::IntersectionPoint> points = Contacts(a, b);
    ASSERT_EQ(points.size(), 1u);
    const float depth = 2.0f * std::sqrt(2.0f) - 2.7f;
    EXPECT_NEAR(points[0].depth, depth, 1e-4f);
    ExpectNear(points[0].normal, V3d(-1, 0, 0));
    ExpectNear(points[0].point, V3d(std::sqrt(2.0f) - depth * 0.5f, 0, 0), 1e-4f);
    EXPECT_TRUE(Contacts(a, OBox(V3d(3.0f, 0, 0), V3d(2, 2, 2), SPM::Mtx3::RotZ(45.0f))).empty());
}

TEST(IntersectionCalculatorTest, ClipRectQuadStopsAtEightPoints)
{
    // A diamond larger than the square: each corner of the square is cut
    // off, the octagon has eight points.
    const float diamond[8] = {0, -1.2f, 1.2f, 0, 0, 1.2f, -1.2f, 0};
    float clipped[16];
    EXPECT_EQ(CLN::ClipRectQuad(1.0f, 1.0f, diamond, clipped), 8);
    for (int i = 0; i < 8; ++i) {
        EXPECT_LE(std::fabs(clipped[2 * i]), 1.0f + 1e-6f);
        EXPECT_LE(std::fabs(clipped[2 * i + 1]), 1.0f + 1e-6f);
    }
    // Entirely outside one line: nothing is left.
    const float away[8] = {3, 3, 4, 3, 4, 4, 3, 4};
    EXPECT_EQ(CLN::ClipRectQuad(1.0f, 1.0f, away, clipped), 0);
    // Entirely inside: the quadrilateral itself.
    const float inside[8] = {-0.5f, -0.5f, -0.5f, 0.5f, 0.5f, 0.5f, 0.5f, -0.5f};
    ASSERT_EQ(CLN::ClipRectQuad(1.0f, 1.0f, inside, clipped), 4);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(clipped[i], inside[i]);
}

TEST(IntersectionCalculatorTest, ClosestApproachOfLines)
{
    float alpha = -1, beta = -1;
    CLN::ClosestApproachOfLines(V3d(0, 0, 0), V3d(1, 0, 0), V3d(3, -2, 1), V3d(0, 1, 0), alpha, beta);
    EXPECT_NEAR(alpha, 3.0f, 1e-6f);
    EXPECT_NEAR(beta, 2.0f, 1e-6f);
    CLN::ClosestApproachOfLines(V3d(0, 0, 0), V3d(1, 0, 0), V3d(3, -2, 1), V3d(1, 0, 0), alpha, beta);
    EXPECT_EQ(alpha, 0.0f);
    EXPECT_EQ(beta, 0.0f);
}

TEST(IntersectionCalculatorTest, UnhandledPairsLeaveTheListAlone)
{
    CLN::IntersectionCalculator calculator;
    const CLN::Sphere a(V3d(0, 0, 0), 1.0f);
    a.Accept(calculator, CLN::Sphere(V3d(1, 0, 0), 1.0f));
    ASSERT_EQ(calculator.GetNumIntersections(), 1u);
    const CLN::Segment s1(V3d(0, 0, 0), V3d(1, 0, 0), 1.0f);
    s1.Accept(calculator, s1);
    EXPECT_EQ(calculator.GetNumIntersections(), 1u);
    // A handled pair without a record empties it.
    a.Accept(calculator, CLN::Sphere(V3d(5, 0, 0), 1.0f));
    EXPECT_EQ(calculator.GetNumIntersections(), 0u);
}

TEST(IntersectionCalculatorTest, ComputeIntersectionGivesTheFirstRecord)
{
    CLN::IntersectionPoint out;
    out.depth = -7.0f;
    EXPECT_TRUE(CLN::ComputeIntersection(CLN::Segment(V3d(0, 0, -10), V3d(0, 0, 1), 20.0f),
                                         CLN::Sphere(V3d(0, 0, 0), 1.0f), out));
    EXPECT_NEAR(out.depth, 9.0f, 1e-5f);

    CLN::IntersectionPoint untouched;
    untouched.depth = -7.0f;
    EXPECT_FALSE(CLN::ComputeIntersection(CLN::Segment(V3d(0, 0, 0), V3d(1, 0, 0), 1.0f),
                                          CLN::Segment(V3d(0, 0, 0), V3d(0, 1, 0), 1.0f), untouched));
    EXPECT_EQ(untouched.depth, -7.0f);
}
