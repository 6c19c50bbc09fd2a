// The director over fixture camera files, a stub game and a real Lua state.
#include "library/dev/src/camera/CameraDirector.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "library/dev/src/camera/AnimatedCameraman.h"
#include "library/dev/src/camera/CameraDirectorObserver.h"
#include "library/dev/src/camera/CameraMvt.h"
#include "library/dev/src/camera/CameramanFactory.h"
#include "library/dev/src/camera/Cameraman.h"
#include "library/dev/src/camera/MovementInterfaces.h"
#include "library/dev/src/dpy/BatchRenderer.h"
#include "library/dev/src/dpy/GraphicConfiguration.h"
#include "library/dev/src/dpy/Screen.h"
#include "library/dev/src/ipt/CommandCategory.h"
#include "library/dev/src/ipt/CommandParser.h"
#include "library/dev/src/ipt/tests/support/TestInput.h"
#include "platform/luaplus/LuaObject.h"
#include "library/dev/src/spm/TNode.h"
#include "library/dev/src/sys/OptionHandle.h"
#include "library/dev/src/testsupport/LogCapture.h"
#include "library/dev/src/testsupport/DefaultVolume.h"
#include "library/dev/src/testsupport/TempDir.h"
#include "library/dev/src/xml/Parser.h"
#include "library/dev/src/camera/tests/support/GuardedChunk.h"

namespace {

const std::string kData = LUMEN_TEST_DATA_DIR;

// Plays the game's part and sends selection calls straight back to the director under test. The
// back pointer is set once the director exists and cleared before it is destroyed, so
// GetCurrentCameraNode answers null in between, while the two selection methods need a live
// director.
struct DirectorMovement : Camera::GameCameraMovementInterface
{
    void GetTargetMatrix(SPM::Mtx4x3& out) override { out = SPM::Mtx4x3::Identity(); }
    bool GetTargetPosition(SPM::V3d&) override { return false; }
    bool HasTarget() override { return false; }
    SPM::CameraNode* GetCurrentCameraNode() override
    {
        Camera::Cameraman* const current = director ? director->GetCurrentCameraman() : nullptr;
        return current ? &current->GetCamera() : nullptr;
    }
    void SelectCameramanByIndex(int32_t index) override { director->SetCurrentCameraman(index); }
    void SetNextCameraman() override { director->SetNextCameraman(); }
    LuaPlus::LuaState* GetLuaState() override { return state; }

    LuaPlus::LuaState* state = nullptr;
    Camera::CameraDirector* director = nullptr;
};

// Selections as "+name" and unselections as "-name", in order.
struct RecordingObserver : Camera::CameraDirectorObserver
{
    void OnCameramanSelected(Camera::Cameraman* cameraman) override { events.push_back("+" + cameraman->GetName()); }
    void OnCameramanUnselected(Camera::Cameraman* cameraman) override
    {
        events.push_back("-" + cameraman->GetName());
    }
    std::vector<std::string> events;
};

// Every test gets a fresh Lua state and a fresh 800 by 600 director. Initialize is left to the
// test: without it the list is empty and no cameraman is current, which several tests use to build
// a list of their own.
class CameraDirectorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        movement.state = LuaPlus::LuaState::Create(true);
        director.reset(new Camera::CameraDirector(movement, 800, 600));
        movement.director = director.get();
    }

    void TearDown() override
    {
        // Takes SetUp apart in reverse: the game stops pointing at the director, the director
        // goes, and the Lua state goes last, because the script tables of the cameramen live in it
        // until the director is gone.
        movement.director = nullptr;
        director.reset();
        LuaPlus::LuaState::Destroy(movement.state);
    }

    // Lists the script names, which need not be the names GetName gives: the first default camera
    // is 'camera0' here and 'default' there.
    std::vector<std::string> LuaNames() const
    {
        std::vector<std::string> names;
        for (const Camera::Cameraman* cameraman : director->GetCameramen())
            names.push_back(cameraman->GetLuaName());
        return names;
    }

    // Runs a chunk; its failure text, or "" when it ran.
    std::string Lua(const std::string& code) { return CameraTest::RunGuardedChunk(movement.state, code); }

    // Passes the value through the global result. Just a real boolean true counts, so an
    // expression that yields a table has to be compared with something, as in ~= nil.
    bool LuaTrue(const std::string& expression)
    {
        EXPECT_EQ("", Lua("result = " + expression)) << expression;
        return movement.state->GetGlobals()["result"].IsBoolean() &&
               movement.state->GetGlobals()["result"].GetBoolean();
    }

    // Searches by GetName, so the default camera is selected as 'default' and not as 'camera0'.
    // With an unknown name the ASSERT leaves this helper, not the calling test.
    void Select(const std::string& cameramanName)
    {
        Camera::Cameraman* const found = director->FindCameramanByName(cameramanName);
        ASSERT_NE(nullptr, found) << cameramanName;
        director->SelectCameraman(found);
    }

    std::string CurrentName() const
    {
        return director->GetCurrentCameraman() ? director->GetCurrentCameraman()->GetName() : "<none>";
    }

    DirectorMovement movement;
    std::unique_ptr<Camera::CameraDirector> director;
};

