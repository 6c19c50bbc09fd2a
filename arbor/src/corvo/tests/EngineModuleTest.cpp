// The city engine module: the engine's start of the hub and its pump, the
// level engine's two methods, the game state's focus rule and the location
// answers' animation handler.
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "arbor/src/corvo/Agent.h"
#include "arbor/src/corvo/Factory.h"
#include "arbor/src/corvo/GameEngine.h"
#include "arbor/src/corvo/GameEngineGameState.h"
#include "arbor/src/corvo/LevelEngine.h"
#include "library/dev/src/dpy/CountingRenderer.h"
#include "library/dev/src/dpy/Core.h"
#include "library/dev/src/gaf/GameEngine.h"
#include "library/dev/src/lsd/Level.h"
#include "library/dev/src/lsd/Parameters.h"
#include "library/dev/src/lua/GlobalState.h"
#include "platform/luaplus/LuaState.h"
#include "library/dev/src/onlineframework/LocationClientHandler.h"
#include "library/dev/src/onlineframework/ModuleBehavior.h"
#include "library/dev/src/onlineframework/tests/support/RunProtected.h"
#include "arbor/src/corvo/tests/support/CityAvatarFixture.h"
#include "library/dev/src/sys/Symbol.h"
#include "library/dev/src/sys/Window.h"
#include "library/dev/src/testsupport/WindowPumpHost.h"
#include "library/dev/src/zonemanagement/Avatar.h"

namespace {

// Only the game state's creation is overridden, so agents still come from Corvo::Factory; the
// first test checks that through CreateAgent.
class CityFactory : public Corvo::Factory
{
public:
    LSD::GameEngineGameState* CreateGameState(LSD::LevelEngine& levelEngine, LSD::GameRenderInterface& render,
                                              LSD::Parameters& parameters) override
    {
        return new Corvo::GameEngineGameState(levelEngine, render, parameters);
    }
};

// The factory member is built after the Corvo::GameEngine base and destroyed before it, so
// GetFactory can only be used between the two, not from the base's constructor or destructor.
class CityEngine : public Corvo::GameEngine
{
public:
    using Corvo::GameEngine::GameEngine;
    LSD::Factory& GetFactory() override { return factory; }

    CityFactory factory;
};

// Counts the hub's pumps.
class CountingBehavior : public OnlineFramework::SpecificBehavior
{
public:
    explicit CountingBehavior(int& updates) : updates(updates) {}
    void ConnectEmbeddedServices() override {}
    void RegisterLua(LuaPlus::LuaObject&) override {}
    void Update(const ACE_Time_Value&) override { ++updates; }
    void HandleEvent(int) override {}
    void OnAvatarSelected() override {}

private:
    // The counter is a local of the test, so the behaviour has to come off the hub before that
    // test returns.
    int& updates;
};

class CityEngineTest : public CorvoTest::CityAvatarTest
{
protected:
    // This Lua state is separate from the fixture's own: "universe" and "Client" are reached here
    // through RunGlobal, while "avatar" lives in the other one and is reached through Run.
    void SetUp() override
    {
        globalState = LUA::CreateGlobalState();
        DPY::Core::GetInstance()->SetRenderer(new DPY::CountingRenderer);
    }
    void TearDown() override
    {
        // The current engine is cleared before the object dies, so the global pointer never refers
        // to a destroyed engine. Tests that already did both steps lose nothing: resetting an
        // empty pointer has no effect.
        GAF::GameEngine::SetCurrent(nullptr);
        // The engine goes while the display core and the global Lua state it was started with
        // still exist.
        engine.reset();
        DPY::Core::ReleaseInstance();
        LUA::DestroyGlobalState();
    }

    // The engine is made current before Initialize, so code that runs during the start already
    // finds it through GAF::GameEngine. A test that needs a changed hub or a zone table on disk
    // prepares it before this call.
    CityEngine& Start()
    {
        engine = std::make_unique<CityEngine>(initializer, parameters);
        GAF::GameEngine::SetCurrent(engine.get());
        engine->Initialize();
        return *engine;
    }
    std::string RunGlobal(const std::string& code) { return OFWTEST::RunProtected(globalState, code); }
    double GlobalNumber(const char* name) { return globalState->GetGlobal(name).GetNumber(); }

