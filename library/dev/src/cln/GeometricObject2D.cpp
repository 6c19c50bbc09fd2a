/*
 * Implements the planar shapes: their dispatch, their setters and the geometry derived from their
 * fields. A macro writes the same six dispatch methods for each kind, ending in the visitor
 * overload for the pair. Segments are stored as origin, direction and length, and their end point
 * is worked out when asked for. Rectangles keep their limits or axes as given, so only the setters
 * that take points put the limits in order.
 */
#include "library/dev/src/cln/GeometricObject2D.h"

#include <limits>

#include "library/dev/src/cln/Geometric2DPairVisitor.h"

// The text is the same for each shape, but *this has the concrete type at each expansion, and that
// selects the overload. The names are unqualified, so it has to be expanded inside namespace CLN,
// with the visitor header included for Visit.
#define CLN_DEFINE_DISPATCH_2D(Shape)                                                                               \
    void Shape::Accept(Geometric2DPairVisitor_ABC& visitor, const GeometricObject2D_ABC& other) const                \
    {                                                                                                                \
        other.AcceptAsSecond(visitor, *this);                                                                        \
    }                                                                                                                \
    void Shape::AcceptAsSecond(Geometric2DPairVisitor_ABC& visitor, const Segment2D& first) const                   \
    {                                                                                                                \
        visitor.Visit(first, *this);                                                                                 \
    }                                                                                                                \
    void Shape::AcceptAsSecond(Geometric2DPairVisitor_ABC& visitor, const Reserved2D& first) const                  \
    {                                                                                                                \
        visitor.Visit(first, *this);                                                                                 \
    }                                                                                                                \
    void Shape::AcceptAsSecond(Geometric2DPairVisitor_ABC& visitor, const Circle& first) const                      \
    {                                                                                                                \
        visitor.Visit(first, *this);                                                                                 \
    }                                                                                                                \
    void Shape::AcceptAsSecond(Geometric2DPairVisitor_ABC& visitor, const AARect& first) const                      \
    {                                                                                                                \
        visitor.Visit(first, *this);                                                                                 \
    }                                                                                                                \
    void Shape::AcceptAsSecond(Geometric2DPairVisitor_ABC& visitor, const ORect& first) const                       \
    {                                                                                                                \
        visitor.Visit(first, *this);                                                                                 \
    }