// Loads one file that mixes good and bad cameras, to show that a bad entry costs that entry alone:
// the file still counts as loaded and each problem leaves its own log line.
TEST_F(CameraDirectorTest, CameraFilesCreateTheirCamerasAndSkipTheBadOnes)
{
    TST::LogCapture log;
    director->Initialize(nullptr);
    Camera::Cameraman* const initial = director->GetCurrentCameraman();
    ASSERT_TRUE(director->LoadCAMFile(kData + "/Level.cam"));
    EXPECT_EQ((std::vector<std::string>{"camera0", "gate", "spline", "orbit", "both", "intro"}), LuaNames());
    const auto& list = director->GetCameramen();
    EXPECT_NE(nullptr, dynamic_cast<Camera::StaticCameraman*>(list[1]));
    // An unknown type is a scriptable camera read as such.
    ASSERT_NE(nullptr, dynamic_cast<Camera::CameraMvt*>(list[2]));
    EXPECT_FLOAT_EQ(9000.0f, list[2]->GetFarClip());
    EXPECT_NE(nullptr, dynamic_cast<Camera::ThirdPersonCameraman*>(list[3]));
    EXPECT_NE(nullptr, dynamic_cast<Camera::EmbeddedCameraman*>(list[4]));
    ASSERT_NE(nullptr, dynamic_cast<Camera::AnimatedCameraman*>(list[5]));
    EXPECT_EQ(1u, static_cast<Camera::AnimatedCameraman*>(list[5])->GetAnimations().count("fly"));
    // Only the camera from Initialize is permanent. Loaded ones are not, which is what lets
    // ClearCameramen(false) drop them.
    for (const Camera::Cameraman* cameraman : list)
        EXPECT_EQ(cameraman == list[0], cameraman->IsPermanent()) << cameraman->GetLuaName();
    EXPECT_FLOAT_EQ(800.0f / 600.0f, list[1]->GetCamera().GetAspect());
    EXPECT_EQ(initial, director->GetCurrentCameraman());

    EXPECT_TRUE(log.Contains("Camera 'flat' type is not supported ! (Ortho)", "ERROR", "Quarrow.Camera"));
    EXPECT_TRUE(log.Contains("Camera 'lost' has no mtx !?!", "ERROR"));
    EXPECT_TRUE(log.Contains("Found a camera with no name !", "ERROR"));
    EXPECT_TRUE(log.Contains("Camera 'typeless' has no type !", "WARN"));
    EXPECT_TRUE(log.Contains("Camera 'bare' has no type !", "ERROR"));
    // A parameter with an unreadable value is reported, yet gate is still in the list: parameter
    // trouble does not discard the camera, as a missing matrix or an unsupported projection does.
    EXPECT_TRUE(log.Contains("Invalid parameter value in camera gate: bad", "ERROR"));
    EXPECT_TRUE(log.Contains("In camera 'gate', parameter 'Fov' not used", "DEBUG"));

    // Groups are rebuilt from the list; scripts find every camera.
    std::vector<std::string> groups;
    director->GetGroupNames(groups);
    // The names come out in byte order, with the capital L before a and b. The empty group of
    // 'both' is left out here, although switching by group does visit it, as the command test
    // shows.
    EXPECT_EQ((std::vector<std::string>{"Legacy", "a", "b"}), groups);
    EXPECT_TRUE(LuaTrue("universe.Cameramen.gate:GetName() == 'gate' and universe.Cameras.intro ~= nil"));
    EXPECT_TRUE(LuaTrue("universe.Cameramen.lost == nil and universe.Cameramen.flat == nil"));

    // Nothing new from a root without cameras, and the current one stays.
    ASSERT_TRUE(director->LoadCAMFile(kData + "/Empty.cam"));
    EXPECT_EQ(6u, director->GetCameramen().size());
    EXPECT_EQ(initial, director->GetCurrentCameraman());

    // A missing file and a damaged one both answer false, each with its own message, and leave the
    // six cameras in place.
    EXPECT_FALSE(director->LoadCAMFile(kData + "/Missing.cam"));
    EXPECT_TRUE(log.Contains("The camera description file '" + kData + "/Missing.cam' doesn't exist", "DEBUG"));
    EXPECT_FALSE(director->LoadCAMFile(kData + "/Truncated.cam"));
    EXPECT_TRUE(log.Contains("Couldn't open cameras description file '" + kData + "/Truncated.cam'", "DEBUG"));
    EXPECT_EQ(6u, director->GetCameramen().size());
}

