// The bobsleigh module started as the program starts one (over the null
// renderer): its name and frame step, the singletons its engines hold, the
// preloaded resources, the pilots, the sends, the race's activation and the
// in-game interface told at the race's start and stop.
#include <cstddef>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "sledra/src/client/Agent.h"
#include "sledra/src/client/GameEngineGameState.h"
#include "sledra/src/client/LocatorsManager.h"
#include "sledra/src/client/LuaInterface.h"
#include "sledra/src/client/SledraGameEngine.h"
#include "sledra/src/client/SledraInitializer.h"
#include "arbor/src/client/tests/support/ModuleFixture.h"
#include "sledra/src/client/tests/support/SledraModuleFixture.h"
#include "sledra/src/common/Actions.h"
#include "sledra/src/common/IngameStatus.h"
#include "library/dev/src/gaf/GameModules.h"
#include "library/dev/src/ghostandreplay/GhostAndReplayManager.h"
#include "library/dev/src/gui/Root.h"
#include "library/dev/src/gui/Widget.h"
#include "library/dev/src/gui/WindowHandler.h"
#include "library/dev/src/lsd/Level.h"
#include "library/dev/src/lsd/LevelEngine.h"
#include "library/dev/src/lua/GlobalState.h"
#include "platform/luaplus/LuaState.h"
#include "library/dev/src/net/Serializer.h"
#include "library/dev/src/net/testing/RecordingClientInterface.h"
#include "library/dev/src/nfw/MatchMessages.h"
#include "meridel/src/CameraManager.h"
#include "library/dev/src/sys/Symbol.h"
#include "library/dev/src/testsupport/LogCapture.h"
#include "library/dev/src/testsupport/TempDir.h"

namespace {

// Checks the initializer twice: built directly, then through the factory the program uses, which
// returns the base type, so the dynamic_cast proves which class was made.
TEST(SledraInitializerTest, TheModuleIsSledraWithTheIconAndTheLongFrameStep)
{
    Sledra::Initializer initializer;
    EXPECT_EQ("Sledra", initializer.GetGameName());
    EXPECT_EQ(101, initializer.GetWindowIconComponent().GetIconResource());
    // The constructor sets this from GAF::kLongMaxFrameDuration, the same constant the factory
    // below is given, so both routes must end at 250.
    EXPECT_EQ(250, initializer.GetMaxFrameDuration());
    GAF::GameFactory<Sledra::Initializer> factory(GAF::kLongMaxFrameDuration);
    std::unique_ptr<GAF::GameInitializer> made(factory.Create());
    ASSERT_NE(nullptr, dynamic_cast<Sledra::Initializer*>(made.get()));
    EXPECT_EQ(250, made->GetMaxFrameDuration());
}

// Looks at the two ends of each table: 19 is the last index of the 20 effects and 16 the last of
// the 17 sounds. A swap among the middle entries would pass unnoticed.
TEST(SledraInitializerTest, ThePreloadedResourcesComeInTheirOrder)
{
    EXPECT_STREQ("SnowSparks_Left_A", Sledra::GameEngine::kPreloadedEffects[0]);
    EXPECT_STREQ("Tricks_SuperBoost_B", Sledra::GameEngine::kPreloadedEffects[19]);
    EXPECT_STREQ("WindLow", Sledra::GameEngine::kPreloadedSounds[0]);
    EXPECT_STREQ("Jump", Sledra::GameEngine::kPreloadedSounds[16]);
}

// Starts the race module with no connection. A test that wants to see messages calls Connect after
// Start; until then there is no recorder and Sent returns an empty list.
class SledraEngineTest : public SledraTest::ModuleFixture
{
protected:
    Sledra::GameEngine& Start() { return StartModule("SledraTest"); }
    // Takes the place of Network::Connect: the recorder becomes the connection without any hub.
    // The stream added has the same id, 1, as the one given to SetConnection, and 42 is the avatar
    // id the tests then expect inside the sent records.
    void Connect(Sledra::GameEngine& engine)
    {
        recording = std::make_unique<NETTEST::RecordingClientInterface>();
        engine.GetNetwork().SetConnection(recording.get(), 1);
        recording->AddStream(1, NETTEST::LoopbackAddress(9));
        engine.GetNetwork().SetAvatarId(42);
    }
    // The (code, body) of every message sent.
    std::vector<std::pair<int, std::string>> Sent() const
    {
        std::vector<std::pair<int, std::string>> sent;
        if (!recording)
            return sent;
        for (const NETTEST::SentPacket& packet : recording->GetSent())
            for (const auto& message : packet.messages)
                sent.emplace_back(message.first, message.second);
        return sent;
    }

