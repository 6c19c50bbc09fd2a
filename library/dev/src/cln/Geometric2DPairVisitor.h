/*
 * Declares the receiving end of the planar double dispatch: one Visit overload per ordered pair of
 * shape kinds. A shape's Accept hands itself to the other shape, whose AcceptAsSecond calls the
 * overload that matches both concrete types. The abstract class forces a choice for every pair,
 * while the second class supplies empty bodies so that a visitor can override just the pairs it
 * handles. Results have to live in the visitor, since Visit returns nothing.
 */
#pragma once

#include "library/dev/src/cln/GeometricObject2D.h"

namespace CLN {

// One operation for every ordered pair of planar kinds, first kind major.
class Geometric2DPairVisitor_ABC
{
public:
    virtual ~Geometric2DPairVisitor_ABC() = default;

    // Counting from 0, an overload's position is first kind * 5 + second kind: Circle (2) with
    // AARect (3) is number 13.
    virtual void Visit(const Segment2D& first, const Segment2D& second) = 0;
    virtual void Visit(const Segment2D& first, const Reserved2D& second) = 0;
    virtual void Visit(const Segment2D& first, const Circle& second) = 0;
    virtual void Visit(const Segment2D& first, const AARect& second) = 0;
    virtual void Visit(const Segment2D& first, const ORect& second) = 0;
    virtual void Visit(const Reserved2D& first, const Segment2D& second) = 0;
    virtual void Visit(const Reserved2D& first, const Reserved2D& second) = 0;
    virtual void Visit(const Reserved2D& first, const Circle& second) = 0;
    virtual void Visit(const Reserved2D& first, const AARect& second) = 0;
    virtual void Visit(const Reserved2D& first, const ORect& second) = 0;
    // Order matters: (Circle, Segment2D) and (Segment2D, Circle) are separate overloads, and
    // neither forwards to the other. A symmetric operation has to provide both.
    virtual void Visit(const Circle& first, const Segment2D& second) = 0;
    virtual void Visit(const Circle& first, const Reserved2D& second) = 0;
    virtual void Visit(const Circle& first, const Circle& second) = 0;
    virtual void Visit(const Circle& first, const AARect& second) = 0;
    virtual void Visit(const Circle& first, const ORect& second) = 0;
    virtual void Visit(const AARect& first, const Segment2D& second) = 0;
    virtual void Visit(const AARect& first, const Reserved2D& second) = 0;
    virtual void Visit(const AARect& first, const Circle& second) = 0;
    virtual void Visit(const AARect& first, const AARect& second) = 0;
    virtual void Visit(const AARect& first, const ORect& second) = 0;
    virtual void Visit(const ORect& first, const Segment2D& second) = 0;
    virtual void Visit(const ORect& first, const Reserved2D& second) = 0;
    virtual void Visit(const ORect& first, const Circle& second) = 0;
    virtual void Visit(const ORect& first, const AARect& second) = 0;
    virtual void Visit(const ORect& first, const ORect& second) = 0;
};

// Does nothing for every pair; concrete visitors override what they handle.
class Geometric2DPairAssertVisitor : public Geometric2DPairVisitor_ABC
{
public:
    // An unhandled pair leaves the visitor's state untouched, so a result field should hold its
    // "no answer" value before dispatch. A derived class that overrides some Visit overloads hides
    // the rest by name; calls through the abstract base still reach them.
    void Visit(const Segment2D&, const Segment2D&) override {}
    void Visit(const Segment2D&, const Reserved2D&) override {}
    void Visit(const Segment2D&, const Circle&) override {}
    void Visit(const Segment2D&, const AARect&) override {}
    void Visit(const Segment2D&, const ORect&) override {}
    // Pairs with Reserved2D need bodies too, or this class would stay abstract.
    void Visit(const Reserved2D&, const Segment2D&) override {}
    void Visit(const Reserved2D&, const Reserved2D&) override {}
    void Visit(const Reserved2D&, const Circle&) override {}
    void Visit(const Reserved2D&, const AARect&) override {}
    void Visit(const Reserved2D&, const ORect&) override {}
    void Visit(const Circle&, const Segment2D&) override {}
    void Visit(const Circle&, const Reserved2D&) override {}
    void Visit(const Circle&, const Circle&) override {}
    void Visit(const Circle&, const AARect&) override {}
    void Visit(const Circle&, const ORect&) override {}
    void Visit(const AARect&, const Segment2D&) override {}
    void Visit(const AARect&, const Reserved2D&) override {}
    void Visit(const AARect&, const Circle&) override {}
    void Visit(const AARect&, const AARect&) override {}
    void Visit(const AARect&, const ORect&) override {}
    void Visit(const ORect&, const Segment2D&) override {}
    void Visit(const ORect&, const Reserved2D&) override {}
    void Visit(const ORect&, const Circle&) override {}
    void Visit(const ORect&, const AARect&) override {}
    void Visit(const ORect&, const ORect&) override {}
};

} // namespace CLN
