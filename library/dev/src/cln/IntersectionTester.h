#pragma once

#include "library/dev/src/cln/GeometricPairVisitor.h"

namespace CLN {

// Does a pair intersect? Touching counts. No pair with a frustum is handled:
// culling goes through the visibility tester.
class IntersectionTester : public GeometricPairAssertVisitor
{
public:
    using GeometricPairAssertVisitor::Visit;

    bool GetResult() const { return result; }

    void Visit(const Segment& first, const Triangle& second) override;
    void Visit(const Segment& first, const Sphere& second) override;
    void Visit(const Segment& first, const AABox& second) override;
    void Visit(const Segment& first, const OBox& second) override;
    void Visit(const Triangle& first, const Segment& second) override;
    void Visit(const Sphere& first, const Segment& second) override;
    void Visit(const Sphere& first, const Sphere& second) override;
    void Visit(const Sphere& first, const AABox& second) override;
    void Visit(const Sphere& first, const OBox& second) override;
    void Visit(const AABox& first, const Segment& second) override;
    void Visit(const AABox& first, const Sphere& second) override;
    void Visit(const AABox& first, const AABox& second) override;
    void Visit(const AABox& first, const OBox& second) override;
    void Visit(const OBox& first, const Segment& second) override;
    void Visit(const OBox& first, const Sphere& second) override;
    void Visit(const OBox& first, const AABox& second) override;
    void Visit(const OBox& first, const OBox& second) override;

private:
    bool result = false;
};

bool Intersects(const GeometricObject_ABC& a, const GeometricObject_ABC& b);

// The container fully holds the item: its center, radius and bounds.
bool ContainsVolume(const Volume_ABC& container, const Volume_ABC& item);

} // namespace CLN
