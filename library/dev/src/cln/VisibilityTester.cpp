/*
 * Classifies a volume against a frustum by double dispatch. Overloads that get the frustum second
 * swap the arguments and call their frustum-first twin, which stores the classifier's answer in
 * result; TestVisibility dispatches one pair and reads it back.
 */
#include "library/dev/src/cln/VisibilityTester.h"

#include "library/dev/src/cln/AABox.h"
#include "library/dev/src/cln/Frustum.h"
#include "library/dev/src/cln/OBox.h"

namespace CLN {

void VisibilityTester::Visit(const Sphere& first, const Frustum& second)
{
    Visit(second, first);
}

void VisibilityTester::Visit(const AABox& first, const Frustum& second)
{
    Visit(second, first);
}

void VisibilityTester::Visit(const OBox& first, const Frustum& second)
{
    Visit(second, first);
}

void VisibilityTester::Visit(const Frustum& first, const Sphere& second)
{
    result = Frustum::ClassifySphere(first, second);
}

void VisibilityTester::Visit(const Frustum& first, const AABox& second)
{
    result = Frustum::ClassifyBox(first, second);
}

// Oriented boxes and frustums are culled by their bounding spheres.
void VisibilityTester::Visit(const Frustum& first, const OBox& second)
{
    result = Frustum::ClassifySphere(first, second.GetBoundingSphere());
}

void VisibilityTester::Visit(const Frustum& first, const Frustum& second)
{
    result = Frustum::ClassifySphere(first, second.GetBoundingSphere());
}

int32_t TestVisibility(const GeometricObject_ABC& a, const GeometricObject_ABC& b)
{
    // A new tester starts at Outside, so a pair without an overload here, such as two spheres,
    // gives 0.
    VisibilityTester tester;
    a.Accept(tester, b);
    return tester.GetResult();
}

} // namespace CLN