// Shows that LoadCAMFile goes through the file system and not straight to the disk: the path names
// an entry inside data.vfs.
TEST_F(CameraDirectorTest, CameraFilesOfAVolume)
{
    director->Initialize(nullptr);
    TST::TempDir folder;
    const TST::DefaultVolume volume(folder.Join("data.vfs"),
                                    {{"levels/packed.cam", "<cameras><camera name='gate' projection='Perspective' type='Static'>"
                                                           "<mtx>1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1</mtx></camera></cameras>"}});
    ASSERT_TRUE(volume.IsOpen());
    ASSERT_TRUE(director->LoadCAMFile("levels/packed.cam"));
    EXPECT_EQ((std::vector<std::string>{"camera0", "gate"}), LuaNames());
}

// SelectLoadedCameramanOverDefault switches to the first camera that came from a file, provided
// the default one is still current. The test also walks the cases where it must answer false:
// nothing loaded, another camera chosen, and loaded cameras cleared.
TEST_F(CameraDirectorTest, ALevelsFirstCameraReplacesTheDefaultOneOnly)
{
    director->Initialize(nullptr);
    Camera::Cameraman* const initial = director->GetCurrentCameraman();
    // Nothing loaded yet: nothing to select.
    EXPECT_FALSE(director->SelectLoadedCameramanOverDefault());
    ASSERT_TRUE(director->LoadCAMFile(kData + "/Level.cam"));
    ASSERT_NE(director->GetFirstLoadedCameraman(), nullptr);
    EXPECT_EQ(director->GetFirstLoadedCameraman()->GetName(), "gate");
    EXPECT_TRUE(director->SelectLoadedCameramanOverDefault());
    EXPECT_EQ(director->GetCurrentCameraman()->GetName(), "gate");
    EXPECT_NE(director->GetCurrentCameraman(), initial);
    // A camera a script picked stays.
    director->SetCurrentCameramanByName("orbit");
    ASSERT_TRUE(director->LoadCAMFile(kData + "/Level.cam"));
    EXPECT_FALSE(director->SelectLoadedCameramanOverDefault());
    EXPECT_EQ(director->GetCurrentCameraman()->GetName(), "orbit");
    // Cleared cameramen are never selected afterwards.
    director->ClearCameramen(false);
    // The pointer to the first loaded cameraman has to be reset by the clearing, since that
    // cameraman has been destroyed.
    EXPECT_EQ(director->GetFirstLoadedCameraman(), nullptr);
    EXPECT_FALSE(director->SelectLoadedCameramanOverDefault());
}

