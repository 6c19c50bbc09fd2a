/*
 * Builds cameras from Lua tables, XML elements and script calls, steps them by hand with Compute,
 * OnSelect and OnDeselect, and compares what the getters return with values worked out in advance.
 * Time passes just by the seconds given to Compute, so positions along a trajectory are exact
 * fractions of its period. The Lua fixture supplies the configuration tables and also runs the
 * scripts that reach trajectories and cameras through their Lua objects. Configuration precedes
 * the first Compute, because the maps, trajectories and hot points that Compute works from are set
 * there.
 */
#include "meridel/src/Camera.h"

#include <cmath>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "meridel/src/Trajectory.h"
#include "meridel/src/TrajectoryManager.h"
#include "meridel/src/tests/support/CityFixtures.h"
#include "library/dev/src/sys/Symbol.h"
#include "library/dev/src/testsupport/LogCapture.h"

namespace {

using MeridelTest::ParseXml;
using TST::LogCapture;

// Compares axis by axis, so a failure shows which component is off. The default tolerance absorbs
// rounding from angle and matrix arithmetic; callers widen it where a result goes through
// normalizing or interpolation. A mismatch does not stop the test.
void ExpectNear(const SPM::V3d& actual, const SPM::V3d& expected, float tolerance = 1e-4f)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

TEST(ClampedLinearMapTest, Law)
{
    struct Case
    {
        float x0, x1, y0, y1, v, expected;
    };
    // Between the inputs the output is interpolated: for {0, 10, 60, 90} at 5 it is 60 + 5/10 * 30
    // = 75. Outside them the nearer output holds, so -1 gives 60 and 20 gives 90.
    const Case cases[] = {
        {0, 0, 7, 7, -5, 7},   {0, 0, 7, 7, 0, 7},      {0, 0, 7, 7, 100, 7},
        {0, 10, 60, 90, -1, 60}, {0, 10, 60, 90, 5, 75}, {0, 10, 60, 90, 20, 90},
        {0, 10, 60, 90, 10, 90},
        // Both inputs equal: a step, never a division by zero.
        {3, 3, 1, 2, 2, 1},    {3, 3, 1, 2, 3, 1},      {3, 3, 1, 2, 3.5f, 2},
    };
    for (const Case& c : cases) {
        const Meridel::ClampedLinearMap map(c.x0, c.x1, c.y0, c.y1);
        const float value = map.Evaluate(c.v);
        // With equal inputs, a plain interpolation at v = 3 would compute 0/0, which is NaN. The
        // rows expect the first output at the shared input itself and the second just above it.
        EXPECT_FALSE(std::isnan(value));
        EXPECT_FLOAT_EQ(value, c.expected) << c.x0 << " " << c.x1 << " " << c.y0 << " " << c.y1 << " at " << c.v;
    }
}

class CameraTest : public ::testing::Test
{
protected:
    // Google Test builds a new fixture object for each test, so globals set by one test's script
    // do not reach another.
    MeridelTest::LuaFixture lua;
};

TEST_F(CameraTest, ConfigurationMapsAndLimits)
{
    {
        // No "shake": never shakes; no "fov": a following camera's map gives 0.
        Meridel::TrackingCamera camera("t", nullptr, 0.1f);
        ASSERT_TRUE(camera.ConstructFromConfig(lua.Table("{}")));
        EXPECT_FLOAT_EQ(camera.GetShakeMap().Evaluate(100.0f), 0.0f);
        EXPECT_FLOAT_EQ(camera.GetShakeIntensity(), 0.0f);
        camera.Compute(0.1f);
        EXPECT_FLOAT_EQ(camera.GetFOV(), 0.0f);
    }
    {
        Meridel::TrackingCamera camera("t", nullptr, 0.1f);
        // Both outputs of this shake map are 3, so the intensity is 3 whatever the input. The
        // field of view of 40 is the first output of its map, which means the input here is at or
        // below 0.
        ASSERT_TRUE(camera.ConstructFromConfig(lua.Table("{fov = {0, 10, 40, 80}, shake = {0, 1, 3, 3}}")));
        camera.Compute(0.1f);
        EXPECT_FLOAT_EQ(camera.GetFOV(), 40.0f);
        EXPECT_FLOAT_EQ(camera.GetShakeIntensity(), 3.0f);
        // A table of another length leaves the shake map.
        ASSERT_TRUE(camera.ConstructFromConfig(lua.Table("{fov = 50, shake = {1, 2}}")));
        // The same camera is configured a second time, so a shake of 3 can come just from the
        // earlier table. A plain number for fov acts as a constant.
        camera.Compute(0.1f);
        EXPECT_FLOAT_EQ(camera.GetFOV(), 50.0f);
        EXPECT_FLOAT_EQ(camera.GetShakeIntensity(), 3.0f);
    }
    {
        // "fov" sets only the map, which a static camera never reads.
        Meridel::StaticCamera camera("s", 0.1f);
        ASSERT_TRUE(camera.ConstructFromConfig(lua.Table("{fov = 90}")));
        // 60 is what the camera holds while no field of view has been set on it directly, as the
        // Fov parameter or SetFOV would do.
        EXPECT_FLOAT_EQ(camera.GetFOV(), 60.0f);
    }
    {
        // Limits on by default, both 0.
        Meridel::StaticCamera camera("s", 0.1f);
        // With both limits at 0 the permitted range is a single value, so 30 is clamped to 0.
        camera.SetPitch(30.0f);
        EXPECT_FLOAT_EQ(camera.GetPitch(), 0.0f);
        // The limits have to take effect before the angles in the same table: under the initial 0
        // to 0 range, a pitch of 35 and a yaw of 200 would both end up as 0.
        ASSERT_TRUE(camera.ConstructFromConfig(
            lua.Table("{pitchMin = -10, pitchMax = 40, pitch = 35, isLimitYaw = false, yaw = 200, group = 'G'}")));
        EXPECT_FLOAT_EQ(camera.GetPitch(), 35.0f);
        EXPECT_FLOAT_EQ(camera.GetYaw(), 200.0f);
        EXPECT_EQ(camera.GetGroup(), "G");
        // Narrowing the limits does not touch the stored pitch. 35 stays although the maximum is
        // now 20, and the next SetPitch is the one that clamps.
        camera.SetPitchLimits(0.0f, 20.0f);
        EXPECT_FLOAT_EQ(camera.GetPitch(), 35.0f);
        camera.SetPitch(35.0f);
        EXPECT_FLOAT_EQ(camera.GetPitch(), 20.0f);
    }
}

TEST_F(CameraTest, DirectionFollowsPitchAndYaw)
{
    // Both limits are switched off because the default range of 0 to 0 would swallow the 90 degree
    // turns below.
    Meridel::StaticCamera camera("s", 0.1f);
    ASSERT_TRUE(camera.ConstructFromConfig(lua.Table("{isLimitYaw = false, isLimitPitch = false, position = {1, 2, 3},"
                                                     "at = {0, 0, 1}, up = {0, 1, 0}}")));
    ExpectNear(camera.GetPos(), SPM::V3d(1, 2, 3));
    ExpectNear(camera.GetDir(), SPM::V3d(0, 0, 1));
    // Yaw turns the view about the up axis: 90 degrees carry a view along +Z to +X and leave up
    // where it was.
    camera.SetYaw(90.0f);
    ExpectNear(camera.GetDir(), SPM::V3d(1, 0, 0));
    EXPECT_NEAR(camera.GetUp().y, 1.0f, 1e-4f);
    camera.SetYaw(0.0f);
    camera.SetPitch(90.0f);
    // The absolute value accepts a view straight up or straight down, so the sign of pitch is not
    // fixed by this check.
    EXPECT_NEAR(std::fabs(camera.GetDir().y), 1.0f, 1e-4f);

    // A locked position stays while the view moves on.
    camera.LockPosition(true);
    camera.SetPos(SPM::V3d(9, 9, 9));
    ExpectNear(camera.GetPos(), SPM::V3d(1, 2, 3));
    // The position set under the lock was remembered, not dropped: unlocking brings out (9, 9, 9)
    // without another SetPos.
    camera.LockPosition(false);
    ExpectNear(camera.GetPos(), SPM::V3d(9, 9, 9));
}

TEST_F(CameraTest, StaticCameraFromElement)
{
    {
        LogCapture log;
        Meridel::StaticCamera camera("hall", 0.1f);
        const auto document = ParseXml("<camera name='hall'/>");
        EXPECT_FALSE(camera.ConstructFromElement(*document->GetRoot()));
        EXPECT_EQ(log.Count("Static camera 'hall' has no mtx !?!", "ERROR"), 1);
    }
    {
        Meridel::StaticCamera camera("hall", 0.1f);
        // The matrix is sixteen numbers row by row, with the position 4 5 6 in the last row and
        // the view axis in the third, which is why 0 0 1 is read back as (0, 0, -1). An unknown
        // parameter name does not make the camera fail.
        const auto document = ParseXml("<camera><parameters><param name='Fov' value='45'/>"
                                       "<param name='IsLimitYaw' value='0'/><param name='Group' value='Hall'/>"
                                       "<param name='Unknown' value='x'/></parameters>"
                                       "<mtx>1 0 0 0 0 1 0 0 0 0 1 0 4 5 6 1</mtx></camera>");
        ASSERT_TRUE(camera.ConstructFromElement(*document->GetRoot()));
        EXPECT_FLOAT_EQ(camera.GetFOV(), 45.0f);
        EXPECT_EQ(camera.GetGroup(), "Hall");
        ExpectNear(camera.GetPos(), SPM::V3d(4, 5, 6));
        // Right and at come negated from the files.
        ExpectNear(camera.GetDir(), SPM::V3d(0, 0, -1));
        // The yaw of 30 survives because IsLimitYaw is 0 in the element; the default limits would
        // have clamped it to 0.
        camera.SetYaw(30.0f);
        EXPECT_FLOAT_EQ(camera.GetYaw(), 30.0f);
    }
    // Each value is not wholly a number or flag. '10 deg' shows that trailing text is refused and
    // not read as 10. The matrix in the element is complete, so the parameter is what makes
    // construction fail.
    const char* const badValues[] = {"<param name='Fov' value='wide'/>", "<param name='IsLimitPitch' value='yes'/>",
                                     "<param name='PitchMax' value='10 deg'/>"};
    for (const char* bad : badValues) {
        SCOPED_TRACE(bad);
        LogCapture log;
        Meridel::StaticCamera camera("hall", 0.1f);
        const auto document =
            ParseXml(std::string("<camera><parameters>") + bad + "</parameters><mtx>1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1"
                                                                 "</mtx></camera>");
        EXPECT_FALSE(camera.ConstructFromElement(*document->GetRoot()));
        // The expected text is cut out of the markup: it starts 7 characters after the start of
        // value=', the length of that prefix, and ends before the last quote, giving wide for the
        // first entry.
        EXPECT_EQ(log.Count("Invalid parameter value in camera hall: " +
                                std::string(bad).substr(std::string(bad).find("value='") + 7,
                                                        std::string(bad).rfind('\'') -
                                                            std::string(bad).find("value='") - 7),
                            "ERROR"),
                  1)
            << log.Dump();
    }
}

TEST_F(CameraTest, MovingCameraFollowsItsTrajectories)
{
    Meridel::TrajectoryManager trajectories;
    // The manager's Lua object becomes a global so that the script below can create trajectories
    // in the same manager the cameras are given.
    lua.state->GetGlobals().SetObject("tm", trajectories.GetLuaObject(lua.state));
    ASSERT_TRUE(lua.Run("tm:CreateTrajectoriesFromConfig({"
                        "{name = 'from', class = 'straight', startPos = {0, 0, 0}, endPos = {10, 0, 0}, period = 2},"
                        "{name = 'to', class = 'static', pos = {0, 0, 100}}})"))
        << lua.lastError;
    {
        Meridel::MovingCamera camera("m", 0.1f, &trajectories);
        // No trajectory is called 'none', and one unresolved name is enough to refuse the camera
        // even though 'from' exists.
        EXPECT_FALSE(camera.ConstructFromConfig(lua.Table("{trajectoryrefPos = 'from', trajectoryrefAt = 'none'}")));
    }
    Meridel::MovingCamera camera("m", 0.1f, &trajectories);
    ASSERT_TRUE(camera.ConstructFromConfig(
        lua.Table("{trajectoryrefPos = 'from', trajectoryrefAt = 'to', fov = {0, 1, 35, 70}}")));
    // The field of view is already available after configuration, before any Compute.
    EXPECT_FLOAT_EQ(camera.GetFOV(), 35.0f);
    // One second is half of the period of 2, so the camera is at x = 5. It looks from there to the
    // static target: (0, 0, 100) - (5, 0, 0) = (-5, 0, 100), normalized.
    camera.Compute(1.0f);
    ExpectNear(camera.GetPos(), SPM::V3d(5, 0, 0));
    SPM::V3d expected(-5, 0, 100);
    ExpectNear(camera.GetDir(), expected.Normalize(), 1e-3f);
    // Selecting restarts the camera's clock, which stood at 1 second.
    camera.OnSelect(nullptr);
    EXPECT_FLOAT_EQ(camera.GetTime(), 0.0f);

    // Deleting the trajectories leaves the camera where it was.
    trajectories.DeleteAllTrajectories();
    // Time runs from 0 again, so half a second on the old path would give x = 2.5. Staying at 5
    // shows that the deleted trajectory is no longer followed.
    camera.Compute(0.5f);
    ExpectNear(camera.GetPos(), SPM::V3d(5, 0, 0));

    struct Case
    {
        const char* refs;
        const char* message;
    };
    // The trajectories were deleted above, so 'from' names nothing by now, yet the last two rows
    // still expect the complaint about the type.
    const Case cases[] = {
        {"<trajectoryref type='pos'/>", "Found a trajectoryref with no name in camera 'm' !"},
        {"<trajectoryref name='from'/>", "Found a trajectoryref with no type in camera 'm' !"},
        {"<trajectoryref name='from' type='up'/>", "Found a trajectoryref an unknown type 'up' in camera 'm' !"},
    };
    for (const Case& c : cases) {
        LogCapture log;
        Meridel::MovingCamera bad("m", 0.1f, &trajectories);
        const auto document = ParseXml(std::string("<camera>") + c.refs + "</camera>");
        EXPECT_FALSE(bad.ConstructFromElement(*document->GetRoot()));
        EXPECT_EQ(log.Count(c.message, "ERROR"), 1) << log.Dump();
    }
}

TEST_F(CameraTest, FollowingKinds)
{
    MeridelTest::CityWorld world;
    auto element = world.Make();
    element->GetTransform().SetPosition(0.0f, 0.0f, 10.0f);
    auto* model = new MeridelTest::HotPointModel;
    // The hot point is placed in world coordinates. The element stands at z = 10, so the camera's
    // GetHotPoint, which is relative to the element, gives (0, 1.5, 0).
    model->PlaceHotPoint("Eyes", SPM::V3d(0.0f, 1.5f, 10.0f));
    element->SetModel(model);
    const SYS::Symbol invisible = SYS::Symbol::FromCString("IsInvisible");

    Meridel::EmbeddedCamera embedded("e", element.get(), 0.1f);
    ASSERT_TRUE(embedded.ConstructFromConfig(lua.Table("{hotPoint = 'Eyes', relativePos = {0, 0.25, 0}}")));
    ExpectNear(embedded.GetHotPoint().pos, SPM::V3d(0, 1.5f, 0));
    // Selecting the embedded camera hides the element it sits in. Deselecting removes the
    // attribute altogether instead of setting it to 0, hence the null check.
    embedded.OnSelect(nullptr);
    EXPECT_EQ(element->GetAttribute(invisible), 1.0);
    embedded.Compute(0.1f);
    // Hot point height 1.5 plus the relative offset 0.25 gives 1.75, taken back to world space at
    // z = 10.
    ExpectNear(embedded.GetPos(), SPM::V3d(0, 1.75f, 10));
    embedded.OnDeselect();
    EXPECT_EQ(element->FindAttribute(invisible), nullptr);

    Meridel::TrackingCamera tracking("t", element.get(), 0.1f);
    ASSERT_TRUE(tracking.ConstructFromConfig(lua.Table("{position = {0, 0, 0}, advance = 0}")));
    tracking.Compute(0.1f);
    ExpectNear(tracking.GetPos(), SPM::V3d(0, 0, 0));
    ExpectNear(tracking.GetDir(), SPM::V3d(0, 0, 1));
    // Advance is the fraction of the way from the configured position to the element: 0 stays, 1
    // reaches z = 10 and 0.5 gives z = 5. The last value also shows that the start is the
    // configured position, since halfway from z = 10 to the element would still be 10.
    tracking.SetAdvance(1.0f);
    tracking.Compute(0.1f);
    ExpectNear(tracking.GetPos(), SPM::V3d(0, 0, 10), 1e-3f);
    tracking.SetAdvance(0.5f);
    tracking.Compute(0.1f);
    ExpectNear(tracking.GetPos(), SPM::V3d(0, 0, 5), 1e-3f);

    // Without an element the steps that need one are skipped.
    Meridel::EmbeddedCamera lonely("l", nullptr, 0.1f);
    EXPECT_TRUE(lonely.ConstructFromConfig(lua.Table("{}")));
    lonely.OnSelect(nullptr);
    lonely.Compute(0.1f);
    lonely.OnDeselect();
    ExpectNear(lonely.GetPos(), SPM::V3d(0, 0, 0));
}

TEST_F(CameraTest, ScriptTable)
{
    // The camera is on the heap so that the test can delete it while the script still holds its
    // table.
    auto* camera = new Meridel::StaticCamera("s", 0.1f);
    lua.state->GetGlobals().SetObject("cam", camera->GetLuaObject(lua.state));
    // The order of the calls matters: 50 is clamped to 20 before it is read and saved, and
    // LoadConfig then sets -5. The saved table therefore holds 20 while the camera itself ends at
    // -5.
    ASSERT_TRUE(lua.Run("cam:SetPitchLimits(-20, 20); cam:SetPitch(50); pitch = cam:GetPitch();"
                        "cam:SetFOV(75); fov = cam:GetFOV(); name = cam:GetName(); group = cam:GetGroupName();"
                        "cam:SetPos({1, 2, 3}); pos = cam:GetPos(); saved = {}; cam:SaveConfig(saved);"
                        "cam:LoadConfig({Pitch = -5}); cam:OnSelect(nil); save = cam:ShouldSave()"))
        << lua.lastError;
    EXPECT_FLOAT_EQ(lua.Global("pitch").GetFloat(), 20.0f);
    EXPECT_FLOAT_EQ(lua.Global("fov").GetFloat(), 75.0f);
    EXPECT_EQ(lua.Global("name").ToString(), "s");
    EXPECT_EQ(lua.Global("group").ToString(), "Global");
    EXPECT_FLOAT_EQ(lua.Global("pos")[3].GetFloat(), 3.0f);
    EXPECT_FLOAT_EQ(lua.Global("saved")["Pitch"].GetFloat(), 20.0f);
    EXPECT_FALSE(lua.Global("save").GetBoolean());
    EXPECT_FLOAT_EQ(camera->GetPitch(), -5.0f);
    // A wrong argument type is a Lua error.
    EXPECT_FALSE(lua.Run("cam:SetPitch('up')"));
    // Deleting the camera clears __object in its table, so a later call through the kept table
    // ends as a Lua error and does not reach the freed object.
    delete camera;
    EXPECT_TRUE(lua.Global("cam")["__object"].IsNil());
    EXPECT_FALSE(lua.Run("cam:GetPitch()"));
}

} // namespace
