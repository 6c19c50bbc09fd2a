/*
 * Drives the camera manager through googletest, chiefly the way scripts and camera description
 * files use it. The fixture builds a director, a manager holding a raw pointer to it, a level that
 * knows elements by name, and a Lua state. Tests that need the script side call BindManager first.
 * Cameras then come from XML files, from Lua config tables or from objects on the test's stack.
 * Results are read back from Lua globals, captured log lines, and the state of the manager, its
 * cameras and the director's current cameraman. The manager has to go before the director, and
 * while the Lua state still lives, because its destruction empties the script tables of its
 * cameras.
 */
#include "meridel/src/CameraManager.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "library/dev/src/camera/CameraDirector.h"
#include "library/dev/src/camera/Cameraman.h"
#include "library/dev/src/camera/MovementInterfaces.h"
#include "library/dev/src/lsd/Level.h"
#include "library/dev/src/lsd/PhysicElement.h"
#include "meridel/src/Camera.h"
#include "meridel/src/ThirdPersonCamera.h"
#include "meridel/src/Trajectory.h"
#include "meridel/src/tests/support/CityFixtures.h"
#include "library/dev/src/sys/Symbol.h"
#include "library/dev/src/testsupport/LogCapture.h"
#include "library/dev/src/testsupport/DefaultVolume.h"
#include "library/dev/src/testsupport/TempDir.h"

namespace {

using TST::LogCapture;

// Gives the director a movement source with nothing to follow: no target, no camera node, no Lua
// state. Whatever the tests see move or change therefore comes from the manager or from the test
// itself.
struct StubMovement : Camera::GameCameraMovementInterface
{
    void GetTargetMatrix(SPM::Mtx4x3& out) override { out = SPM::Mtx4x3::Identity(); }
    bool GetTargetPosition(SPM::V3d&) override { return false; }
    bool HasTarget() override { return false; }
    SPM::CameraNode* GetCurrentCameraNode() override { return nullptr; }
    void SelectCameramanByIndex(int32_t) override {}
    void SetNextCameraman() override {}
    LuaPlus::LuaState* GetLuaState() override { return nullptr; }
};

// The level's elements by name.
struct StubLevel : Meridel::CameraManagerLevel
{
    // Uses find rather than operator[], so asking for an unknown name yields null without adding
    // an entry. Tests that leave the map empty thus run the manager with neither a viewer nor a
    // collider element.
    LSD::Element* FindLevelElement(const std::string& name) override
    {
        const auto found = elements.find(name);
        return found == elements.end() ? nullptr : found->second;
    }
    // Only remembers the pointer, which lets a test see which element the manager handed over as
    // the player's view.
    void SetPlayerViewElement(LSD::Element* element) override { viewElement = element; }

    std::map<std::string, LSD::Element*> elements;
    LSD::Element* viewElement = nullptr;
};

// Records the previous camera each selection is given.
class RecordingCamera : public Meridel::StaticCamera
{
public:
    using StaticCamera::StaticCamera;
    // The base class runs first, so the camera still behaves as a static one. Null is recorded
    // too: the size of the list counts selections, and a null entry means that no previous camera
    // was passed.
    void OnSelect(Camera* previous) override
    {
        StaticCamera::OnSelect(previous);
        selections.push_back(previous);
    }
    void OnDeselect() override { ++deselections; }
    // The manager asks for this during Compute; a value above zero makes it start a shake of that
    // amplitude, as the shake test shows.
    float GetShakeIntensity() override { return intensity; }

    std::vector<Camera*> selections;
    int deselections = 0;
    float intensity = 0.0f;
};

// Holds what the tests share. Cameras made through the manager belong to it, and a test may either
// destroy them itself or leave them to the manager's destruction.
class CameraManagerTest : public ::testing::Test
{
protected:
    // The director must exist and be initialized before the manager receives its raw pointer. The
    // level is set here, before a test binds the manager, since binding already touches the viewer
    // and collider elements found through it.
    void SetUp() override
    {
        director = std::make_unique<Camera::CameraDirector>(movement, 800, 600);
        director->Initialize(nullptr);
        manager = std::make_unique<Meridel::CameraManager>(0.1f, director.get());
        manager->SetLevel(&level);
    }
    // The explicit order keeps the director alive for as long as the manager may use it. The Lua
    // state is a member and outlives this function, so the manager can still clear the "__object"
    // fields of tables that scripts hold.
    void TearDown() override
    {
        manager.reset();
        director.reset();
    }

    // The manager's table as the global "mgr", with a "RegisterCamera" that
    // keeps every camera in "registered" with its group in "groups".
    void BindManager()
    {
        // The script function stands in for the game's own registration. Its assert checks that
        // the manager calls it as a method, with its own table as self. An ASSERT failing here
        // leaves only this helper, not the test that called it.
        ASSERT_TRUE(lua.Run("mgr = {}; registered = {}; groups = {};"
                            "function mgr.RegisterCamera(self, camera, group)"
                            "  assert(self == mgr); table.insert(registered, camera); table.insert(groups, group) end"))
            << lua.lastError;
        // The native methods go into the same table that holds RegisterCamera. Scripts therefore
        // call into the manager through "mgr", and the manager calls back through it.
        LuaPlus::LuaObject table = lua.Global("mgr");
        manager->BindToLua(table);
    }

