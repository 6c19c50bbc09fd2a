/*
 * Checks camera movement without a director: CameraMvt against a stub game, and AnimatedCameraman
 * against animations written as XML text in the tests. For CameraMvt a test sets the target in
 * StubMovement, calls Compute and reads the pose back from the camera's local matrix. For
 * AnimatedCameraman the text goes through Construct into keys with times in milliseconds; an
 * animation is then started by name before Compute moves the camera along it. What a method
 * refuses shows in the captured log and in the state read afterwards.
 */
#include "library/dev/src/camera/AnimatedCameraman.h"
#include "library/dev/src/camera/CameraMvt.h"

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "library/dev/src/camera/MovementInterfaces.h"
#include "platform/luaplus/LuaObject.h"
#include "library/dev/src/testsupport/LogCapture.h"
#include "library/dev/src/xml/Document.h"
#include "library/dev/src/xml/LoadXmlOrBinaryFile.h"
#include "library/dev/src/xml/Parser.h"

using SPM::Mtx3;
using SPM::Mtx4x3;
using SPM::V3d;

namespace {

// hasTarget, position and head are what the game would answer and are set by the test; selected
// and nextCalls record what the camera asked for, with -1 meaning no selection yet.
// GetTargetPosition fills out even when it answers false, so hasTarget alone decides whether the
// position counts.
struct StubMovement : Camera::GameCameraMovementInterface
{
    void GetTargetMatrix(Mtx4x3& out) override { out = head; }
    bool GetTargetPosition(V3d& out) override
    {
        out = position;
        return hasTarget;
    }
    bool HasTarget() override { return hasTarget; }
    SPM::CameraNode* GetCurrentCameraNode() override { return nullptr; }
    void SelectCameramanByIndex(int32_t index) override { selected = index; }
    void SetNextCameraman() override { ++nextCalls; }
    LuaPlus::LuaState* GetLuaState() override { return nullptr; }

    bool hasTarget = true;
    V3d position;
    Mtx4x3 head;
    int32_t selected = -1;
    int nextCalls = 0;
};

void ExpectNear(const V3d& expected, const V3d& actual, float tolerance = 1e-2f)
{
    EXPECT_NEAR(expected.x, actual.x, tolerance);
    EXPECT_NEAR(expected.y, actual.y, tolerance);
    EXPECT_NEAR(expected.z, actual.z, tolerance);
}

bool Construct(Camera::Cameraman& cameraman, const std::string& text)
{
    std::unique_ptr<XML::Document> document(XML::LoadXmlBuffer(text.data(), text.size()));
    EXPECT_TRUE(document) << text;
    if (!document)
        return false;
    // The element belongs to the document, so the cameraman is built before the document is
    // released.
    const bool result = cameraman.ConstructFromXMLElement(*document->GetRoot());
    document->Release();
    return result;
}

// A key at x along the axis with identity rotation (as the file holds it).
std::string Key(float x)
{
    // The rotation rows are a half turn about Y, which loading turns into the identity that the
    // tests expect. The position stands in the last row: Key(100) is the point (100, 0, 0).
    return "<mtx>-1 0 0 0 0 1 0 0 0 0 -1 0 " + std::to_string(x) + " 0 0 1</mtx>";
}

std::string AnimatedText(const std::string& animations)
{
    return "<camera name=\"anim\"><mtx>1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1</mtx><animations>" + animations +
           "</animations></camera>";
}

} // namespace

