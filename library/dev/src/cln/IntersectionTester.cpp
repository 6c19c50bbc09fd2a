/*
 * Decides whether two shapes intersect, using free functions of plain float arithmetic and a
 * visitor that feeds them. Intersects creates a tester, lets the first object's Accept lead to the
 * Visit overload for the pair, then reads the one stored result. Overloads for the reversed order
 * swap the operands and call their counterpart, so the order does not change the formula.
 * ContainsVolume places cheap rejections before the final inside test.
 */
#include "library/dev/src/cln/IntersectionTester.h"

#include <cmath>
#include <limits>

#include "library/dev/src/cln/AABox.h"
#include "library/dev/src/cln/OBox.h"
#include "library/dev/src/cln/PairTests.h"
#include "library/dev/src/cln/Segment.h"
#include "library/dev/src/cln/Triangle.h"

namespace CLN {

// Solves center + t d = A + u e1 + v e2 without dividing: b1 is u s, b2 is v s and m is t s, with
// s made positive, so the limits are s instead of 1. The caller gets t as m / s, measured from the
// segment's center, not from its start. The outputs are written only on a hit.
bool TestSegmentTriangle(const Segment& segment, const Triangle& triangle, float* sOut, float* mOut)
{
    const SPM::V3d& d = segment.GetDirection();
    const float extent = segment.GetLength() * 0.5f;
    const SPM::V3d q = segment.GetCenter() - triangle.GetA();
    const SPM::V3d e1 = triangle.GetB() - triangle.GetA();
    const SPM::V3d e2 = triangle.GetC() - triangle.GetA();
    const SPM::V3d n = SPM::V3d::Cross(e1, e2);
    float s = SPM::V3d::Dot(d, n);
    float sign;
    // s scales with the triangle's area as well as with the angle, so a degenerate triangle, whose
    // normal is zero, also ends as a miss.
    if (s > 0.00001f) {
        sign = 1.0f;
    } else if (s < -0.00001f) {
        sign = -1.0f;
        s = -s;
    } else {
        return false; // parallel to the plane
    }
    const float b1 = sign * SPM::V3d::Dot(d, SPM::V3d::Cross(q, e2));
    if (b1 < 0.0f)
        return false;
    const float b2 = sign * SPM::V3d::Dot(d, SPM::V3d::Cross(e1, q));
    if (b2 < 0.0f)
        return false;
    if (b1 + b2 > s)
        return false;
    const float m = -sign * SPM::V3d::Dot(q, n);
    if (!(-extent * s <= m && m <= extent * s))
        return false;
    if (sOut)
        *sOut = s;
    if (mOut)
        *mOut = m;
    return true;
}

// The entry distance is p - sqrt(q), where q is the squared radius less the squared distance from
// center to line. From the origin along x to a sphere of radius 1 at (5, 0, 0): k = 1 - 25 = -24,
// p = 5, q = 1, so entry is at 4 and a length of 3 misses.
bool TestSegmentSphere(const Segment& segment, const SPM::V3d& center, float squareRadius)
{
    const SPM::V3d w = center - segment.GetOrigin();
    const float k = squareRadius - w.GetSquaredLength();
    if (k >= 0.0f)
        return true; // starts inside or on the sphere
    const float p = SPM::V3d::Dot(w, segment.GetDirection());
    // The start is outside by now, so with the center beside or behind it the distance only grows
    // along the segment.
    if (p <= 0.0f)
        return false;
    const float q = k + p * p;
    if (q <= 0.0f)
        return false; // the line misses or is tangent
    const float length = segment.GetLength();
    // A segment of the largest float length is treated as an endless ray.
    if (length >= std::numeric_limits<float>::max())
        return true;
    return length >= p - SPM::FastSqrt(q);
}

// Looks for a separating axis among the box axes and their cross products with the segment. With h
// = (1, 1, 1) at the origin and a segment from (0, 3, 0) to (3, 0, 0), v is (1.5, -1.5, 0) and t
// is (1.5, 1.5, 0): x and y pass with 2.5 against 1.5, but the last test finds 3 < 4.5 and
// rejects.
bool TestSegmentAABox(const Segment& segment, const SPM::V3d& center, const SPM::V3d& h)
{
    const SPM::V3d v = segment.GetDirection() * (segment.GetLength() * 0.5f);
    const SPM::V3d t = segment.GetCenter() - center;
    const SPM::V3d av = v.GetAbs();
    if (h.x + av.x < std::fabs(t.x) || h.y + av.y < std::fabs(t.y) || h.z + av.z < std::fabs(t.z))
        return false;
    if (h.y * av.z + h.z * av.y < std::fabs(v.y * t.z - v.z * t.y))
        return false;
    if (h.x * av.z + h.z * av.x < std::fabs(v.z * t.x - v.x * t.z))
        return false;
    if (h.x * av.y + h.y * av.x < std::fabs(v.x * t.y - v.y * t.x))
        return false;
    return true;
}

bool TestSegmentOBox(const Segment& segment, const SPM::V3d& center, const SPM::V3d& h, const SPM::Mtx3& axes)
{
    const SPM::V3d& d = segment.GetDirection();
    const float extent = segment.GetLength() * 0.5f;
    const SPM::V3d t = segment.GetCenter() - center;
    float ad[3];
    for (int i = 0; i < 3; ++i) {
        const SPM::V3d& axis = axes.Row(i);
        ad[i] = std::fabs(SPM::V3d::Dot(d, axis));
        if (h[i] + extent * ad[i] < std::fabs(SPM::V3d::Dot(t, axis)))
            return false;
    }
    // The half length is left out of the cross tests because it would scale both sides alike.
    const SPM::V3d w = SPM::V3d::Cross(d, t);
    if (h.y * ad[2] + h.z * ad[1] < std::fabs(SPM::V3d::Dot(axes.right, w)))
        return false;
    if (h.x * ad[2] + h.z * ad[0] < std::fabs(SPM::V3d::Dot(axes.up, w)))
        return false;
    if (h.x * ad[1] + h.y * ad[0] < std::fabs(SPM::V3d::Dot(axes.at, w)))
        return false;
    return true;
}

bool TestSphereSphere(const SPM::V3d& center1, float radius1, const SPM::V3d& center2, float radius2)
{
    // The slack is added to the squared sum, so its reach in distance shrinks as the radii grow: a
    // sum of 1 accepts about 1.00005, a sum of 0 accepts 0.01.
    const float sum = radius1 + radius2;
    return sum * sum + 0.0001f >= SPM::V3d::SquaredDistance(center1, center2);
}

// Sums the squared excess of the center beyond the box on each axis. With h = (1, 1, 1) and a
// center at (4, 5, 0) the excesses are 3 and 4, the sum is 25, and radius 5 just touches. Either
// radius argument may decide, so squareRadius must match radius.
bool TestSphereBox(const SPM::V3d& relativeCenter, float radius, float squareRadius, const SPM::V3d& h)
{
    int excesses = 0;
    float last = 0.0f;
    float sum = 0.0f;
    for (int i = 0; i < 3; ++i) {
        const float u = std::fabs(relativeCenter[i]);
        if (u > h[i]) {
            last = u - h[i];
            sum += last * last;
            ++excesses;
        }
    }
    if (excesses == 0)
        return true; // the center is inside or on the box
    if (excesses == 1)
        return radius >= last;
    return squareRadius >= sum;
}

bool TestAABoxAABox(const SPM::V3d& k1, const SPM::V3d& h1, const SPM::V3d& k2, const SPM::V3d& h2)
{
    return !(h1.x + h2.x < std::fabs(k1.x - k2.x) || h1.y + h2.y < std::fabs(k1.y - k2.y) ||
             h1.z + h2.z < std::fabs(k1.z - k2.z));
}

// Tries 15 candidate axes: three of A, three of B and the nine cross products between them; the
// boxes intersect if none separates them. Both sets of axes must have unit length, as the half
// sizes are compared with plain dot products.
bool TestOBoxOBox(const SPM::V3d& kA, const SPM::V3d& hA, const SPM::Mtx3& axesA, const SPM::V3d& kB,
                  const SPM::V3d& hB, const SPM::Mtx3& axesB)
{
    const float tolerance = 0.0001f;
    float r[3][3], q[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            r[i][j] = SPM::V3d::Dot(axesA.Row(i), axesB.Row(j));
            q[i][j] = std::fabs(r[i][j]);
        }
    const SPM::V3d t = kB - kA;
    float tA[3];
    for (int i = 0; i < 3; ++i) {
        tA[i] = SPM::V3d::Dot(t, axesA.Row(i));
        if (hA[i] + hB.x * q[i][0] + hB.y * q[i][1] + hB.z * q[i][2] < std::fabs(tA[i]) - tolerance)
            return false;
    }
    for (int j = 0; j < 3; ++j) {
        const float tB = SPM::V3d::Dot(t, axesB.Row(j));
        if (hA.x * q[0][j] + hA.y * q[1][j] + hA.z * q[2][j] + hB[j] < std::fabs(tB) - tolerance)
            return false;
    }
    for (int j = 0; j < 3; ++j) {
        const int j1 = (j + 1) % 3, j2 = (j + 2) % 3;
        for (int i = 0; i < 3; ++i) {
            const int i1 = (i + 1) % 3, i2 = (i + 2) % 3;
            // On the axis Ai x Bj the radii and the offset reduce to entries of r with cyclic
            // indices. The axis is not normalized: for nearly parallel edges both sides shrink
            // toward zero, and the tolerance keeps rounding from showing a false gap.
            const float ra = hA[i1] * q[i2][j] + hA[i2] * q[i1][j];
            const float rb = hB[j1] * q[i][j2] + hB[j2] * q[i][j1];
            const float projection = std::fabs(tA[i2] * r[i1][j] - tA[i1] * r[i2][j]);
            if (ra + rb < projection - tolerance)
                return false;
        }
    }
    return true;
}

void IntersectionTester::Visit(const Segment& first, const Triangle& second)
{
    result = TestSegmentTriangle(first, second);
}

void IntersectionTester::Visit(const Segment& first, const Sphere& second)
{
    result = TestSegmentSphere(first, second.GetCenter(), second.GetSquareRadius());
}

void IntersectionTester::Visit(const Segment& first, const AABox& second)
{
    result = TestSegmentAABox(first, second.GetCenter(), second.GetHalfSize());
}

void IntersectionTester::Visit(const Segment& first, const OBox& second)
{
    result = TestSegmentOBox(first, second.GetCenter(), second.GetHalfSize(), second.GetOrientation());
}

void IntersectionTester::Visit(const Triangle& first, const Segment& second)
{
    Visit(second, first);
}

void IntersectionTester::Visit(const Sphere& first, const Segment& second)
{
    Visit(second, first);
}

void IntersectionTester::Visit(const Sphere& first, const Sphere& second)
{
    result = TestSphereSphere(first.GetCenter(), first.GetRadius(), second.GetCenter(), second.GetRadius());
}

void IntersectionTester::Visit(const Sphere& first, const AABox& second)
{
    result = TestSphereBox(first.GetCenter() - second.GetCenter(), first.GetRadius(), first.GetSquareRadius(),
                           second.GetHalfSize());
}

void IntersectionTester::Visit(const Sphere& first, const OBox& second)
{
    const SPM::V3d relative = second.GetOrientation().InverseRotate(first.GetCenter() - second.GetCenter());
    result = TestSphereBox(relative, first.GetRadius(), first.GetSquareRadius(), second.GetHalfSize());
}

void IntersectionTester::Visit(const AABox& first, const Segment& second)
{
    Visit(second, first);
}

void IntersectionTester::Visit(const AABox& first, const Sphere& second)
{
    Visit(second, first);
}

void IntersectionTester::Visit(const AABox& first, const AABox& second)
{
    result = TestAABoxAABox(first.GetCenter(), first.GetHalfSize(), second.GetCenter(), second.GetHalfSize());
}

// The axis-aligned box takes part as an oriented box with the identity axes.
void IntersectionTester::Visit(const AABox& first, const OBox& second)
{
    result = TestOBoxOBox(first.GetCenter(), first.GetHalfSize(), SPM::Mtx3::Identity(), second.GetCenter(),
                          second.GetHalfSize(), second.GetOrientation());
}

void IntersectionTester::Visit(const OBox& first, const Segment& second)
{
    Visit(second, first);
}

void IntersectionTester::Visit(const OBox& first, const Sphere& second)
{
    Visit(second, first);
}

void IntersectionTester::Visit(const OBox& first, const AABox& second)
{
    Visit(second, first);
}

void IntersectionTester::Visit(const OBox& first, const OBox& second)
{
    result = TestOBoxOBox(first.GetCenter(), first.GetHalfSize(), first.GetOrientation(), second.GetCenter(),
                          second.GetHalfSize(), second.GetOrientation());
}

bool Intersects(const GeometricObject_ABC& a, const GeometricObject_ABC& b)
{
    IntersectionTester tester;
    a.Accept(tester, b);
    return tester.GetResult();
}

// The first three tests can only reject; item.IsInside gives the final answer. The Intersects call
// relies on an overload for a sphere with the container's real type.
bool ContainsVolume(const Volume_ABC& container, const Volume_ABC& item)
{
    const Sphere& bounds = item.GetBoundingSphere();
    if (!container.Contains(bounds.GetCenter()))
        return false;
    if (container.GetBoundingSphere().GetRadius() < bounds.GetRadius())
        return false;
    if (!Intersects(bounds, container))
        return false;
    return item.IsInside(container);
}

} // namespace CLN
