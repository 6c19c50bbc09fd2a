/*
 * Checks frustum planes and containment, the classification of volumes against a frustum, and the
 * answers of the intersection functions for one. Many cases use MakeFrustum, whose view reaches z
 * to each side at depth z, from depth 1 to 10, so expected values can be worked out by hand.
 * Visibility runs a pair in both orders and returns 0 for outside, 1 for inside and 2 for
 * crossing.
 */
#include <cmath>
#include <memory>

#include <gtest/gtest.h>

#include "library/dev/src/cln/AABox.h"
#include "library/dev/src/cln/Frustum.h"
#include "library/dev/src/cln/IntersectionCalculator.h"
#include "library/dev/src/cln/IntersectionTester.h"
#include "library/dev/src/cln/OBox.h"
#include "library/dev/src/cln/Segment.h"
#include "library/dev/src/cln/VisibilityTester.h"
#include "library/dev/src/spm/CameraNode.h"

namespace {

using SPM::V3d;

// The tolerance applies to each component, not to the distance.
void ExpectNear(const V3d& actual, const V3d& expected, float tolerance = 1e-4f)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// At the origin looking along +z: near 1, far 10, half angle 45, aspect 1.
SPM::CameraNode MakeCamera()
{
    SPM::CameraNode camera;
    camera.SetNearFar(1.0f, 10.0f);
    camera.SetFieldOfView(90.0f);
    camera.SetAspect(1.0f);
    return camera;
}

CLN::Frustum MakeFrustum()
{
    SPM::CameraNode camera = MakeCamera();
    CLN::Frustum frustum;
    frustum.BuildFromCamera(camera);
    return frustum;
}

// Takes the center first, while the setter it calls takes the half size first.
CLN::AABox Box(const V3d& center, const V3d& halfSize)
{
    CLN::AABox box;
    box.SetFromHalfSizeAndCenter(halfSize, center);
    return box;
}

// Both orders agree.
int Visibility(const CLN::GeometricObject_ABC& frustum, const CLN::GeometricObject_ABC& volume)
{
    const int first = CLN::TestVisibility(frustum, volume);
    EXPECT_EQ(CLN::TestVisibility(volume, frustum), first);
    return first;
}

} // namespace

TEST(FrustumTest, BuiltFromACameraItHoldsTheViewBetweenNearAndFar)
{
    const CLN::Frustum frustum = MakeFrustum();
    EXPECT_TRUE(frustum.Contains(V3d(0, 0, 5)));
    EXPECT_FALSE(frustum.Contains(V3d(0, 0, 0.5f)));
    EXPECT_FALSE(frustum.Contains(V3d(0, 0, 11)));
    // At depth 5 the view is 5 wide to each side, so 4.99 is in and 5.1 is out.
    EXPECT_TRUE(frustum.Contains(V3d(4.99f, -4.99f, 5)));
    EXPECT_FALSE(frustum.Contains(V3d(5.1f, 0, 5)));

    ExpectNear(frustum.GetPlane(4).normal, V3d(0, 0, 1));
    EXPECT_NEAR(frustum.GetPlane(4).distance, 1.0f, 1e-5f);
    // Normals point inwards and a point is in front when its dot product with the normal is at
    // least the distance. For the far plane, depth 5 gives -5, above -10, and depth 11 gives -11,
    // below it.
    ExpectNear(frustum.GetPlane(5).normal, V3d(0, 0, -1));
    EXPECT_NEAR(frustum.GetPlane(5).distance, -10.0f, 1e-4f);
    const float r = std::sqrt(0.5f);
    ExpectNear(frustum.GetPlane(0).normal, V3d(-r, 0, r)); // the +right side
    ExpectNear(frustum.GetPlane(1).normal, V3d(r, 0, r));
    ExpectNear(frustum.GetPlane(2).normal, V3d(0, r, r)); // the -up side
    ExpectNear(frustum.GetPlane(3).normal, V3d(0, -r, r));

    // Points on the planes are contained.
    EXPECT_TRUE(frustum.Contains(V3d(0, 0, 1)));
    EXPECT_TRUE(frustum.Contains(V3d(0, 0, 10)));

    // The bounding sphere passes through all eight corners.
    const CLN::Sphere& sphere = frustum.GetBoundingSphere();
    // The near corners are (±1, ±1, 1) and the far ones (±10, ±10, 10). Equal distance to both
    // puts the center at z = 16.5, beyond the far plane, with a radius of about 15.56.
    for (const float d : {1.0f, 10.0f})
        for (const float sx : {-1.0f, 1.0f})
            for (const float sy : {-1.0f, 1.0f})
                EXPECT_NEAR(SPM::V3d::Distance(V3d(sx * d, sy * d, d), sphere.GetCenter()), sphere.GetRadius(),
                            1e-3f);
    EXPECT_NEAR(sphere.GetCenter().x, 0.0f, 1e-5f);
    EXPECT_NEAR(sphere.GetCenter().y, 0.0f, 1e-5f);
}

