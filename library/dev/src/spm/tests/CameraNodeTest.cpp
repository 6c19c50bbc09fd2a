/*
 * Checks a camera's settings, its projection matrices and the way points travel between world,
 * view and screen. Most tests set the viewport and the near and far distances first, because the
 * expected numbers follow from them. Round trips project a point and unproject the result, while
 * the other tests compare with values worked out by hand. A local matrix places the camera where
 * its position matters.
 */
#include <cmath>

#include <gtest/gtest.h>

#include "library/dev/src/spm/CameraNode.h"

using SPM::CameraNode;
using SPM::Mtx3;
using SPM::Mtx4x3;
using SPM::Mtx4x4;
using SPM::ProjectedPoint;
using SPM::V2d;
using SPM::V3d;

namespace {

// Compares each component on its own, so a failure shows which axis is off.
void ExpectNear(const V3d& expected, const V3d& actual, float tolerance = 1e-4f)
{
    EXPECT_NEAR(expected.x, actual.x, tolerance);
    EXPECT_NEAR(expected.y, actual.y, tolerance);
    EXPECT_NEAR(expected.z, actual.z, tolerance);
}

} // namespace

TEST(CameraNodeTest, Defaults)
{
    CameraNode camera;
    EXPECT_EQ(1, camera.GetProjectionType());
    EXPECT_EQ(60.0f, camera.GetFieldOfView());
    EXPECT_EQ(30.0f, camera.GetHalfFieldOfView());
    EXPECT_EQ(100.0f, camera.GetNear());
    EXPECT_EQ(2500.0f, camera.GetFar());
    EXPECT_FLOAT_EQ(1.3333334f, camera.GetAspect());
    EXPECT_TRUE(camera.IsFixedAspect());
    // Depth terms are defined from construction on.
    EXPECT_FLOAT_EQ(2500.0f / 2400.0f, camera.GetDepth(0.0f));
    // The two depth values fit far / (far - near) * (1 - near * r), where r is the inverse
    // distance: at r = 0.01, the near distance of 100, the bracket is 0.
    EXPECT_FLOAT_EQ(0.0f, camera.GetDepth(0.01f));
}

TEST(CameraNodeTest, ProjectPointDepthCodes)
{
    CameraNode camera;
    camera.SetViewportSize(800, 600);
    camera.SetNearFar(100, 2500);
    struct Row
    {
        float depth;
        bool ok;
        float z;
    };
    // Both limits are exclusive: a point exactly at near is refused with z = -1, and one exactly
    // at far with z = -2.
    const Row rows[] = {{100, false, -1}, {50, false, -1}, {2500, false, -2}, {3000, false, -2}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.depth);
        ProjectedPoint out;
        // A marker value, which shows that a refused point leaves x alone and reports only through
        // z.
        out.x = 7;
        EXPECT_EQ(row.ok, camera.ProjectPoint(V3d(1, 1, row.depth), out));
        EXPECT_EQ(row.z, out.z);
        EXPECT_EQ(7.0f, out.x);
    }
    ProjectedPoint out;
    // The input is already in projection space: x = 500 * 0.001 * 800 = 400 and y = 300 * 0.001 *
    // 600 = 180.
    EXPECT_TRUE(camera.ProjectPoint(V3d(500, 300, 1000), out));
    EXPECT_FLOAT_EQ(0.001f, out.r);
    EXPECT_FLOAT_EQ(400.0f, out.x);
    EXPECT_FLOAT_EQ(180.0f, out.y);
    EXPECT_FLOAT_EQ(camera.GetDepth(0.001f), out.z);
}

TEST(CameraNodeTest, ViewportAndAspect)
{
    CameraNode camera;
    camera.SetViewportSize(800, 600);
    EXPECT_FLOAT_EQ(1.3333334f, camera.GetAspect());
    camera.SetAspect(2.0f);
    camera.SetFixedAspect(false);
    // This size has the same ratio as the aspect set above, so it is the following 800 by 600 that
    // proves the viewport is in use.
    camera.SetViewportSize(1000, 500);
    EXPECT_FLOAT_EQ(2.0f, camera.GetAspect());
    camera.SetViewportSize(800, 600);
    EXPECT_FLOAT_EQ(800.0f / 600.0f, camera.GetAspect());
    // Fixing the aspect again brings back the stored 2, which the viewport sizes in between did
    // not overwrite.
    camera.SetFixedAspect(true);
    EXPECT_FLOAT_EQ(2.0f, camera.GetAspect());
}

