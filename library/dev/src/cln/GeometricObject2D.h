#pragma once

#include <vector>

#include "library/dev/src/spm/V2d.h"

namespace CLN {

class Geometric2DPairVisitor_ABC;
class Segment2D;
class Reserved2D;
class Circle;
class AARect;
class ORect;

// Planar shape kinds, in the order of the planar pair visitors.
enum ShapeKind2D
{
    KindSegment2D = 0,
    KindReserved2D = 1,
    KindCircle = 2,
    KindAARect = 3,
    KindORect = 4
};

// Root of the planar shapes, with the same double dispatch as the 3D ones:
// a.Accept(visitor, b) ends in visitor.Visit(a, b).
class GeometricObject2D_ABC
{
public:
    virtual ~GeometricObject2D_ABC() = default;

    virtual void Accept(Geometric2DPairVisitor_ABC& visitor, const GeometricObject2D_ABC& other) const = 0;
    virtual void AcceptAsSecond(Geometric2DPairVisitor_ABC& visitor, const Segment2D& first) const = 0;
    virtual void AcceptAsSecond(Geometric2DPairVisitor_ABC& visitor, const Reserved2D& first) const = 0;
    virtual void AcceptAsSecond(Geometric2DPairVisitor_ABC& visitor, const Circle& first) const = 0;
    virtual void AcceptAsSecond(Geometric2DPairVisitor_ABC& visitor, const AARect& first) const = 0;
    virtual void AcceptAsSecond(Geometric2DPairVisitor_ABC& visitor, const ORect& first) const = 0;
};

} // namespace CLN

#define CLN_DECLARE_DISPATCH_2D()                                                                                      \
    void Accept(::CLN::Geometric2DPairVisitor_ABC& visitor, const ::CLN::GeometricObject2D_ABC& other) const override; \
    void AcceptAsSecond(::CLN::Geometric2DPairVisitor_ABC& visitor, const ::CLN::Segment2D& first) const override;     \
    void AcceptAsSecond(::CLN::Geometric2DPairVisitor_ABC& visitor, const ::CLN::Reserved2D& first) const override;    \
    void AcceptAsSecond(::CLN::Geometric2DPairVisitor_ABC& visitor, const ::CLN::Circle& first) const override;        \
    void AcceptAsSecond(::CLN::Geometric2DPairVisitor_ABC& visitor, const ::CLN::AARect& first) const override;        \
    void AcceptAsSecond(::CLN::Geometric2DPairVisitor_ABC& visitor, const ::CLN::ORect& first) const override;

namespace CLN {

// A planar segment: origin, unit direction and length.
class Segment2D : public GeometricObject2D_ABC
{
public:
    Segment2D() = default;
    Segment2D(const SPM::V2d& origin, const SPM::V2d& direction, float length);

    CLN_DECLARE_DISPATCH_2D()

    // Points closer than 0.01 give the zero direction and length.
    void SetFromPoints(const SPM::V2d& start, const SPM::V2d& end);
    const SPM::V2d& GetOrigin() const { return origin; }
    const SPM::V2d& GetDirection() const { return direction; }
    float GetLength() const { return length; }
    SPM::V2d GetEnd() const;
    SPM::V2d ClosestPoint(const SPM::V2d& point) const;

private:
    SPM::V2d origin;
    SPM::V2d direction;
    float length = 0.0f;
};

// Kind 1 has no shape of its own; no pair of it is computed.
class Reserved2D : public GeometricObject2D_ABC
{
public:
    CLN_DECLARE_DISPATCH_2D()
};

class Circle : public GeometricObject2D_ABC
{
public:
    Circle() = default;
    Circle(const SPM::V2d& center, float radius);

    CLN_DECLARE_DISPATCH_2D()

    const SPM::V2d& GetCenter() const { return center; }
    float GetRadius() const { return radius; }
    float GetSquareRadius() const { return squareRadius; }

private:
    SPM::V2d center;
    float radius = 0.0f;
    float squareRadius = 0.0f;
};

// An axis-aligned rectangle, stored as given (min may exceed max).
class AARect : public GeometricObject2D_ABC
{
public:
    AARect() = default;
    AARect(const SPM::V2d& min, const SPM::V2d& max);

    CLN_DECLARE_DISPATCH_2D()

    void SetFromMinMax(const SPM::V2d& min, const SPM::V2d& max);
    void SetFromCenterAndSize(const SPM::V2d& center, const SPM::V2d& size);
    // Min and max per component of the two points.
    void SetFromPoints(const SPM::V2d& a, const SPM::V2d& b);
    void SetFromPoints(const std::vector<SPM::V2d>& points);

    SPM::V2d GetMin() const { return SPM::V2d(minX, minY); }
    SPM::V2d GetMax() const { return SPM::V2d(maxX, maxY); }
    bool Contains(const SPM::V2d& point) const;
    // (max x, max y), (max x, min y), (min x, min y), (min x, max y).
    void GetCorners(SPM::V2d (&corners)[4]) const;
    // (a.x, a.y), (a.x, b.y), (b.x, b.y), (b.x, a.y).
    static void GetCorners(const SPM::V2d& a, const SPM::V2d& b, SPM::V2d (&corners)[4]);

private:
    float minX = 0.0f;
    float minY = 0.0f;
    float maxX = 0.0f;
    float maxY = 0.0f;
};

// An oriented rectangle: center, half extents along its two axes.
class ORect : public GeometricObject2D_ABC
{
public:
    ORect() = default;
    ORect(const SPM::V2d& center, const SPM::V2d& halfExtents, const SPM::V2d& axis0, const SPM::V2d& axis1);

    CLN_DECLARE_DISPATCH_2D()

    const SPM::V2d& GetCenter() const { return center; }
    const SPM::V2d& GetHalfExtents() const { return halfExtents; }
    const SPM::V2d& GetAxis0() const { return axis0; }
    const SPM::V2d& GetAxis1() const { return axis1; }
    // (+, +), (+, -), (-, -), (-, +) along the two axes.
    void GetCorners(SPM::V2d (&corners)[4]) const;

private:
    SPM::V2d center;
    SPM::V2d halfExtents;
    SPM::V2d axis0{1.0f, 0.0f};
    SPM::V2d axis1{0.0f, 1.0f};
};

} // namespace CLN