TEST(FrustumTest, UsesTheStoredAspectWhateverTheFlag)
{
    SPM::CameraNode camera = MakeCamera();
    camera.SetAspect(2.0f);
    camera.SetFixedAspect(false);
    camera.SetViewportSize(100.0f, 100.0f); // effective aspect 1
    CLN::Frustum frustum;
    frustum.BuildFromCamera(camera);
    EXPECT_TRUE(frustum.Contains(V3d(9, 0, 5))); // half width 10 at depth 5
    EXPECT_FALSE(frustum.Contains(V3d(0, 6, 5)));
    // Building the frustum must leave the camera's flag and its effective aspect as they were.
    EXPECT_FALSE(camera.IsFixedAspect());
    EXPECT_EQ(camera.GetAspect(), 1.0f);
}

TEST(FrustumTest, FollowsTheCameraPlacement)
{
    SPM::CameraNode camera = MakeCamera();
    // Turned to look along +x, moved to (0, 0, 100).
    camera.SetLocalMatrix(SPM::Mtx4x3(SPM::Mtx3::RotY(90.0f), V3d(0, 0, 100)));
    CLN::Frustum frustum;
    frustum.BuildFromCamera(camera);
    EXPECT_TRUE(frustum.Contains(V3d(5, 0, 100)));
    // This point is beside the camera, at depth 0 along the new view direction.
    EXPECT_FALSE(frustum.Contains(V3d(0, 0, 105)));
}

TEST(FrustumTest, AlongADirectionItIsOpenBehind)
{
    SPM::CameraNode camera = MakeCamera();
    CLN::Frustum frustum;
    // Set beforehand so that the test can tell whether the build touches it.
    frustum.SetBoundingSphere(CLN::Sphere(V3d(1, 2, 3), 4.0f));
    // Seen along +x: the side planes bound z to [1, 10] and y to [-10, 10],
    // the far one x to 10; nothing bounds it towards -x.
    frustum.BuildFromCameraAndDirection(camera, V3d(1, 0, 0));
    EXPECT_EQ(frustum.GetBoundingSphere().GetCenter(), V3d(1, 2, 3)); // left alone
    EXPECT_TRUE(frustum.Contains(V3d(-1e6f, 0, 5)));
    EXPECT_TRUE(frustum.Contains(V3d(0, -9.9f, 5)));
    EXPECT_FALSE(frustum.Contains(V3d(11, 0, 5)));
    EXPECT_FALSE(frustum.Contains(V3d(0, 0, 11)));
    EXPECT_FALSE(frustum.Contains(V3d(0, 0, 0.5f)));
    // The side planes run parallel to the direction, so the limit of 10 on y holds however far
    // back the point is.
    EXPECT_FALSE(frustum.Contains(V3d(-1e6f, 11, 5)));
}

TEST(FrustumTest, DefaultFrustumLetsEveryPointThrough)
{
    const CLN::Frustum frustum;
    EXPECT_TRUE(frustum.Contains(V3d(1e6f, -3, 7)));
    V3d min, max;
    // The box collapses to the origin although the planes accept distant points: for a default
    // frustum it says nothing about Contains.
    frustum.GetAABB(min, max);
    EXPECT_EQ(min, V3d());
    EXPECT_EQ(max, V3d());
    // The source is a temporary, so the clone must hold its own planes. Rejecting depth 0.5 shows
    // they were copied, as a default frustum would accept it.
    const std::unique_ptr<CLN::Volume_ABC> copy(MakeFrustum().Clone());
    EXPECT_FALSE(copy->Contains(V3d(0, 0, 0.5f)));
}

