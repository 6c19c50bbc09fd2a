// Trigger zones (physical contact, distance sphere, script-started) and the
// player's click script.
#include "library/dev/src/lsd/TriggerComponents.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "library/dev/src/dpy/CountingRenderer.h"
#include "library/dev/src/dpy/Core.h"
#include "library/dev/src/gaf/tests/support/TestInitializer.h"
#include "library/dev/src/lsd/ElementLua.h"
#include "library/dev/src/lsd/EltDef.h"
#include "library/dev/src/lsd/Factory.h"
#include "library/dev/src/lsd/GameEngine.h"
#include "library/dev/src/lsd/GameStates.h"
#include "library/dev/src/lsd/Level.h"
#include "library/dev/src/lsd/LevelEngine.h"
#include "library/dev/src/lsd/Parameters.h"
#include "library/dev/src/lsd/PhysicElement.h"
#include "library/dev/src/lua/GlobalState.h"
#include "library/dev/src/lua/ScriptValues.h"
#include "platform/luaplus/LuaObject.h"
#include "platform/luaplus/LuaState.h"
#include "library/dev/src/phy/Actor.h"
#include "library/dev/src/phy/ActorDef.h"
#include "library/dev/src/phy/Element.h"
#include "library/dev/src/phy/ElementDef.h"
#include "library/dev/src/phy/Geom.h"
#include "library/dev/src/phy/GeomDef.h"
#include "library/dev/src/phy/PhysicManager.h"
#include "library/dev/src/lsd/tests/support/ElementFixtures.h"
#include "library/dev/src/lsd/tests/support/TestLoaderInformation.h"
#include "library/dev/src/sys/DiskFileSystem.h"
#include "library/dev/src/sys/MultiFileSystem.h"
#include "library/dev/src/testsupport/LogCapture.h"
#include "library/dev/src/testsupport/TempDir.h"