namespace CLN {

// One expansion per kind. With five kinds as first and five as second, they reach all 25 Visit
// overloads.
CLN_DEFINE_DISPATCH_2D(Segment2D)
CLN_DEFINE_DISPATCH_2D(Reserved2D)
CLN_DEFINE_DISPATCH_2D(Circle)
CLN_DEFINE_DISPATCH_2D(AARect)
CLN_DEFINE_DISPATCH_2D(ORect)

Segment2D::Segment2D(const SPM::V2d& origin, const SPM::V2d& direction, float length)
    : origin(origin), direction(direction), length(length)
{
}

// From (1, 1) to (4, 5) the difference is (3, 4), the length 5 and the direction (0.6, 0.8). If
// the length reads 0, GetEnd returns the start point.
void Segment2D::SetFromPoints(const SPM::V2d& start, const SPM::V2d& end)
{
    origin = start;
    const SPM::V2d difference(end.x - start.x, end.y - start.y);
    length = difference.GetLength();
    // A length that reads 0 would divide by zero: the direction stays zero.
    direction = length > 0.0f ? SPM::V2d(difference.x * (1.0f / length), difference.y * (1.0f / length))
                              : SPM::V2d();
}

SPM::V2d Segment2D::GetEnd() const
{
    // Relies on a unit direction, which the constructor does not enforce: direction (2, 0) with
    // length 3 ends 6 away from the origin.
    return SPM::V2d(origin.x + direction.x * length, origin.y + direction.y * length);
}

SPM::V2d Segment2D::ClosestPoint(const SPM::V2d& point) const
{
    const SPM::V2d end = GetEnd();
    const SPM::V2d v(end.x - origin.x, end.y - origin.y);
    // The projection is left scaled by the squared length, so both ends can be tested without
    // dividing. For a segment from (0, 0) to (4, 0), point (1, 3) gives k = 4 of 16, hence t =
    // 0.25 and the result (1, 0); point (6, 1) gives k = 24 and the end.
    const float k = SPM::V2d::Dot(SPM::V2d(point.x - origin.x, point.y - origin.y), v);
    // Also catches a segment of zero length, where k is 0, so the division below never sees a zero
    // divisor.
    if (k <= 0.0f)
        return origin;
    const float squaredLength = v.GetSquaredLength();
    if (k >= squaredLength)
        return end;
    const float t = k / squaredLength;
    return SPM::V2d(origin.x + v.x * t, origin.y + v.y * t);
}

// The square is computed once here; the class has no setter that could change the radius without
// it.
Circle::Circle(const SPM::V2d& center, float radius) : center(center), radius(radius), squareRadius(radius * radius)
{
}

AARect::AARect(const SPM::V2d& min, const SPM::V2d& max)
{
    SetFromMinMax(min, max);
}

// Nothing is swapped. If min exceeds max the rectangle contains no point; SetFromPoints is the
// call for unordered corners.
void AARect::SetFromMinMax(const SPM::V2d& min, const SPM::V2d& max)
{
    minX = min.x;
    minY = min.y;
    maxX = max.x;
    maxY = max.y;
}

void AARect::SetFromCenterAndSize(const SPM::V2d& center, const SPM::V2d& size)
{
    // Center (5, 5) and size (4, 2) give min (3, 4) and max (7, 6). A negative size reverses the
    // limits.
    minX = center.x - size.x * 0.5f;
    minY = center.y - size.y * 0.5f;
    maxX = center.x + size.x * 0.5f;
    maxY = center.y + size.y * 0.5f;
}

void AARect::SetFromPoints(const SPM::V2d& a, const SPM::V2d& b)
{
    // Each axis is sorted on its own, so any two opposite corners will do: (4, 1) and (2, 3) give
    // min (2, 1) and max (4, 3).
    minX = a.x < b.x ? a.x : b.x;
    minY = a.y < b.y ? a.y : b.y;
    maxX = a.x < b.x ? b.x : a.x;
    maxY = a.y < b.y ? b.y : a.y;
}

void AARect::SetFromPoints(const std::vector<SPM::V2d>& points)
{
    const float big = std::numeric_limits<float>::max();
    // The limits start reversed so that the first point sets all four. An empty list leaves them
    // reversed, a rectangle for which Contains is false everywhere.
    minX = minY = big;
    maxX = maxY = -big;
    for (const SPM::V2d& p : points) {
        minX = p.x < minX ? p.x : minX;
        minY = p.y < minY ? p.y : minY;
        maxX = p.x > maxX ? p.x : maxX;
        maxY = p.y > maxY ? p.y : maxY;
    }
}

bool AARect::Contains(const SPM::V2d& point) const
{
    // All four edges count as inside.
    return minX <= point.x && point.x <= maxX && minY <= point.y && point.y <= maxY;
}

void AARect::GetCorners(SPM::V2d (&corners)[4]) const
{
    // Clockwise from the top right when y points up; neighbors in the array share an edge.
    corners[0] = SPM::V2d(maxX, maxY);
    corners[1] = SPM::V2d(maxX, minY);
    corners[2] = SPM::V2d(minX, minY);
    corners[3] = SPM::V2d(minX, maxY);
}

// Takes a and b as opposite corners without sorting them, so the winding depends on which two are
// passed. With a as max and b as min the order equals that of the member version.
void AARect::GetCorners(const SPM::V2d& a, const SPM::V2d& b, SPM::V2d (&corners)[4])
{
    corners[0] = SPM::V2d(a.x, a.y);
    corners[1] = SPM::V2d(a.x, b.y);
    corners[2] = SPM::V2d(b.x, b.y);
    corners[3] = SPM::V2d(b.x, a.y);
}

// The axes are stored without normalizing, so a longer axis also stretches the rectangle.
ORect::ORect(const SPM::V2d& center, const SPM::V2d& halfExtents, const SPM::V2d& axis0, const SPM::V2d& axis1)
    : center(center), halfExtents(halfExtents), axis0(axis0), axis1(axis1)
{
}

void ORect::GetCorners(SPM::V2d (&corners)[4]) const
{
    // Half edges along each axis; their signed sums reach the corners. With the default axes and
    // positive extents the order is the same as in AARect::GetCorners.
    const SPM::V2d u(axis0.x * halfExtents.x, axis0.y * halfExtents.x);
    const SPM::V2d v(axis1.x * halfExtents.y, axis1.y * halfExtents.y);
    corners[0] = SPM::V2d(center.x + u.x + v.x, center.y + u.y + v.y);
    corners[1] = SPM::V2d(center.x + u.x - v.x, center.y + u.y - v.y);
    corners[2] = SPM::V2d(center.x - u.x - v.x, center.y - u.y - v.y);
    corners[3] = SPM::V2d(center.x - u.x + v.x, center.y - u.y + v.y);
}

} // namespace CLN