TEST(FrustumTest, SpheresAreInsideCrossingOrOutside)
{
    const CLN::Frustum frustum = MakeFrustum();
    // The nearest planes are the sides, about 3.54 away, well over the radius of 1.
    EXPECT_EQ(Visibility(frustum, CLN::Sphere(V3d(0, 0, 5), 1.0f)), 1);
    EXPECT_EQ(Visibility(frustum, CLN::Sphere(V3d(0, 0, 10), 1.0f)), 2);
    EXPECT_EQ(Visibility(frustum, CLN::Sphere(V3d(0, 0, 20), 1.0f)), 0);
    // Within 0.0001 of its radius from the far plane: crossing.
    EXPECT_EQ(Visibility(frustum, CLN::Sphere(V3d(0, 0, 8.99995f), 1.0f)), 2);
    // The far plane is 1.001 away, which clears the radius by more than the 0.0001 margin.
    EXPECT_EQ(Visibility(frustum, CLN::Sphere(V3d(0, 0, 8.999f), 1.0f)), 1);
    // Straddling the far plane but beside the view: outside.
    EXPECT_EQ(Visibility(frustum, CLN::Sphere(V3d(30, 0, 10), 1.0f)), 0);
    // Without a frustum in the pair the tester's initial value comes back.
    EXPECT_EQ(CLN::TestVisibility(CLN::Sphere(V3d(), 1.0f), CLN::Sphere(V3d(), 1.0f)), 0);
}

TEST(FrustumTest, BoxesAndFrustumsAreCulled)
{
    const CLN::Frustum frustum = MakeFrustum();
    EXPECT_EQ(Visibility(frustum, Box(V3d(0, 0, 5), V3d(0.5f, 0.5f, 0.5f))), 1);
    EXPECT_EQ(Visibility(frustum, Box(V3d(0, 0, 10), V3d(0.5f, 0.5f, 0.5f))), 2);
    EXPECT_EQ(Visibility(frustum, Box(V3d(0, 0, 30), V3d(0.5f, 0.5f, 0.5f))), 0);
    // The bounding sphere crosses the side plane, every corner is in front of
    // every plane: inside.
    const CLN::AABox nearSide = Box(V3d(3.2f, 0, 5), V3d(1, 1, 0.5f));
    // A sphere through the corners has radius 1.5, but the side plane is only about 1.27 from the
    // center. The tightest corner, (4.2, 1, 4.5), still has more depth than width.
    EXPECT_EQ(CLN::Frustum::ClassifySphere(frustum, nearSide.GetBoundingSphere()), 2);
    EXPECT_EQ(Visibility(frustum, nearSide), 1);
    // Behind the near plane, yet its sphere reaches in: the corners decide.
    const CLN::AABox behind = Box(V3d(0, 0, 0.25f), V3d(1, 1, 0.5f));
    // The deepest corners reach z = 0.75, short of the near plane at 1, while the sphere reaches
    // 1.75.
    EXPECT_EQ(CLN::Frustum::ClassifySphere(frustum, behind.GetBoundingSphere()), 2);
    EXPECT_EQ(Visibility(frustum, behind), 0);
    EXPECT_EQ(Visibility(frustum, Box(V3d(0, 0, 1), V3d(0.5f, 0.5f, 0.5f))), 2);

    CLN::OBox obox;
    obox.SetFromSizeOrientationAndCenter(V3d(1, 1, 1), SPM::Mtx3::RotY(30.0f), V3d(0, 0, 5));
    EXPECT_EQ(Visibility(frustum, obox), 1);
    // The second frustum counts as its bounding sphere, which extends past the planes, so a
    // frustum crosses itself.
    EXPECT_EQ(Visibility(frustum, frustum), 2);
    CLN::Frustum small;
    small.SetBoundingSphere(CLN::Sphere(V3d(0, 0, 5), 1.0f));
    // One order only: reversed, the test would use the default planes of small instead.
    EXPECT_EQ(CLN::TestVisibility(frustum, small), 1);
}

TEST(FrustumTest, NoIntersectionOrContactIsReportedWithAFrustum)
{
    const CLN::Frustum frustum = MakeFrustum();
    const CLN::Sphere inside(V3d(0, 0, 5), 1.0f);
    // Runs from z = -5 to 15 and so passes through the whole depth of the view. False below
    // therefore does not mean that the shapes are apart.
    const CLN::Segment through(V3d(0, 0, -5), V3d(0, 0, 1), 20.0f);
    EXPECT_FALSE(CLN::Intersects(through, frustum));
    EXPECT_FALSE(CLN::Intersects(inside, frustum));
    EXPECT_FALSE(CLN::Intersects(frustum, inside));
    EXPECT_FALSE(CLN::ContainsVolume(frustum, inside));

    CLN::IntersectionPoint out;
    ASSERT_TRUE(CLN::ComputeIntersection(through, inside, out));
    // A marker value: if the frustum call wrote to out, the depth would no longer be -3.
    out.depth = -3.0f;
    EXPECT_FALSE(CLN::ComputeIntersection(frustum, inside, out));
    EXPECT_EQ(out.depth, -3.0f);
}
