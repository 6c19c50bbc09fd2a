/*
 * Checks how a pair of flat shapes is intersected, judged by the count, order and position of the
 * recorded points and, for circles, by normal and depth. Small helpers build a segment from two
 * end points, pass a pair through Accept to a fresh calculator, and compare a recorded point with
 * an expected one. Tables of named rows cover the counts, and separate calls then pin down points
 * and their order. The last test leaves the calculator aside and checks the shapes' own corner,
 * bounds and closest-point operations.
 */
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "library/dev/src/cln/IntersectionCalculator2D.h"

namespace {

using SPM::V2d;

CLN::Segment2D FromPoints(const V2d& start, const V2d& end)
{
    CLN::Segment2D segment;
    segment.SetFromPoints(start, end);
    return segment;
}

// The first shape accepts the calculator together with the second, so swapping the arguments
// exercises the reversed pair. A new calculator is made for the call, so records of an earlier
// pair can't mix in.
CLN::IntersectionCalculator2D Calculate(const CLN::GeometricObject2D_ABC& a, const CLN::GeometricObject2D_ABC& b)
{
    CLN::IntersectionCalculator2D calculator;
    a.Accept(calculator, b);
    return calculator;
}

void ExpectPoint(const CLN::IntersectionCalculator2D& calculator, uint32_t index, const V2d& expected)
{
    // A failed ASSERT_LT returns from this helper, so the reads below can't run past the records.
    // It doesn't stop the calling test, which continues with its next line.
    ASSERT_LT(index, calculator.GetNumIntersections());
    EXPECT_NEAR(calculator.GetIntersection(index).point.x, expected.x, 1e-5f);
    EXPECT_NEAR(calculator.GetIntersection(index).point.y, expected.y, 1e-5f);
}

const CLN::AARect unitRect(V2d(0, 0), V2d(1, 1));

} // namespace

TEST(IntersectionCalculator2DTest, SegmentCrossesTheRectangleBorder)
{
    // The count is of edge hits, not of distinct places. The corner row runs along x + y = 2 and
    // touches the square at (1, 1) alone, yet gives 2, because that corner belongs to both the top
    // and the right edge. A segment wholly inside meets no edge and gives 0, so zero doesn't mean
    // that the shapes are apart. Reaching an edge with an end point counts as a hit.
    const struct
    {
        const char* name;
        V2d start, end;
        uint32_t count;
    } rows[] = {
        {"across", V2d(-1, 0.5f), V2d(2, 0.5f), 2},
        {"wholly inside", V2d(0.2f, 0.2f), V2d(0.8f, 0.7f), 0},
        {"inside to outside", V2d(0.5f, 0.5f), V2d(0.5f, 3), 1},
        {"wholly outside", V2d(2, 2), V2d(3, 0), 0},
        {"through a corner", V2d(0.5f, 1.5f), V2d(1.5f, 0.5f), 2},
        {"along the top edge", V2d(-1, 1), V2d(2, 1), 2},
        {"ending on an edge", V2d(0.5f, -1), V2d(0.5f, 0), 1},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const CLN::Segment2D segment = FromPoints(row.start, row.end);
        EXPECT_EQ(Calculate(segment, unitRect).GetNumIntersections(), row.count);
        EXPECT_EQ(Calculate(unitRect, segment).GetNumIntersections(), row.count);
    }
}

