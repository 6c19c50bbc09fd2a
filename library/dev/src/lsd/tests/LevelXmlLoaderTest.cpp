// The level files reader over fixture files on disk: placement of level,
// sublevel and side-file entries, taking elements over from earlier levels,
// sound files, sublevel cameras, world files and damaged files.
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "library/dev/src/camera/CameraDirector.h"
#include "library/dev/src/camera/MovementInterfaces.h"
#include "library/dev/src/dpy/Core.h"
#include "library/dev/src/dpy/NullRenderer.h"
#include "library/dev/src/dpy/Screen.h"
#include "library/dev/src/lsd/AttributeKeys.h"
#include "library/dev/src/lsd/Element.h"
#include "library/dev/src/lsd/EltDef.h"
#include "library/dev/src/lsd/Factory.h"
#include "library/dev/src/lsd/Level.h"
#include "library/dev/src/lsd/LevelEngine.h"
#include "library/dev/src/lsd/LevelXmlLoader.h"
#include "platform/luaplus/LuaState.h"
#include "library/dev/src/renderer/RenderEngine.h"
#include "library/dev/src/lsd/tests/support/ElementFixtures.h"
#include "library/dev/src/lsd/tests/support/TestLoaderInformation.h"
#include "library/dev/src/testsupport/LogCapture.h"
#include "library/dev/src/testsupport/TempDir.h"
#include "library/dev/src/vfx/EffectDefinitionHandler.h"

namespace {

using TST::LogCapture;
using TST::ScopedCurrentDir;
using TST::TempDir;

// The classes the fixture levels refer to. Barrel serves as the other class when an entry changes
// its class, and Bird is the one used by sound entries.
const char* const kLoaderDefinitions = "<defs><def type='object' name='Crate'/><def type='object' name='Barrel'/>"
                                       "<def type='Sound' name='Bird'/></defs>";

// Sixteen numbers, four to a row, with the position in the last row. Putting 10 in the thirteenth
// place, as the Town level does, moves things by 10 along x.
const char* const kIdentityMtx = "<mtx>1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1</mtx>";

// Gives each fixture a factory of its own, so definitions registered by one test do not reach the
// next.
class LoaderInformation : public LSDTest::TestLoaderInformation
{
public:
    LSD::Factory* GetFactory() override { return &ownFactory; }
    LSD::Factory ownFactory;
};

// A definition whose elements cannot be made: reading an entry of it fails.
class FailingDef : public LSD::ObjectDef
{
public:
    using LSD::ObjectDef::ObjectDef;
    LSD::Element* CreateElement(const std::string&) const override { throw std::runtime_error("no memory"); }
};

// A movement that stands still and has no target. Its one real answer is the Lua state, which the
// fixture sets before the director is built on it.
class StillMovement : public Camera::GameCameraMovementInterface
{
public:
    void GetTargetMatrix(SPM::Mtx4x3& out) override { out = SPM::Mtx4x3::Identity(); }
    bool GetTargetPosition(SPM::V3d&) override { return false; }
    bool HasTarget() override { return false; }
    SPM::CameraNode* GetCurrentCameraNode() override { return nullptr; }
    void SelectCameramanByIndex(int32_t) override {}
    void SetNextCameraman() override {}
    LuaPlus::LuaState* GetLuaState() override { return state; }

    LuaPlus::LuaState* state = nullptr;
};

// Hands out the director that the fixture assigns, which is how cameras read from level files
// reach an object the test can inspect. The answer is null until then.
class DirectorRender : public LSDTest::FakeRender
{
public:
    Camera::CameraDirector* GetCameraDirector() override { return director; }