    std::unique_ptr<NETTEST::RecordingClientInterface> recording;
};

// The engines share the script interface and the ghost manager by reference count. Deleting one
// engine must leave both alive for the other, and ending the module must bring both to null.
TEST_F(SledraEngineTest, TwoEnginesHoldBothSingletonsAndTheLastOneDeletesThem)
{
    Sledra::GameEngine& first = Start();
    Sledra::Initializer other;
    auto* const second = new Sledra::GameEngine(other);
    EXPECT_EQ(2, Sledra::LuaInterface::PeekInstance()->GetReferenceCount());
    // The ghost manager's count is compared with itself before and after the delete, not with a
    // fixed number, so the test does not depend on how many references one engine takes.
    const int ghosts = GhostAndReplay::GhostAndReplayManager::PeekInstance()->GetReferenceCount();
    delete second;
    EXPECT_EQ(1, Sledra::LuaInterface::PeekInstance()->GetReferenceCount());
    EXPECT_LT(GhostAndReplay::GhostAndReplayManager::PeekInstance()->GetReferenceCount(), ghosts);
    (void)first;
    // Ends the fixture's own engine, the last holder. PeekInstance is used for the checks because
    // it does not make a new instance.
    GAFTest::EndModule();
    EXPECT_EQ(nullptr, Sledra::LuaInterface::PeekInstance());
    EXPECT_EQ(nullptr, GhostAndReplay::GhostAndReplayManager::PeekInstance());
}

// Goes through the Lua entry points, where ids arrive as numbers and have to be checked before
// they become 32-bit ids.
TEST_F(SledraEngineTest, PilotsAreRegisteredAndNumbersAreChecked)
{
    Sledra::GameEngine& engine = Start();
    EXPECT_EQ("", Run("Sledra:RegisterPilot(7)"));
    EXPECT_TRUE(log.Contains("Registered new pilot with id 7", "INFO", "Quarrow.Sledra"));
    // Avatar 8 was never registered: the call is no error, but it must not log a removal either.
    EXPECT_EQ("", Run("Sledra:UnregisterPilot(8)"));
    EXPECT_EQ(0, log.Count("Unregistered old pilot with id 8"));
    EXPECT_EQ("", Run("Sledra:UnregisterPilot(7)"));
    EXPECT_TRUE(log.Contains("Unregistered old pilot with id 7", "INFO"));
    // Each call has one argument that cannot be converted: a string, a NaN (0/0) or a number far
    // beyond 32 bits (1e300). The script must get an error, and the set must stay empty.
    for (const char* bad : {"Sledra:RegisterPilot('x')", "Sledra:RegisterPilot(0/0)", "Sledra:UnregisterPilot(1e300)",
                            "Sledra:SendFinish(61.5, 0/0)", "Sledra:SendFinish('a', 7)"})
        EXPECT_NE(std::string::npos, Run(bad).find("bad argument")) << bad;
    EXPECT_TRUE(engine.GetPilots().empty());
    EXPECT_EQ("", Run("Sledra:RegisterPilot(3) Sledra:RegisterPilot(4) Sledra:ClearPilots()"));
    EXPECT_TRUE(engine.GetPilots().empty());
    // The training state reaches the scripts as a table carrying both its methods and the __object
    // link to the C++ side.
    EXPECT_EQ("", Run("t = Sledra:GetTrainingState() assert(type(t.GetCommands) == 'function' and t.__object ~= nil)"));
    EXPECT_EQ("", Run("assert(type(GameEngine.GhostAndReplayManager) == 'table')"
                      " assert(type(Sledra.PhysicsManager) == 'table')"));
}

// A second description replaces the first manager instead of adding one. The tables a script still
// holds from the first must then lose their __object, or they would point at deleted objects.
TEST_F(SledraEngineTest, TheStaticCameraManagerIsMadeAgainForEachDescription)
{
    Sledra::GameEngine& engine = Start();
    EXPECT_EQ(nullptr, engine.GetStaticCameraManager());
    // A number is no description table, so the call fails before a manager is made.
    EXPECT_NE(std::string::npos, Run("Sledra:CreateStaticCameraManager(3)").find("bad argument"));
    EXPECT_EQ(nullptr, engine.GetStaticCameraManager());
    EXPECT_EQ("", Run("first = {} Sledra:CreateStaticCameraManager(first)"));
    Meridel::CameraManager* const made = engine.GetStaticCameraManager();
    ASSERT_NE(nullptr, made);
    EXPECT_EQ(1.0f, made->GetCameraRate());
    // The description is the manager's table, with the city manager's methods.
    EXPECT_EQ("", Run("still = first:CreateCameraFromConfig({ name = 'Start', class = 'StaticCamera',"
                      " position = { 1, 2, 3 } }) first:SetCurrentCamera(still)"
                      " assert(first:GetCurrentCamera():GetName() == 'Start')"));
    EXPECT_EQ("", Run("second = {} Sledra:CreateStaticCameraManager(second)"));
    EXPECT_NE(nullptr, engine.GetStaticCameraManager());
    // The first manager is gone with its cameras: its table no longer reaches it.
    EXPECT_EQ("", Run("assert(first.__object == nil and still.__object == nil and second.__object ~= nil)"));
}

// Follows three kinds of message from the Lua call to the bytes handed to the connection, reading
// the records back with the serializer.
TEST_F(SledraEngineTest, ConnectedSendsCarryTheirRecords)
{
    Sledra::GameEngine& engine = Start();
    // With no connection yet, the sends must still return to the script without an error.
    EXPECT_EQ("", Run("Sledra:SendControlAbilityUpdate(0.5) Sledra:SendFinish(61.5, 7.9)"));
    EXPECT_TRUE(Sent().empty());

    Connect(engine);
    EXPECT_EQ("", Run("Sledra:SendControlAbilityUpdate(0.5)"));
    auto sent = Sent();
    ASSERT_EQ(1u, sent.size());
    EXPECT_EQ(NFW::Client::kActionMessage, sent[0].first);
    // One byte of action type, here 4, then the 20-byte record; that is why the record is read
    // from offset 1 with length 20.
    ASSERT_EQ(21u, sent[0].second.size());
    EXPECT_EQ(4, sent[0].second[0]);
    Sledra::Common::SequenceAction action;
    NET::Serializer::FromData(NET::Data(20, sent[0].second.data() + 1), action);
    EXPECT_EQ(42u, action.GetAvatarId());
    EXPECT_EQ(0.5f, action.value);

    // The pilot id is a Lua number and loses its fraction: 7.9 arrives as 7. The end time stays a
    // double, so 61.5 comes back exact.
    EXPECT_EQ("", Run("Sledra:SendFinish(61.5, 7.9)"));
    sent = Sent();
    ASSERT_EQ(2u, sent.size());
    EXPECT_EQ(NFW::Client::kResultMessage, sent[1].first);
    Sledra::Common::GameResult result;
    NET::Serializer::FromData(NET::Data(static_cast<unsigned>(sent[1].second.size()), sent[1].second.data()), result);
    EXPECT_EQ(42u, result.GetAvatarId());
    EXPECT_EQ(61.5, result.endTime);
    EXPECT_EQ(7u, result.pilotId);

    // No local sled: the start power goes without its move.
    EXPECT_EQ("", Run("Sledra:SendStartPowerUpdate(0.25) Sledra:SendMove(3)"));
    // Two calls add one message: the ability update, the result and now the start power make
    // three. SendMove has no sled to describe and sends nothing. The start power's type byte is 3.
    sent = Sent();
    ASSERT_EQ(3u, sent.size());
    EXPECT_EQ(3, sent[2].second[0]);
}

// Runs the activation twice, first without a player, where nothing may change, then with one,
// where finish point, locators, tuning and physics must all be set.
TEST_F(SledraEngineTest, ActivatingTheGameNeedsAPlayerAndThenLoadsTheRace)
{
    Sledra::GameEngine& engine = Start();
    // These stubs are the tables and functions the activation reads from the scripts.
    // GameDesigners answers 1 for any name but Gravity, so the one value checked below stands out
    // from the rest.
    EXPECT_EQ("", Run("function RetrieveTrackInfo(level) return { locators = { { pos = { 0, 0, 0 } },"
                      " { pos = { 100, 0, 0 } } } } end\n"
                      "Sledra.TricksConfig = { AerodynamismInfluence = 1, SuperCollision = 2 }\n"
                      "Sledra.Sounds = { UpdateBorderAlert = print, OnBorderImpact = print }\n"
                      "CollisionTriggerManager = { Compute = print } InterfaceHelper = { UpdateCollisionWidgets = print }\n"
                      "GameDesigners = setmetatable({ Gravity = 9.81 }, { __index = function() return 1 end })\n"
                      "local law = { solid = 1, semifluid = 1, fluid = 1 }\n"
                      "GameSettings = { GetSledSet = function() return { lateralCollisionDistance = 1,"
                      " lateralNearCollisionDistance = 2, friction = { frontal = law, lateral = law, wall = law } } end }"));
    EXPECT_EQ("", Run("Sledra:ActivateGame()"));
    EXPECT_FALSE(engine.GetPhysicsManager().IsComputing());
    // GetInstance takes a reference just for this check, and ReleaseInstance below gives it back.
    EXPECT_EQ(0u, Sledra::LocatorsManager::GetInstance()->GetLocatorCount());
    Sledra::LocatorsManager::ReleaseInstance();

    LSD::LevelEngine& levels = *engine.GetLevelEngine();
    levels.ClearLevel();
    auto* const player = new Sledra::Agent(engine.GetLoaderInformation(), nullptr, nullptr);
    auto* const finish = new Sledra::Agent(engine.GetLoaderInformation(), nullptr, nullptr);
    // Only this agent carries a nonzero IsFinishPoint. The player was added to the level first
    // without it, so the search has to pass over him.
    finish->SetAttribute(SYS::Symbol::FromCString("IsFinishPoint"), 1.0);
    levels.GetCurrentLevel()->AddAgent(player);
    levels.GetCurrentLevel()->AddAgent(finish);
    levels.SetPlayerAgent(player);
    EXPECT_EQ("", Run("Sledra:ActivateGame()"));
    EXPECT_EQ(finish, engine.GetFinishPoint());
    EXPECT_EQ(2u, Sledra::LocatorsManager::PeekInstance()->GetLocatorCount());
    // The scripts give gravity as a positive 9.81; the tuning holds it as a vector pointing down,
    // hence the minus on y.
    EXPECT_EQ(-9.81f, Sledra::LuaInterface::PeekInstance()->GetTuning().gravity.y);
    EXPECT_TRUE(engine.GetPhysicsManager().IsComputing());
    levels.SetPlayerAgent(nullptr);
}

// Covers the state when no interface file exists: loading logs an error, yet Start and Stop still
// do their work.
TEST_F(SledraEngineTest, TheInGameStateHoldsTheInterfaceAndStopsTheRace)
{
    Sledra::GameEngine& engine = Start();
    Sledra::GameEngineGameState* const state = engine.GetIngameState();
    ASSERT_NE(nullptr, state);
    EXPECT_EQ(&engine, state->GetGameEngine());
    state->LoadInterface();
    EXPECT_TRUE(log.Contains("IngameInterface not loaded !", "ERROR", "Quarrow.Sledra"));
    GUI::WindowHandler* const gui = GUI::WindowHandler::PeekInstance();
    ASSERT_NE(nullptr, gui);
    GUI::Root first;
    GUI::Root second;
    // Both roots are locals of this test. Start has to empty the whole stack, not just take off
    // the top one.
    gui->GetRootHandler().Push(&first);
    gui->GetRootHandler().Push(&second);
    state->Start();
    EXPECT_TRUE(gui->GetRootHandler().IsEmpty());
    // Turns the physics on by hand, so that the false after Stop comes from Stop and not from
    // physics that never ran.
    engine.GetPhysicsManager().Resume();
    state->Stop();
    EXPECT_FALSE(engine.GetPhysicsManager().IsComputing());
}

// The scripts leave the menu for the race through the engine's state table:
// it stands for the in-game state (the sequence's entries in it do not make
// it the sequence state's), and the switch starts the race's state.
TEST_F(SledraEngineTest, TheScriptsSwitchFromTheMenuToTheInGameStateThroughItsTable)
{
    Sledra::GameEngine& engine = Start();
    Sledra::GameEngineGameState* const state = engine.GetIngameState();
    ASSERT_NE(nullptr, state);
    EXPECT_EQ("", Run("assert(type(GameEngine.States.Game.GetCommands) == 'function')"));
    EXPECT_EQ("", Run("GameEngine:SetMenuState()"));
    // Choosing a state only makes it the next one; SwitchState makes it current. Each change in
    // this test therefore needs both steps.
    engine.SwitchState();
    ASSERT_EQ(&engine.GetMenuState(), &engine.GetCurrentState());
    EXPECT_EQ("", Run("GameEngine:SetNextState(GameEngine.States.Game)"));
    // The cast to the common base gives both sides the same pointer type, so the comparison is
    // about the object itself.
    EXPECT_EQ(static_cast<GAF::State*>(state), &engine.GetNextState());
    engine.SwitchState();
    EXPECT_EQ(static_cast<GAF::State*>(state), &engine.GetCurrentState());
    EXPECT_EQ("", Run("assert(GameEngine:GetCurrentState() == GameEngine.States.Game)"));
    // Back to the menu first, so that SetGameState, the other way into the race, causes a real
    // change of state.
    EXPECT_EQ("", Run("GameEngine:SetMenuState()"));
    engine.SwitchState();
    EXPECT_EQ("", Run("GameEngine:SetGameState()"));
    engine.SwitchState();
    EXPECT_EQ(static_cast<GAF::State*>(state), &engine.GetCurrentState());
}

// Follows one interface through loading, reloading, start and stop, counting its
// visibility_changed signals. The count matters as much as the visibility: a missing or doubled
// signal would fail the test.
TEST_F(SledraEngineTest, TheLoadedInterfaceIsShownAtStartAndToldOnceEachAtStartAndStop)
{
    Sledra::GameEngine& engine = Start();
    Sledra::GameEngineGameState* const state = engine.GetIngameState();
    ASSERT_NE(nullptr, state);
    ArborTest::WriteIngameInterface(dir, engine.GetInitializer());
    engine.LoadGlobalData();
    GUI::Widget* const first = state->GetInterface();
    ASSERT_NE(nullptr, first) << log.Dump();
    // Loaded again with the global data: the old one leaves its container.
    engine.LoadGlobalData();
    GUI::Widget* const ui = state->GetInterface();
    ASSERT_NE(nullptr, ui) << log.Dump();
    EXPECT_FALSE(log.Contains("IngameInterface not loaded !")) << log.Dump();
    ASSERT_NE(nullptr, ui->GetParent());
    // Counts the siblings by name: a reload that left the old widget in the container would give
    // 2.
    std::size_t interfaces = 0;
    if (const std::vector<GUI::Widget*>* children = ui->GetParent()->GetChildren())
        for (const GUI::Widget* child : *children)
            interfaces += child->GetName() == "IngameInterface" ? 1 : 0;
    EXPECT_EQ(1u, interfaces);
    EXPECT_FALSE(ui->IsSelfVisible()) << "hidden until the race starts";
    // Hidden, but marked as set on purpose, so a later SetVisibleIfNotSetByUser cannot show it
    // before the start.
    EXPECT_TRUE(ui->IsVisibleSetByUser());

    int told = 0;
    ui->Connect("visibility_changed()", std::function<void()>([&told] { ++told; }));
    state->Start();
    EXPECT_TRUE(ui->IsSelfVisible());
    EXPECT_TRUE(ui->IsVisibleSetByUser());
    EXPECT_EQ(1, told);
    // A document or style no longer hides what the state showed.
    ui->SetVisibleIfNotSetByUser(false);
    EXPECT_TRUE(ui->IsSelfVisible());

    // Leaving the race tells the interface again and leaves hiding it to
    // whoever listens.
    state->Stop();
    // Start gave the first signal and Stop the second, although Stop leaves the visibility as it
    // was.
    EXPECT_EQ(2, told);
    EXPECT_TRUE(ui->IsSelfVisible());

    // Under a hidden container showing it changes nothing on screen: the
    // start is told all the same, once.
    GUI::Widget* const container = ui->GetParent();
    container->Hide();
    ui->Hide();
    // Reset after both Hide calls, so that signals caused by hiding are not counted with the one
    // from Start.
    told = 0;
    state->Start();
    EXPECT_TRUE(ui->IsSelfVisible());
    EXPECT_EQ(1, told);
    state->Stop();
    container->Show();
}

} // namespace