namespace {

using SYS::Symbol;

// Gives each test a physics world, a level and a Lua state whose CallActionForAttribute only
// records its calls. Tests build elements with Add or AddTrigger, set attributes, add the
// component, then call Initialized and Frames by hand, in that order, and read the outcome through
// Calls.
class TriggerComponentsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        manager = PHY::PhysicManager::GetInstance();
        manager->Init();
        // These links are shared by the whole program, so each test starts from empty ones and not
        // from what an earlier test has set.
        LSD::GetElementEngineServices() = LSD::ElementEngineServices{};
        state = LuaPlus::LuaState::Create(true);
        computations.state = state;
        // Every action call is recorded as "name prefix".
        ASSERT_EQ(state->DoString("calls = {}\n"
                                  "function CallActionForAttribute(name, elt, prefix)\n"
                                  "  calls[#calls + 1] = name .. ' ' .. prefix\n"
                                  "end\n"),
                  0);
        // Both definitions are made once and used again by each Add call of the test.
        withBody = MakeDefinition(true);
        withoutBody = MakeDefinition(false);
    }
    void TearDown() override
    {
        // Teardown goes from user to used: the level, whose objects have bodies in the physics
        // world, is dropped before that world, and the Lua state goes after both.
        level.reset();
        manager->ClearAllCollisions();
        manager->ReleaseWorld();
        PHY::PhysicManager::ReleaseInstance();
        LuaPlus::LuaState::Destroy(state);
        // The caches outlive a single Lua state, so they are cleared once it is gone; the next
        // test creates a new state and must not meet entries of this one.
        LUA::ResetMetatableCaches();
    }

    // With physics, the definition holds one active actor with a sphere of radius 1. The distances
    // in the tests rest on this: two such bodies touch while their centres are less than 2 apart,
    // so 0.5 is a contact and 10 is not.
    static std::unique_ptr<LSD::EltDef_ABC> MakeDefinition(bool physics)
    {
        std::unique_ptr<LSD::EltDef_ABC> definition(new LSD::ObjectDef("Ball", "object"));
        if (physics) {
            std::unique_ptr<PHY::ElementDef> body(new PHY::ElementDef);
            body->CreateActor<PHY::ActiveActorDef>("body")->CreateGeom<PHY::Geoms::SphereDef>("sphere")->Radius = 1.0f;
            definition->SetPhysicsDef(std::move(body));
        }
        return definition;
    }

    // In the level and, with a body, in the physics world.
    LSD::Object* Add(const std::string& name, const SPM::V3d& position, bool physics = true)
    {
        // The caller gets a borrowed pointer, as the object is handed to the level below. A test
        // that deletes one itself must take it out of the level first.
        auto* object = new LSD::Object(information, &computations, &render);
        object->SetElementName(name);
        object->Initialize(physics ? *withBody : *withoutBody);
        object->SetLevel(level.get());
        level->AddObject(object);
        if (physics) {
            object->AddToPhysicWorld();
            object->SetModel(new LSDTest::FakeModel);
        }
        // The move comes last because it also places the physics body, which exists only after the
        // steps above.
        Move(*object, position);
        return object;
    }
    static void Move(LSD::Object& object, const SPM::V3d& position)
    {
        // SetPos changes the element alone; the second call carries the place over to its body,
        // which is what contacts are tested with.
        object.SetPos(position);
        object.UpdateModelToPhysic();
    }
    static void SetText(LSD::Element& element, const char* key, const char* value)
    {
        element.SetSymbolAttribute(Symbol::FromCString(key), Symbol::FromCString(value));
    }
    // A trigger element activated by `by`, with both actions.
    LSD::Object* AddTrigger(const std::string& name, const char* by, bool physics = true)
    {
        // The trigger stands at the origin, so the x given to another element is also its distance
        // from the trigger.
        LSD::Object* trigger = Add(name, SPM::V3d(), physics);
        SetText(*trigger, "ActivatedBy", by);
        SetText(*trigger, "OnEntryLuaFuncName", "Open");
        SetText(*trigger, "OnExitLuaFuncName", "Close");
        return trigger;
    }
    static void Initialized(LSD::Element& element)
    {
        // Components read their activator attributes in this call, so attributes must be set and
        // components added before it. A later change of ActivatedBy is not covered by these tests.
        for (LSD::ElementComponent* component : element.GetComponents())
            component->OnElementInitialized();
    }
    static void Frames(LSD::Element& element, int count)
    {
        // Only the given element is computed. Other elements stay where Move put them, however
        // many frames are run.
        for (int i = 0; i < count; ++i)
            element.Compute();
    }
    std::vector<std::string> Calls()
    {
        // Reads the recorded calls in order. The list is not emptied between reads, so each
        // expectation names all the calls since SetUp, not just the new ones.
        std::vector<std::string> out;
        LuaPlus::LuaObject calls = state->GetGlobal("calls");
        // Lua arrays start at 1, and the first nil marks the end.
        for (int i = 1; !calls.GetByIndex(i).IsNil(); ++i)
            out.push_back(calls.GetByIndex(i).GetString());
        return out;
    }

    PHY::PhysicManager* manager = nullptr;
    LuaPlus::LuaState* state = nullptr;
    LSDTest::TestLoaderInformation information;
    LSDTest::FakeComputations computations;
    LSDTest::FakeRender render;
    std::unique_ptr<LSD::EltDef_ABC> withBody;
    std::unique_ptr<LSD::EltDef_ABC> withoutBody;
    std::unique_ptr<LSD::Level> level = std::make_unique<LSD::Level>();
};

using Texts = std::vector<std::string>;

