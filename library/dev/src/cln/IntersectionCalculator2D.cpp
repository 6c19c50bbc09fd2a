/*
 * Finds where segments, circles and rectangles meet in the plane and keeps the results in a fixed
 * array with a count. Segment pairs work with a parameter t that runs from 0 at the origin to 1 at
 * the end, and AddPoint turns it into a position. Two circles instead give one contact with normal
 * and depth. The computing overloads clear the results first, so a calculator holds the answer of
 * its last handled pair. Pairs given the other way round forward to the computing overload.
 */
#include "library/dev/src/cln/IntersectionCalculator2D.h"

#include <algorithm>
#include <cmath>

#include "library/dev/src/spm/MathUtils.h"

namespace CLN {

namespace {

SPM::V2d Span(const Segment2D& segment)
{
    const float length = segment.GetLength();
    return SPM::V2d(segment.GetDirection().x * length, segment.GetDirection().y * length);
}

} // namespace

void IntersectionCalculator2D::AddPoint(const Segment2D& segment, float t)
{
    const SPM::V2d span = Span(segment);
    IntersectionPoint2D point;
    point.point = SPM::V2d(segment.GetOrigin().x + span.x * t, segment.GetOrigin().y + span.y * t);
    Add(point);
}

void IntersectionCalculator2D::Add(const IntersectionPoint2D& point)
{
    // Points beyond the capacity are dropped silently.
    if (count < MaxIntersections)
        points[count++] = point;
}

void IntersectionCalculator2D::Visit(const Segment2D& first, const Segment2D& second)
{
    Clear();
    const SPM::V2d& p0 = first.GetOrigin();
    const SPM::V2d d0 = Span(first);
    const SPM::V2d d1 = Span(second);
    const SPM::V2d e(second.GetOrigin().x - p0.x, second.GetOrigin().y - p0.y);
    const float squared0 = d0.GetSquaredLength();
    const float squared1 = d1.GetSquaredLength();
    const float squaredE = e.GetSquaredLength();

    const float k = d1.x * d0.y - d1.y * d0.x;
    // Compares the squared sine of the angle with a limit, scaled by both lengths so that the
    // segments' size doesn't matter. A segment of no length makes both sides 0 and falls through
    // to the cases below. For (0, 0) to (2, 0) and (1, -1) to (1, 1), k is -4 and s0 and s1 are
    // both 0.5, which gives the point (1, 0).
    if (k * k > 0.000001f * squared0 * squared1) {
        const float s0 = (d1.x * e.y - e.x * d1.y) / k;
        const float s1 = (d0.x * e.y - e.x * d0.y) / k;
        if (s0 >= 0.0f && s0 <= 1.0f && s1 >= 0.0f && s1 <= 1.0f)
            AddPoint(first, s0);
        return;
    }

    if (squared0 == 0.0f) {
        // A segment of no length is its origin: on the other segment or not.
        const float cross = e.y * d1.x - e.x * d1.y;
        const float along = -SPM::V2d::Dot(d1, e);
        if (cross * cross <= 0.000001f * squared1 * squaredE && along >= 0.0f && along <= squared1)
            AddPoint(first, 0.0f);
        return;
    }

    const float apart = e.y * d0.x - e.x * d0.y;
    if (apart * apart > 0.000001f * squared0 * squaredE)
        return; // parallel lines apart

    // On one line: the overlap of the parameter ranges.
    const float q = squared0;
    const float a = SPM::V2d::Dot(d0, e);
    const float b = a + SPM::V2d::Dot(d0, d1);
    const float lo = std::min(a, b);
    const float hi = std::max(a, b);
    if (hi < 0.0f || lo > q)
        return;
    // Segments that meet end to end share one point, so it is added once.
    if (hi == 0.0f) {
        AddPoint(first, 0.0f);
    } else if (lo == q) {
        AddPoint(first, 1.0f);
    } else {
        AddPoint(first, std::max(lo, 0.0f) / q);
        AddPoint(first, std::min(hi, q) / q);
    }
}

void IntersectionCalculator2D::Visit(const Segment2D& first, const Circle& second)
{
    Clear();
    const SPM::V2d d0 = Span(first);
    const SPM::V2d diff(first.GetOrigin().x - second.GetCenter().x, first.GetOrigin().y - second.GetCenter().y);
    const float b = SPM::V2d::Dot(d0, diff);
    const float a = d0.GetSquaredLength();
    const float c = diff.GetSquaredLength() - second.GetSquareRadius();
    // A quarter of the usual discriminant, since b leaves out the factor 2. For (-2, 0) to (2, 0)
    // and a unit circle at the origin, a is 16, b -8 and c 3, so disc is 16 and t is 0.25 and
    // 0.75.
    const float disc = b * b - a * c;
    if (disc > 0.0f) {
        const float root = SPM::FastSqrt(disc);
        const float t0 = (-b - root) / a;
        const float t1 = (-b + root) / a;
        if (t1 < 0.0f || t0 > 1.0f)
            return;
        if (t1 <= 1.0f) {
            if (t0 >= 0.0f)
                AddPoint(first, t0);
            AddPoint(first, t1);
        } else if (t0 >= 0.0f) {
            AddPoint(first, t0);
        } // else the segment lies inside the circle
    } else if (disc == 0.0f) {
        const float t = -b / a;
        // A segment of no length gets here with a and b both 0; t is then NaN, both comparisons
        // fail and nothing is added.
        if (t >= 0.0f && t <= 1.0f)
            AddPoint(first, t);
    }
}

// The four edges in turn: top from left to right, right downwards, bottom
// leftwards, left upwards; crossings are appended until two are held.
void IntersectionCalculator2D::Visit(const Segment2D& first, const AARect& second)
{
    Clear();
    SPM::V2d corners[4];
    second.GetCorners(corners);
    const int edges[4][2] = {{3, 0}, {0, 1}, {1, 2}, {2, 3}};
    for (const auto& edge : edges) {
        Segment2D side;
        side.SetFromPoints(corners[edge[0]], corners[edge[1]]);
        // A calculator of its own for each edge, because the segment overload clears its results
        // and would wipe the crossings already held.
        IntersectionCalculator2D calculator;
        first.Accept(calculator, side);
        for (uint32_t i = 0; i < calculator.GetNumIntersections(); ++i) {
            Add(calculator.GetIntersection(i));
            if (count == MaxIntersections)
                return;
        }
    }
}

void IntersectionCalculator2D::Visit(const Segment2D& first, const ORect& second)
{
    Clear();
    const SPM::V2d& axis0 = second.GetAxis0();
    const SPM::V2d& axis1 = second.GetAxis1();
    const SPM::V2d relative(first.GetOrigin().x - second.GetCenter().x, first.GetOrigin().y - second.GetCenter().y);
    const SPM::V2d o(SPM::V2d::Dot(relative, axis0), SPM::V2d::Dot(relative, axis1));
    const SPM::V2d span = Span(first);
    const SPM::V2d v(SPM::V2d::Dot(span, axis0), SPM::V2d::Dot(span, axis1));
    const float e0 = second.GetHalfExtents().x;
    const float e1 = second.GetHalfExtents().y;

    // Liang-Barsky clipping of the parameter range [0, 1].
    float t0 = 0.0f, t1 = 1.0f;
    // Each row is a den, num pair, and a point is within that side when den * t >= num. A positive
    // den raises the entry t0, a negative one lowers the exit t1. With o = (-3, 0), v = (6, 0) and
    // half extents of 1, t0 becomes 1/3 and t1 2/3.
    const float steps[4][2] = {{v.x, -o.x - e0}, {-v.x, o.x - e0}, {v.y, -o.y - e1}, {-v.y, o.y - e1}};
    for (const auto& step : steps) {
        const float den = step[0];
        const float num = step[1];
        if (den > 0.0f) {
            if (num > den * t1)
                return;
            if (num > den * t0)
                t0 = num / den;
        } else if (den < 0.0f) {
            if (num > den * t0)
                return;
            if (num > den * t1)
                t1 = num / den;
        } else if (!(num <= 0.0f)) {
            // Parallel to this side and beyond it; the negated test also rejects NaN.
            return;
        }
    }
    // A bound that never moved is an end of the segment, not a crossing, so a segment wholly
    // inside gives no points.
    if (t0 > 0.0f)
        AddPoint(first, t0);
    if (t1 < 1.0f)
        AddPoint(first, t1);
}

void IntersectionCalculator2D::Visit(const Circle& first, const Circle& second)
{
    Clear();
    const float r1 = first.GetRadius();
    const float r2 = second.GetRadius();
    const SPM::V2d delta(first.GetCenter().x - second.GetCenter().x, first.GetCenter().y - second.GetCenter().y);
    const float squaredDistance = delta.GetSquaredLength();
    if ((r1 + r2) * (r1 + r2) < squaredDistance)
        return;
    // Centers closer than 0.01 have no usable direction between them (their
    // fast distance reads 0): they meet as concentric circles do.
    const float distance = delta.GetLength();
    IntersectionPoint2D contact;
    if (squaredDistance < 0.00001f || distance == 0.0f) {
        contact.point = first.GetCenter();
        contact.normal = SPM::V2d(1.0f, 0.0f);
        contact.depth = (r1 + r2) * 1.001f;
    } else {
        const SPM::V2d n(delta.x / distance, delta.y / distance);
        const float shift = (r2 - r1 - distance) * 0.5f;
        contact.point = SPM::V2d(first.GetCenter().x + n.x * shift, first.GetCenter().y + n.y * shift);
        contact.normal = n;
        // With radii 2 and 1 and centers 2.5 apart, the overlap of 0.5 is stored as 0.5005.
        contact.depth = (r1 + r2 - distance) * 1.001f;
    }
    Add(contact);
}

void IntersectionCalculator2D::Visit(const Circle& first, const Segment2D& second)
{
    // No normal needs turning here, unlike in the 3D calculator, because the segment overloads set
    // just the point.
    Visit(second, first);
}

void IntersectionCalculator2D::Visit(const AARect& first, const Segment2D& second)
{
    Visit(second, first);
}

void IntersectionCalculator2D::Visit(const ORect& first, const Segment2D& second)
{
    Visit(second, first);
}

} // namespace CLN