TEST(CameraMovementTest, ModesByNameAndTheirFollowing)
{
    TST::LogCapture log;
    StubMovement movement;
    Camera::CameraMvt camera(movement);
    EXPECT_STREQ("Follow", camera.GetCameraModeLUA());

    // Follow: fixed yaw 45 and distance 650 around the player, keeping the pitch about X.
    camera.SetPitchYawRoll(0.0f, 0.0f, 0.0f);
    camera.Compute(0.016f);
    Mtx4x3 expected;
    // The target is at the origin, so the camera belongs on a circle of radius 650 around it. With
    // pitch 0 and yaw 45 that means height 0 and 650 * 0.7071, about 459.6, along each of x and z,
    // sign aside.
    expected.SetOrbit(V3d(), 0.0f, 45.0f, 650.0f);
    const Mtx4x3& followed = camera.GetCamera().GetLocalMatrix();
    ExpectNear(expected.pos, followed.pos);
    EXPECT_NEAR(0.0f, followed.pos.y, 1e-3f);
    EXPECT_NEAR(650.0f, followed.pos.GetLength(), 1e-2f);

    camera.SetCameraModeLUA("Free");
    EXPECT_STREQ("Free", camera.GetCameraModeLUA());
    EXPECT_TRUE(camera.IsFree());
    movement.position = V3d(1000.0f, 0.0f, 0.0f);
    camera.Compute(0.016f);
    ExpectNear(expected.pos, camera.GetCamera().GetLocalMatrix().pos);

    // Mode names are case sensitive. The refused name leaves 'Free' as the reported mode but ends
    // the free state, so IsFree answers false afterwards.
    camera.SetCameraModeLUA("free");
    EXPECT_TRUE(log.Contains("unknown camera mode", "ERROR", "Quarrow.Camera"));
    EXPECT_STREQ("Free", camera.GetCameraModeLUA());
    EXPECT_FALSE(camera.IsFree());

    camera.SetCameraModeLUA("Fps");
    movement.head = Mtx4x3(Mtx3::RotY(30.0f), V3d(1.0f, 2.0f, 3.0f));
    camera.Compute(0.016f);
    ExpectNear(V3d(1.0f, 2.0f, 3.0f), camera.GetCamera().GetLocalMatrix().pos);

    // Fixed, or no target: nothing moves.
    camera.SetFixed(true);
    movement.head.pos = V3d(9.0f, 9.0f, 9.0f);
    camera.Compute(0.016f);
    ExpectNear(V3d(1.0f, 2.0f, 3.0f), camera.GetCamera().GetLocalMatrix().pos);
    // Fixed is taken back before the target goes, so that the missing target alone can be what
    // holds the camera.
    camera.SetFixed(false);
    movement.hasTarget = false;
    camera.Compute(0.016f);
    ExpectNear(V3d(1.0f, 2.0f, 3.0f), camera.GetCamera().GetLocalMatrix().pos);

    camera.SetCamera(4);
    camera.SetNextCamera();
    EXPECT_EQ(4, movement.selected);
    EXPECT_EQ(1, movement.nextCalls);
}

TEST(CameraMovementTest, ScriptParametersAreTheTwoFlagsOnly)
{
    TST::LogCapture log;
    StubMovement movement;
    Camera::CameraMvt camera(movement);
    camera.RegisterParameters();
    // The pointer leads to the camera's own flag: writing through it changes what IsFixed answers.
    // A misspelt name gives null and a warning, so callers have to check the result.
    bool* fixed = camera.FindParameter("IsFixed");
    ASSERT_NE(nullptr, fixed);
    *fixed = true;
    EXPECT_TRUE(camera.IsFixed());
    EXPECT_EQ(nullptr, camera.FindParameter("IsFixd"));
    EXPECT_TRUE(log.Contains("Unknown camera parameter IsFixd", "WARN"));
}

// In Follow mode the camera keeps its own field of view of 60 when selected; in Free mode it takes
// the 70 of the previous cameraman.
TEST(CameraMovementTest, FreeCameraTakesOverThePreviousOne)
{
    StubMovement movement;
    Camera::CameraMvt camera(movement);
    Camera::Cameraman previous;
    previous.SetFOV(70.0f);
    camera.OnSelect(&previous);
    EXPECT_FLOAT_EQ(60.0f, camera.GetFOV());
    camera.SetCameraModeLUA("Free");
    camera.OnSelect(&previous);
    EXPECT_FLOAT_EQ(70.0f, camera.GetFOV());
}

