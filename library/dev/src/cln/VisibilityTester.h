/*
 * A pair visitor that sorts a volume into one of three states against a frustum. The overloads
 * share one result, so a caller dispatches a pair first and reads GetResult afterwards.
 */
#pragma once

#include <cstdint>

#include "library/dev/src/cln/GeometricPairVisitor.h"

namespace CLN {

// Where a volume lies relative to a frustum; either may come first.
class VisibilityTester : public GeometricPairAssertVisitor
{
public:
    // TestVisibility hands these out as plain integers, so their numbers are part of its contract.
    enum Visibility : int32_t
    {
        Outside = 0,
        Inside = 1,
        Crossing = 2
    };

    using GeometricPairAssertVisitor::Visit;

    int32_t GetResult() const { return result; }

    void Visit(const Sphere& first, const Frustum& second) override;
    void Visit(const AABox& first, const Frustum& second) override;
    void Visit(const OBox& first, const Frustum& second) override;
    void Visit(const Frustum& first, const Sphere& second) override;
    void Visit(const Frustum& first, const AABox& second) override;
    void Visit(const Frustum& first, const OBox& second) override;
    void Visit(const Frustum& first, const Frustum& second) override;

private:
    // Not reset between pairs: a reused tester holds the last answer stored.
    int32_t result = Outside;
};

// 0 outside, 1 inside, 2 crossing.
int32_t TestVisibility(const GeometricObject_ABC& a, const GeometricObject_ABC& b);

} // namespace CLN