    // Lua arrays start at 1, so index 1 is the camera registered first. The table is filled only
    // by the fixture's function, and destroying a camera does not shift the entries after it.
    Meridel::Camera* Registered(int index) { return Meridel::Camera::FromLua(lua.Global("registered")[index]); }

    // The element as the global `name`, a table holding it as "__object".
    void PublishElement(const char* name, LSD::Element* element)
    {
        LuaPlus::LuaObject table;
        table.AssignNewTable(lua.state);
        LuaPlus::BindObject(table, element);
        lua.state->GetGlobals().SetObject(name, table);
    }

    // Declared before the director that is constructed on it, so it is destroyed after it.
    StubMovement movement;
    std::unique_ptr<Camera::CameraDirector> director;
    StubLevel level;
    // Declared before the manager, so even without TearDown the state would be destroyed later
    // than the manager that writes to its tables.
    MeridelTest::LuaFixture lua;
    std::unique_ptr<Meridel::CameraManager> manager;
    TST::TempDir folder;
};

// The trajectories stand at the end of the file, yet "fly" can refer to them, so they have to be
// read before the cameras. Of the eight cameras only "fly", "hall" and "follow" are usable; the
// others are skipped one by one without stopping the load.
TEST_F(CameraManagerTest, DescriptionFileTrajectoriesFirst)
{
    BindManager();
    // "hall" has no class and becomes a static camera placed by its matrix. "lost" is refused
    // because its position trajectory "nowhere" does not exist, although its "spot" does.
    const std::string path = folder.WriteFile(
        "city.cam", "<cameras>"
                    "<camera name='fly' projection='Perspective' class='moving'>"
                    "<trajectoryref name='path' type='pos'/><trajectoryref name='spot' type='at'/></camera>"
                    "<camera name='hall' projection='Perspective'><parameters><param name='Group' value='Hall'/>"
                    "</parameters><mtx>1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1</mtx></camera>"
                    "<camera name='follow' projection='Perspective' class='tracking'/>"
                    "<camera projection='Perspective'/>"
                    "<camera name='flat'/>"
                    "<camera name='iso' projection='Ortho'/>"
                    "<camera name='odd' projection='Perspective' class='orbit'/>"
                    "<camera name='lost' projection='Perspective' class='moving'>"
                    "<trajectoryref name='nowhere' type='pos'/><trajectoryref name='spot' type='at'/></camera>"
                    "<trajectory name='path' type='straight'><startPos>0 0 0</startPos><endPos>10 0 0</endPos>"
                    "</trajectory>"
                    "<trajectory name='spot' type='static'><pos>0 0 50</pos></trajectory>"
                    "</cameras>");
    LogCapture log;
    EXPECT_EQ(manager->CreateAndRegisterCamerasFromFile(path), 3);
    EXPECT_EQ(lua.Global("registered").GetN(), 3u);
    // Registration follows the order of the file, so the three types can be checked by index:
    // moving, static, tracking.
    EXPECT_NE(dynamic_cast<Meridel::MovingCamera*>(Registered(1)), nullptr);
    EXPECT_NE(dynamic_cast<Meridel::StaticCamera*>(Registered(2)), nullptr);
    EXPECT_NE(dynamic_cast<Meridel::TrackingCamera*>(Registered(3)), nullptr);
    // "fly" names no group and falls back to "Global"; "hall" gets its group from the "Group"
    // parameter.
    EXPECT_EQ(lua.Global("groups")[1].ToString(), "Global");
    EXPECT_EQ(lua.Global("groups")[2].ToString(), "Hall");
    EXPECT_EQ(Registered(1)->GetManager(), manager.get());
    // "odd" accounts for two of these lines: one for the unknown class, and one for the camera
    // that could not be made as a result.
    const char* const messages[] = {
        "Found a camera with no name!",
        "Camera \"flat\" has no projection!",
        "Camera \"iso\" projection is not supported! (Ortho)",
        "Couldn't create camera \"odd\": class \"orbit\" unknown",
        "Couldn't create camera \"odd\", class \"orbit\" for some reason",
    };
    for (const char* message : messages) {
        EXPECT_EQ(log.Count(message, "ERROR", "Quarrow.Meridel.CameraManager"), 1) << message << log.Dump();
    }
    for (int i = 1; i <= 3; ++i)
        manager->DestroyCamera(Registered(i));
}

// Three ways for a load to return 0: no file, a value that cannot be read, and a script that
// raises an error. Each block has its own LogCapture, so the counts of one case do not include
// messages of another.
TEST_F(CameraManagerTest, DescriptionFileFailures)
{
    BindManager();
    {
        LogCapture log;
        EXPECT_EQ(manager->CreateAndRegisterCamerasFromFile(folder.Join("none.cam")), 0);
        // A missing file is reported at DEBUG level and does not count as an error, unlike the two
        // failures below.
        EXPECT_EQ(log.Count("The camera description file \"" + folder.Join("none.cam") + "\" doesn't exist", "DEBUG"),
                  1);
    }
    {
        // An unreadable period ends the file; trajectories made before it stay.
        LogCapture log;
        const std::string path =
            folder.WriteFile("bad.cam", "<c><trajectory name='a' type='static'><pos>0 0 0</pos></trajectory>"
                                        "<trajectory name='b' type='static'><parameters><param name='Period' "
                                        "value='soon'/></parameters><pos>0 0 0</pos></trajectory>"
                                        "<camera name='x' projection='Perspective'><mtx>1 0 0 0 0 1 0 0 0 0 1 0 "
                                        "0 0 0 1</mtx></camera></c>");
        // The camera "x" is well formed, but trajectories are read first. The load ends at
        // trajectory "b", before any camera is reached.
        EXPECT_EQ(manager->CreateAndRegisterCamerasFromFile(path), 0);
        EXPECT_EQ(log.Count("Exception when loading file " + path, "ERROR"), 1) << log.Dump();
        EXPECT_NE(manager->GetTrajectoryManager().GetTrajectory("a"), nullptr);
        EXPECT_EQ(lua.Global("registered").GetN(), 0u);
    }
    {
        // A script error in "RegisterCamera".
        ASSERT_TRUE(lua.Run("function mgr.RegisterCamera(self, camera) kept = camera; error('full') end"));
        LogCapture log;
        const std::string path = folder.WriteFile(
            "one.cam", "<c><camera name='x' projection='Perspective'><mtx>1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1</mtx>"
                       "</camera></c>");
        // The same table is bound a second time after its RegisterCamera was replaced, so the load
        // below meets the version that raises the error.
        LuaPlus::LuaObject table = lua.Global("mgr");
        manager->BindToLua(table);
        EXPECT_EQ(manager->CreateAndRegisterCamerasFromFile(path), 0);
        EXPECT_EQ(log.Count("Exception when loading file " + path, "ERROR"), 1) << log.Dump();
        // The camera already existed when registration failed, and its table still leads to it. It
        // is destroyed here by hand.
        manager->DestroyCamera(Meridel::Camera::FromLua(lua.Global("kept")));
    }
}

// Both numbers parse as doubles but do not fit a float, whose largest value is about 3.4e38: 1e308
// is far above it, and -1e39 is beyond it on the negative side. Unlike the unreadable period
// "soon", such a value costs only its own trajectory and the cameras that refer to it, and the
// rest of the file is still read.
TEST_F(CameraManagerTest, ANumberTooLargeRefusesItsCameraOnly)
{
    BindManager();
    LogCapture log;
    const std::string path = folder.WriteFile(
        "huge.cam", "<c><trajectory name='loop' type='arc'><center>0 0 0</center><start>1 0 0</start>"
                    "<normal>0 1 0</normal><angle>1e308</angle></trajectory>"
                    "<trajectory name='slow' type='static'><parameters><param name='Period' value='-1e39'/>"
                    "</parameters><pos>0 0 0</pos></trajectory>"
                    "<trajectory name='spot' type='static'><pos>0 0 50</pos></trajectory>"
                    "<camera name='before' projection='Perspective'><mtx>1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1</mtx>"
                    "</camera>"
                    "<camera name='round' projection='Perspective' class='moving'>"
                    "<trajectoryref name='loop' type='pos'/><trajectoryref name='spot' type='at'/></camera>"
                    "<camera name='still' projection='Perspective' class='moving'>"
                    "<trajectoryref name='slow' type='pos'/><trajectoryref name='spot' type='at'/></camera>"
                    "<camera name='after' projection='Perspective'><mtx>1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1</mtx>"
                    "</camera></c>");
    // Four cameras are described. "round" needs the refused "loop" and "still" needs the refused
    // "slow", which leaves "before" and "after".
    EXPECT_EQ(manager->CreateAndRegisterCamerasFromFile(path), 2);
    // An ASSERT, because the next lines index the table and use the cameras they find there.
    ASSERT_EQ(lua.Global("registered").GetN(), 2u);
    EXPECT_EQ(Registered(1)->GetName(), "before");
    EXPECT_EQ(Registered(2)->GetName(), "after");
    EXPECT_EQ(manager->GetTrajectoryManager().GetTrajectory("loop"), nullptr);
    EXPECT_EQ(manager->GetTrajectoryManager().GetTrajectory("slow"), nullptr);
    EXPECT_NE(manager->GetTrajectoryManager().GetTrajectory("spot"), nullptr);
    EXPECT_EQ(log.Count("Angle '1e308' in trajectory definition is too large for a number: trajectory refused", "WARN"),
              1)
        << log.Dump();
    EXPECT_EQ(log.Count("Period '-1e39' in trajectory definition is too large for a number: trajectory refused",
                        "WARN"),
              1)
        << log.Dump();
    // Shows that the refusals were handled one by one and not by the handler that gives up on the
    // whole file.
    EXPECT_EQ(log.Count("Exception when loading file " + path, "ERROR"), 0) << log.Dump();
}

TEST_F(CameraManagerTest, DescriptionFileOnAVolume)
{
    // Read through the file system: a volume that is not the disk serves it.
    BindManager();
    // Declared outside the block so that it survives the volume. The checks run after the volume
    // object is gone, so a registered camera must not depend on it.
    int count = 0;
    {
        // The file exists only inside the volume under this relative name; nothing with that name
        // is written to the temporary folder.
        const TST::DefaultVolume volume(folder.Join("data.vfs"),
                                        {{"levels/city.cam", "<c><camera name='hall' projection='Perspective'>"
                                                             "<mtx>1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1</mtx></camera></c>"}});
        ASSERT_TRUE(volume.IsOpen());
        count = manager->CreateAndRegisterCamerasFromFile("levels/city.cam");
    }
    EXPECT_EQ(count, 1);
    ASSERT_EQ(lua.Global("registered").GetN(), 1u);
    EXPECT_EQ(Registered(1)->GetName(), "hall");
}

// Lua may hold a camera's table longer than the camera lives. The manager's destruction clears
// "__object" in such tables, so a later call ends in a script error instead of reaching a deleted
// camera.
TEST_F(CameraManagerTest, CamerasKeptByScriptsOutliveTheirManagerAsEmptyTables)
{
    BindManager();
    const std::string path = folder.WriteFile(
        "fly.cam", "<c><trajectory name='path' type='straight'><startPos>0 0 0</startPos><endPos>10 0 0</endPos>"
                   "</trajectory><trajectory name='spot' type='static'><pos>0 0 50</pos></trajectory>"
                   "<camera name='fly' projection='Perspective' class='moving'>"
                   "<trajectoryref name='path' type='pos'/><trajectoryref name='spot' type='at'/></camera></c>");
    ASSERT_EQ(manager->CreateAndRegisterCamerasFromFile(path), 1);
    // Takes one camera from the file and one made by a script, since both kinds must be emptied.
    // The first Compute shows that the call works while the manager lives, which gives the failure
    // of the same call below its meaning.
    ASSERT_TRUE(lua.Run("fly = registered[1]; fly:Compute(0.5);"
                        "made = mgr:CreateCameraFromConfig({name = 'a', class = 'StaticCamera'})"))
        << lua.lastError;
    EXPECT_EQ(manager->GetCameras().size(), 2u);
    manager.reset();
    EXPECT_TRUE(lua.Global("fly")["__object"].IsNil());
    EXPECT_TRUE(lua.Global("made")["__object"].IsNil());
    EXPECT_FALSE(lua.Run("fly:Compute(0.5)"));
    EXPECT_FALSE(lua.Run("made:GetName()"));
    // A camera a script destroyed first is not deleted again.
    manager = std::make_unique<Meridel::CameraManager>(0.1f, director.get());
    BindManager();
    ASSERT_TRUE(lua.Run("gone = mgr:CreateCameraFromConfig({name = 'g', class = 'StaticCamera'});"
                        "mgr:DestroyCamera(gone)"))
        << lua.lastError;
    // A camera destroyed by a script must leave the manager's list at once, otherwise TearDown
    // would delete it a second time.
    EXPECT_TRUE(manager->GetCameras().empty());
}

// Three cameras and one trajectory follow the same element, which is then destroyed under them.
// Each has to drop its pointer by itself, as no script or test code tells it to.
TEST_F(CameraManagerTest, ADestroyedElementIsNoLongerFollowed)
{
    MeridelTest::CityWorld world;
    auto avatar = world.Make();
    avatar->GetTransform().SetPosition(0.0f, 10.0f, 0.0f);
    BindManager();
    PublishElement("avatar", avatar.get());
    ASSERT_TRUE(lua.Run("tm = mgr:GetTrajectoryManager();"
                        "tm:CreateTrajectoriesFromConfig({{name = 'near', class = 'target', relativePos = {0, 1, 0}},"
                        "  {name = 'spot', class = 'static', pos = {0, 0, 50}}});"
                        "tm:GetTrajectory('near'):SetTarget(avatar);"
                        "inside = mgr:CreateCameraFromConfig({name = 'e', class = 'EmbeddedCamera'}, avatar);"
                        "behind = mgr:CreateCameraFromConfig({name = 't', class = 'ThirdPerson', zoomLevels = {100},"
                        "  viewpointmargin = 0}, avatar);"
                        "track = mgr:CreateCameraFromConfig({name = 'k', class = 'TrackingCamera'}, avatar);"
                        "fly = mgr:CreateCameraFromConfig({name = 'f', class = 'MovingCamera',"
                        "  trajectoryrefPos = 'near', trajectoryrefAt = 'spot'})"))
        << lua.lastError;
    auto* const target =
        dynamic_cast<Meridel::TrajectoryTarget*>(manager->GetTrajectoryManager().GetTrajectory("near"));
    ASSERT_NE(target, nullptr);
    // The element's height of 10 plus the relative height of 1.
    EXPECT_NEAR(target->GetPosAtPercent(0.0f).y, 11.0f, 1e-3f);
    std::vector<Meridel::FollowingCamera*> following;
    for (const char* name : {"inside", "behind", "track"}) {
        following.push_back(dynamic_cast<Meridel::FollowingCamera*>(Meridel::Camera::FromLua(lua.Global(name))));
        ASSERT_NE(following.back(), nullptr) << name;
        EXPECT_EQ(following.back()->GetElement(), avatar.get()) << name;
    }
    // Destroys the element while the cameras and the trajectory still follow it.
    avatar.reset();
    for (Meridel::FollowingCamera* camera : following)
        EXPECT_EQ(camera->GetElement(), nullptr) << camera->GetName();
    // Without its target the trajectory yields only the relative position, so the height falls
    // from 11 to 1.
    EXPECT_NEAR(target->GetPosAtPercent(0.0f).y, 1.0f, 1e-3f);
    // Every camera still computes, selected or not.
    ASSERT_TRUE(lua.Run("for _, c in ipairs({inside, behind, track, fly}) do"
                        "  mgr:SelectCamera(c, false); mgr:Compute(0.1) end"))
        << lua.lastError;
    // A camera destroyed before its element leaves no connection behind.
    auto other = world.Make("other");
    ASSERT_TRUE(lua.Run("mgr:DestroyCamera(track)")) << lua.lastError;
    // "track" was the last one added and has just been deleted, so its pointer must leave the list
    // before the list is used again. Index 0 is still "inside".
    following.pop_back();
    // Gives "inside" a living element again, so that the camera is destroyed first this time and
    // the element after it. Destroying "other" must then not reach the deleted camera.
    following[0]->SetElement(other.get());
    ASSERT_TRUE(lua.Run("mgr:DestroyCamera(inside)")) << lua.lastError;
    other.reset();
}

// Covers how scripts make cameras. Two kinds of bad request differ: a table with an unknown class
// or a missing trajectory gives nil and lets the script go on, while an argument that is not a
// table raises an error.
TEST_F(CameraManagerTest, CamerasFromScripts)
{
    BindManager();
    LogCapture log;
    // Class names in scripts differ from those in description files: "static", in lower case, is
    // unknown here. "lost" fails because trajectory "q" does not exist, while "moving" may use "p"
    // for both its position and its aim.
    ASSERT_TRUE(lua.Run("tm = mgr:GetTrajectoryManager();"
                        "tm:CreateTrajectoriesFromConfig({{name = 'p', class = 'static', pos = {1, 2, 3}}});"
                        "static = mgr:CreateCameraFromConfig({name = 'a', class = 'StaticCamera', fov = 80});"
                        "lower = mgr:CreateCameraFromConfig({name = 'b', class = 'static'});"
                        "lost = mgr:CreateCameraFromConfig({name = 'c', class = 'MovingCamera',"
                        "  trajectoryrefPos = 'p', trajectoryrefAt = 'q'});"
                        "moving = mgr:CreateCameraFromConfig({name = 'd', class = 'MovingCamera',"
                        "  trajectoryrefPos = 'p', trajectoryrefAt = 'p'});"
                        "name = static:GetName()"))
        << lua.lastError;
    EXPECT_EQ(lua.Global("name").ToString(), "a");
    EXPECT_TRUE(lua.Global("lower").IsNil());
    EXPECT_TRUE(lua.Global("lost").IsNil());
    EXPECT_FALSE(lua.Global("moving").IsNil());
    EXPECT_EQ(log.Count("Couldn't create camera \"static\": type unknown", "ERROR"), 1) << log.Dump();

    // Selection through the table; a destroyed current camera is forgotten.
    ASSERT_TRUE(lua.Run("mgr:SelectCamera(static, false); same = rawequal(mgr:GetCurrentCamera(), static);"
                        "mgr:SelectCamera(nil, true); mgr:DestroyCamera(static); after = mgr:GetCurrentCamera();"
                        "mgr:DestroyCamera(moving)"))
        << lua.lastError;
    // rawequal ignores metamethods, so this proves that scripts get back the very table they were
    // given, not a second one for the same camera.
    EXPECT_TRUE(lua.Global("same").GetBoolean());
    EXPECT_TRUE(lua.Global("after").IsNil());
    EXPECT_EQ(manager->GetCurrentCamera(), nullptr);
    EXPECT_TRUE(lua.Global("static")["__object"].IsNil());
    EXPECT_FALSE(lua.Run("mgr:CreateCameraFromConfig('x')"));
    EXPECT_FALSE(lua.Run("static:GetName()"));
}

// Lua lets a script take a method from one table and pass another as self. The native side
// therefore has to check the real type of the object behind the table before it uses it.
TEST_F(CameraManagerTest, MethodsOfOneKindRefuseACameraOfAnother)
{
    MeridelTest::CityWorld world;
    auto avatar = world.Make();
    avatar->SetModel(new MeridelTest::HotPointModel);
    BindManager();
    PublishElement("avatar", avatar.get());
    // The cameras share one bound class name and so do the trajectories, whatever their real type.
    // That is why the messages below say "got Meridel::Camera" even for a tracking camera.
    ASSERT_TRUE(lua.Run("tm = mgr:GetTrajectoryManager();"
                        "tm:CreateTrajectoriesFromConfig({{name = 'near', class = 'target', relativePos = {0, 1, 0}},"
                        "  {name = 'spot', class = 'static', pos = {0, 0, 50}}});"
                        "near, spot = tm:GetTrajectory('near'), tm:GetTrajectory('spot');"
                        "still = mgr:CreateCameraFromConfig({name = 'a', class = 'StaticCamera'});"
                        "inside = mgr:CreateCameraFromConfig({name = 'e', class = 'EmbeddedCamera'}, avatar);"
                        "behind = mgr:CreateCameraFromConfig({name = 't', class = 'ThirdPerson', zoomLevels = {100},"
                        "  viewpointmargin = 0}, avatar);"
                        "track = mgr:CreateCameraFromConfig({name = 'k', class = 'TrackingCamera'}, avatar)"))
        << lua.lastError;
    // A method taken from one object's table and given another as self
    // (named by the class its table was bound as).
    const std::pair<const char*, const char*> cases[] = {
        {"inside.SetElement(still, avatar)", "'SetElement' (Meridel::FollowingCamera expected, got Meridel::Camera)"},
        {"track.SetOrigin(inside, {0, 0, 0})", "'SetOrigin' (Meridel::TrackingCamera expected, got Meridel::Camera)"},
        {"behind.IncZoom(track, 1)", "'IncZoom' (Meridel::ThirdPersonCamera expected, got Meridel::Camera)"},
        {"behind.GetMaxZoomLevel(still)", "'GetMaxZoomLevel' (Meridel::ThirdPersonCamera expected, got Meridel::Camera)"},
        {"near.SetTarget(spot, avatar)", "'SetTarget' (Meridel::TrajectoryTarget expected, got Meridel::ObjectWithLua)"},
        {"near.SetTarget(still, avatar)", "'SetTarget' (Meridel::TrajectoryTarget expected, got Meridel::Camera)"},
        {"track.SetOrigin({}, {0, 0, 0})", "'SetOrigin' (Meridel::TrackingCamera expected, got table without __object)"},
    };
    // The calls use a dot and pass self explicitly, so the wrong object counts as argument 1. The
    // message is searched for and not compared whole, since Lua puts the position in the script in
    // front of it.
    for (const auto& [call, expected] : cases) {
        EXPECT_FALSE(lua.Run(call)) << call;
        EXPECT_NE(lua.lastError.find(std::string("bad argument #1 to ") + expected), std::string::npos)
            << call << ": " << lua.lastError;
    }
    // Objects of the right kind still take them.
    EXPECT_TRUE(lua.Run("near:SetTarget(avatar); track:SetOrigin({0, 0, 0}); behind:IncZoom(1); inside:SetElement(avatar)"))
        << lua.lastError;
}

// Follows two cameras through selection, then checks when a field of view reaches the director's
// cameraman. It is passed when it differs from the last one the manager remembers, and a change of
// camera sets that memory back to 0.
TEST_F(CameraManagerTest, SelectionAndFieldOfView)
{
    BindManager();
    RecordingCamera first("first", 0.1f);
    RecordingCamera second("second", 0.1f);
    manager->SelectCamera(&first, true);
    manager->SelectCamera(&second, true);
    ASSERT_EQ(second.selections.size(), 1u);
    // With true as second argument the new camera is told which one it replaces; with false, as in
    // the next selection, it gets null.
    EXPECT_EQ(second.selections[0], &first);
    EXPECT_EQ(first.deselections, 1);
    manager->SelectCamera(&first, false);
    ASSERT_EQ(first.selections.size(), 2u);
    EXPECT_EQ(first.selections[1], nullptr);

    Camera::Cameraman* const cameraman = director->GetCurrentCameraman();
    ASSERT_NE(cameraman, nullptr);
    const float before = cameraman->GetFOV();
    {
        LogCapture log;
        first.SetFOV(70.0f);
        manager->Compute(0.1f);
        // The capture starts after the three selections, so it is the first Compute that activates
        // the manager.
        EXPECT_EQ(log.Count("CameraManager is now Activated", "DEBUG"), 1);
        EXPECT_TRUE(manager->IsActivated());
    }
    EXPECT_FLOAT_EQ(manager->GetLastFov(), 70.0f);
    // Changes the cameraman behind the manager's back. If Compute passed a field of view, this
    // value would be overwritten; if it is still there afterwards, nothing was passed.
    cameraman->SetFOV(40.0f);
    // The value is read back instead of being compared with 40, so the checks hold whatever form
    // GetFOV returns it in.
    const float forty = cameraman->GetFOV();
    // Same camera again: the last field of view stays, nothing is passed.
    manager->SetCurrentCamera(&first);
    manager->Compute(0.1f);
    EXPECT_FLOAT_EQ(cameraman->GetFOV(), forty);
    // Another camera of the same field of view is passed on at its first compute.
    second.SetFOV(70.0f);
    manager->SetCurrentCamera(&second);
    // The reset to 0 is what makes the next Compute see 70 as new, although the previous camera
    // had 70 as well.
    EXPECT_FLOAT_EQ(manager->GetLastFov(), 0.0f);
    manager->Compute(0.1f);
    // Sets 70 directly to learn what GetFOV returns for it, then goes back to 40, so that only the
    // manager can bring the value back to 70.
    cameraman->SetFOV(70.0f);
    const float seventy = cameraman->GetFOV();
    cameraman->SetFOV(40.0f);
    manager->SetCurrentCamera(&first);
    manager->Compute(0.1f);
    EXPECT_FLOAT_EQ(cameraman->GetFOV(), seventy);
    EXPECT_NE(before, 0.0f);
    // 0 and 180 are remembered, never passed.
    for (const float fov : {0.0f, 180.0f}) {
        // Starts each round from 40 again. The manager's memory takes the new value while the
        // cameraman stays at 40.
        cameraman->SetFOV(40.0f);
        first.SetFOV(fov);
        manager->Compute(0.1f);
        EXPECT_FLOAT_EQ(manager->GetLastFov(), fov);
        EXPECT_FLOAT_EQ(cameraman->GetFOV(), forty);
    }
}

// A running shake is replaced only by one stronger than what is left of it. Half-way through its
// duration a shake still has three quarters of its amplitude, and the checks below build on that.
TEST_F(CameraManagerTest, ShakeRestartsUnderAConstantIntensity)
{
    RecordingCamera camera("shaky", 0.1f);
    camera.intensity = 2.0f;
    manager->SetCurrentCamera(&camera);
    // Compute asks the camera for its intensity and starts a shake of amplitude 2, but does not
    // advance it: the elapsed time stays 0.
    manager->Compute(0.05f);
    EXPECT_FLOAT_EQ(manager->GetShakeAmplitude(), 2.0f);
    EXPECT_FLOAT_EQ(manager->GetShakeElapsed(), 0.0f);
    // The shake advances only through the viewer: here by hand.
    manager->GetShakeOffset(0.1f);
    EXPECT_FLOAT_EQ(manager->GetShakeElapsed(), 0.1f);
    // Decayed to 2 x 0.75: the same intensity restarts it.
    manager->Compute(0.05f);
    // What was left, 1.5, is below the requested 2, so the shake starts over from 0.
    EXPECT_FLOAT_EQ(manager->GetShakeElapsed(), 0.0f);
    // A weaker request leaves a stronger running shake (5 decayed to 3.75).
    manager->AddShake(5.0f, 1.0f);
    manager->GetShakeOffset(0.5f);
    manager->AddShake(3.0f, 0.2f);
    EXPECT_FLOAT_EQ(manager->GetShakeAmplitude(), 5.0f);
    manager->AddShake(3.7f, 0.2f);
    EXPECT_FLOAT_EQ(manager->GetShakeAmplitude(), 5.0f);
    manager->AddShake(3.76f, 0.2f);
    EXPECT_FLOAT_EQ(manager->GetShakeAmplitude(), 3.76f);

    // The offset is vertical before the rotation about the direction, and
    // zero once the shake has run out or without a shake factor.
    RecordingCamera still("still", 0.1f);
    manager->SetCurrentCamera(&still);
    manager->AddShake(10.0f, 1.0f);
    still.SetShakeFactor(0.0f);
    // A shake factor of 0 gives no offset and uses up no time either: the next call, advancing by
    // 0.5, still finds the shake exactly half-way.
    EXPECT_TRUE(manager->GetShakeOffset(0.1f).IsZero());
    still.SetShakeFactor(1.0f);
    const SPM::V3d offset = manager->GetShakeOffset(0.5f);
    // 5 x 10 x 0.75 = 37.5. The length is checked instead of x and y because the rotation divides
    // the offset between those two.
    EXPECT_NEAR(offset.GetLength(), 5.0f * 10.0f * 0.75f, 1e-3f);
    EXPECT_NEAR(offset.z, 0.0f, 1e-4f);
    // Brings the elapsed time to 1.5, past the duration of 1.0, so the following call has nothing
    // left to return.
    manager->GetShakeOffset(1.0f);
    EXPECT_TRUE(manager->GetShakeOffset(0.1f).IsZero());
}

// Commands depend on the group of the current cameraman, not on its name. L1 and L2 are in the
// group "Legacy", while the third has that word only as its name.
TEST_F(CameraManagerTest, CommandsFollowTheLegacyCameramen)
{
    director->CreateCameraman("Static", "L1", "Legacy");
    director->CreateCameraman("Static", "L2", "Legacy");
    director->CreateCameraman("Static", "Legacy", "Other");
    director->SetCurrentCameramanByName("L1");
    EXPECT_TRUE(manager->AreCommandsEnabled());
    // Changing the wish while L1 is current has no effect yet. It shows only after the switch to a
    // cameraman outside the group.
    manager->SetCommandsWanted(false);
    EXPECT_TRUE(manager->AreCommandsEnabled());
    // A cameraman named "Legacy" of another group: nothing changes.
    director->SetCurrentCameramanByName("Legacy");
    EXPECT_FALSE(manager->AreCommandsEnabled());
    // The opposite wish is no more immediate: selecting the same cameraman again leaves the
    // commands off, and it takes the switch to L2 to bring them back.
    manager->SetCommandsWanted(true);
    director->SetCurrentCameramanByName("Legacy");
    EXPECT_FALSE(manager->AreCommandsEnabled());
    director->SetCurrentCameramanByName("L2");
    EXPECT_TRUE(manager->AreCommandsEnabled());
    // From one Legacy cameraman to the other: the new one's notice comes last.
    director->SetCurrentCameramanByName("L1");
    EXPECT_TRUE(manager->AreCommandsEnabled());
}

// The element stands at height 10 and its hot point at 12, so a result of 12 can come only from
// the hot point.
TEST_F(CameraManagerTest, FollowedHotPointRaisesTheFollowingCameras)
{
    MeridelTest::CityWorld world;
    auto avatar = world.Make();
    avatar->GetTransform().SetPosition(0.0f, 10.0f, 0.0f);
    // The pointer is kept so that the hot point can be placed before the model is given to the
    // element.
    auto* model = new MeridelTest::HotPointModel;
    model->PlaceHotPoint("Head", SPM::V3d(0.0f, 12.0f, 0.0f));
    avatar->SetModel(model);
    BindManager();
    PublishElement("avatar", avatar.get());
    ASSERT_TRUE(lua.Run("mgr:FollowHotPoint('Head');"
                        "inside = mgr:CreateCameraFromConfig({name = 'e', class = 'EmbeddedCamera'}, avatar);"
                        "behind = mgr:CreateCameraFromConfig({name = 't', class = 'ThirdPerson', zoomLevels = {100},"
                        "  viewpointmargin = 0}, avatar);"
                        "nobody = mgr:CreateCameraFromConfig({name = 'n', class = 'ThirdPerson'})"))
        << lua.lastError;
    auto* inside = dynamic_cast<Meridel::EmbeddedCamera*>(Meridel::Camera::FromLua(lua.Global("inside")));
    auto* behind = dynamic_cast<Meridel::ThirdPersonCamera*>(Meridel::Camera::FromLua(lua.Global("behind")));
    auto* nobody = Meridel::Camera::FromLua(lua.Global("nobody"));
    ASSERT_TRUE(inside && behind && nobody);
    inside->Compute(0.1f);
    EXPECT_NEAR(inside->GetPos().y, 12.0f, 1e-3f);
    // The cameras are computed directly here, without the manager selecting them, so the test
    // makes the selection call itself.
    behind->OnSelect(nullptr);
    behind->Compute(0.1f);
    EXPECT_NEAR(behind->GetLookAt().y, 12.0f, 1e-3f);
    // The only zoom level is 100 and the margin is 0, so the camera ends up 100 behind the
    // element, which stands at z = 0.
    EXPECT_NEAR(behind->GetPos().z, -100.0f, 1e-3f);
    // A hot point the model lacks counts as height 0.
    manager->SetHotPointName("Tail");
    behind->Compute(0.1f);
    EXPECT_NEAR(behind->GetLookAt().y, 0.0f, 1e-3f);
    // Without an element the step is skipped.
    manager->SelectCamera(nobody, false);
    manager->Compute(0.1f);
    // The three pointers have different types, and a braced list in a range-for needs a single
    // one, hence the casts to the base class.
    for (Meridel::Camera* camera : {static_cast<Meridel::Camera*>(inside), static_cast<Meridel::Camera*>(behind),
                                    nobody})
        manager->DestroyCamera(camera);
}

// Covers the two level elements the manager works with: the viewer, which it moves to the camera's
// position, and the collider, which takes the collision bits.
TEST_F(CameraManagerTest, ViewerAndColliderElements)
{
    MeridelTest::PhysicsWorld physics;
    LSD::Object* viewer = physics.MakeObstacle("CameraViewer_LUA", SPM::V3d(0, 0, 0), 1.0f);
    LSD::Object* collider = physics.MakeCollider(2.0f);
    // Both elements must be in the level before BindManager, because the attributes checked right
    // after it are set during binding.
    level.elements["CameraViewer_LUA"] = viewer;
    level.elements["CameraCollider_LUA"] = collider;
    BindManager();
    const SYS::Symbol invisibleOnMap = SYS::Symbol::FromCString("InvisibleOnMap");
    EXPECT_EQ(viewer->GetAttribute(invisibleOnMap), 1.0);
    EXPECT_EQ(collider->GetAttribute(invisibleOnMap), 1.0);

    ASSERT_TRUE(lua.Run("cam = mgr:CreateCameraFromConfig({name = 's', class = 'StaticCamera', position = {5, 6, 7},"
                        "at = {0, 0, 1}, up = {0, 1, 0}}); mgr:SetCurrentCamera(cam); mgr:Compute(0.1);"
                        "mgr:SetCameraBits(4, 8)"))
        << lua.lastError;
    // Compute both hands the viewer to the level and moves it: the coordinates below are those of
    // the camera's configured position.
    EXPECT_EQ(level.viewElement, viewer);
    const SPM::V3d position = viewer->GetPhysicPos();
    EXPECT_NEAR(position.x, 5.0f, 1e-3f);
    EXPECT_NEAR(position.z, 7.0f, 1e-3f);
    // The first argument is the category, hence 4; the second one is not read back here.
    EXPECT_EQ(collider->GetCategoryBits(), 4u);
    // Bits that no mask holds are the script's error, not a wrapped value.
    for (const char* bad : {"mgr:SetCameraBits(1/0, 8)", "mgr:SetCameraBits(4, 0/0)", "mgr:SetCameraBits(0.5, 8)",
                            "mgr:SetCameraBits(2^40, 8)"}) {
        EXPECT_FALSE(lua.Run(bad)) << bad;
        EXPECT_NE(lua.lastError.find("collision bits expected"), std::string::npos) << lua.lastError;
    }
    // The refused calls left the earlier category as it was.
    EXPECT_EQ(collider->GetCategoryBits(), 4u);

    // Reset keeps the table but forgets the elements and the current camera.
    ASSERT_TRUE(lua.Run("mgr:ResetC(); mgr:Compute(0.1); mgr:SetCameraBits(1, 1); mgr:DestroyCamera(cam)"))
        << lua.lastError;
    EXPECT_EQ(manager->GetViewerElement(), nullptr);
    EXPECT_FALSE(manager->IsActivated());
}

} // namespace
