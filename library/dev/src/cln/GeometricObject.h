/*
 * Defines the roots of the 3D shapes and the macros that give each concrete shape its dispatch
 * code. An operation on two shapes starts with Accept on the first, which calls AcceptAsSecond on
 * the other with its own concrete type; that call then picks the Visit overload for the pair. Two
 * virtual calls thus settle both types without casts or a switch on kinds. Volumes add copying, a
 * center, a bounding sphere and containment, with default bounds taken from the sphere. A shape
 * class uses the declaring macro in its body and the defining macro in its source file.
 */
#pragma once

#include "library/dev/src/spm/V3d.h"

namespace boost {
namespace serialization {
// Declared by hand so that the friend line in Volume_ABC needs no Boost header here.
class access;
}
} // namespace boost

namespace CLN {

// References are all this header needs, so incomplete types are enough. Including the shape
// headers instead would form a cycle, as shapes derive from the classes below.
class GeometricPairVisitor_ABC;
class Segment;
class Triangle;
class Sphere;
class AABox;
class OBox;
class Frustum;

// Shape kinds; a kind fixes the shape's place in the pair visitors.
enum ShapeKind
{
    // The values run in step with the AcceptAsSecond overloads. A new kind needs a value here, an
    // overload in the root class, an entry in both macros and Visit overloads for its pairs.
    KindSegment = 0,
    KindTriangle = 1,
    KindSphere = 2,
    KindAABox = 3,
    KindOBox = 4,
    KindFrustum = 5
};

// Root of every 3D shape. Pairs are routed by double dispatch:
// a.Accept(visitor, b) ends in visitor.Visit(a, b) with both concrete types.
class GeometricObject_ABC
{
public:
    // Virtual so that a shape can be deleted through a base pointer, as callers of Clone do.
    virtual ~GeometricObject_ABC() = default;

    // The receiver becomes the first of the pair. For a box and a frustum, box.Accept(visitor,
    // frustum) calls frustum.AcceptAsSecond(visitor, box), which calls visitor.Visit(box,
    // frustum).
    virtual void Accept(GeometricPairVisitor_ABC& visitor, const GeometricObject_ABC& other) const = 0;
    // The receiver is the second shape here, and the overload is chosen at compile time from the
    // type of *this inside Accept. That is why Accept has to be defined in each concrete class: in
    // a shared base, *this would have lost the concrete type.
    virtual void AcceptAsSecond(GeometricPairVisitor_ABC& visitor, const Segment& first) const = 0;
    virtual void AcceptAsSecond(GeometricPairVisitor_ABC& visitor, const Triangle& first) const = 0;
    virtual void AcceptAsSecond(GeometricPairVisitor_ABC& visitor, const Sphere& first) const = 0;
    virtual void AcceptAsSecond(GeometricPairVisitor_ABC& visitor, const AABox& first) const = 0;
    virtual void AcceptAsSecond(GeometricPairVisitor_ABC& visitor, const OBox& first) const = 0;
    virtual void AcceptAsSecond(GeometricPairVisitor_ABC& visitor, const Frustum& first) const = 0;
};

// A closed volume: collision and culling bounds.
class Volume_ABC : public GeometricObject_ABC
{
public:
    // Copies come from the process heap; the caller deletes them.
    virtual Volume_ABC* Clone() const = 0;
    // The box and the frustum do this by default construction and assignment, where their Clone
    // uses the copy constructor. Both return the same concrete type.
    virtual Volume_ABC* CloneVolume() const = 0;
    // Returned by reference, so it must not be used after the volume is gone.
    virtual const SPM::V3d& GetCenter() const = 0;
    // The default GetAABB asks this sphere for its bounds. A volume that returns itself here must
    // override GetAABB, or the two would call each other without end.
    virtual const Sphere& GetBoundingSphere() const = 0;
    // The bounds of the bounding sphere unless a volume knows better.
    virtual void GetAABB(SPM::V3d& min, SPM::V3d& max) const;
    // This volume's axis-aligned bounds lie within the other's (equal counts).
    virtual bool IsInside(const Volume_ABC& other) const;
    // The boundary counts as inside.
    virtual bool Contains(const SPM::V3d& point) const = 0;

private:
    // Lets the serialization library call the private serialize.
    friend class boost::serialization::access;
    // Only declared here: the archive types in use need its definition in view or an explicit
    // instantiation.
    template <class Archive>
    void serialize(Archive& archive, unsigned version);
};

} // namespace CLN

// The seven dispatch operations every concrete shape implements the same way.
#define CLN_DECLARE_DISPATCH()                                                                                     \
    void Accept(::CLN::GeometricPairVisitor_ABC& visitor, const ::CLN::GeometricObject_ABC& other) const override; \
    void AcceptAsSecond(::CLN::GeometricPairVisitor_ABC& visitor, const ::CLN::Segment& first) const override;     \
    void AcceptAsSecond(::CLN::GeometricPairVisitor_ABC& visitor, const ::CLN::Triangle& first) const override;    \
    void AcceptAsSecond(::CLN::GeometricPairVisitor_ABC& visitor, const ::CLN::Sphere& first) const override;      \
    void AcceptAsSecond(::CLN::GeometricPairVisitor_ABC& visitor, const ::CLN::AABox& first) const override;       \
    void AcceptAsSecond(::CLN::GeometricPairVisitor_ABC& visitor, const ::CLN::OBox& first) const override;        \
    void AcceptAsSecond(::CLN::GeometricPairVisitor_ABC& visitor, const ::CLN::Frustum& first) const override;

// In the shape's source file, after "cln/GeometricPairVisitor.h".
#define CLN_DEFINE_DISPATCH(Shape)                                                                             \
    void Shape::Accept(::CLN::GeometricPairVisitor_ABC& visitor, const ::CLN::GeometricObject_ABC& other) const \
    {                                                                                                          \
        other.AcceptAsSecond(visitor, *this);                                                                  \
    }                                                                                                          \
    void Shape::AcceptAsSecond(::CLN::GeometricPairVisitor_ABC& visitor, const ::CLN::Segment& first) const    \
    {                                                                                                          \
        visitor.Visit(first, *this);                                                                           \
    }                                                                                                          \
    void Shape::AcceptAsSecond(::CLN::GeometricPairVisitor_ABC& visitor, const ::CLN::Triangle& first) const   \
    {                                                                                                          \
        visitor.Visit(first, *this);                                                                           \
    }                                                                                                          \
    void Shape::AcceptAsSecond(::CLN::GeometricPairVisitor_ABC& visitor, const ::CLN::Sphere& first) const     \
    {                                                                                                          \
        visitor.Visit(first, *this);                                                                           \
    }                                                                                                          \
    void Shape::AcceptAsSecond(::CLN::GeometricPairVisitor_ABC& visitor, const ::CLN::AABox& first) const      \
    {                                                                                                          \
        visitor.Visit(first, *this);                                                                           \
    }                                                                                                          \
    void Shape::AcceptAsSecond(::CLN::GeometricPairVisitor_ABC& visitor, const ::CLN::OBox& first) const       \
    {                                                                                                          \
        visitor.Visit(first, *this);                                                                           \
    }                                                                                                          \
    void Shape::AcceptAsSecond(::CLN::GeometricPairVisitor_ABC& visitor, const ::CLN::Frustum& first) const    \
    {                                                                                                          \
        visitor.Visit(first, *this);                                                                           \
    }
