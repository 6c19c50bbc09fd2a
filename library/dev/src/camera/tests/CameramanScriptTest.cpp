// The cameramen's script tables, as the director publishes them.
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "library/dev/src/camera/AnimatedCameraman.h"
#include "library/dev/src/camera/CameraDirector.h"
#include "library/dev/src/camera/CameraMvt.h"
#include "library/dev/src/camera/Cameraman.h"
#include "library/dev/src/camera/MovementInterfaces.h"
#include "library/dev/src/gui/WindowHandler.h"
#include "platform/luaplus/LuaObject.h"
#include "library/dev/src/testsupport/LogCapture.h"
#include "library/dev/src/xml/Parser.h"
#include "library/dev/src/camera/tests/support/GuardedChunk.h"

namespace {

// The macro must be defined by the build. Tests append "/Level.cam" to it, so it names a directory
// without needing a final slash.
const std::string kScriptData = LUMEN_TEST_DATA_DIR;

// Plays the game's side for the director: it hands out the Lua state and passes requests to switch
// cameramen back to the director. Both pointers are borrowed from the fixture, which creates and
// destroys what they point to.
struct ScriptMovement : Camera::GameCameraMovementInterface
{
    void GetTargetMatrix(SPM::Mtx4x3& out) override { out = SPM::Mtx4x3::Identity(); }
    bool GetTargetPosition(SPM::V3d& out) override
    {
        out = SPM::V3d();
        return true;
    }
    bool HasTarget() override { return true; }
    SPM::CameraNode* GetCurrentCameraNode() override { return nullptr; }
    // The director pointer is not checked here, so a switch may only be asked for once SetUp has
    // filled it in.
    void SelectCameramanByIndex(int32_t index) override { director->SetCurrentCameraman(index); }
    void SetNextCameraman() override { director->SetNextCameraman(); }
    LuaPlus::LuaState* GetLuaState() override { return state; }

    LuaPlus::LuaState* state = nullptr;
    Camera::CameraDirector* director = nullptr;
};

class CameramanScriptTest : public ::testing::Test
{
protected:
    // The order matters. The director is built with the movement object, which can be asked for
    // its Lua state, so the state exists first. The movement object gets its director pointer
    // before Initialize runs, so calls made back through it from then on find a director.
    void SetUp() override
    {
        movement.state = LuaPlus::LuaState::Create(true);
        director.reset(new Camera::CameraDirector(movement, 800, 600));
        movement.director = director.get();
        director->Initialize(nullptr);
    }

    // The director goes first, while the Lua state it could reach through the movement object
    // still exists.
    void TearDown() override
    {
        director.reset();
        LuaPlus::LuaState::Destroy(movement.state);
    }

    // Runs a chunk; its failure text, or "" when it ran.
    std::string Lua(const std::string& code) { return CameraTest::RunGuardedChunk(movement.state, code); }

    // Assigns the expression to the global "result" and reads that back. A Lua assignment keeps
    // only the first value, so a call returning x and y yields x. Statements have to be wrapped in
    // a function that returns something. If the chunk fails, the failure is recorded and "result"
    // keeps what an earlier call left there.
    double Number(const std::string& expression)
    {
        EXPECT_EQ("", Lua("result = " + expression)) << expression;
        return movement.state->GetGlobals()["result"].ToNumber();
    }

    // Stricter than Lua's own truth test: the result must be a real boolean, so an expression
    // yielding 1 or a string counts as false here.
    bool True(const std::string& expression)
    {
        EXPECT_EQ("", Lua("result = " + expression)) << expression;
        const LuaPlus::LuaObject result = movement.state->GetGlobals()["result"];
        return result.IsBoolean() && result.GetBoolean();
    }

    // Creates a cameraman in group "g" and finds it again by its Lua name. The lookup is
    // dereferenced at once, so the type must be one the director can create. The reference is to
    // the same object scripts act on, which lets tests change it in Lua and check it in C++.
    Camera::Cameraman& Make(const char* type, const char* name)
    {
        director->CreateCameraman(type, name, "g");
        return *director->FindCameramanByLuaName(name);
    }