// CameraCount adds default cameras to the one that Initialize makes. Counts below one, text that
// is not a number and a key in another section all end up as a single camera0.
TEST_F(CameraDirectorTest, CameraCountGivesPermanentLegacyCameramen)
{
    const struct
    {
        const char* text;
        std::vector<std::string> names;
    } cases[] = {
        {"[Camera]\nCameraCount=3\n", {"camera0", "camera1", "camera2"}},
        {"[Camera]\nCameraCount=1\n", {"camera0"}},
        {"[Camera]\nCameraCount=0\n", {"camera0"}},
        {"[Camera]\nCameraCount=-4\n", {"camera0"}},
        {"[Camera]\nCameraCount=many\n", {"camera0"}},
        {"[Other]\nCameraCount=3\n", {"camera0"}},
    };
    TST::TempDir folder;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Each row needs its own director, because the cameras are permanent and those of the
        // previous row would still be in the list.
        TearDown();
        SetUp();
        director->Initialize(nullptr);
        SYS_FileOptionHandler files;
        std::unique_ptr<SYS_OptionHandle> configuration(
            files.Construct(folder.WriteFile("game.ini", c.text).c_str(), SYS_OPTION_READ_ONLY));
        ASSERT_NE(nullptr, configuration);
        // This size gives an aspect of 1024 / 512 = 2, against 1.333 for the director's 800 by
        // 600, which tells cameras made by this call from the one made by Initialize.
        director->ReadConfiguration(configuration.get(), 1024, 512);
        EXPECT_EQ(c.names, LuaNames());
        for (const Camera::Cameraman* cameraman : director->GetCameramen()) {
            EXPECT_EQ("Legacy", cameraman->GetGroup());
            EXPECT_TRUE(cameraman->IsPermanent());
            EXPECT_NE(nullptr, dynamic_cast<const Camera::CameraMvt*>(cameraman));
        }
        const Camera::Cameraman& first = *director->GetCameramen().front();
        EXPECT_EQ("default", first.GetName());
        EXPECT_FLOAT_EQ(65.0f, first.GetFOV());
        EXPECT_FLOAT_EQ(100.0f, first.GetNearClip());
        EXPECT_FLOAT_EQ(15000.0f, first.GetFarClip());
        EXPECT_FLOAT_EQ(800.0f / 600.0f, first.GetCamera().GetAspect());
        // Compares two yes or no answers. With three cameras the last one was made by
        // ReadConfiguration and has an aspect of 2; with one camera the last is camera0 itself,
        // which keeps 800 / 600, so both sides are false.
        EXPECT_EQ(c.names.size() == 3, director->GetCameramen().back()->GetCamera().GetAspect() == 2.0f);
    }
}

TEST_F(CameraDirectorTest, SwitchingWrapsTheListAndWalksTheGroups)
{
    TST::LogCapture log;
    for (const char* name : {"A", "B", "C"})
        director->CreateCameraman("Cameraman", name, "");
    Select("C");
    director->SetNextCameraman();
    EXPECT_EQ("A", CurrentName());
    EXPECT_TRUE(log.Contains("Camera 0 ( A )", "INFO"));
    // Indexes out of range wrap in both directions: with three cameras 4 becomes 1, which is B,
    // and -1 becomes 2, which is C.
    director->SetCurrentCameraman(4);
    EXPECT_EQ("B", CurrentName());
    director->SetCurrentCameraman(-1);
    EXPECT_EQ("C", CurrentName());

    director->ClearCameramen(true);
    // Created with the groups interleaved: the list is B1, A1, B2, while the groups in name order
    // are a, then b.
    director->CreateCameraman("Static", "B1", "b");
    director->CreateCameraman("Static", "A1", "a");
    director->CreateCameraman("Static", "B2", "b");
    Select("B2");
    director->SetNextCameramanInGroup();
    EXPECT_EQ("B1", CurrentName());
    EXPECT_TRUE(log.Contains("Camera: \"B1\" (Group: \"b\")", "INFO"));
    // Groups are walked in name order, not in order of creation. After b the walk wraps to a, and
    // from there it returns to b, where it lands on the group's first camera, B1.
    director->SetNextGroup();
    EXPECT_EQ("A1", CurrentName());
    EXPECT_TRUE(log.Contains("Group: \"a\" (Camera: \"A1\")", "INFO"));
    director->SetNextGroup();
    EXPECT_EQ("B1", CurrentName());
    EXPECT_TRUE(LuaTrue("table.concat(CameraDirector:GetGroupList(), ',') == 'a,b'"));
    EXPECT_TRUE(LuaTrue("table.concat(CameraDirector:GetCameraListInGroup('b'), ',') == 'B1,B2'"));
    EXPECT_TRUE(LuaTrue("#CameraDirector:GetCameraListInGroup('z') == 0"));

    director->SetCurrentGroup("c");
    EXPECT_TRUE(log.Contains("Camera group \"c\" doesn't exist", "DEBUG"));
    EXPECT_EQ("B1", CurrentName());
    director->SetCurrentGroup("a");
    EXPECT_EQ("A1", CurrentName());

    // Script calls.
    EXPECT_EQ("", Lua("CameraDirector:SetCurrentCameramanByName('B2')"));
    EXPECT_EQ("B2", CurrentName());
    EXPECT_TRUE(LuaTrue("CameraDirector:GetCurrentCameramanName() == 'B2' and CameraDirector:GetCurrentGroupName() == 'b'"));
    EXPECT_TRUE(LuaTrue("CameraDirector:GetCurrentCamera() == universe.Cameramen.B2 and camera == universe.Cameramen.B2"));
    EXPECT_TRUE(LuaTrue("CameraDirector:GetCameramanByName('A1') == universe.Cameramen.A1"));
    EXPECT_TRUE(LuaTrue("CameraDirector:GetCameramanByName('nobody') == nil"));
    // Index 4 wraps to 1, which is A1, and the next one is index 2, B2, so the current camera ends
    // where it was.
    EXPECT_EQ("", Lua("CameraDirector:SetCurrentCameraman(4) CameraDirector:SetNextCameraman()"));
    EXPECT_EQ("B2", CurrentName());
    EXPECT_EQ("", Lua("CameraDirector:SetNextGroup() CameraDirector:SetNextCameramanInGroup()"));
    EXPECT_EQ("A1", CurrentName());
    EXPECT_NE(std::string::npos, Lua("CameraDirector:GetCameramanByName({})").find("bad argument"));
    EXPECT_NE(std::string::npos, Lua("CameraDirector:SetCurrentCameraman('x')").find("bad argument"));

    log.Clear();
    // Names are unique over the whole list, not per group: B1 exists in b, so asking for it in c
    // is refused and the count stays at three.
    director->CreateCameraman("Static", "B1", "c");
    EXPECT_TRUE(log.Contains("A camera named 'B1' already exists!", "ERROR"));
    EXPECT_EQ(3u, director->GetCameramen().size());
}

