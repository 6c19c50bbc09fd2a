/*
 * Fixes the interface for double dispatch over two shapes: once both kinds are known, the matching
 * overload runs with both arguments in their concrete types. The overloads return nothing, so a
 * visitor keeps its answer in its own state and the caller reads it after the dispatch, as
 * ComputeIntersection does with IntersectionCalculator. The abstract class asks for a decision on
 * each pair, while the second class supplies empty bodies so that a visitor names just the pairs
 * it computes. A reused visitor has to be reset before a dispatch, or an unhandled pair shows the
 * previous answer.
 */
#pragma once

#include "library/dev/src/cln/GeometricObject.h"

namespace CLN {

// One operation for every ordered pair of shape kinds, first kind major.
class GeometricPairVisitor_ABC
{
public:
    // Virtual so that a concrete visitor deleted through a pointer to this interface also destroys
    // its own members, such as a result list.
    virtual ~GeometricPairVisitor_ABC() = default;

    // Segment-Triangle and Triangle-Segment are separate operations because an answer can depend
    // on which shape comes first: IntersectionCalculator turns the normal around between the two.
    // A seventh kind would need 13 more overloads, 7 with it as first and 6 with it as second.
    virtual void Visit(const Segment& first, const Segment& second) = 0;
    virtual void Visit(const Segment& first, const Triangle& second) = 0;
    virtual void Visit(const Segment& first, const Sphere& second) = 0;
    virtual void Visit(const Segment& first, const AABox& second) = 0;
    virtual void Visit(const Segment& first, const OBox& second) = 0;
    virtual void Visit(const Segment& first, const Frustum& second) = 0;
    virtual void Visit(const Triangle& first, const Segment& second) = 0;
    virtual void Visit(const Triangle& first, const Triangle& second) = 0;
    virtual void Visit(const Triangle& first, const Sphere& second) = 0;
    virtual void Visit(const Triangle& first, const AABox& second) = 0;
    virtual void Visit(const Triangle& first, const OBox& second) = 0;
    virtual void Visit(const Triangle& first, const Frustum& second) = 0;
    virtual void Visit(const Sphere& first, const Segment& second) = 0;
    virtual void Visit(const Sphere& first, const Triangle& second) = 0;
    virtual void Visit(const Sphere& first, const Sphere& second) = 0;
    virtual void Visit(const Sphere& first, const AABox& second) = 0;
    virtual void Visit(const Sphere& first, const OBox& second) = 0;
    virtual void Visit(const Sphere& first, const Frustum& second) = 0;
    virtual void Visit(const AABox& first, const Segment& second) = 0;
    virtual void Visit(const AABox& first, const Triangle& second) = 0;
    virtual void Visit(const AABox& first, const Sphere& second) = 0;
    virtual void Visit(const AABox& first, const AABox& second) = 0;
    virtual void Visit(const AABox& first, const OBox& second) = 0;
    virtual void Visit(const AABox& first, const Frustum& second) = 0;
    virtual void Visit(const OBox& first, const Segment& second) = 0;
    virtual void Visit(const OBox& first, const Triangle& second) = 0;
    virtual void Visit(const OBox& first, const Sphere& second) = 0;
    virtual void Visit(const OBox& first, const AABox& second) = 0;
    virtual void Visit(const OBox& first, const OBox& second) = 0;
    virtual void Visit(const OBox& first, const Frustum& second) = 0;
    virtual void Visit(const Frustum& first, const Segment& second) = 0;
    virtual void Visit(const Frustum& first, const Triangle& second) = 0;
    virtual void Visit(const Frustum& first, const Sphere& second) = 0;
    virtual void Visit(const Frustum& first, const AABox& second) = 0;
    virtual void Visit(const Frustum& first, const OBox& second) = 0;
    virtual void Visit(const Frustum& first, const Frustum& second) = 0;
};

// Does nothing for every pair: concrete visitors override the pairs they
// handle, so an unhandled pair leaves their answer as it was.
class GeometricPairAssertVisitor : public GeometricPairVisitor_ABC
{
public:
    // An overload added to the interface needs an empty body here too, or visitors built on this
    // class turn abstract unless they override it themselves. A derived class that declares its
    // own Visit hides these overloads from calls made on its own type, which is why
    // IntersectionCalculator has a using-declaration.
    void Visit(const Segment&, const Segment&) override {}
    void Visit(const Segment&, const Triangle&) override {}
    void Visit(const Segment&, const Sphere&) override {}
    void Visit(const Segment&, const AABox&) override {}
    void Visit(const Segment&, const OBox&) override {}
    void Visit(const Segment&, const Frustum&) override {}
    void Visit(const Triangle&, const Segment&) override {}
    // IntersectionCalculator doesn't override this pair, so ComputeIntersection, which clears the
    // list first, answers false for two triangles wherever they lie.
    void Visit(const Triangle&, const Triangle&) override {}
    void Visit(const Triangle&, const Sphere&) override {}
    void Visit(const Triangle&, const AABox&) override {}
    void Visit(const Triangle&, const OBox&) override {}
    void Visit(const Triangle&, const Frustum&) override {}
    void Visit(const Sphere&, const Segment&) override {}
    void Visit(const Sphere&, const Triangle&) override {}
    void Visit(const Sphere&, const Sphere&) override {}
    void Visit(const Sphere&, const AABox&) override {}
    void Visit(const Sphere&, const OBox&) override {}
    void Visit(const Sphere&, const Frustum&) override {}
    void Visit(const AABox&, const Segment&) override {}
    void Visit(const AABox&, const Triangle&) override {}
    void Visit(const AABox&, const Sphere&) override {}
    void Visit(const AABox&, const AABox&) override {}
    void Visit(const AABox&, const OBox&) override {}
    void Visit(const AABox&, const Frustum&) override {}
    void Visit(const OBox&, const Segment&) override {}
    void Visit(const OBox&, const Triangle&) override {}
    void Visit(const OBox&, const Sphere&) override {}
    void Visit(const OBox&, const AABox&) override {}
    void Visit(const OBox&, const OBox&) override {}
    void Visit(const OBox&, const Frustum&) override {}
    void Visit(const Frustum&, const Segment&) override {}
    void Visit(const Frustum&, const Triangle&) override {}
    void Visit(const Frustum&, const Sphere&) override {}
    void Visit(const Frustum&, const AABox&) override {}
    void Visit(const Frustum&, const OBox&) override {}
    void Visit(const Frustum&, const Frustum&) override {}
};

} // namespace CLN