TEST_F(TriggerComponentsTest, LateNamedActivatorEntersOnceAndLeavesOnce)
{
    TST::LogCapture log;
    LSD::Object* pad = AddTrigger("pad", "ball");
    auto* trigger = new LSD::PhysicTriggerComponent;
    pad->AddComponent(trigger);
    Initialized(*pad);
    // The activator does not exist yet: this is one warning and an empty mask, not a failure. The
    // same count at the end of the test shows that the frames in between do not repeat the
    // warning.
    EXPECT_EQ(log.Count("Activator element (ball) for PhysicTrigger not found in Level", "WARN"), 1);
    EXPECT_EQ(trigger->GetActivatorMask(), 0u);

    // Created later, already touching: found by name on the next frames.
    LSD::Object* ball = Add("ball", SPM::V3d(0.5f, 0, 0));
    // The trigger takes its mask from the activator it finds, and gives the same bits to its own
    // body as collide bits, hence the 8 expected three times over.
    ball->SetAllGeomsCategoryBits(8);
    // Five frames of unbroken contact give one entry call, because the action follows the change
    // of state and not the contact itself.
    Frames(*pad, 5);
    EXPECT_EQ(Calls(), Texts({"Open OnEntry_"}));
    EXPECT_TRUE(trigger->IsInside());
    EXPECT_EQ(trigger->GetActivatorMask(), 8u);
    EXPECT_EQ(pad->GetBody()->GetCollideBits(), 8u);
    EXPECT_FALSE(trigger->GetLastContactNormal().IsZero());

    // At 10 the two spheres of radius 1 are far apart, so the next frame is an exit, which also
    // clears the stored contact normal.
    Move(*ball, SPM::V3d(10, 0, 0));
    Frames(*pad, 5);
    EXPECT_EQ(Calls(), Texts({"Open OnEntry_", "Close OnExit_"}));
    EXPECT_TRUE(trigger->GetLastContactNormal().IsZero());
    EXPECT_EQ(log.Count("Activator element (ball) for PhysicTrigger not found in Level", "WARN"), 1);
}

TEST_F(TriggerComponentsTest, NamedModeIgnoresOtherBodies)
{
    LSD::Object* pad = AddTrigger("pad", "ball");
    Add("ball", SPM::V3d(10, 0, 0))->SetAllGeomsCategoryBits(8);
    // The stranger touches the pad and has the same category bits as the ball, so the bits alone
    // would let it in. Named mode must also compare the touching element with the named one.
    Add("stranger", SPM::V3d(0.5f, 0, 0))->SetAllGeomsCategoryBits(8);
    pad->AddComponent(new LSD::PhysicTriggerComponent);
    Initialized(*pad);
    Frames(*pad, 3);
    EXPECT_TRUE(Calls().empty());
}

TEST_F(TriggerComponentsTest, GroupModeAnyContactActivates)
{
    LSD::Object* pad = AddTrigger("pad", "NPCs");
    pad->SetAttribute(Symbol::FromCString("IsActivatedByGroup"), 1.0);
    // No element is called NPCs here. The contact counts because the element's bits, 64, are those
    // of the group.
    Add("npc", SPM::V3d(0.5f, 0, 0))->SetAllGeomsCategoryBits(64);
    auto* trigger = new LSD::PhysicTriggerComponent;
    pad->AddComponent(trigger);
    Initialized(*pad);
    Frames(*pad, 2);
    EXPECT_EQ(Calls(), Texts({"Open OnEntry_"}));
}

TEST_F(TriggerComponentsTest, GroupsGiveTheirMasks)
{
    // Masks of joined groups are the sums of their parts: 8 + 256 = 264 for both kinds of player,
    // and 264 + 64 = 328 with the NPCs. The last two names are not known as groups, so they give 0
    // and an error in the log.
    const std::vector<std::pair<const char*, uint32_t>> groups = {
        {"MyPlayer", 8}, {"OtherPlayers", 256}, {"NPCs", 64}, {"AllPlayers", 264}, {"AllPayersAndNPCs", 328},
        {"AllPlayersAndNPCs", 0}, {"Nobody", 0}};
    for (const auto& group : groups) {
        TST::LogCapture log;
        // All pads share one level, so each gets a name of its own. They have no body, which lets
        // the mask be checked apart from any contact.
        LSD::Object* pad = AddTrigger(std::string("pad") + group.first, group.first, false);
        pad->SetAttribute(Symbol::FromCString("IsActivatedByGroup"), 1.0);
        auto* trigger = new LSD::PhysicTriggerComponent;
        pad->AddComponent(trigger);
        Initialized(*pad);
        EXPECT_EQ(trigger->GetActivatorMask(), group.second) << group.first;
        EXPECT_EQ(log.Contains(std::string("Undefined group identifier ") + group.first + " ", "ERROR"),
                  group.second == 0)
            << group.first;
        EXPECT_TRUE(trigger->IsActivatedByGroup());
        // No body: nothing to touch, nothing called.
        Frames(*pad, 2);
    }
    EXPECT_TRUE(Calls().empty());
}