// Covers two situations without a next cameraman: an empty list, where nothing becomes current,
// and a current cameraman that has no position in the list.
TEST_F(CameraDirectorTest, SwitchingWithoutCameramenOrAwayFromTheListDoesNothing)
{
    director->SetNextCameraman();
    director->SetNextGroup();
    director->SetNextCameramanInGroup();
    director->SetCurrentCameraman(2);
    EXPECT_EQ(nullptr, director->GetCurrentCameraman());

    director->Initialize(nullptr);
    director->CreateCameraman("Cameraman", "A", "");
    director->SelectDebugCameraman();
    ASSERT_TRUE(director->IsDebugCameramanCurrent());
    director->SetNextCameraman(); // the debug cameraman is not in the list
    EXPECT_TRUE(director->IsDebugCameramanCurrent());
}

// Destroying the current cameraman must not leave the director or the scripts holding it. The
// debug cameraman lives outside the list, survives both kinds of clearing and steps in when the
// current one is removed.
TEST_F(CameraDirectorTest, ClearingKeepsThePermanentOnesAndTheDebugCameramanTakesOver)
{
    director->Initialize(nullptr);
    ASSERT_TRUE(director->LoadCAMFile(kData + "/Level.cam"));
    Select("gate");
    // Keeps a second Lua reference to the table of gate, so that the table outlives the cameraman
    // behind it.
    ASSERT_EQ("", Lua("old = camera"));
    director->ClearCameramen(false);
    EXPECT_EQ((std::vector<std::string>{"camera0"}), LuaNames());
    EXPECT_TRUE(director->IsDebugCameramanCurrent());
    EXPECT_TRUE(LuaTrue("camera == universe.Cameramen.cameraDebug and universe.Cameramen.gate == nil"));
    // A kept table of a destroyed cameraman fails in Lua instead of reaching it.
    EXPECT_TRUE(LuaTrue("old.__object == nil and not pcall(old.GetName, old)"));
    std::vector<std::string> groups;
    director->GetGroupNames(groups);
    EXPECT_EQ((std::vector<std::string>{"Legacy"}), groups);

    ASSERT_TRUE(director->LoadCAMFile(kData + "/Level.cam"));
    Select("orbit");
    director->RemoveCameraman("orbit");
    director->RemoveCameraman("nobody");
    EXPECT_EQ((std::vector<std::string>{"camera0", "gate", "spline", "both", "intro"}), LuaNames());
    EXPECT_TRUE(director->IsDebugCameramanCurrent());
    EXPECT_TRUE(LuaTrue("camera == universe.Cameramen.cameraDebug and universe.Cameramen.orbit == nil"));

    director->ClearCameramen(true);
    EXPECT_TRUE(director->GetCameramen().empty());
    EXPECT_TRUE(director->IsDebugCameramanCurrent());
}