    // Declared before the director so that it is destroyed after it, since the director is built
    // with it.
    ScriptMovement movement;
    std::unique_ptr<Camera::CameraDirector> director;
};

TEST_F(CameramanScriptTest, EveryCameramanHasTheBaseMethods)
{
    Camera::Cameraman& plain = Make("Cameraman", "plain");
    // Projection and screen rays depend on the viewport. With 800 by 600 the centre is pixel (400,
    // 300), which the ray check below uses.
    plain.GetCamera().SetViewportSize(800.0f, 600.0f);
    ASSERT_EQ("", Lua("c = universe.Cameramen.plain"));
    // Both ends of the range are excluded. A refused angle raises no Lua error; it just leaves the
    // previous 60 in place, which the next check shows.
    for (const char* refused : {"0", "180", "-5"})
        EXPECT_EQ("", Lua(std::string("c:SetFOV(") + refused + ")"));
    EXPECT_DOUBLE_EQ(60.0, Number("c:GetFOV()"));
    EXPECT_DOUBLE_EQ(90.0, Number("(function() c:SetFOV(90) return c:GetFOV() end)()"));
    EXPECT_EQ("", Lua("c:SetNearClip(10) c:SetFarClip(15000)"));
    EXPECT_DOUBLE_EQ(10.0, Number("c:GetNearClip()"));
    // At 0 the depth is far / (far - near), here 15000 / (15000 - 10), so this shows that both
    // clip distances set from Lua reached the camera's projection.
    EXPECT_FLOAT_EQ(15000.0f / 14990.0f, plain.GetCamera().GetDepth(0.0f));

    // An unrotated camera at (1, 2, 3) looks along +z. The point {1, 2, 503} is therefore 500
    // straight ahead, and {1, 2, -500} is 503 behind.
    EXPECT_EQ("", Lua("c:SetMatrix({right = {1, 0, 0}, up = {0, 1, 0}, at = {0, 0, 1}, pos = {1, 2, 3}})"));
    // Lua arrays count from 1, so [2] is y and [3] is z.
    EXPECT_DOUBLE_EQ(2.0, Number("c:GetPos()[2]"));
    EXPECT_DOUBLE_EQ(3.0, Number("c:GetMatrix().pos[3]"));
    EXPECT_TRUE(True("c:IsPointVisible({1, 2, 503}) and not c:IsPointVisible({1, 2, -500})"));
    // The call returns two values, so a function catches both before they are tested.
    EXPECT_TRUE(True("(function() local x, y = c:ProjectOnScreen({1, 2, 503}) return x ~= nil and y ~= nil end)()"));
    EXPECT_TRUE(True("c:ProjectOnScreen({1, 2, -500}) == nil"));
    // The ray through the centre pixel runs along the view direction, so its z part is 1.
    EXPECT_NEAR(1.0, Number("c:GetScreenRayDir3d(400, 300)[3]"), 1e-3);

    EXPECT_EQ("", Lua("c:ModifyPitch(10)"));
    EXPECT_FLOAT_EQ(10.0f, plain.GetPitch());
    // Wrong types and missing arguments raise a Lua error instead of being converted or defaulted.
    // The pitch check afterwards shows that the refused ModifyPitch had no effect.
    for (const char* wrong : {"c:ModifyPitch('up')", "c:SetFOV()", "c:IsPointVisible(3)", "c:SetMatrix(1)"})
        EXPECT_NE(std::string::npos, Lua(wrong).find("bad argument")) << wrong;
    EXPECT_FLOAT_EQ(10.0f, plain.GetPitch());

    // Renaming changes the name on both the Lua and C++ sides, but the entry in universe.Cameramen
    // stays under the name given at creation.
    EXPECT_EQ("", Lua("c:SetName('renamed')"));
    EXPECT_TRUE(True("c:GetName() == 'renamed' and universe.Cameramen.plain == c"));
    EXPECT_EQ("renamed", plain.GetName());
}

// Number keeps only the first result of ProjectOnScreen, so these checks compare x alone.
TEST_F(CameramanScriptTest, ProjectionMirrorsOnARightToLeftScreen)
{
    Make("Cameraman", "plain").GetCamera().SetViewportSize(800.0f, 600.0f);
    ASSERT_EQ("", Lua("c = universe.Cameramen.plain"));
    const double leftToRight = Number("c:ProjectOnScreen({100, 50, 500})");
    GUI::WindowHandler* const gui = GUI::WindowHandler::GetInstance();
    // The width differs from the 800 of the viewport on purpose: x must be mirrored about the
    // GUI's screen width, giving 1024 - x rather than 800 - x.
    gui->SetScreenSize(1024, 768);
    gui->SetRightToLeft(true);
    EXPECT_NEAR(1024.0 - leftToRight, Number("c:ProjectOnScreen({100, 50, 500})"), 1e-3);
    gui->SetRightToLeft(false);
    EXPECT_NEAR(leftToRight, Number("c:ProjectOnScreen({100, 50, 500})"), 1e-3);
    // The window handler is shared by the whole program, so it is released here to keep this
    // screen size from carrying over into later tests.
    GUI::WindowHandler::ReleaseInstance();
}

TEST_F(CameramanScriptTest, ScriptableCameraModesAndFlags)
{
    TST::LogCapture log;
    ASSERT_EQ("", Lua("c = universe.Cameramen.camera0"));
    // The cast is unchecked and relies on the director making "camera0" a CameraMvt during
    // Initialize; no test creates it.
    auto& camera = static_cast<Camera::CameraMvt&>(*director->FindCameramanByLuaName("camera0"));
    EXPECT_TRUE(True("c:GetMode() == 'Follow' and c.IsFree == false and c.IsFixed == false"));
    EXPECT_EQ("", Lua("c:SetMode('Free')"));
    EXPECT_TRUE(True("c:GetMode() == 'Free' and c.IsFree == true"));
    // Mode names are case-sensitive. An unknown one raises no Lua error but is logged. GetMode
    // then still answers 'Free' while IsFree drops to false, so the flag cannot be worked out from
    // the mode name.
    EXPECT_EQ("", Lua("c:SetMode('free')"));
    EXPECT_TRUE(log.Contains("unknown camera mode", "ERROR"));
    EXPECT_TRUE(True("c:GetMode() == 'Free' and c.IsFree == false"));

    // Only a real boolean sets a flag; the number 1 is ignored without an error, though Lua itself
    // would treat it as true.
    EXPECT_EQ("", Lua("c.IsFixed = 1"));
    EXPECT_FALSE(camera.IsFixed());
    EXPECT_EQ("", Lua("c.IsFixed = true"));
    EXPECT_TRUE(camera.IsFixed());
    // The misspelling is deliberate: reading an unknown field gives nil and a warning rather than
    // an error.
    EXPECT_TRUE(True("c.IsFixd == nil"));
    EXPECT_TRUE(log.Contains("Unknown camera parameter IsFixd", "WARN"));
    EXPECT_EQ("", Lua("c.Zoom = 3"));
    EXPECT_TRUE(log.Contains("Unknown camera parameter Zoom", "WARN"));
    // rawget goes past the metatable, so this proves that the refused write did not store a plain
    // field in the cameraman's table.
    EXPECT_TRUE(True("rawget(c, 'Zoom') == nil"));

    EXPECT_EQ("", Lua("c:SetPos({4, 5, 6}) c:SetPitchYawRoll(30, 0, 0)"));
    // The extra parentheses cut the call's results down to the first, the pitch.
    EXPECT_NEAR(30.0, Number("(c:GetPitchYawRoll())"), 1e-3);
    EXPECT_DOUBLE_EQ(5.0, Number("c:GetPos()[2]"));
    // The nine numbers are the rows right, up and at. Read that way at.x is the seventh number, 1;
    // read by columns it would be -1. The position set earlier must survive the new rotation.
    EXPECT_EQ("", Lua("c:SetRot(0, 0, -1, 0, 1, 0, 1, 0, 0)"));
    EXPECT_FLOAT_EQ(1.0f, camera.GetCamera().GetLocalMatrix().at.x);
    EXPECT_DOUBLE_EQ(6.0, Number("c:GetPos()[3]"));
    // Eight numbers instead of nine are refused.
    EXPECT_NE(std::string::npos, Lua("c:SetRot(1, 0, 0, 0, 1, 0, 0, 0)").find("bad argument"));
    EXPECT_NE(std::string::npos, Lua("c:SetPitchYawRoll(1, 'b', 0)").find("bad argument"));

    // Switching through the game.
    director->CreateCameraman("Static", "s", "g");
    // Index 3 selects the cameraman created just above, and stepping on from it arrives at
    // "default".
    EXPECT_EQ("", Lua("c:SetCamera(3)"));
    EXPECT_EQ("s", director->GetCurrentCameraman()->GetName());
    EXPECT_EQ("", Lua("c:SetNextCamera()"));
    EXPECT_EQ("default", director->GetCurrentCameraman()->GetName());
}

TEST_F(CameramanScriptTest, ZoomDistanceAndDebugMoves)
{
    auto& still = static_cast<Camera::StaticCameraman&>(Make("Static", "still"));
    EXPECT_EQ("", Lua("universe.Cameramen.still:IncZoom(10)"));
    // An increase of 10 is cut to 0.9, the highest zoom a static cameraman takes.
    EXPECT_FLOAT_EQ(0.9f, still.GetZoom());

    auto& orbit = static_cast<Camera::ThirdPersonCameraman&>(Make("ThirdPerson", "orbit"));
    EXPECT_EQ("", Lua("universe.Cameramen.orbit:SetDistance(2000)"));
    // A distance of 2000 is cut to the upper limit of 1000, and the zoom step of 1 below then
    // halves it to 500.
    EXPECT_FLOAT_EQ(1000.0f, orbit.GetDistance());
    EXPECT_EQ("", Lua("universe.Cameramen.orbit:IncZoom(1)"));
    EXPECT_FLOAT_EQ(500.0f, orbit.GetDistance());
    EXPECT_NE(std::string::npos, Lua("universe.Cameramen.orbit:IncZoom()").find("bad argument"));

    ASSERT_EQ("", Lua("d = universe.Cameramen.cameraDebug"));
    // This camera looks straight down. If MoveLongitudinal followed the view direction, y would
    // drop by 10; instead the move stays on the ground and goes to z, leaving y at the 2 from
    // MoveVertical.
    EXPECT_EQ("", Lua("d:SetMatrix({right = {1, 0, 0}, up = {0, 0, 1}, at = {0, -1, 0}, pos = {0, 0, 0}})"));
    EXPECT_EQ("", Lua("d:MoveLongitudinal(10) d:MoveVertical(2) d:SetCamera(1)"));
    EXPECT_TRUE(True("d:GetPos()[1] == 0 and d:GetPos()[2] == 2 and d:GetPos()[3] == 10"));
    // SetPos replaces the position outright, so nothing of the lateral move remains in x.
    EXPECT_EQ("", Lua("d:MoveLateral(5) d:SetPos({7, 8, 9}) d:SetPitchYawRoll(0, 0, 0)"));
    EXPECT_TRUE(True("d:GetPos()[1] == 7 and d:GetMatrix().at[3] == 1"));
    EXPECT_EQ("default", director->GetCurrentCameraman()->GetName());
}

TEST_F(CameramanScriptTest, NonFiniteNumbersNeverReachACameraMatrix)
{
    Make("Static", "still");
    Make("ThirdPerson", "orbit");
    // The literals join into one chunk. Its names are globals, so later chunks, each wrapped in a
    // function of its own, can still use them.
    ASSERT_EQ("", Lua("c = universe.Cameramen.camera0 d = universe.Cameramen.cameraDebug"
                      " s = universe.Cameramen.still o = universe.Cameramen.orbit"
                      " c:SetPos({4, 5, 6}) d:SetPos({7, 8, 9})"));
    // In Lua 0/0 gives a NaN and 1/0 an infinity. The bad number sits in different places, such as
    // the last argument of SetRot or the middle of a matrix row, so checking only the first number
    // would not be enough.
    const char* const calls[] = {
        "c:SetPos({0/0, 0, 0})",
        "c:SetPitchYawRoll(0, 1/0, 0)",
        "c:SetRot(0, 0, -1, 0, 1, 0, 1, 0, -1/0)",
        "d:SetPos({0, 0, -1/0})",
        "d:SetPitchYawRoll(0/0, 0, 0)",
        "d:MoveLongitudinal(1/0)",
        "d:MoveLateral(0/0)",
        "d:MoveVertical(-1/0)",
        "d:SetMatrix({right = {1, 0, 0}, up = {0, 0/0, 1}, at = {0, -1, 0}, pos = {0, 0, 0}})",
        "s:IncZoom(0/0)",
        "o:IncZoom(1/0)",
        "o:SetDistance(0/0)",
    };
    for (const char* call : calls)
        EXPECT_NE(std::string::npos, Lua(call).find("finite number")) << call;
    EXPECT_TRUE(True("c:GetPos()[1] == 4 and c:GetPos()[3] == 6 and d:GetPos()[1] == 7 and d:GetPos()[3] == 9"));
    // A NaN is not equal to itself, so this comparison would fail if one had reached the pitch.
    EXPECT_TRUE(True("c:GetPitchYawRoll() == c:GetPitchYawRoll()"));
}

TEST_F(CameramanScriptTest, AnimatedCameramanPlaysFromScripts)
{
    TST::LogCapture log;
    ASSERT_TRUE(director->LoadCAMFile(kScriptData + "/Level.cam"));
    auto& intro = static_cast<Camera::AnimatedCameraman&>(*director->FindCameramanByLuaName("intro"));
    // Scripts below use the global "camera", which stands for the selected cameraman, so the
    // selection has to come first.
    director->SelectCameraman(&intro);
    ASSERT_EQ("", Lua("ended = 0 camera:SetOnAnimEndFunction(function() ended = ended + 1 end)"));
    ASSERT_EQ("", Lua("camera:PlayAnimationWithOffset('fly', {0, 10, 0})"));
    // The offset shows at once, before any time has been advanced.
    EXPECT_TRUE(True("camera:GetPos()[2] == 10"));
    // The limit of ten frames keeps the test from hanging if the animation never ends. Time is
    // advanced before the director updates in each frame.
    for (int frame = 0; frame < 10 && intro.IsPlaying(); ++frame) {
        intro.AdvanceTime(16.0f);
        director->Update(16);
    }
    // Exactly 1: the end function runs once for the playback, not once per frame.
    EXPECT_DOUBLE_EQ(1.0, Number("ended"));
    EXPECT_TRUE(True("camera:GetPos()[1] == 100 and camera:GetPos()[2] == 10"));
    ASSERT_EQ("", Lua("camera:PlayAnimation('fly')"));
    EXPECT_TRUE(True("camera:GetPos()[2] == 10"));

    // A failing end function is reported; nil clears a pending one.
    ASSERT_EQ("", Lua("camera:SetOnAnimEndFunction(function() error('boom') end)"));
    ASSERT_EQ("", Lua("camera:SetOnAnimEndFunction(nil)"));
    // One AdvanceTime on the paused cameraman is enough to run a pending end function, as the last
    // step of this test shows. The missing trace here therefore proves that nil removed the
    // function.
    intro.Pause();
    intro.AdvanceTime(16.0f);
    EXPECT_FALSE(log.Contains("Exception stack trace:"));
    ASSERT_EQ("", Lua("camera:SetOnAnimEndFunction(function() error('boom') end)"));
    // The script error ends up in the log and does not escape from AdvanceTime.
    intro.AdvanceTime(16.0f);
    EXPECT_TRUE(log.Contains("Exception stack trace:", "ERROR"));
    EXPECT_NE(std::string::npos, Lua("camera:PlayAnimation(4)").find("bad argument"));
}

TEST_F(CameramanScriptTest, MethodsOfOneKindRefuseACameramanOfAnother)
{
    ASSERT_TRUE(director->LoadCAMFile(kScriptData + "/Level.cam"));
    Make("Cameraman", "plainOne");
    Make("Static", "stillOne");
    Make("ThirdPerson", "orbitOne");
    ASSERT_EQ("", Lua("c = universe.Cameramen.camera0 d = universe.Cameramen.cameraDebug p = universe.Cameramen.plainOne"
                      " s = universe.Cameramen.stillOne o = universe.Cameramen.orbitOne a = universe.Cameramen.intro"
                      " c:SetPos({4, 5, 6})"));
    // A method taken from one cameraman's table and given another as self
    // (named by the class its table was bound as).
    struct Case
    {
        // Written with a dot instead of a colon, so the first argument is passed explicitly as
        // self.
        const char* call;
        // The part of the message after "bad argument #1 to ", which the loop below puts in front.
        const char* expected;
    };
    const Case cases[] = {
        {"c.SetPos(p, {1, 2, 3})", "'SetPos' (Camera::CameraMvt expected, got Camera::Cameraman)"},
        {"c.SetMode(d, 'Free')", "'SetMode' (Camera::CameraMvt expected, got Camera::Cameraman)"},
        {"c.GetPitchYawRoll(s)", "'GetPitchYawRoll' (Camera::CameraMvt expected, got Camera::Cameraman)"},
        {"c.SetNextCamera(a)", "'SetNextCamera' (Camera::CameraMvt expected, got Camera::Cameraman)"},
        {"s.IncZoom(o, 1)", "'IncZoom' (Camera::StaticCameraman expected, got Camera::Cameraman)"},
        {"o.SetDistance(s, 5)", "'SetDistance' (Camera::ThirdPersonCameraman expected, got Camera::Cameraman)"},
        {"d.MoveLateral(c, 5)", "'MoveLateral' (Camera::DebugCameraman expected, got Camera::Cameraman)"},
        {"d.SetCamera(c, 1)", "'SetCamera' (Camera::DebugCameraman expected, got Camera::Cameraman)"},
        {"a.PlayAnimation(c, 'fly')", "'PlayAnimation' (Camera::AnimatedCameraman expected, got Camera::Cameraman)"},
        {"c.SetPos(universe.Cameramen, {1, 2, 3})", "'SetPos' (Camera::CameraMvt expected, got table without __object)"},
        {"c.SetPos(4, {1, 2, 3})", "'SetPos' (Camera::CameraMvt expected, got number)"},
    };
    for (const Case& c : cases) {
        const std::string error = Lua(c.call);
        EXPECT_NE(std::string::npos, error.find(std::string("bad argument #1 to ") + c.expected)) << c.call << ": " << error;
    }
    // Through the flags' metatable a wrong table reads nothing and writes nothing.
    EXPECT_TRUE(True("getmetatable(c).__index(p, 'IsFree') == nil"));
    // The refused write returns without a Lua error, unlike the method calls above.
    EXPECT_EQ("", Lua("getmetatable(c).__newindex(d, 'IsFixed', true)"));
    // The right kind still works, and nothing moved.
    EXPECT_TRUE(True("c:GetPos()[1] == 4 and c.IsFixed == false and c:GetMode() == 'Follow'"));
    // The same methods called on their own kind, to show that the check does not refuse
    // everything.
    EXPECT_EQ("", Lua("s:IncZoom(10) o:SetDistance(2000) d:MoveLateral(1)"));
}

} // namespace