TEST(IntersectionCalculator2DTest, RectangleEdgesAreTestedTopRightBottomLeft)
{
    const CLN::IntersectionCalculator2D across = Calculate(FromPoints(V2d(-1, 0.5f), V2d(2, 0.5f)), unitRect);
    ExpectPoint(across, 0, V2d(1, 0.5f)); // the right edge comes before the left one
    ExpectPoint(across, 1, V2d(0, 0.5f));

    const CLN::IntersectionCalculator2D corner = Calculate(FromPoints(V2d(0.5f, 1.5f), V2d(1.5f, 0.5f)), unitRect);
    // The top edge and the right edge both record their shared corner, and the duplicate is kept.
    ExpectPoint(corner, 0, V2d(1, 1));
    ExpectPoint(corner, 1, V2d(1, 1));

    // The overlap with the top edge supplies both points, left end first. The left and right edges
    // also meet the segment at these corners, but they add nothing to the count of 2.
    const CLN::IntersectionCalculator2D along = Calculate(FromPoints(V2d(-1, 1), V2d(2, 1)), unitRect);
    ExpectPoint(along, 0, V2d(0, 1));
    ExpectPoint(along, 1, V2d(1, 1));

    // A rectangle given upside down is used as it is.
    const CLN::AARect inverted(V2d(1, 1), V2d(0, 0));
    // The swapped corners still describe edges on x = 0 and x = 1, so a segment at y = 0.5 crosses
    // both.
    EXPECT_EQ(Calculate(FromPoints(V2d(-1, 0.5f), V2d(2, 0.5f)), inverted).GetNumIntersections(), 2u);
}