TEST_F(TriggerComponentsTest, ActiveCameraFollowsItsElementByName)
{
    LSD::Object* pad = AddTrigger("pad", "ActiveCamera");
    pad->SetAttribute(Symbol::FromCString("IsActivatedByGroup"), 1.0);
    auto* trigger = new LSD::PhysicTriggerComponent;
    pad->AddComponent(trigger);
    Initialized(*pad);
    EXPECT_EQ(trigger->GetActivatorMask(), 4u);
    // ActiveCamera is asked for as a group but handled as a name: the component clears the group
    // flag and follows the element called ActiveCamera. Its mask is 4 even before that element
    // exists.
    EXPECT_FALSE(trigger->IsActivatedByGroup());
    EXPECT_EQ(trigger->GetActivatedBy(), "ActiveCamera");

    Add("ActiveCamera", SPM::V3d(0.5f, 0, 0))->SetAllGeomsCategoryBits(4);
    Frames(*pad, 2);
    EXPECT_EQ(Calls(), Texts({"Open OnEntry_"}));
}

// The least level module: its engine's level engine makes the camera's element.
class TriggerFactory : public LSD::Factory
{
public:
    LSD::GameEngineGameState* CreateGameState(LSD::LevelEngine& levelEngine, LSD::GameRenderInterface& render,
                                              LSD::Parameters& parameters) override
    {
        return new LSD::GameEngineGameState(levelEngine, render, parameters);
    }
};

class TriggerGameEngine : public LSD::GameEngine
{
public:
    using LSD::GameEngine::GameEngine;
    LSD::Factory& GetFactory() override { return factory; }
    // A member is built after the GameEngine base, so GetFactory can be used only once the
    // constructor has finished. The test calls Initialize after that.
    TriggerFactory factory;
};

TEST(ActiveCameraTriggerTest, LevelEngineMakesTheCameraElementOnce)
{
    LUA::CreateGlobalState();
    DPY::Core::GetInstance()->SetRenderer(new DPY::CountingRenderer);
    {
        // The inner scope makes the engine, its parameters and the initializer go away before the
        // renderer and the Lua state are released below.
        GAFTest::EngineInitializer initializer;
        LSD::Parameters parameters;
        TriggerGameEngine engine(initializer, parameters);
        GAF::GameEngine::SetCurrent(&engine);
        engine.Initialize();
        LSD::LevelEngine& levels = *engine.GetLevelEngine();
        levels.ClearLevel();
        ASSERT_NE(levels.GetCurrentLevel(), nullptr);
        // Both definitions are registered by name with no file behind them. The pointer is kept so
        // that the test can later prove that the camera element was made from this definition.
        const LSD::EltDef_ABC* const camera = levels.InitializeWithoutFile("CameraPhysicForTrigger");
        levels.InitializeWithoutFile("Pad");

        // Makes a pad and starts its trigger by hand, since the component is added after the
        // element has been created. The attributes come first because OnElementInitialized reads
        // them, and it is this call that makes the camera element when there is none.
        auto makePad = [&](const char* name) -> LSD::PhysicTriggerComponent* {
            LSD::Element* const pad = levels.CreateElement("Pad", name, false);
            if (!pad)
                return nullptr;
            pad->SetAttribute(Symbol::FromCString("IsActivatedByGroup"), 1.0);
            pad->SetSymbolAttribute(Symbol::FromCString("ActivatedBy"), Symbol::FromCString("ActiveCamera"));
            auto* const trigger = new LSD::PhysicTriggerComponent;
            pad->AddComponent(trigger);
            trigger->OnElementInitialized();
            return trigger;
        };
        // Counted before the first pad, so that the final count covers both pads and whatever
        // their triggers create.
        const size_t before = levels.GetCurrentLevel()->GetObjects().size();
        LSD::PhysicTriggerComponent* const first = makePad("pad1");
        ASSERT_NE(first, nullptr);
        LSD::Element* const made = levels.FindElement("ActiveCamera");
        ASSERT_NE(made, nullptr);
        EXPECT_TRUE(made->IsMadeBy(*camera));
        EXPECT_FALSE(first->IsActivatedByGroup());
        EXPECT_EQ(first->GetActivatorMask(), 4u);

        // A second trigger follows the same element.
        LSD::PhysicTriggerComponent* const second = makePad("pad2");
        ASSERT_NE(second, nullptr);
        EXPECT_FALSE(second->IsActivatedByGroup());
        EXPECT_EQ(levels.FindElement("ActiveCamera"), made);
        // The three new objects are pad1, pad2 and a single camera element. A second camera would
        // make it four.
        EXPECT_EQ(levels.GetCurrentLevel()->GetObjects().size(), before + 3);
        // The current engine is a global pointer to a local object, so it is cleared while the
        // engine still exists.
        GAF::GameEngine::SetCurrent(nullptr);
    }
    DPY::Core::ReleaseInstance();
    LUA::DestroyGlobalState();
}