    Camera::CameraDirector* director = nullptr;
};

// Sets up a level engine over a temporary directory, with fake computations and rendering but a
// real camera director and Lua state. Tests write level files, load them and look at the resulting
// elements, log lines or cameramen.
class LevelXmlLoaderTest : public ::testing::Test
{
protected:
    // The directory is declared before cwd, so it exists when it becomes the current one. Paths
    // such as Levels/Park.lvl are relative and resolve inside it.
    LevelXmlLoaderTest() : cwd(dir.Path())
    {
        // The Lua state comes first because the movement, the engine's Lua object and the engine's
        // initialization all take it.
        information.state = LuaPlus::LuaState::Create(true);
        information.roots["Levels"] = "Levels";
        // Written before the engine is set up, so that Crate, Barrel and Bird are known by the
        // time a level is read.
        dir.WriteFile("Levels/Definitions.def", kLoaderDefinitions);
        LSD::GetElementEngineServices() = LSD::ElementEngineServices{&scene, nullptr, 0};
        movement.state = information.state;
        director = std::make_unique<Camera::CameraDirector>(movement, 800, 600);
        director->Initialize(nullptr);
        render.director = director.get();
        engine = std::make_unique<LSD::LevelEngine>(information, &computations, &render, nullptr);
        engine->CreateLuaObject(information.state);
        engine->InitializeLevelEngine("", information.roots, information.state, nullptr);
        // Starts the level that Current() dereferences without a check, so it has to come before
        // any load.
        engine->ClearLevel();
    }
    ~LevelXmlLoaderTest() override
    {
        // Users go before what they use: the engine before the director, and the Lua state last
        // because both were given access to it. The shared services are reset because they point
        // at this fixture's scene, which is about to be destroyed.
        engine.reset();
        director.reset();
        LSD::GetElementEngineServices() = LSD::ElementEngineServices{};
        LuaPlus::LuaState::Destroy(information.state);
    }

    LSD::Level& Current() { return *engine->GetCurrentLevel(); }

    // A fresh loader into the current level, as the engine makes one.
    bool Load(const std::string& name)
    {
        // The engine's own LoadLevel is bypassed, so the loader's answer can be checked directly.
        // Nothing is cleared first: entries are added to whatever the current level already holds.
        LSD::LevelXmlLoader loader(Current(), information, *engine);
        return loader.LoadGlobalLevel(name);
    }

    // Throws instead of returning null, so tests can use the reference at once and a missing
    // element fails the test with its name in the message.
    LSD::Element& Found(const std::string& name)
    {
        LSD::Element* const element = engine->FindElement(name);
        if (!element)
            throw std::runtime_error("no element " + name);
        return *element;
    }

    static float X(LSD::Element& element) { return element.GetTransform().GetLocalMatrix().pos.x; }