// Speed is in keys per second: 10 puts the keys 1000 / 10 = 100 ms apart, so three keys last 200
// ms. An unreadable speed falls back to 25, which is 40 ms. The numbers in the warnings count from
// 0.
TEST(CameraMovementTest, AnimationsLoadWithTheirKeyTimesAndWarnings)
{
    TST::LogCapture log;
    Camera::AnimatedCameraman cameraman;
    cameraman.SetName("anim");
    ASSERT_TRUE(Construct(cameraman, AnimatedText("<animation name=\"a\" speed=\"10\">" + Key(0) + Key(100) + Key(200) +
                                                  "</animation>"
                                                  "<animation name=\"f\" speed=\"fast\">" + Key(0) + Key(1) +
                                                  "</animation>"
                                                  "<animation>" + Key(0) + "</animation>"
                                                  "<animation>" + Key(5) + "</animation>")));
    const auto& animations = cameraman.GetAnimations();
    // Four animations are written and three kept: both nameless ones get the same default name,
    // and the first one stays. Its key at 0, not 5, shows which.
    ASSERT_EQ(3u, animations.size());
    const auto& keys = animations.at("a").GetKeys();
    ASSERT_EQ(3u, keys.size());
    EXPECT_FLOAT_EQ(100.0f, keys[1].time);
    EXPECT_FLOAT_EQ(200.0f, animations.at("a").GetDuration());
    EXPECT_FLOAT_EQ(40.0f, animations.at("f").GetKeys()[1].time);
    ExpectNear(V3d(0.0f, 0.0f, 0.0f), animations.at("DefaultCameraAnimName").GetKeys()[0].value.pos);
    EXPECT_TRUE(log.Contains("In camera 'anim' animations loading, animation N°'1' 's speed is not a float, setting to 25 fps !",
                             "WARN"));
    EXPECT_TRUE(log.Contains("In camera 'anim' animations loading, animation N°'2' has no name !", "WARN"));
    EXPECT_TRUE(log.Contains(
        "In camera 'anim' animations loading, animation N°'3' has the same name as one of the previous animations !",
        "WARN"));

    // Halfway between keys 2 and 3 at 150 ms.
    cameraman.PlayAnimation("a");
    cameraman.Compute(150.0f);
    ExpectNear(V3d(150.0f, 0.0f, 0.0f), cameraman.GetCamera().GetLocalMatrix().pos);
    EXPECT_TRUE(Mtx3::IsRelativelyEqual(Mtx3::Identity(), cameraman.GetCamera().GetLocalMatrix()));

    cameraman.PlayAnimation("none");
    EXPECT_TRUE(log.Contains("In camera 'anim', there is no animation 'none' !", "WARN"));
}

TEST(CameraMovementTest, PlaybackEndsOnceAndLoopsWrapTheStartTime)
{
    TST::LogCapture log;
    Camera::AnimatedCameraman cameraman;
    cameraman.SetName("anim");
    ASSERT_TRUE(Construct(cameraman, AnimatedText("<animation name=\"once\" speed=\"10\">" + Key(0) + Key(100) + Key(200) +
                                                  "</animation><animation name=\"loop\" speed=\"10\" loop=\"true\">" +
                                                  Key(0) + Key(100) + Key(200) +
                                                  "</animation><animation name=\"one\" loop=\"true\">" + Key(7) +
                                                  "</animation>")));
    std::unique_ptr<LuaPlus::LuaState, void (*)(LuaPlus::LuaState*)> lua(LuaPlus::LuaState::Create(true),
                                                                        &LuaPlus::LuaState::Destroy);
    ASSERT_EQ(0, lua->DoString("ends = 0 function onEnd() ends = ends + 1 end"));
    const auto ends = [&lua] { return lua->GetGlobals()["ends"].GetInteger(); };
    float endedAt = 0.0f;
    cameraman.PlayAnimation("once");
    cameraman.SetOnAnimEndFunction(lua->GetGlobals()["onEnd"]);
    // AdvanceTime runs the end function when the coming step would reach the end, and Compute
    // moves the clock. After twelve steps the time is 192, and 192 + 16 = 208 passes the length of
    // 200, so the function runs while GetTime still answers 192.
    while (cameraman.IsPlaying()) {
        cameraman.AdvanceTime(16.0f);
        if (ends() == 1 && endedAt == 0.0f)
            endedAt = cameraman.GetTime();
        cameraman.Compute(16.0f);
    }
    EXPECT_EQ(1, ends());
    EXPECT_TRUE(cameraman.GetOnAnimEndFunction().IsNil()); // one shot
    EXPECT_FLOAT_EQ(192.0f, endedAt); // called before the step that reaches 208
    EXPECT_FLOAT_EQ(208.0f, cameraman.GetTime());
    EXPECT_TRUE(cameraman.IsAtEnd());
    // Past the end the last key holds: the time is 208, but the position stays at 200.
    ExpectNear(V3d(200.0f, 0.0f, 0.0f), cameraman.GetCamera().GetLocalMatrix().pos);

    // Set while paused: runs in the next frame, once.
    cameraman.SetOnAnimEndFunction(lua->GetGlobals()["onEnd"]);
    cameraman.AdvanceTime(16.0f);
    cameraman.AdvanceTime(16.0f);
    EXPECT_EQ(2, ends());

    // A failing end function is reported and playback goes on.
    ASSERT_EQ(0, lua->DoString("function broken() error('no end') end"));
    // The function is dropped after its one run even when it raises an error, so a broken script
    // is reported once and not in each frame.
    cameraman.SetOnAnimEndFunction(lua->GetGlobals()["broken"]);
    cameraman.AdvanceTime(16.0f);
    EXPECT_TRUE(log.Contains("Exception stack trace:", "ERROR"));
    EXPECT_TRUE(cameraman.GetOnAnimEndFunction().IsNil());

    // The looping animation lasts 200 ms, so 450 wraps to 450 - 2 * 200 = 50. The one without a
    // loop cannot wrap: it warns, stops and leaves the time at 0.
    cameraman.PlayAnimationFromTime("loop", 450.0f);
    EXPECT_FLOAT_EQ(50.0f, cameraman.GetTime());
    cameraman.PlayAnimationFromTime("once", 450.0f);
    EXPECT_FALSE(cameraman.IsPlaying());
    EXPECT_FLOAT_EQ(0.0f, cameraman.GetTime());
    EXPECT_TRUE(log.Contains("In camera 'anim', animation 'once' 's length < time !", "WARN"));
    // A single key lasts 0 ms: no period, start at 0.
    cameraman.PlayAnimationFromTime("one", 450.0f);
    EXPECT_FLOAT_EQ(0.0f, cameraman.GetTime());
}