TEST_F(TriggerComponentsTest, DistanceRadiusIsTruncatedAndTheSphereFollows)
{
    // The attribute is a number with a fraction, but the component keeps a whole one: 2.9 becomes
    // 2 and is not rounded to 3. Zero is accepted and still gives a sphere, of radius 0.
    const std::vector<std::pair<double, uint32_t>> distances = {{2.9, 2}, {0.0, 0}, {7.0, 7}};
    for (const auto& distance : distances) {
        LSD::Object* zone = AddTrigger("zone", "ball", false);
        zone->SetAttribute(Symbol::FromCString("ActivationDistance"), distance.first);
        auto* trigger = new LSD::DistanceTriggerComponent;
        zone->AddComponent(trigger);
        Initialized(*zone);
        EXPECT_EQ(trigger->GetActivationDistance(), distance.second);
        ASSERT_EQ(trigger->GetSphereActor()->GetGeoms().size(), 1u);
        const auto* sphere = dynamic_cast<const PHY::Geoms::Sphere*>(trigger->GetSphereActor()->GetGeoms()[0]);
        ASSERT_NE(sphere, nullptr);
        EXPECT_EQ(sphere->GetName(), "zone_SphereForDistanceTrigger");
        EXPECT_EQ(dGeomGetCategoryBits(sphere->GetOdeGeom()), 128u);
        EXPECT_FLOAT_EQ(float(dGeomSphereGetRadius(sphere->GetOdeGeom())), float(distance.second));
        // The level must let go of the zone before it is deleted, and the next pass uses the name
        // zone again.
        level->RemoveElement(zone);
        delete zone;
    }
}

TEST_F(TriggerComponentsTest, DistanceTriggerEntersWithinItsRadius)
{
    LSD::Object* ball = Add("ball", SPM::V3d(20, 0, 0));
    ball->SetAllGeomsCategoryBits(8);
    LSD::Object* zone = AddTrigger("zone", "ball", false);
    zone->SetAttribute(Symbol::FromCString("ActivationDistance"), 2.9);
    auto* trigger = new LSD::DistanceTriggerComponent;
    zone->AddComponent(trigger);
    Initialized(*zone);
    // The ball is 20 away, and contact needs less than 3: the zone's 2 and the ball's 1.
    Frames(*zone, 2);
    EXPECT_TRUE(Calls().empty());

    // Radius 2 plus the ball's 1: 2.5 away touches.
    Move(*ball, SPM::V3d(2.5f, 0, 0));
    Frames(*zone, 3);
    EXPECT_EQ(Calls(), Texts({"Open OnEntry_"}));

    // The zone moves away from the ball: the sphere goes with it.
    zone->SetPos(SPM::V3d(-10, 0, 0));
    // The centres are now 12.5 apart. Only SetPos was called, without UpdateModelToPhysic, so it
    // is the component that brings its sphere to the element during the frame.
    Frames(*zone, 2);
    EXPECT_EQ(Calls(), Texts({"Open OnEntry_", "Close OnExit_"}));
}