// The six types are registered by the constructor, so this works without Initialize. A type name
// maps to one factory, and the name can be taken again once its factory has been removed.
TEST_F(CameraDirectorTest, FactoriesAreUniqueByTypeName)
{
    TST::LogCapture log;
    std::vector<std::string> types;
    director->GetCameramanTypes(types);
    EXPECT_EQ((std::vector<std::string>{"Cameraman", "Debug", "Static", "Embedded", "ThirdPerson", "Animated"}), types);
    EXPECT_FALSE(director->AddCameramanFactory(new Camera::CameramanFactoryTemplate<Camera::Cameraman>("Static")));
    EXPECT_TRUE(log.Contains("'Static' camera type already defined!", "ERROR"));
    // CreateCameramanOfType builds the object without putting it in the list, so the test owns it
    // and deletes it below.
    Camera::Cameraman* const made = director->CreateCameramanOfType("Static");
    EXPECT_NE(nullptr, dynamic_cast<Camera::StaticCameraman*>(made));
    delete made;

    director->RemoveCameramanFactory("Static");
    EXPECT_EQ(nullptr, director->FindFactory("Static"));
    EXPECT_EQ(nullptr, director->CreateCameramanOfType("Static"));
    director->CreateCameraman("Static", "s", "g");
    EXPECT_TRUE(director->GetCameramen().empty());
    EXPECT_TRUE(director->AddCameramanFactory(new Camera::CameramanFactoryTemplate<Camera::DebugCameraman>("Static")));
    director->CreateCameraman("Static", "s", "g");
    ASSERT_EQ(1u, director->GetCameramen().size());
    EXPECT_NE(nullptr, dynamic_cast<Camera::DebugCameraman*>(director->GetCameramen()[0]));
}

// Initialize selects the default camera and so gives the first event. Each switch then adds a
// pair, the old camera first: one event plus two switches of two makes the five expected.
TEST_F(CameraDirectorTest, ObserversHearTheUnselectionBeforeTheSelection)
{
    RecordingObserver first;
    RecordingObserver second;
    director->AddObserver(&first);
    director->AddObserver(&second);
    director->Initialize(nullptr);
    director->CreateCameraman("Static", "level", "Level");
    Select("level");
    Select("default");
    const std::vector<std::string> expected{"+default", "-default", "+level", "-level", "+default"};
    EXPECT_EQ(expected, first.events);
    EXPECT_EQ(expected, second.events);
    director->RemoveObserver(&second);
    Select("level");
    EXPECT_EQ(7u, first.events.size());
    EXPECT_EQ(5u, second.events.size());
}