TEST(CameraNodeTest, ProjectionMatrices)
{
    CameraNode camera;
    camera.SetViewportSize(800, 600);
    camera.SetNearFar(1, 101);
    const Mtx4x4 p = camera.GetProjectionMatrix();
    // The cotangent of half the default 60 degree field of view, about 1.732; divided by the 4:3
    // aspect it gives about 1.299 for x.
    const float c = 1.0f / std::tan(30.0f * 3.14159265f / 180.0f);
    EXPECT_NEAR(c / (800.0f / 600.0f), p(0, 0), 1e-4f);
    EXPECT_NEAR(c, p(1, 1), 1e-4f);
    // far / (far - near) = 101 / 100, and the term at (3, 2) is that times -near. The 1 at (2, 3)
    // copies view z into w for the perspective divide.
    EXPECT_FLOAT_EQ(1.01f, p(2, 2));
    EXPECT_EQ(1.0f, p(2, 3));
    EXPECT_FLOAT_EQ(-1.01f, p(3, 2));
    EXPECT_EQ(0.0f, p(3, 3));

    // Type 4 differs from type 1 here in the sign of the x scale, which mirrors the picture.
    camera.SetProjectionType(4);
    EXPECT_NEAR(-c / (800.0f / 600.0f), camera.GetProjectionMatrix()(0, 0), 1e-4f);

    // Type 2 has no perspective: w stays 1, and depth is scaled by 1 / (101 - 1) = 0.01 with an
    // offset of -near * 0.01.
    camera.SetProjectionType(2);
    const Mtx4x4 o = camera.GetProjectionMatrix();
    EXPECT_FLOAT_EQ(2.0f / 800, o(0, 0));
    EXPECT_FLOAT_EQ(0.01f, o(2, 2));
    EXPECT_FLOAT_EQ(-0.01f, o(3, 2));
    EXPECT_EQ(1.0f, o(3, 3));

    // Type 3 flips y and shifts the origin, so the point (0, 0) lands on (-1, 1).
    camera.SetProjectionType(3);
    const Mtx4x4 f = camera.GetProjectionMatrix();
    EXPECT_FLOAT_EQ(-2.0f / 600, f(1, 1));
    EXPECT_EQ(-1.0f, f(3, 0));
    EXPECT_EQ(1.0f, f(3, 1));

    // A type without a projection of its own yields the all-zero matrix.
    camera.SetProjectionType(7);
    const Mtx4x4 zero = camera.GetProjectionMatrix();
    for (int r = 0; r < 4; ++r)
        for (int col = 0; col < 4; ++col)
            EXPECT_EQ(0.0f, zero(r, col));

    Mtx4x4 custom;
    custom(1, 3) = 9.0f;
    // The link is set first so that the null check below shows that SetCustomProjection clears it
    // and switches to type 5.
    camera.SetProjectionLink(&camera);
    camera.SetCustomProjection(custom);
    EXPECT_EQ(5, camera.GetProjectionType());
    EXPECT_EQ(nullptr, camera.GetProjectionLink());
    EXPECT_EQ(9.0f, camera.GetProjectionMatrix()(1, 3));
}

TEST(CameraNodeTest, WorldPointsProjectAndUnproject)
{
    CameraNode camera;
    camera.SetViewportSize(800, 600);
    camera.SetNearFar(1, 1000);
    // The turn and the offset make world and view space differ, so a skipped transform would show
    // up.
    camera.SetLocalMatrix(Mtx4x3(Mtx3::RotY(40), V3d(10, 5, -20)));
    const V3d world = V3d(3, 2, 50) * camera.GetWorldMatrix();
    ProjectedPoint out;
    ASSERT_TRUE(camera.ProjectWorldPoint(world, out));
    const V2d pixel(out.x, out.y);
    // Unprojecting at the point's own view distance gives the point back.
    V3d back;
    camera.UnprojectAtDistance(pixel, 50.0f, back);
    ExpectNear(world, back, 1e-3f);
    // The tolerance is wider because depth is nearly flat here: at distance 50, one unit changes
    // it by about 0.0004, so rounding in out.z is magnified about 2500 times.
    ExpectNear(world, camera.UnprojectDepth(pixel, out.z), 2e-2f);

    // The centre of the view is straight ahead.
    const V3d ahead = V3d(0, 0, 50) * camera.GetWorldMatrix();
    ASSERT_TRUE(camera.ProjectWorldPoint(ahead, camera.GetScreenProjectionMatrix(), out));
    EXPECT_NEAR(400.0f, out.x, 1e-2f);
    EXPECT_NEAR(300.0f, out.y, 1e-2f);
}