    LuaPlus::LuaState* globalState = nullptr;
    LSD::Parameters parameters;
    std::unique_ptr<CityEngine> engine;
};

TEST_F(CityEngineTest, StartingTheEngineStartsTheHubAndInstallsTheAnimationHandler)
{
    Start();
    EXPECT_NE(dynamic_cast<Corvo::LevelEngine*>(engine->GetLevelEngine()), nullptr);
    EXPECT_NE(dynamic_cast<Corvo::GameEngineGameState*>(engine->GetGameState()), nullptr);
    EXPECT_TRUE(globalState->GetGlobal("Client").IsTable()) << "the hub's Lua objects";
    EXPECT_FALSE(log.Contains("Location Client Handler is NULL"));

    // A location answer stops the player's movement before it acts; nothing
    // is sent for it.
    ZoneManagement::Avatar local(5);
    hub->GetZoneClient().SetAvatar(&local);
    // Non-zero flags are set first, so the zero read after the answer proves a stop and not merely
    // an untouched agent.
    agent->SendMove(0x90);
    hub->GetLocationHandler().HandleLocationGetResponse(7, 0, 0);
    EXPECT_EQ(agent->GetMoveFlags(), 0u);
    // The record was not cleared after SendMove, so zero covers that call as well as the answer.
    EXPECT_EQ(net.CountSent(), 0u);
    // The avatar is a local; the zone client must let go of it before the test returns.
    hub->GetZoneClient().SetAvatar(nullptr);

    // The factory's agents are networked city avatars.
    std::unique_ptr<LSD::Agent> made(
        engine->GetFactory().CreateAgent(engine->GetLoaderInformation(), nullptr, nullptr));
    EXPECT_NE(dynamic_cast<Corvo::Agent*>(made.get()), nullptr);
}

// The hub reference the engine takes goes with it, however often it starts
// the hub: kept, it kept the hub's "Network" thread past the end of main.
TEST_F(CityEngineTest, TheHubReferenceTheEngineTookGoesWithIt)
{
    // A baseline is taken because other holders may already count. With 1 here, the start and the
    // two further calls together must give 2, and destroying the engine must bring it back to 1.
    const int references = hub->GetReferenceCount();
    Start();
    engine->InitializeClient();
    engine->ConnectClient();
    EXPECT_EQ(hub->GetReferenceCount(), references + 1);
    GAF::GameEngine::SetCurrent(nullptr);
    engine.reset();
    EXPECT_EQ(hub->GetReferenceCount(), references);
}

TEST_F(CityEngineTest, WithoutLocationHandlerTheStartGoesOnWithAnError)
{
    hub->SetLocationHandler(nullptr);
    Start();
    EXPECT_TRUE(log.Contains("Location Client Handler is NULL", "ERROR", "Quarrow.Corvo"));
    EXPECT_TRUE(globalState->GetGlobal("Client").IsTable());
    // Binding the avatar says so too.
    agent->SetAvatarId(5);
    EXPECT_TRUE(log.Contains("Cannot set avatar on an invalid locationHandler", "ERROR", "Quarrow.Corvo"));
    // The missing handler costs only its own part of the binding; the zone client still receives
    // its avatar.
    EXPECT_NE(hub->GetZoneClient().GetAvatar(), nullptr);
}

TEST_F(CityEngineTest, TheHubIsPumpedEveryFrameAndOnceMoreByTheScript)
{
    int updates = 0;
    hub->SetSpecificBehavior(new CountingBehavior(updates));
    Start();
    engine->ComputeFrame();
    // Exactly one: the start itself does not pump the behaviour, and a frame does so once.
    EXPECT_EQ(updates, 1);
    // RunGlobal returns the chunk's error text, so an empty string means that the script ran
    // through.
    ASSERT_EQ(RunGlobal("universe:HandleNetworkMessages()"), "");
    EXPECT_EQ(updates, 2) << "a second pump in the same frame";

    ASSERT_EQ(RunGlobal("selected = universe:SelectAvatar(9)\n again = universe:SelectAvatar(9)"), "");
    EXPECT_EQ(hub->GetAvatarId(), 9u);
    EXPECT_EQ(GlobalNumber("again"), 0.0) << "the same avatar: nothing asked";
    // A wrong argument type surfaces as a Lua error instead of being converted to an id.
    EXPECT_NE(RunGlobal("universe:SelectAvatar('x')").find("bad argument"), std::string::npos);
    // Detaches the behaviour while the counter it refers to is still in scope.
    hub->SetSpecificBehavior(nullptr);
}

TEST_F(CityEngineTest, SpawnAndZoneChangeNeedAnEngineAndUseTheZoneTable)
{
    // Without an engine the call is no Lua error either; it just sends nothing.
    ASSERT_EQ(Run("avatar:SetAvatarId(5)\n avatar:Spawn('Decor_ABCD_Out_1')"), "");
    EXPECT_EQ(CountSentOfType(ZoneMessages::kSpawn), 0u) << "no engine yet";

    // Written before the start, so the table is there whenever the engine comes to read it.
    WriteCityZone("[Zone]\n4=Decor_ABCD_Out_1\n");
    Start();
    ASSERT_EQ(Run("avatar:Spawn('Decor_ABCD_Out_1')"), "");
    // Nothing was cleared since the refused spawn, so a total of 1 also shows that the first call
    // was not kept and sent later.
    ASSERT_EQ(CountSentOfType(ZoneMessages::kSpawn), 1u);
    EXPECT_EQ(agent->GetZoneAvatar()->GetClient()->GetZoneCode(), hub->GetZoneClient().GetZoneCode());
    // A second client is given zone 4, the id the table pairs with the name, and supplies the
    // expected code. The test thus does not depend on how a zone code is written.
    ZoneManagement::Client probe;
    probe.SetZoneCode(4);
    EXPECT_EQ(hub->GetZoneClient().GetZoneCode(), probe.GetZoneCode());

    // A name absent from the table resolves to zone 0, and the script still gets no error.
    ASSERT_EQ(Run("avatar:ChangeZone('Nowhere')"), "");
    EXPECT_TRUE(log.Contains("ChangeZone to zoneId[0] zoneName[Nowhere]", "DEBUG", "Quarrow.Corvo"));
}

TEST_F(CityEngineTest, LosingTheFocusInTheCityStopsTheAvatar)
{
    TST::WindowPumpHost::Install();
    std::unique_ptr<SYS::Window> window(new SYS::Window("City focus test", 64, 48));
    SYS::Window::SetGameWindow(window.get());
    Start();
    // In this test the name hides the fixture's Lua state. The reference points into the engine,
    // so it must not be used once the engine is reset.
    LSD::GameEngineGameState& state = *engine->GetGameState();
    state.Start();
    engine->GetLevelEngine()->ClearLevel();
    LSD::Level& level = *engine->GetLevelEngine()->GetCurrentLevel();
    const SYS::Symbol levelType = SYS::Symbol::FromCString("LevelType");
    // A counting function takes the place of the game's script, so each reset can be told from the
    // number alone.
    ASSERT_EQ(RunGlobal("resets = 0\n function ResetAvatarCommands() resets = resets + 1 end"), "");

    // The id comes first: SpawnZoneAvatar asserts that the zone client already has an avatar.
    agent->SetAvatarId(5);
    SpawnZoneAvatar();
    // The window's state is set before the notification goes out. Later calls find the window
    // already inactive and still count, so the reaction follows the notification and not a change
    // of state.
    const auto loseFocus = [&] {
        window->SetActive(false);
        window->FocusChanged();
    };

    // Not the city: nothing.
    level.SetAttribute(levelType, 2.0);
    agent->SendMove(0x90);
    // Drops what SendMove broadcast, so the check after the city's focus loss finds {0x00} alone
    // and no earlier 0x90.
    net.ClearSent();
    loseFocus();
    EXPECT_EQ(GlobalNumber("resets"), 0.0);
    EXPECT_EQ(agent->GetMoveFlags(), 0x90u);

    // The city: the scripts reset their commands and the others see the stop.
    level.SetAttribute(levelType, 1.0);
    loseFocus();
    EXPECT_EQ(GlobalNumber("resets"), 1.0);
    EXPECT_EQ(agent->GetMoveFlags(), 0u);
    EXPECT_EQ(SentMoveFlags(), (std::vector<std::uint8_t>{0x00}));

    // Gaining the focus does nothing.
    agent->SendMove(0x90);
    net.ClearSent();
    window->SetActive(true);
    window->FocusChanged();
    EXPECT_EQ(GlobalNumber("resets"), 1.0);
    EXPECT_EQ(agent->GetMoveFlags(), 0x90u);

    // A player agent without zone avatar: the scripts only.
    std::unique_ptr<Corvo::Agent> unbound = MakeAgent("unbound");
    // The finder reads this member at each call, so assigning it is enough to switch the player
    // agent.
    player = unbound.get();
    unbound->SendMove(0x90);
    loseFocus();
    EXPECT_EQ(GlobalNumber("resets"), 2.0);
    EXPECT_EQ(unbound->GetMoveFlags(), 0x90u);
    // The record was last cleared before the focus was regained, so the unbound agent's own
    // SendMove is shown to have broadcast nothing too.
    EXPECT_TRUE(SentMoveFlags().empty());

    // After the stop the state no longer hears the window.
    state.Stop();
    loseFocus();
    EXPECT_EQ(GlobalNumber("resets"), 2.0);

    // A state destroyed while it runs leaves the window nothing to call.
    state.Start();
    GAF::GameEngine::SetCurrent(nullptr);
    // The state is destroyed without a Stop, so its destruction alone has to end the window's
    // notifications.
    engine.reset();
    loseFocus();
    EXPECT_EQ(GlobalNumber("resets"), 2.0);
    // The second agent dies with this scope, so the finder goes back to the fixture's agent, which
    // lives on.
    player = agent.get();
    // The window is a local as well and must not remain registered after it is destroyed.
    SYS::Window::SetGameWindow(nullptr);
}

} // namespace
