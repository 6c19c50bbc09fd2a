/*
 * Checks where the third person cameras place themselves behind an avatar, using exact positions
 * on the z axis. Each test builds a camera, configures it from a Lua table and lets Compute derive
 * the distance from the zoom level and a margin, then place the camera that far behind the look-at
 * point. Contacts from a ray or a sphere may then pull it in. The smooth cameras add a lag that
 * depends on the camera selected before them, so there OnSelect has to come before the first
 * Compute.
 */
#include "meridel/src/ThirdPersonCamera.h"

#include <cmath>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "library/dev/src/phy/Geom.h"
#include "meridel/src/tests/support/CityFixtures.h"
#include "library/dev/src/testsupport/LogCapture.h"

namespace {

// Compares each component on its own, so the tolerance bounds the error per axis and not the
// length of the difference. A failure is reported at these lines, not at the caller's.
void ExpectNear(const SPM::V3d& actual, const SPM::V3d& expected, float tolerance = 1e-3f)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

class ThirdPersonCameraTest : public ::testing::Test
{
protected:
    // The avatar at the origin looking along +z.
    void SetUp() override
    {
        avatar = world.Make();
        avatar->SetModel(new MeridelTest::HotPointModel);
    }

    MeridelTest::CityWorld world;
    MeridelTest::LuaFixture lua;
    // Declared after the world that made it and therefore destroyed before it.
    std::unique_ptr<MeridelTest::CityElement> avatar;
};

// Levels count from 1, and reading the list stops at the first entry that is not a number: 'far'
// ends it at three, and the 400 behind it is not used. No margin is given, so the default of 50 is
// added, and level 2 gives 200 + 50 = 250.
TEST_F(ThirdPersonCameraTest, ZoomLevels)
{
    Meridel::ThirdPersonCamera camera("tp", avatar.get(), nullptr, 0.1f);
    ASSERT_TRUE(camera.ConstructFromConfig(lua.Table("{zoomLevels = {100, 200, 300, 'far', 400}, defaultZoom = 2}")));
    EXPECT_EQ(camera.GetMaxZoomLevel(), 3u);
    EXPECT_EQ(camera.GetCurrentZoom(), 2u);
    camera.OnSelect(nullptr);
    EXPECT_FLOAT_EQ(camera.GetDistance(), 250.0f);
    struct Step
    {
        float step;
        uint32_t level;
    };
    // A positive step moves nearer, to a lower level, and the result is held within 1 to 3. From
    // level 3 the last step of 1.9 arrives at 2: the fraction does not carry it on to level 1.
    const Step steps[] = {{1, 1}, {1, 1}, {5, 1}, {-1, 2}, {-7, 3}, {-1, 3}, {1.9f, 2}};
    for (const Step& s : steps) {
        camera.IncZoom(s.step);
        EXPECT_EQ(camera.GetCurrentZoom(), s.level) << s.step;
    }
    // Stored unchecked, used clamped.
    camera.SetCurrentZoom(9);
    EXPECT_EQ(camera.GetCurrentZoom(), 9u);
    // Only the distance uses the clamped level: 9 counts as 3 and gives 300 + 50, 0 counts as 1
    // and gives 100 + 50. The stored number stays as it was set, and SaveConfig writes that 0 out
    // unchanged.
    camera.Compute(0.1f);
    EXPECT_FLOAT_EQ(camera.GetDistance(), 350.0f);
    camera.SetCurrentZoom(0);
    camera.Compute(0.1f);
    EXPECT_FLOAT_EQ(camera.GetDistance(), 150.0f);

    LuaPlus::LuaObject saved;
    saved.AssignNewTable(lua.state);
    camera.SaveConfig(saved);
    EXPECT_EQ(saved["ZoomLevel"].GetInteger(), 0);
    camera.LoadConfig(lua.Table("{ZoomLevel = 2}"));
    EXPECT_EQ(camera.GetCurrentZoom(), 2u);
}

TEST_F(ThirdPersonCameraTest, PlacementBehindTheElement)
{
    {
        // No levels, no distance map: the margin alone.
        Meridel::ThirdPersonCamera camera("tp", avatar.get(), nullptr, 0.1f);
        ASSERT_TRUE(camera.ConstructFromConfig(lua.Table("{}")));
        camera.Compute(0.1f);
        EXPECT_FLOAT_EQ(camera.GetDistance(), 50.0f);
        ExpectNear(camera.GetPos(), SPM::V3d(0, 0, -50));
        ExpectNear(camera.GetDir(), SPM::V3d(0, 0, 1));
    }
    {
        Meridel::ThirdPersonCamera camera("tp", avatar.get(), nullptr, 0.1f);
        // Without zoom levels the distance comes from the "distances" entry. The margin is set to
        // 0 here, since the default of 50 would otherwise be added to the 300.
        ASSERT_TRUE(camera.ConstructFromConfig(lua.Table(
            "{distances = {0, 1, 300, 300}, viewpointmargin = 0, relativePos = {0, 20, 0}, isLimitYaw = false,"
            "yaw = 90}")));
        camera.Compute(0.1f);
        EXPECT_FLOAT_EQ(camera.GetDistance(), 300.0f);
        ExpectNear(camera.GetLookAt(), SPM::V3d(0, 20, 0));
        // The yaw turns the position about the look-at point, not the view.
        EXPECT_NEAR(std::fabs(camera.GetPos().x), 300.0f, 1e-2f);
        EXPECT_NEAR(camera.GetPos().y, 20.0f, 1e-3f);
        ExpectNear(camera.GetDir(), SPM::V3d(0, 0, 1));
    }
}

// Hands contacts in directly, so no collider is needed. The nearest usable contact wins, and the
// camera stops the margin short of it: 200 - 10 = 190. For a contact at 5 the same sum would be
// negative, so the nearest view point of 20 takes over, even though that lies beyond the contact.
TEST_F(ThirdPersonCameraTest, RayContactsPullTheCameraIn)
{
    Meridel::ThirdPersonCamera camera("tp", avatar.get(), nullptr, 0.1f);
    ASSERT_TRUE(camera.ConstructFromConfig(
        lua.Table("{zoomLevels = {500}, viewpointmargin = 10, viewpointnearest = 20}")));
    camera.OnSelect(nullptr);
    camera.Compute(0.1f);
    const SPM::V3d direction(0, 0, -1);
    // A contact on the look-at point itself is left out.
    camera.ApplyRayContacts({SPM::V3d(0, 0, 0), SPM::V3d(0, 0, -200), SPM::V3d(0, 0, -300)}, direction);
    EXPECT_TRUE(camera.IsHit());
    ExpectNear(camera.GetCameraPosition(), SPM::V3d(0, 0, -190));
    // Never nearer than the nearest view point.
    camera.ApplyRayContacts({SPM::V3d(0, 0, -5)}, direction);
    ExpectNear(camera.GetCameraPosition(), SPM::V3d(0, 0, -20));
}

TEST_F(ThirdPersonCameraTest, CollisionsAgainstThePhysics)
{
    MeridelTest::PhysicsWorld physics;
    // A sphere too small to matter: the ray alone places the camera.
    LSD::Object* collider = physics.MakeCollider(0.01f);
    {
        Meridel::ThirdPersonCamera camera("tp", avatar.get(), collider, 0.1f);
        ASSERT_NE(camera.GetRay(), nullptr);
        ASSERT_NE(camera.GetSphere(), nullptr);
        ASSERT_TRUE(camera.ConstructFromConfig(lua.Table("{zoomLevels = {100}, viewpointmargin = 0,"
                                                         "viewpointnearest = 1}")));
        camera.OnSelect(nullptr);
        // Nothing in the way.
        camera.Compute(0.1f);
        EXPECT_FALSE(camera.IsHit());
        ExpectNear(camera.GetPos(), SPM::V3d(0, 0, -100));
        // The ray has to reach exactly as far as the camera wants to go; a shorter one would miss
        // obstacles close to the camera.
        EXPECT_FLOAT_EQ(camera.GetRay()->GetLength(), 100.0f);

        // A wall of radius 10 around (0, 0, -60): the ray meets it at -50.
        physics.MakeObstacle("rock", SPM::V3d(0, 0, -60), 10.0f);
        camera.Compute(0.1f);
        EXPECT_TRUE(camera.IsHit());
        EXPECT_NEAR(camera.GetPos().z, -50.0f, 0.5f);
        EXPECT_GT(camera.GetPos().z, -51.0f);
    }
    {
        // Without a ray only the sphere pushes the camera out of the obstacle.
        LSD::Object* sphereOnly = physics.MakeCollider(5.0f, false);
        Meridel::ThirdPersonCamera camera("tp", avatar.get(), sphereOnly, 0.1f);
        EXPECT_EQ(camera.GetRay(), nullptr);
        ASSERT_TRUE(camera.ConstructFromConfig(lua.Table("{zoomLevels = {53}, viewpointmargin = 0}")));
        camera.OnSelect(nullptr);
        camera.Compute(0.1f);
        EXPECT_TRUE(camera.IsHit());
        // The rock ends at -50: the camera's sphere of 5 at -53 is pushed
        // back toward the look-at point along the contact normal.
        EXPECT_GT(camera.GetPos().z, -50.0f);
        EXPECT_LT(camera.GetPos().z, -45.0f);
        EXPECT_NEAR(camera.GetPos().x, 0.0f, 1e-3f);
    }
}

TEST_F(ThirdPersonCameraTest, SmoothCameras)
{
    {
        // No smoothing time: no lag.
        Meridel::SmoothThirdPersonCamera camera("s", avatar.get(), nullptr, 0.1f);
        ASSERT_TRUE(camera.ConstructFromConfig(lua.Table("{zoomLevels = {100}, viewpointmargin = 0,"
                                                         "positionSmoothCoef = 0}")));
        camera.OnSelect(nullptr);
        camera.Compute(0.1f);
        ExpectNear(camera.GetPos(), SPM::V3d(0, 0, -100));
        // The avatar moves 30 sideways between two frames, and the camera must have moved by the
        // full 30 in the very next one.
        avatar->GetTransform().SetPosition(30.0f, 0.0f, 0.0f);
        camera.Compute(0.1f);
        ExpectNear(camera.GetPos(), SPM::V3d(30, 0, -100));
        avatar->GetTransform().SetPosition(0.0f, 0.0f, 0.0f);
    }
    Meridel::SmoothThirdPersonCamera first("first", avatar.get(), nullptr, 0.1f);
    ASSERT_TRUE(first.ConstructFromConfig(lua.Table("{zoomLevels = {100}, viewpointmargin = 0,"
                                                    "positionSmoothCoef = 1}")));
    first.OnSelect(nullptr);
    first.Compute(0.1f);
    // The first frame jumps to the offset.
    ExpectNear(first.GetPos(), SPM::V3d(0, 0, -100));

    Meridel::SmoothThirdPersonCamera second("second", avatar.get(), nullptr, 0.1f);
    ASSERT_TRUE(second.ConstructFromConfig(lua.Table("{zoomLevels = {300}, viewpointmargin = 0,"
                                                     "positionSmoothCoef = 1}")));
    second.OnSelect(&first);
    // The step is kept tiny so that the starting point can be seen: after 0.001 s the camera is
    // still within 1 of the -100 taken over from the first camera, although its own offset is
    // -300.
    second.Compute(0.001f);
    // Continues from the previous smooth camera, then moves off toward its own offset.
    EXPECT_NEAR(second.GetPos().z, -100.0f, 1.0f);
    // One more second in ten steps takes the camera well on its way, but with a smoothing
    // coefficient of 1 it must neither arrive nor overshoot.
    for (int i = 0; i < 10; ++i)
        second.Compute(0.1f);
    EXPECT_LT(second.GetPos().z, -150.0f);
    EXPECT_GT(second.GetPos().z, -300.0f);

    // After another kind: straight to the offset.
    Meridel::ThirdPersonCamera plain("plain", avatar.get(), nullptr, 0.1f);
    ASSERT_TRUE(plain.ConstructFromConfig(lua.Table("{zoomLevels = {100}, viewpointmargin = 0}")));
    // Gives the plain camera a real position at -100. Had the third camera continued from there,
    // it would not stand at -300 after a single frame.
    plain.Compute(0.1f);
    Meridel::SmoothThirdPersonCamera third("third", avatar.get(), nullptr, 0.1f);
    ASSERT_TRUE(third.ConstructFromConfig(lua.Table("{zoomLevels = {300}, viewpointmargin = 0,"
                                                    "positionSmoothCoef = 1}")));
    third.OnSelect(&plain);
    third.Compute(0.1f);
    ExpectNear(third.GetPos(), SPM::V3d(0, 0, -300));
    EXPECT_TRUE(third.IsSmooth());
    EXPECT_FALSE(plain.IsSmooth());
}

// Calls the camera's methods through its Lua object. SetCurrentZoom stores 7 unclamped from a
// script too, although there are only two levels. Switching the smoothing off leaves a smoothing
// time of 0.01, not 0.
TEST_F(ThirdPersonCameraTest, ScriptFunctions)
{
    auto* camera = new Meridel::SmoothThirdPersonCamera("s", avatar.get(), nullptr, 0.1f);
    ASSERT_TRUE(camera->ConstructFromConfig(lua.Table("{zoomLevels = {10, 20}}")));
    lua.state->GetGlobals().SetObject("cam", camera->GetLuaObject(lua.state));
    ASSERT_TRUE(lua.Run("cam:IncZoom(-1); level = cam:GetCurrentZoom(); count = cam:GetMaxZoomLevel();"
                        "cam:EnableSmooth(false); cam:SetCurrentZoom(7); stored = cam:GetCurrentZoom()"))
        << lua.lastError;
    EXPECT_EQ(lua.Global("level").GetInteger(), 2);
    EXPECT_EQ(lua.Global("count").GetInteger(), 2);
    EXPECT_EQ(lua.Global("stored").GetInteger(), 7);
    EXPECT_FLOAT_EQ(camera->GetSmoother().smoothTime, 0.01f);
    delete camera;
}

} // namespace