TEST(CameraNodeTest, PickingRayAndDistanceZero)
{
    CameraNode camera;
    camera.SetViewportSize(800, 600);
    V3d nearPoint, direction;
    camera.GetPickingRay(V2d(400, 300), nearPoint, direction);
    ExpectNear(V3d(0, 0, 1), direction, 1e-5f);
    ExpectNear(V3d(0, 0, 100), nearPoint, 1e-3f);

    // With distance 0 the output's own content is the projection-space point.
    const Mtx4x3 inverse = camera.GetScreenProjectionMatrix().GetInverse();
    // This is (5, 5, 10), the view centre at distance 10 already multiplied by that distance. The
    // pixel (0, 0) passed below is a corner and must have no effect.
    V3d out(400 * 10 / 800.0f, 300 * 10 / 600.0f, 10);
    camera.UnprojectAtDistance(V2d(0, 0), 0.0f, inverse, out);
    ExpectNear(V3d(0, 0, 10), out, 1e-4f);
    V3d same;
    camera.UnprojectAtDistanceFromScreen(V2d(400, 300), 10.0f, camera.GetScreenProjectionMatrix(), same);
    ExpectNear(V3d(0, 0, 10), same, 1e-4f);
}

// Half the 90 degree field gives a tangent of 1, so at near 1 the half height is 1 and the half
// width 2, and z is 5 + 1 = 6. The far corners scale by 10. Each group of four starts at (+x, +y)
// and continues through (-x, +y).
TEST(CameraNodeTest, FrustumCornersFromTheLocalTransform)
{
    CameraNode camera;
    camera.SetFieldOfView(90);
    camera.SetAspect(2.0f);
    camera.SetNearFar(1, 10);
    camera.SetLocalMatrix(Mtx4x3(V3d(0, 0, 5)));
    V3d corners[8];
    camera.GetFrustumCorners(corners);
    ExpectNear(V3d(2, 1, 6), corners[0]);
    ExpectNear(V3d(-2, 1, 6), corners[1]);
    ExpectNear(V3d(-2, -1, 6), corners[2]);
    ExpectNear(V3d(2, -1, 6), corners[3]);
    ExpectNear(V3d(20, 10, 15), corners[4]);
    ExpectNear(V3d(20, -10, 15), corners[7]);
}

TEST(CameraNodeTest, CopyKeepsProjectionAndPlacement)
{
    CameraNode camera;
    camera.SetFieldOfView(45);
    camera.SetAspect(1.5f);
    camera.SetNearFar(2, 200);
    camera.SetViewportSize(640, 480);
    camera.SetLocalMatrix(Mtx4x3(V3d(1, 2, 3)));
    camera.SetProjectionType(2);
    const CameraNode copy(camera);
    EXPECT_EQ(45.0f, copy.GetFieldOfView());
    EXPECT_EQ(2.0f, copy.GetNear());
    EXPECT_EQ(2, copy.GetProjectionType());
    // The expected value is the ratio of the viewport, 4:3, and not the 1.5 set above.
    EXPECT_FLOAT_EQ(640.0f / 480.0f, copy.GetAspect());
    EXPECT_EQ(V3d(1, 2, 3), copy.GetLocalMatrix().pos);
    CameraNode assigned;
    assigned = camera;
    EXPECT_EQ(camera.GetDepth(0.1f), assigned.GetDepth(0.1f));
    EXPECT_EQ(V3d(1, 2, 3), assigned.GetLocalMatrix().pos);

    // Reset also undoes the placement and the projection type, not just the two values it is
    // given.
    EXPECT_TRUE(camera.Reset(60, 1.0f));
    EXPECT_EQ(V3d(), camera.GetLocalMatrix().pos);
    EXPECT_EQ(1, camera.GetProjectionType());
}