// Drives the director by key presses through commands read from a file. The keys act like the
// plain calls: kA steps through the list, kB goes to the next group and kC steps within the group.
TEST_F(CameraDirectorTest, CommandsCycleAndLeaveTheDebugCameraman)
{
    TST::TestInput input;
    auto* commands = new IPT::CommandParser;
    ASSERT_TRUE(commands->LoadFile(kData + "/CameraCommands.xml"));
    director->Initialize(commands);
    ASSERT_TRUE(director->LoadCAMFile(kData + "/Level.cam"));
    IPT::CommandParser game;
    ASSERT_TRUE(game.LoadFile(kData + "/CameraCommands.xml"));
    director->BindCommands(&game);
    ASSERT_NE(nullptr, director->GetModeCategory());
    EXPECT_NE(nullptr, director->GetCameramen()[0]->GetCommandCategories().at("CAMERA0"));
    EXPECT_NE(nullptr, director->FindCameramanByName("orbit")->GetCommandCategories().at("CAMERA_ORBIT"));

    uint32_t now = 1000;
    // One press takes two frames, key down and key up, each with its own Update. Without the
    // released frame, a second press of the same key would look like one held key.
    const auto press = [&](int32_t key) {
        input.Hold(key);
        input.BeginFrame(now += 16);
        director->Update(16);
        input.EndFrame();
        input.Hold(key, false);
        input.BeginFrame(now += 16);
        director->Update(16);
        input.EndFrame();
    };
    ASSERT_EQ("default", CurrentName());
    press(TST::TestInput::kA);
    EXPECT_EQ("gate", CurrentName());
    press(TST::TestInput::kB); // no group after b: the first one, the empty group of "both"
    EXPECT_EQ("both", CurrentName());
    Select("orbit");
    press(TST::TestInput::kC);
    EXPECT_EQ("gate", CurrentName());

    // Back from the debug cameraman: the recorded one, else the list's first.
    director->SelectDebugCameraman();
    press(TST::TestInput::kA);
    EXPECT_EQ("gate", CurrentName());
    // Removing gate, the current one, brings in the debug cameraman with no recorded camera left
    // to return to, so the next command falls back to default, the first in the list.
    director->RemoveCameraman("gate");
    ASSERT_TRUE(director->IsDebugCameramanCurrent());
    press(TST::TestInput::kC);
    EXPECT_EQ("default", CurrentName());

    director->ReleaseCommandCategories();
    EXPECT_EQ(1u, director->GetCameramen()[0]->GetCommandCategories().size());
    EXPECT_TRUE(director->FindCameramanByName("orbit")->GetCommandCategories().empty());
}

// The notifier is set before any cameraman is in the list, so Initialize and LoadCAMFile have to
// pass it on to those they create. Afterwards just the current cameraman reports: one Update gives
// one call, although all six in the list hold the pointer.
TEST_F(CameraDirectorTest, NotifierReachesEveryCameramanAndHearsTheCurrentOne)
{
    struct Notifier : Camera::MovementUpdateInterface
    {
        void OnCameraMoved(const SPM::Mtx4x3& world) override
        {
            ++calls;
            last = world.pos;
        }
        int calls = 0;
        SPM::V3d last;
    } notifier;
    director->SetMovementNotifier(&notifier);
    director->Initialize(nullptr);
    ASSERT_TRUE(director->LoadCAMFile(kData + "/Level.cam"));
    for (const Camera::Cameraman* cameraman : director->GetCameramen())
        EXPECT_EQ(&notifier, cameraman->GetMovementNotifier()) << cameraman->GetLuaName();
    EXPECT_EQ(&notifier, director->GetDebugCameraman()->GetMovementNotifier());
    Select("gate");
    director->Update(16);
    EXPECT_EQ(1, notifier.calls);
    director->SetMovementNotifier(nullptr);
    director->Update(16);
    EXPECT_EQ(1, notifier.calls);
}

// DrawDebug queues its lines when debug flag 6 is set and nothing otherwise. The renderer is one
// shared object, so the test counts from the vertices already queued and resets the flag after
// drawing.
TEST_F(CameraDirectorTest, DebugDrawShowsTheAxesAndTheViewVolume)
{
    director->Initialize(nullptr);
    DPY::BatchRenderer* const batch = DPY::BatchRenderer::GetInstance();
    const std::size_t before = batch->GetQueuedVertices().size();
    director->DrawDebug();
    EXPECT_EQ(before, batch->GetQueuedVertices().size());
    batch->SetDebugFlag(6, true);
    director->DrawDebug();
    batch->SetDebugFlag(6, false);
    const auto& vertices = batch->GetQueuedVertices();
    // Thirty vertices are 15 lines of two: three axes, then the twelve edges of the view volume.
    // The axes start at offsets 0, 2 and 4 with a colour each, and offsets 6 to 29 share one
    // colour.
    ASSERT_EQ(before + 30, vertices.size());
    EXPECT_EQ(0xFFFF0000u, vertices[before].colour);
    EXPECT_EQ(0xFF00FF00u, vertices[before + 2].colour);
    EXPECT_EQ(0xFF0000FFu, vertices[before + 4].colour);
    EXPECT_FLOAT_EQ(10.0f, vertices[before + 1].position.x);
    for (std::size_t i = before + 6; i < vertices.size(); ++i)
        EXPECT_EQ(0xFF64FADCu, vertices[i].colour);
    DPY::BatchRenderer::ReleaseInstance();
}