TEST_F(TriggerComponentsTest, ActionsNeedTheirAttributeAndTheGlobalFunction)
{
    TST::LogCapture log;
    // Built with Add and not AddTrigger, to leave OnExitLuaFuncName unset.
    LSD::Object* pad = Add("pad", SPM::V3d());
    SetText(*pad, "ActivatedBy", "ball");
    SetText(*pad, "OnEntryLuaFuncName", "Open");
    auto* trigger = new LSD::PhysicTriggerComponent;
    pad->AddComponent(trigger);
    Initialized(*pad);
    LSD::Object* ball = Add("ball", SPM::V3d(0.5f, 0, 0));
    ball->SetAllGeomsCategoryBits(8);
    Frames(*pad, 1);
    Move(*ball, SPM::V3d(10, 0, 0));
    Frames(*pad, 1);
    // No exit attribute: the state changes, nothing is called.
    EXPECT_EQ(Calls(), Texts({"Open OnEntry_"}));
    EXPECT_FALSE(trigger->IsInside());

    // A failing action is reported and the state still changes.
    ASSERT_EQ(state->DoString("function CallActionForAttribute() error('broken') end"), 0);
    Move(*ball, SPM::V3d(0.5f, 0, 0));
    Frames(*pad, 1);
    EXPECT_TRUE(trigger->IsInside());
    // The script's error ends in the log and does not come out of Compute, so a broken action
    // cannot stop the frame.
    EXPECT_NE(log.Dump().find("broken"), std::string::npos);

    // Without the global function nothing is said.
    ASSERT_EQ(state->DoString("CallActionForAttribute = nil"), 0);
    // Cleared so that the check for an empty log covers only the exit that follows, not the
    // messages of the earlier steps.
    log.Clear();
    Move(*ball, SPM::V3d(10, 0, 0));
    Frames(*pad, 1);
    EXPECT_FALSE(trigger->IsInside());
    EXPECT_TRUE(log.Entries().empty()) << log.Dump();
}

TEST_F(TriggerComponentsTest, LuaTriggerStartsFromScriptEveryTime)
{
    LSDTest::ElementWorld world;
    world.definition.CreateLuaTable(state);
    ASSERT_EQ(state->DoString("All = {}"), 0);
    std::unique_ptr<LSDTest::TestElement> gate(new LSDTest::TestElement(&world.parameters, &computations, &world.render));
    gate->SetElementName("gate");
    gate->Initialize(world.definition);
    SetText(*gate, "OnEntryLuaFuncName", "Cut");
    SetText(*gate, "OnExitLuaFuncName", "Never");
    // This trigger has no activator and no zone. The script below reaches it as
    // All.gate.components.LuaTrigger.
    gate->AddComponent(new LSD::LuaTriggerComponent);
    LuaPlus::LuaObject all = state->GetGlobal("All");
    gate->InitLuaObject(all);
    Initialized(*gate);
    Frames(*gate, 3);
    EXPECT_TRUE(Calls().empty());

    ASSERT_EQ(state->DoString("All.gate.components.LuaTrigger:Start()\n"
                              "All.gate.components.LuaTrigger:Start()\n"),
              0);
    // Each Start calls the entry action again, as there is no inside state to hold back the second
    // one. The exit action, Never, is not called at all.
    EXPECT_EQ(Calls(), Texts({"Cut OnEntry_", "Cut OnEntry_"}));
    all.Reset();
}