TEST(IntersectionCalculator2DTest, SegmentAgainstSegment)
{
    const CLN::Segment2D base = FromPoints(V2d(0, 0), V2d(4, 0));
    // Collinear pairs depend on how their extents overlap: a shared end gives one point, a shared
    // stretch gives its two ends, and a gap gives none. The base ends at x = 4, so the vertical
    // row at x = 5 crosses its line but not the segment.
    const struct
    {
        const char* name;
        CLN::Segment2D other;
        uint32_t count;
    } rows[] = {
        {"crossing", FromPoints(V2d(1, -1), V2d(1, 1)), 1},
        {"crossing beyond the end", FromPoints(V2d(5, -1), V2d(5, 1)), 0},
        {"parallel apart", FromPoints(V2d(0, 1), V2d(4, 1)), 0},
        {"collinear end to end", FromPoints(V2d(4, 0), V2d(6, 0)), 1},
        {"collinear before the start", FromPoints(V2d(-3, 0), V2d(0, 0)), 1},
        {"collinear overlap", FromPoints(V2d(3, 0), V2d(1, 0)), 2},
        {"collinear apart", FromPoints(V2d(5, 0), V2d(6, 0)), 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(Calculate(base, row.other).GetNumIntersections(), row.count);
    }
    const CLN::IntersectionCalculator2D crossing = Calculate(base, FromPoints(V2d(1, -1), V2d(1, 1)));
    ExpectPoint(crossing, 0, V2d(1, 0));
    // The second segment runs from 3 back to 1, yet the points come out as 1, then 3: they follow
    // the direction of the first segment.
    const CLN::IntersectionCalculator2D overlap = Calculate(base, FromPoints(V2d(3, 0), V2d(1, 0)));
    ExpectPoint(overlap, 0, V2d(1, 0));
    ExpectPoint(overlap, 1, V2d(3, 0));
    const CLN::IntersectionCalculator2D touching = Calculate(base, FromPoints(V2d(4, 0), V2d(6, 0)));
    ExpectPoint(touching, 0, V2d(4, 0));
}

TEST(IntersectionCalculator2DTest, SegmentOfNoLengthMeetsOnlyWhatItLiesOn)
{
    const CLN::Segment2D point = FromPoints(V2d(5, 5), V2d(5, 5));
    EXPECT_EQ(Calculate(point, unitRect).GetNumIntersections(), 0u);
    // The point (5, 5) is on the line through this diagonal but beyond its end at (1, 1), so
    // having no direction mustn't make it count as a hit.
    EXPECT_EQ(Calculate(point, FromPoints(V2d(0, 0), V2d(1, 1))).GetNumIntersections(), 0u);
    const CLN::Segment2D onEdge = FromPoints(V2d(1, 0.5f), V2d(1, 0.5f));
    const CLN::IntersectionCalculator2D touching = Calculate(onEdge, unitRect);
    ASSERT_EQ(touching.GetNumIntersections(), 1u);
    ExpectPoint(touching, 0, V2d(1, 0.5f));
}

TEST(IntersectionCalculator2DTest, SegmentAgainstCircle)
{
    const CLN::Circle circle(V2d(0, 0), 1.0f);
    // Crossings of the outline are counted, limited to the segment's extent. Starting at the
    // center leaves the crossing at x = -1 behind the start, so only x = 1 remains. The tangent
    // row lies on y = 1, which touches the circle at x = 0, but the segment covers x = 2 to 4.
    const struct
    {
        const char* name;
        CLN::Segment2D segment;
        uint32_t count;
    } rows[] = {
        {"through", FromPoints(V2d(-2, 0), V2d(2, 0)), 2},
        {"from inside", FromPoints(V2d(0, 0), V2d(2, 0)), 1},
        {"wholly inside", FromPoints(V2d(-0.5f, 0), V2d(0.5f, 0)), 0},
        {"ending inside", FromPoints(V2d(-2, 0), V2d(0, 0)), 1},
        {"missing", FromPoints(V2d(-2, 2), V2d(2, 2)), 0},
        {"tangent beyond its extent", FromPoints(V2d(2, 1), V2d(4, 1)), 0},
        {"short of it", FromPoints(V2d(-3, 0), V2d(-2, 0)), 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(Calculate(row.segment, circle).GetNumIntersections(), row.count);
        EXPECT_EQ(Calculate(circle, row.segment).GetNumIntersections(), row.count);
    }
    const CLN::IntersectionCalculator2D through = Calculate(FromPoints(V2d(-2, 0), V2d(2, 0)), circle);
    ExpectPoint(through, 0, V2d(-1, 0));
    ExpectPoint(through, 1, V2d(1, 0));
}

TEST(IntersectionCalculator2DTest, SegmentAgainstOrientedRectangle)
{
    // Both the length of a corner's offset, 0.5 * sqrt(2), and the components of the unit axes at
    // 45 degrees equal this value, about 0.707.
    const float r = std::sqrt(0.5f);
    // The unit square about the origin, turned 45 degrees: corners at 0.707.
    const CLN::ORect rect(V2d(0, 0), V2d(0.5f, 0.5f), V2d(r, r), V2d(-r, r));
    const CLN::IntersectionCalculator2D through = Calculate(FromPoints(V2d(-2, 0), V2d(2, 0)), rect);
    ASSERT_EQ(through.GetNumIntersections(), 2u);
    ExpectPoint(through, 0, V2d(-r, 0)); // entry first
    ExpectPoint(through, 1, V2d(r, 0));
    EXPECT_EQ(Calculate(FromPoints(V2d(0, 0), V2d(2, 0)), rect).GetNumIntersections(), 1u);
    EXPECT_EQ(Calculate(FromPoints(V2d(-0.1f, 0), V2d(0.1f, 0)), rect).GetNumIntersections(), 0u);
    // Passes above the top corner at 0.707, with a gap of about 0.09.
    EXPECT_EQ(Calculate(FromPoints(V2d(-2, 0.8f), V2d(2, 0.8f)), rect).GetNumIntersections(), 0u);
    EXPECT_EQ(Calculate(rect, FromPoints(V2d(-2, 0), V2d(2, 0))).GetNumIntersections(), 2u);

    // The first corner adds both half axes, which gives (0, r). The second adds the first axis and
    // subtracts the second, which gives (r, 0).
    V2d corners[4];
    rect.GetCorners(corners);
    EXPECT_NEAR(corners[0].x, 0.0f, 1e-6f);
    EXPECT_NEAR(corners[0].y, r, 1e-6f);
    EXPECT_NEAR(corners[1].x, r, 1e-6f);
    EXPECT_NEAR(corners[1].y, 0.0f, 1e-6f);
}

TEST(IntersectionCalculator2DTest, CirclesMeetInTheMiddleOfTheirOverlap)
{
    const CLN::IntersectionCalculator2D overlap = Calculate(CLN::Circle(V2d(0, 0), 1.0f), CLN::Circle(V2d(1.5f, 0), 1.0f));
    ASSERT_EQ(overlap.GetNumIntersections(), 1u);
    // The overlap covers x = 0.5 to 1, so its middle is 0.75. The normal points from the second
    // circle towards the first, and the depth is 2 - 1.5 = 0.5, enlarged by the factor 1.001.
    ExpectPoint(overlap, 0, V2d(0.75f, 0));
    EXPECT_NEAR(overlap.GetIntersection(0).normal.x, -1.0f, 1e-6f);
    EXPECT_NEAR(overlap.GetIntersection(0).depth, 0.5f * 1.001f, 1e-6f);

    EXPECT_EQ(Calculate(CLN::Circle(V2d(0, 0), 1.0f), CLN::Circle(V2d(2.1f, 0), 1.0f)).GetNumIntersections(), 0u);

    // Centers closer than the fast length can tell: as concentric circles.
    for (const float offset : {0.0f, 0.005f}) {
        SCOPED_TRACE(offset);
        const CLN::IntersectionCalculator2D same =
            Calculate(CLN::Circle(V2d(0, 0), 1.0f), CLN::Circle(V2d(offset, 0), 2.0f));
        ASSERT_EQ(same.GetNumIntersections(), 1u);
        // With no usable direction between the centers the normal falls back to exactly +x. The
        // depth is the full sum of the radii, 3, even at offset 0.005, where the true distance
        // would give 2.995.
        EXPECT_EQ(same.GetIntersection(0).normal.x, 1.0f);
        EXPECT_NEAR(same.GetIntersection(0).depth, 3.0f * 1.001f, 1e-5f);
    }
}

TEST(IntersectionCalculator2DTest, ShapeOperations)
{
    V2d corners[4];
    unitRect.GetCorners(corners);
    EXPECT_EQ(corners[0].x, 1.0f);
    EXPECT_EQ(corners[0].y, 1.0f);
    EXPECT_EQ(corners[1].y, 0.0f);
    EXPECT_EQ(corners[2].x, 0.0f);
    EXPECT_EQ(corners[3].y, 1.0f);
    // The two points are used as given, without sorting: corner 1 takes x from the first and y
    // from the second, (1, 4), and corner 3 the reverse, (3, 2).
    CLN::AARect::GetCorners(V2d(1, 2), V2d(3, 4), corners);
    EXPECT_EQ(corners[1].x, 1.0f);
    EXPECT_EQ(corners[1].y, 4.0f);
    EXPECT_EQ(corners[3].x, 3.0f);
    EXPECT_EQ(corners[3].y, 2.0f);

    CLN::AARect rect;
    rect.SetFromPoints({V2d(3, -1), V2d(-2, 4), V2d(0, 0)});
    EXPECT_EQ(rect.GetMin().x, -2.0f);
    EXPECT_EQ(rect.GetMax().y, 4.0f);
    // The border belongs to the rectangle, so its maximum corner is contained.
    EXPECT_TRUE(rect.Contains(V2d(3, 4)));
    EXPECT_FALSE(rect.Contains(V2d(3.01f, 4)));
    // The size is the full extent, not half of it: the lower y is 1 - 4 / 2 = -1.
    rect.SetFromCenterAndSize(V2d(1, 1), V2d(2, 4));
    EXPECT_EQ(rect.GetMin().y, -1.0f);
    // Unlike the constructor, this sorts the coordinates axis by axis, so the points may be any
    // two opposite corners.
    rect.SetFromPoints(V2d(5, 1), V2d(2, 3));
    EXPECT_EQ(rect.GetMin().x, 2.0f);
    EXPECT_EQ(rect.GetMax().x, 5.0f);

    const CLN::Segment2D segment = FromPoints(V2d(0, 0), V2d(4, 0));
    EXPECT_EQ(segment.GetLength(), 4.0f);
    EXPECT_EQ(segment.GetEnd().x, 4.0f);
    EXPECT_EQ(segment.ClosestPoint(V2d(2, 3)).x, 2.0f);
    // The projection falls before the start and is clamped to it.
    EXPECT_EQ(segment.ClosestPoint(V2d(-2, 3)).x, 0.0f);
    // A length of 0.005 is treated as zero, and the direction becomes zero with it instead of a
    // unit vector.
    const CLN::Segment2D point = FromPoints(V2d(1, 1), V2d(1.005f, 1));
    EXPECT_EQ(point.GetLength(), 0.0f);
    EXPECT_EQ(point.GetDirection().x, 0.0f);
}