// A new screen of 1000 by 500 gives every camera in the list an aspect of 2 and a viewport height
// of 500. The debug cameraman keeps the aspect of the 800 by 600 director.
TEST_F(CameraDirectorTest, ScreenChangesReachTheListButNotTheDebugCameraman)
{
    director->Initialize(nullptr);
    ASSERT_TRUE(director->LoadCAMFile(kData + "/Level.cam"));
    DPY::Screen screen;
    screen.SetWidth(1000);
    screen.SetHeight(500);
    DPY::GraphicConfiguration configuration;
    configuration.SetScreen(&screen);
    director->OnGraphicConfigurationChanged(configuration);
    EXPECT_EQ(1000, director->GetScreenWidth());
    for (const Camera::Cameraman* cameraman : director->GetCameramen()) {
        EXPECT_FLOAT_EQ(2.0f, cameraman->GetCamera().GetAspect()) << cameraman->GetLuaName();
        EXPECT_FLOAT_EQ(500.0f, cameraman->GetCamera().GetViewportHeight());
    }
    EXPECT_FLOAT_EQ(800.0f / 600.0f, director->GetDebugCameraman()->GetCamera().GetAspect());
}

// Runs the stored seeds through the same steps as the fuzz target. The answer of LoadCAMFile is
// ignored, since a seed may be malformed; what counts is that the director can still switch,
// update and clear.
TEST_F(CameraDirectorTest, EverySeedOfTheFuzzCorpusLoadsWithoutHarm)
{
    director->Initialize(nullptr);
    for (const auto& entry : std::filesystem::directory_iterator(kData + "/../../fuzz/corpus/CamFileFuzz")) {
        SCOPED_TRACE(entry.path().string());
        director->LoadCAMFile(entry.path().string());
        // As many steps as there are cameras bring the selection back to where it began: with six,
        // from camera0 through all the others to camera0. So the clearing below does not destroy
        // the current camera, and the next seed starts from camera0 again and not from the debug
        // cameraman, where stepping does nothing.
        for (std::size_t i = 0; i < director->GetCameramen().size(); ++i) {
            director->SetNextCameraman();
            director->Update(16);
        }
        director->ClearCameramen(false);
        EXPECT_EQ(1u, director->GetCameramen().size());
    }
}

} // namespace

// The followed node reaches cameras by two paths: SetFollowedNode hands it to those already in the
// list, and a camera created later receives it on creation, as 'late' does. The view is then
// checked by difference: the node goes from 50 to 550 along z, so the camera must move by 500 as
// well.
TEST_F(CameraDirectorTest, TheFollowedNodeAimsEveryFollowingCameramanLoadedBeforeOrAfterAndTheViewFollowsIt)
{
    director->Initialize(nullptr);
    ASSERT_TRUE(director->LoadCAMFile(kData + "/Level.cam"));
    SPM::TNode followed;
    followed.SetLocalPosition(SPM::V3d(100.0f, 0.0f, 50.0f));
    director->SetFollowedNode(&followed);
    director->CreateCameraman("ThirdPerson", "late", "");
    for (const char* name : {"gate", "orbit", "both", "late"}) {
        auto* const following = dynamic_cast<Camera::FollowingCameraman*>(director->FindCameramanByLuaName(name));
        ASSERT_NE(nullptr, following) << name;
        EXPECT_EQ(&followed, following->GetTarget()) << name;
    }

    // The third-person view keeps its offset from the node as the node moves.
    Select("orbit");
    director->Update(16);
    const SPM::V3d before = director->GetCurrentCameraman()->GetCamera().GetLocalMatrix().pos;
    followed.SetLocalPosition(SPM::V3d(100.0f, 0.0f, 550.0f));
    director->Update(16);
    const SPM::V3d after = director->GetCurrentCameraman()->GetCamera().GetLocalMatrix().pos;
    EXPECT_NEAR(after.x - before.x, 0.0f, 0.01f);
    EXPECT_NEAR(after.y - before.y, 0.0f, 0.01f);
    EXPECT_NEAR(after.z - before.z, 500.0f, 0.01f);

    // Cleared before the node goes: no one aims at it any more.
    director->SetFollowedNode(nullptr);
    for (const char* name : {"gate", "orbit", "both", "late"})
        EXPECT_EQ(nullptr, static_cast<Camera::FollowingCameraman*>(director->FindCameramanByLuaName(name))->GetTarget())
            << name;
}