// Runs clicks against a script in a temporary folder. Elements from Enter have a table inside the
// global All, which is what lets the script call their methods.
class CanClickElementTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        state = LUA::CreateGlobalState();
        computations.state = state;
        world.definition.CreateLuaTable(state);
        ASSERT_EQ(state->DoString("All = {}"), 0);
        all = state->GetGlobal("All");
        // With the temporary folder as a search root, the name Scripts/OnClick.lua leads to the
        // file that the test has written.
        SYS::MultiFileSystem::Instance().AddSearchRoot(dir.Path());
    }
    void TearDown() override
    {
        // This handle is a member and outlives TearDown, so it must drop its Lua reference while
        // the state still exists.
        all.Reset();
        SYS::MultiFileSystem::Instance().Reset();
        // LsdEnvironment sets the default file system once for the whole program, so it is put
        // back after Reset for the tests that follow.
        SYS::MultiFileSystem::Instance().SetDefaultFileSystem(&SYS::GetStaticDiskFileSystem());
        LUA::DestroyGlobalState();
        LUA::ResetMetatableCaches();
    }
    std::unique_ptr<LSDTest::TestElement> Enter(const std::string& name)
    {
        std::unique_ptr<LSDTest::TestElement> element(
            new LSDTest::TestElement(&world.parameters, &computations, &world.render));
        element->SetElementName(name);
        element->Initialize(world.definition);
        element->InitLuaObject(all);
        return element;
    }

    TST::TempDir dir;
    LSDTest::ElementWorld world;
    LSDTest::FakeComputations computations;
    LuaPlus::LuaState* state = nullptr;
    LuaPlus::LuaObject all;
};

TEST_F(CanClickElementTest, ScriptSeesBothElementsOnlyDuringTheClick)
{
    // The file must be there before the component is made, because its constructor loads the
    // script.
    dir.WriteFile("Scripts/OnClick.lua", "seen = srcElement:GetName() .. '>' .. dstElement:GetName()\n");
    std::unique_ptr<LSDTest::TestElement> player = Enter("player");
    std::unique_ptr<LSDTest::TestElement> door = Enter("door");
    auto* click = new LSD::CanClickElementComponent;
    player->AddComponent(click);
    EXPECT_TRUE(click->IsScriptLoaded());
    click->OnClick(door.get());
    // srcElement is the component's owner, dstElement the element that was clicked.
    EXPECT_EQ(std::string(state->GetGlobal("seen").GetString()), "player>door");
    EXPECT_TRUE(state->GetGlobal("srcElement").IsNil());
    EXPECT_TRUE(state->GetGlobal("dstElement").IsNil());

    // An element without a table is nil to the script; its error is reported.
    TST::LogCapture log;
    LSDTest::TestElement bare(&world.parameters, &computations, &world.render);
    click->OnClick(&bare);
    EXPECT_NE(log.Dump().find("attempt to index"), std::string::npos) << log.Dump();
    // The globals are cleared after a script that failed as well, so no element stays visible to
    // later scripts.
    EXPECT_TRUE(state->GetGlobal("dstElement").IsNil());
}

TEST_F(CanClickElementTest, MissingOrBrokenScriptDoesNothing)
{
    std::unique_ptr<LSDTest::TestElement> player = Enter("player");
    std::unique_ptr<LSDTest::TestElement> door = Enter("door");
    {
        TST::LogCapture log;
        LSD::CanClickElementComponent click;
        // A missing script is only an INFO line, as a game may have none.
        EXPECT_TRUE(log.Contains("No OnClick.lua defined", "INFO"));
        EXPECT_FALSE(click.IsScriptLoaded());
        click.OnClick(door.get());
    }
    dir.WriteFile("Scripts/OnClick.lua", "seen = (\n");
    TST::LogCapture log;
    // A new component is needed, since the one above looked for the script before the file
    // existed.
    LSD::CanClickElementComponent click;
    EXPECT_FALSE(click.IsScriptLoaded());
    EXPECT_NE(log.Dump().find("ERROR Quarrow.LSD [CanClickElement] Scripts/OnClick.lua:2:"), std::string::npos)
        << log.Dump();
    click.OnClick(door.get());
    // A script that does not compile runs no part of itself, so seen was never assigned.
    EXPECT_TRUE(state->GetGlobal("seen").IsNil());
}

} // namespace