    TempDir dir;
    ScopedCurrentDir cwd;
    LoaderInformation information;
    LSDTest::FakeComputations computations;
    DirectorRender render;
    StillMovement movement;
    std::unique_ptr<Camera::CameraDirector> director;
    LSDTest::TestSceneGraph scene;
    // Declared last because it is built on the information, computations and render members above,
    // which must outlive it.
    std::unique_ptr<LSD::LevelEngine> engine;
};

TEST_F(LevelXmlLoaderTest, MissingAndMalformedLevelsAnswerFalse)
{
    LogCapture log;
    EXPECT_FALSE(Load("Nowhere"));
    // The message carries the path without an extension, the name as it was requested under the
    // Levels root.
    EXPECT_TRUE(log.Contains("Requested level does not exist : 'Levels/Nowhere'", "ERROR")) << log.Dump();
    // Neither the element nor the level tag is closed. The damage is found before any entry is
    // placed, so the level stays empty although the first entry looks complete.
    dir.WriteFile("Levels/Cut.lvl", "<level><element name='a' class='Crate'>");
    EXPECT_FALSE(Load("Cut"));
    EXPECT_TRUE(log.Contains("Requested level is malformed : 'Levels/Cut'", "ERROR")) << log.Dump();
    EXPECT_EQ(Current().GetObjects().size(), 0u);
}

TEST_F(LevelXmlLoaderTest, LevelHeaderAndEntriesWithTheLevelsParentId)
{
    // The identifier has a fraction on purpose: the level keeps 12.9 as its attribute, while its
    // elements get the whole number 12 as their parent identifier. The entries after crate leave
    // out a name, a class, an effect or a matrix in turn.
    dir.WriteFile("Levels/Park.lvl",
                  "<level format='2.5'><attributes><attr name='UniqueId' value='12.9'/><attr name='Wind' value=''/>"
                  "</attributes><element name='crate' class='Crate'><pos>3 0 0</pos></element>"
                  "<element class='Crate'/><element name='plain'/><element type='FX'/>"
                  "<element type='FX' fx='Sparks'/></level>");
    LogCapture log;
    ASSERT_TRUE(Load("Park"));
    EXPECT_FLOAT_EQ(Current().GetVersion(), 2.5f);
    EXPECT_EQ(Current().GetAttribute(LSD::Key::UniqueId), 12.9);
    EXPECT_EQ(Found("crate").GetAttribute(LSD::Key::ParentUniqueId), 12.0);
    EXPECT_FLOAT_EQ(X(Found("crate")), 3.0f);
    EXPECT_EQ(Found("crate").GetLevel(), &Current());
    // Without a class the empty generated definition; without a name nothing.
    EXPECT_EQ(Found("plain").GetDefinition(), engine->GetEmptyDefinition());
    // Only crate and plain count. The Crate without a name and the two effect entries add no
    // object.
    EXPECT_EQ(Current().GetObjects().size(), 2u);
    // Skipping the incomplete entries is normal and has to stay silent: neither a warning nor an
    // error may be logged for them.
    for (const auto& entry : log.Entries()) {
        EXPECT_NE(entry.level, "WARN") << entry.message;
        EXPECT_NE(entry.level, "ERROR") << entry.message;
    }
}

TEST_F(LevelXmlLoaderTest, PlacementsInTheAttributeForms)
{
    // Each entry writes its placement in another form. The partial one gives x alone, so y and z
    // stay 0, and the empty one gives no number at all and falls back to the origin.
    dir.WriteFile("Levels/Forms.lvl",
                  "<level><element name='attrs' class='Crate'><pos x='3' y='4' z='5'/></element>"
                  "<element name='partial' class='Crate'><pos x='7'/></element>"
                  "<element name='rows' class='Crate'><mtx right='0 0 -1' up='0 1 0' at='1 0 0' point='6 7 8'/>"
                  "</element>"
                  "<element name='children' class='Crate'><pos><x>1</x><y>2</y><z>3</z></pos></element>"
                  "<element name='text' class='Crate'><pos>9 8 7</pos></element>"
                  "<element name='empty' class='Crate'><pos/></element></level>");
    LogCapture log;
    ASSERT_TRUE(Load("Forms"));
    const struct
    {
        const char* name;
        SPM::V3d position;
    } cases[] = {
        {"attrs", SPM::V3d(3, 4, 5)},    {"partial", SPM::V3d(7, 0, 0)}, {"rows", SPM::V3d(6, 7, 8)},
        {"children", SPM::V3d(1, 2, 3)}, {"text", SPM::V3d(9, 8, 7)},    {"empty", SPM::V3d(0, 0, 0)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const SPM::V3d position = Found(c.name).GetTransform().GetLocalMatrix().pos;
        EXPECT_FLOAT_EQ(position.x, c.position.x);
        EXPECT_FLOAT_EQ(position.y, c.position.y);
        EXPECT_FLOAT_EQ(position.z, c.position.z);
    }
    // In the attribute form each row has its own name, and point holds the position. These rows
    // describe a quarter turn about y, so right ends on negative z and at on positive x; mixed-up
    // rows would show here.
    const SPM::Mtx4x3& rows = Found("rows").GetTransform().GetLocalMatrix();
    EXPECT_NEAR(rows.right.z, -1.0f, 1e-5f);
    EXPECT_NEAR(rows.at.x, 1.0f, 1e-5f);
    // Only the vector that gave nothing is reported.
    EXPECT_EQ(log.Count("Vector element 'pos' gives no value (children, attributes or text)", "WARN"), 1)
        << log.Dump();
}

TEST_F(LevelXmlLoaderTest, EntriesOfAnEarlierLevelAreTakenOverByNameWhenTheClassMatches)
{
    dir.WriteFile("Levels/First.lvl", "<level><element name='same' class='Crate'><pos>1 0 0</pos></element>"
                                      "<element name='changed' class='Crate'/><element name='left' class='Crate'/>"
                                      "</level>");
    dir.WriteFile("Levels/Second.lvl", "<level><element name='same' class='Crate'><pos>5 0 0</pos></element>"
                                       "<element name='changed' class='Barrel'/></level>");
    // This test goes through the engine, not through Load, because ClearLevel is what turns the
    // current level into the previous one from which elements are taken over.
    engine->ClearLevel();
    engine->LoadLevel("First");
    const SYS::Symbol marker = SYS::Symbol::FromString("LoaderTestMarker");
    LSD::Element* const same = &Found("same");
    // The marker is not written in any file, so it tells a taken-over object, which still carries
    // 1, from a newly made one, which answers 0.
    same->SetAttribute(marker, 1.0);
    Found("changed").SetAttribute(marker, 1.0);
    LSD::Level* const first = engine->GetCurrentLevel();

    engine->ClearLevel();
    engine->LoadLevel("Second");
    ASSERT_EQ(engine->GetPreviousLevel(), first);
    // The same object, placed anew, now only in the new level.
    EXPECT_EQ(&Found("same"), same);
    EXPECT_EQ(same->GetAttribute(marker), 1.0);
    EXPECT_FLOAT_EQ(X(*same), 5.0f);
    EXPECT_EQ(same->GetLevel(), &Current());
    EXPECT_EQ(first->FindElement("same"), nullptr);
    // Another class: a new element of the new definition.
    EXPECT_EQ(Found("changed").GetAttribute(marker), 0.0);
    EXPECT_EQ(Found("changed").GetDefinition(), engine->FindDefinition("Barrel"));
    // The old Crate of this name is gone from the first level as well, so one name does not stand
    // for two elements. The entry called left is not mentioned by the second file and stays where
    // it was.
    EXPECT_EQ(first->FindElement("changed"), nullptr);
    EXPECT_NE(first->FindElement("left"), nullptr);
    EXPECT_EQ(Current().GetObjects().size(), 2u);
}

TEST_F(LevelXmlLoaderTest, SublevelPlacementCoversItsLevelFileOnly)
{
    // The house sublevel carries a move of 10 along x, a zone and two UniqueId values, of which
    // the first counts. 4294967295 is the largest unsigned 32-bit number; read as signed it would
    // turn into -1. The Shed sublevel has neither matrix nor identifier, which shows whether
    // anything is left over from the house.
    dir.WriteFile("Levels/Town.lvl",
                  "<level><attributes><attr name='UniqueId' value='7'/></attributes>"
                  "<sublevel file='Parts/House' name='house'><mtx>1 0 0 0 0 1 0 0 0 0 1 0 10 0 0 1</mtx>"
                  "<zone>North</zone><attributes><attr name='Other' value='1'/>"
                  "<attr name='UniqueId' value='4294967295'/><attr name='UniqueId' value='3'/></attributes>"
                  "</sublevel><sublevel file='Parts/Shed'><zone>Global</zone></sublevel></level>");
    dir.WriteFile("Levels/Town.agt", "<level><element name='townAgent' class='Crate'/></level>");
    dir.WriteFile("Levels/Parts/House.lvl",
                  "<level><element name='door' class='Crate'><pos>1 0 0</pos></element>"
                  "<element name='roof' class='Crate'><zone>South</zone></element>"
                  "<sublevel file='Nested'/></level>");
    dir.WriteFile("Levels/Parts/Nested.lvl", "<level><element name='nested' class='Crate'/></level>");
    dir.WriteFile("Levels/Parts/House.agt", "<level><element name='cat' class='Crate'><pos>1 0 0</pos>"
                                            "<zone>South</zone></element></level>");
    dir.WriteFile("Levels/Parts/House.clk", "<level><element name='bell' class='Crate'/></level>");
    dir.WriteFile("Levels/Parts/House.snd", "<level><element name='chirp' type='Sound' class='Bird'/></level>");
    dir.WriteFile("Levels/Parts/Shed.lvl", "<level><element name='tool' class='Crate'><zone>West</zone>"
                                           "</element></level>");
    ASSERT_TRUE(Load("Town"));

    // This side file belongs to the level itself and not to a sublevel, so its element gets the
    // level's identifier 7.
    EXPECT_EQ(Found("townAgent").GetAttribute(LSD::Key::ParentUniqueId), 7.0);
    // The sublevel's file: moved, its zone forced, its identifier unsigned.
    EXPECT_FLOAT_EQ(X(Found("door")), 11.0f);
    EXPECT_EQ(Found("door").GetZoneName(), "North");
    EXPECT_EQ(Found("roof").GetZoneName(), "North");
    EXPECT_EQ(Found("door").GetAttribute(LSD::Key::ParentUniqueId), 4294967295.0);
    // Its side files: no transform, zone or identifier.
    for (const char* name : {"cat", "bell", "chirp"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(Found(name).GetAttribute(LSD::Key::ParentUniqueId), 0.0);
    }
    // Still the 1 from its own entry, where the sublevel's matrix would have made it 11. Its own
    // zone South stands too.
    EXPECT_FLOAT_EQ(X(Found("cat")), 1.0f);
    EXPECT_EQ(Found("cat").GetZoneName(), "South");
    EXPECT_TRUE(Found("chirp").HasAttribute(LSD::Key::HasAmbientSound));
    // Sublevels do not nest; a "Global" zone keeps the entry's own.
    EXPECT_EQ(engine->FindElement("nested"), nullptr);
    EXPECT_EQ(Found("tool").GetZoneName(), "West");
    // Neither the house's identifier nor the level's 7 is passed on: a sublevel that names no
    // identifier gives 0.
    EXPECT_EQ(Found("tool").GetAttribute(LSD::Key::ParentUniqueId), 0.0);
}

TEST_F(LevelXmlLoaderTest, SoundFilesTakeOnlySoundEntries)
{
    // An empty level is enough, but it has to exist, since a missing level file makes the load
    // answer false.
    dir.WriteFile("Levels/Pond.lvl", "<level/>");
    // The root tag is sounds here and level in the sublevel test above, and both are read. The
    // type is compared with its exact case: duck is refused for a small s, and fish, having no
    // type, is reported with an empty one.
    dir.WriteFile("Levels/Pond.snd", "<sounds><element name='frog' type='Sound' class='Bird'/>"
                                     "<element name='duck' type='sound' class='Bird'/>"
                                     "<element name='fish' class='Bird'/></sounds>");
    LogCapture log;
    ASSERT_TRUE(Load("Pond"));
    EXPECT_NE(engine->FindElement("frog"), nullptr);
    EXPECT_EQ(engine->FindElement("duck"), nullptr);
    EXPECT_EQ(engine->FindElement("fish"), nullptr);
    EXPECT_TRUE(log.Contains("Loading level sounds file Levels/Pond.snd", "DEBUG")) << log.Dump();
    EXPECT_TRUE(log.Contains("Sound element with wrong type 'sound'", "WARN"));
    EXPECT_TRUE(log.Contains("Sound element with wrong type ''", "WARN"));
}

TEST_F(LevelXmlLoaderTest, AFailingLevelFileIsReportedAndItsSideFilesStillLoad)
{
    // Registered under the name Broken without a definition file, so that an entry of that class
    // throws while it is being read.
    auto* const failing = new FailingDef(&information, &computations, &render);
    failing->InitializeWithoutFile("Broken");
    ASSERT_TRUE(engine->RegisterObject(failing));
    // The throw ends the reading of this file's elements: before is already placed and stays,
    // after is never reached. The sublevel, although written behind the bad entry, is still
    // loaded.
    dir.WriteFile("Levels/Ruin.lvl", "<level><element name='before' class='Crate'/>"
                                     "<element name='bad' class='Broken'/><element name='after' class='Crate'/>"
                                     "<sublevel file='Wing'/></level>");
    dir.WriteFile("Levels/Ruin.agt", "<level><element name='agent' class='Crate'/></level>");
    // Fails in the same way in a side file: click is kept and lost is dropped. Each file's failure
    // is caught on its own, which gives one error for each and lets the sound file load after it.
    dir.WriteFile("Levels/Ruin.clk", "<level><element name='click' class='Crate'/>"
                                     "<element name='bad2' class='Broken'/><element name='lost' class='Crate'/>"
                                     "</level>");
    dir.WriteFile("Levels/Ruin.snd", "<level><element name='sound' type='Sound' class='Bird'/></level>");
    dir.WriteFile("Levels/Wing.lvl", "<level><element name='wing' class='Crate'/></level>");
    LogCapture log;
    // A damaged entry does not make the load fail. False is the answer for a level that is missing
    // or cannot be parsed, as the first test shows.
    EXPECT_TRUE(Load("Ruin"));
    EXPECT_EQ(log.Count("The file Levels/Ruin.lvl is probably corrupt", "ERROR"), 1) << log.Dump();
    EXPECT_EQ(log.Count("The file Levels/Ruin.clk is probably corrupt", "ERROR"), 1);
    for (const char* name : {"before", "agent", "click", "sound", "wing"}) {
        SCOPED_TRACE(name);
        EXPECT_NE(engine->FindElement(name), nullptr);
    }
    EXPECT_EQ(engine->FindElement("after"), nullptr);
    EXPECT_EQ(engine->FindElement("lost"), nullptr);
}

TEST_F(LevelXmlLoaderTest, SublevelsLoadTheirCameraFiles)
{
    const std::string camera = std::string("<cameras><camera name='porch' projection='Perspective' type='Static'>") +
                               kIdentityMtx + "</camera></cameras>";
    // The second sublevel has no files at all. It adds no camera and does not turn the answer into
    // false.
    dir.WriteFile("Levels/Yard.lvl", "<level><sublevel file='Porch'/><sublevel file='Nothing'/></level>");
    dir.WriteFile("Levels/Porch.lvl", "<level/>");
    dir.WriteFile("Levels/Porch.cam", camera);
    // Counted as a difference, because the director may already have cameramen of its own after it
    // is initialized.
    const size_t before = director->GetCameramen().size();
    ASSERT_TRUE(Load("Yard"));
    EXPECT_EQ(director->GetCameramen().size(), before + 1);
}

TEST_F(LevelXmlLoaderTest, ReloadedDynamicSublevelsStartFromAResetPlacement)
{
    // The files named in the list are found next to the list itself, in Levels/Dyn. The first
    // entry sets a zone and the second none, so a zone carried over from one to the next would
    // show on stall.
    dir.WriteFile("Levels/Dyn/List.xml", "<sublevels><sublevel file='Kiosk'><zone>Market</zone></sublevel>"
                                         "<sublevel file='Stall'/></sublevels>");
    dir.WriteFile("Levels/Dyn/Kiosk.lvl", "<level><element name='kiosk' class='Crate'/></level>");
    dir.WriteFile("Levels/Dyn/Stall.lvl", "<level><element name='stall' class='Crate'/></level>");
    dir.WriteFile("Levels/Base.lvl", "<level><attributes><attr name='UniqueId' value='9'/></attributes></level>");
    // One loader is kept for the whole test, because the path set on it and the current zone and
    // parent identifier are its own state.
    LSD::LevelXmlLoader loader(Current(), information, *engine);
    // Backslashes are accepted as separators here; the reload below names the same file with
    // forward slashes.
    loader.SetDynamicSublevelsPath("Levels\\Dyn\\List.xml");
    ASSERT_TRUE(loader.LoadGlobalLevel("Base"));
    EXPECT_EQ(Found("kiosk").GetZoneName(), "Market");
    // The level's identifier 9 is not handed down to elements of dynamic sublevels.
    EXPECT_EQ(Found("kiosk").GetAttribute(LSD::Key::ParentUniqueId), 0.0);
    EXPECT_NE(Found("stall").GetZoneName(), "Market");

    loader.ReloadDynamicSublevels("Levels/Dyn/List.xml");
    // After the reload the loader is back to no zone and identifier 0, so nothing placed later
    // inherits Market.
    EXPECT_EQ(loader.GetCurrentZone(), "");
    EXPECT_EQ(loader.GetCurrentParentId(), 0u);
    // Reloading adds to what is there and replaces nothing: kiosk and stall from the load plus the
    // same two again make 4.
    EXPECT_EQ(Current().GetObjects().size(), 4u);
}

TEST_F(LevelXmlLoaderTest, AWorldFileNextToTheLevelWinsOverTheOneItNames)
{
    // The render engine used below needs a renderer and a screen, so a null renderer is put into
    // the core first.
    auto* const display = new DPY::NullRenderer;
    DPY::Core::GetInstance()->SetRenderer(display);
    DPY::Screen screen;
    display->Initialize(nullptr, screen);
    VFX::EffectDefinitionHandler::GetInstance();
    {
        // The inner scope ends the render engine and the level engine before the effect handler
        // and the core are released below. Within it the render engine is declared first and so
        // outlives the level engine that points to it.
        Renderer::RenderEngine renderEngine;
        LSD::LevelEngineLinks links;
        links.renderEngine = &renderEngine;
        LSD::LevelEngine withRenderer(information, &computations, &render, nullptr, links);
        withRenderer.InitializeLevelEngine("", information.roots, information.state, nullptr);
        withRenderer.ClearLevel();
        // The named world file does not exist. The load still succeeds, but the scene graph is
        // left without a partition.
        dir.WriteFile("Levels/Arena.lvl", "<level><world file='Levels/Missing.wld'/></level>");
        LSD::LevelXmlLoader named(*withRenderer.GetCurrentLevel(), information, withRenderer);
        ASSERT_TRUE(named.LoadGlobalLevel("Arena"));
        EXPECT_EQ(renderEngine.Renderer::SceneGraph::GetPartition(), nullptr);

        // Copied only after the first load, so that load could not have found it. The level entry
        // still names the missing file, so a partition after the second load can only come from
        // this copy.
        std::filesystem::copy_file(std::string(LUMEN_TEST_DATA_DIR) + "/../../../wld/tests/data/stadium.wld",
                                   dir.Join("Levels/Arena.wld"));
        // Effect entries play only with both an effect name and a matrix.
        dir.WriteFile("Effects/Src/Smoke.vfa", "[Effect]\nnumFlows = 1\n[Flow0]\nlifeSpan = 1000\n");
        VFX::EffectDefinitionHandler::PeekInstance()->AddEffectSearchPath(dir.Join("Effects"));
        dir.WriteFile("Levels/Arena.lvl", std::string("<level><world file='Levels/Missing.wld'/>") +
                                              "<element type='FX' fx='Smoke'>" + kIdentityMtx +
                                              "</element><element type='FX' fx='Smoke'/><element type='FX'>" +
                                              kIdentityMtx + "</element></level>");
        LSD::LevelXmlLoader beside(*withRenderer.GetCurrentLevel(), information, withRenderer);
        ASSERT_TRUE(beside.LoadGlobalLevel("Arena"));
        EXPECT_NE(renderEngine.Renderer::SceneGraph::GetPartition(), nullptr);
        // Of the three effect entries only the first has both an effect name and a matrix. It goes
        // to the render engine and not to the level, whose object list stays empty.
        EXPECT_EQ(renderEngine.GetEffects().size(), 1u);
        EXPECT_TRUE(withRenderer.GetCurrentLevel()->GetObjects().empty());
    }
    // Several holders may have taken the handler, so it is released until none is left.
    // PeekInstance answers null once the handler is gone, which ends the loop.
    while (VFX::EffectDefinitionHandler::PeekInstance())
        VFX::EffectDefinitionHandler::ReleaseInstance();
    DPY::Core::ReleaseInstance();
}

} // namespace