TEST(CameraMovementTest, OffsetStaysForLaterAnimations)
{
    Camera::AnimatedCameraman cameraman;
    ASSERT_TRUE(Construct(cameraman, AnimatedText("<animation name=\"a\" speed=\"10\">" + Key(0) + Key(100) +
                                                  "</animation><animation name=\"b\" speed=\"10\">" + Key(50) +
                                                  Key(60) + "</animation>")));
    // Playing places the camera on the first key at once, without a Compute, and adds the offset.
    // The offset belongs to the cameraman, not the animation, so b starts at 50 along x and still
    // at 10 along y.
    cameraman.PlayAnimationWithOffset("a", V3d(0.0f, 10.0f, 0.0f));
    ExpectNear(V3d(0.0f, 10.0f, 0.0f), cameraman.GetCamera().GetLocalMatrix().pos);
    cameraman.PlayAnimation("b");
    ExpectNear(V3d(50.0f, 10.0f, 0.0f), cameraman.GetCamera().GetLocalMatrix().pos);

    // Pitch and yaw never turn it.
    cameraman.ModifyPitch(30.0f);
    EXPECT_TRUE(Mtx3::IsRelativelyEqual(Mtx3::Identity(), cameraman.GetCamera().GetLocalMatrix()));
}

// With nothing playing the controls warn, and the speed stays at 1 instead of taking the 2.
TEST(CameraMovementTest, ControlsWithoutAnimationWarn)
{
    TST::LogCapture log;
    Camera::AnimatedCameraman cameraman;
    cameraman.SetName("anim");
    cameraman.Pause();
    cameraman.Continue();
    cameraman.SetAnimationSpeed(2.0f);
    cameraman.SetIsPaused(false);
    EXPECT_TRUE(log.Contains("In camera 'anim', there is no animation playing !", "WARN"));
    EXPECT_TRUE(log.Contains("In camera 'anim', there is no animation paused !", "WARN"));
    EXPECT_TRUE(log.Contains("In camera 'anim', no animation is playing !", "WARN"));
    EXPECT_TRUE(log.Contains("There is no animation playing for camera 'anim' !", "WARN"));
    EXPECT_FLOAT_EQ(1.0f, cameraman.GetAnimationSpeed());
}
