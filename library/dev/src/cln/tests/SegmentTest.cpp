#include <limits>

#include <gtest/gtest.h>

#include "library/dev/src/cln/OBox.h"
#include "library/dev/src/cln/Segment.h"

namespace {

using SPM::V3d;

void ExpectNear(const V3d& actual, const V3d& expected, float tolerance = 1e-4f)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

} // namespace

TEST(SegmentTest, PointsGiveOriginUnitDirectionAndLength)
{
    CLN::Segment segment;
    segment.SetFromPoints(V3d(1, 2, 3), V3d(1, 2, 7));
    EXPECT_EQ(segment.GetOrigin(), V3d(1, 2, 3));
    ExpectNear(segment.GetDirection(), V3d(0, 0, 1), 1e-6f);
    EXPECT_NEAR(segment.GetLength(), 4.0f, 1e-5f);
    ExpectNear(segment.GetEnd(), V3d(1, 2, 7));
    ExpectNear(segment.GetCenter(), V3d(1, 2, 5));
    EXPECT_NEAR(segment.DistanceFromOrigin(V3d(4, 6, 3)), 5.0f, 1e-4f);

    // Closer than 0.01: zero direction and length.
    segment.SetFromPoints(V3d(1, 1, 1), V3d(1.005f, 1, 1));
    EXPECT_EQ(segment.GetDirection(), V3d());
    EXPECT_EQ(segment.GetLength(), 0.0f);

    // Given values are stored as they are.
    const CLN::Segment raw(V3d(0, 0, 0), V3d(0, 0, 2), 3.0f);
    EXPECT_EQ(raw.GetDirection(), V3d(0, 0, 2));
    EXPECT_EQ(raw.GetEnd(), V3d(0, 0, 6));
}

TEST(SegmentTest, ClosestPointClampsToTheEnds)
{
    const CLN::Segment segment(V3d(0, 0, 0), V3d(1, 0, 0), 10.0f);
    EXPECT_EQ(segment.ClosestPoint(V3d(-5, 3, 0)), V3d(0, 0, 0));
    EXPECT_EQ(segment.ClosestPoint(V3d(15, 3, 0)), V3d(10, 0, 0));
    ExpectNear(segment.ClosestPoint(V3d(4, 3, -2)), V3d(4, 0, 0));
}

TEST(SegmentTest, ClosestPointsOfTwoSegments)
{
    const CLN::Segment a(V3d(0, 0, 0), V3d(1, 0, 0), 10.0f);
    const CLN::Segment crossing(V3d(5, -5, 2), V3d(0, 1, 0), 10.0f);
    V3d onA, onOther;
    a.ClosestPoints(crossing, onA, onOther);
    ExpectNear(onA, V3d(5, 0, 0));
    ExpectNear(onOther, V3d(5, 0, 2));

    // Each parameter is clamped by itself, with no re-projection.
    const CLN::Segment beyond(V3d(12, -5, 0), V3d(0, 1, 0), 3.0f);
    a.ClosestPoints(beyond, onA, onOther);
    ExpectNear(onA, V3d(10, 0, 0));
    ExpectNear(onOther, V3d(12, -2, 0));

    // Parallel: t = 0 on the other, its origin projected on this one.
    const CLN::Segment parallel(V3d(3, 1, 0), V3d(1, 0, 0), 4.0f);
    a.ClosestPoints(parallel, onA, onOther);
    ExpectNear(onA, V3d(3, 0, 0));
    ExpectNear(onOther, V3d(3, 1, 0));
}

TEST(SegmentTest, ClosestPointsToAnOrientedBox)
{
    CLN::OBox box;
    box.SetFromSizeAndCenter(V3d(2, 2, 2), V3d(0, 0, 0));
    struct Row
    {
        V3d start, end, onSegment, inBox;
    };
    const Row rows[] = {
        // Passing above the box: the closest span starts over its top face.
        {V3d(-5, 3, 0), V3d(5, 3, 0), V3d(-1, 3, 0), V3d(-1, 1, 0)},
        // Pointing away from a corner: the start point is closest.
        {V3d(2, 2, 2), V3d(4, 5, 6), V3d(2, 2, 2), V3d(1, 1, 1)},
        // Ending short of a face: the end is closest.
        {V3d(-6, 0, 0), V3d(-3, 0, 0), V3d(-3, 0, 0), V3d(-1, 0, 0)},
        // Crossing the box: a point of the segment inside it, at distance 0.
        {V3d(0, -4, 0.5f), V3d(0, 4, 0.5f), V3d(0, -1, 0.5f), V3d(0, -1, 0.5f)},
        // A diagonal pass over an edge.
        {V3d(3, -1, 0), V3d(-1, 3, 0), V3d(1, 1, 0), V3d(1, 1, 0)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.start.ToString() + " -> " + row.end.ToString());
        CLN::Segment segment;
        segment.SetFromPoints(row.start, row.end);
        V3d onSegment, inBox;
        segment.ClosestPointsToOBox(box, onSegment, inBox);
        ExpectNear(onSegment, row.onSegment, 2e-3f);
        ExpectNear(inBox, row.inBox, 2e-3f);
    }
}

TEST(SegmentTest, ClosestPointsToATurnedBoxComeBackToWorldSpace)
{
    CLN::OBox box;
    box.SetFromSizeOrientationAndCenter(V3d(2, 2, 2), SPM::Mtx3::RotY(45.0f), V3d(10, 0, 0));
    // A vertical line beside the box's x corner, which lies at x = 10 + 1.414.
    CLN::Segment segment;
    segment.SetFromPoints(V3d(13, -5, 0), V3d(13, 5, 0));
    V3d onSegment, inBox;
    segment.ClosestPointsToOBox(box, onSegment, inBox);
    EXPECT_NEAR(onSegment.x, 13.0f, 1e-4f);
    EXPECT_LE(std::fabs(onSegment.y), 1.0f + 1e-3f);
    ExpectNear(V3d(inBox.x, 0, inBox.z), V3d(11.414213f, 0, 0), 1e-3f);
    EXPECT_TRUE(box.Contains(inBox + (box.GetCenter() - inBox) * 1e-4f));
}
