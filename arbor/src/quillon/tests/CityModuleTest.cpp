// The city module run as a test module through the starter over the null
// renderer: its start, the saved session and the return from a sport, the
// city's behaviour in the hub, and the engine's Lua methods.
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "arbor/src/client/GameEngine.h"
#include "arbor/src/client/Initializer.h"
#include "arbor/src/client/SessionInfo.h"
#include "arbor/src/client/tests/support/ModuleFixture.h"
#include "library/dev/src/gaf/tests/support/ModuleStart.h"
#include "library/dev/src/gui/Container.h"
#include "library/dev/src/gui/WindowHandler.h"
#include "javanet/HighScoreService.h"
#include "library/dev/src/lsd/Factory.h"
#include "library/dev/src/lsd/Level.h"
#include "library/dev/src/lsd/LevelEngine.h"
#include "library/dev/src/lsd/Parameters.h"
#include "library/dev/src/lua/GlobalState.h"
#include "platform/luaplus/LuaObject.h"
#include "platform/luaplus/LuaState.h"
#include "library/dev/src/net/Message.h"
#include "library/dev/src/net/Network.h"
#include "library/dev/src/net/NetworkInterface.h"
#include "library/dev/src/net/testing/RecordingClientInterface.h"
#include "library/dev/src/onlineframework/testing/FakeRealTimeServer.h"
#include "library/dev/src/onlineframework/OnlineClient.h"
#include "arbor/src/quillon/Client.h"
#include "arbor/src/quillon/GameEngine.h"
#include "arbor/src/quillon/GameStates.h"
#include "arbor/src/quillon/Initializer.h"
#include "library/dev/src/sys/Singleton.h"
#include "library/dev/src/testsupport/LogCapture.h"
#include "library/dev/src/testsupport/TempDir.h"
#include "arbor/src/training/Actions.h"
#include "arbor/src/training/TrainingRewards.h"

namespace {

// Modules whose start needs no data: their configuration, the XML layer and
// the engine.
using CityFactory = ArborTest::BareModuleFactory<ArborTest::BareModuleInitializer<Quillon::Initializer>>;

// Only the factory is supplied here; the rest is the base engine's. As a type of its own it also
// lets a test tell by dynamic_cast that the sport, and not the city, is the current engine.
class SportEngine : public Arbor::Client::GameEngine
{
public:
    using Arbor::Client::GameEngine::GameEngine;
    LSD::Factory& GetFactory() override { return factory; }

private:
    LSD::Factory factory;
};

using SportFactory =
    ArborTest::BareModuleFactory<ArborTest::BareEngineModuleInitializer<Arbor::Client::Initializer, SportEngine>>;

// Counts its own deletions.
class CountedBehavior : public Quillon::Client
{
public:
    // The counter is kept by reference, so it must outlive each behaviour made with it, including
    // one that the hub still holds.
    explicit CountedBehavior(int& deleted) : deleted(deleted) {}
    ~CountedBehavior() override { ++deleted; }

private:
    int& deleted;
};

// Holds one factory for the city and one for a sport, so a test can switch city, sport, city in
// one process. What outlasts a switch, such as the hub and the saved session, can then be checked
// from the second city.
class CityModuleTest : public ArborTest::ModuleFixture
{
protected:
    void SetUp() override
    {
        ArborTest::ModuleFixture::SetUp();
        // The online start-up component's reference, which keeps the hub
        // across module switches; each engine gives its own back.
        startUpHub.Acquire();
        // The top-level name "invalid" is reserved and never resolves, so a start with this file
        // has no server to reach and the connect result stays false. The test that needs a
        // connection writes its own file.
        configuration = dir.WriteFile("brisk.cfg", "[Server]\nName=main.invalid\nPort=7000\nTimeServerPort=0\n");
        city.configuration = configuration;
        sport.configuration = configuration;
    }

    void StartSport() { GAFTest::StartModule("TestSport", sport); }

    // Throws instead of using ASSERT_NE because gtest's fatal assertions need a function returning
    // void, and this one returns a reference.
    Quillon::GameEngine& StartCity()
    {
        auto* const engine = dynamic_cast<Quillon::GameEngine*>(GAFTest::StartModule("Quillon", city));
        if (!engine)
            throw std::runtime_error("the city did not start");
        return *engine;
    }

    // Asked for at each call and not kept, so that after a module switch the helpers below work on
    // the state that is then current.
    LuaPlus::LuaState* State() { return LUA::GetGlobalState(); }
    // DoString gives 0 on success. A failed ASSERT_EQ leaves only this helper: the test is marked
    // failed but goes on with its next line.
    void Run(const std::string& code) { ASSERT_EQ(State()->DoString(code.c_str()), 0) << code; }
    LuaPlus::LuaObject Global(const char* name) { return State()->GetGlobals()[name]; }
    // Dereferenced without a check; this relies on the reference that SetUp acquired, which also
    // holds after a module has ended.
    OnlineFramework::OnlineClient& Hub() { return *OnlineFramework::OnlineClient::PeekInstance(); }

    // Declared first, so it is destroyed last of these members: the factories, the directory and
    // the log go before the hub's reference does.
    SYS::SingletonReference<OnlineFramework::OnlineClient> startUpHub;
    TST::TempDir dir;
    std::string configuration;
    CityFactory city;
    SportFactory sport;
    // Lives as long as the fixture, so its text and counts run over all the starts of a test and
    // not just the latest one.
    TST::LogCapture log;
};

TEST_F(CityModuleTest, AFirstStartRestoresNothingButResetsTheCityToSportRecord)
{
    // Left over from an earlier visit of the city.
    OnlineFramework::OnlineClient::GetInstance()->GetGameServerClient().GetCityToGameInfo().SetGameType("Hoopra");
    // The stale game type must be set before this call, since it is the start that clears it.
    Quillon::GameEngine& engine = StartCity();

    EXPECT_FALSE(log.Contains("Register back from sport callback"));
    EXPECT_FALSE(log.Contains("We are back from a sport, going to screen 0"));
    EXPECT_FALSE(log.Contains("Disconnect : You are not connected !!")) << "no game server to leave";
    EXPECT_EQ(Hub().GetGameServerClient().GetCityToGameInfo().GetGameType(), "");
    EXPECT_FALSE(engine.GetParameters().IsTrue(LSD::Parameters::StartInGameState));
    EXPECT_NE(dynamic_cast<Quillon::Client*>(Hub().GetSpecificBehavior()), nullptr) << "the city's behaviour";
    EXPECT_FALSE(engine.GetLastConnectResult()) << "no server to connect to";

    // The module's own names and tables.
    EXPECT_EQ(engine.GetClientInitializer().GetGameName(), "Quillon");
    // The result goes to a Lua global because a local would be gone when the chunk ends, before
    // Global could read it.
    Run("back = GameEngine:IsBackFromSport()");
    EXPECT_FALSE(Global("back").GetBoolean());
    EXPECT_TRUE(Global("SessionInfo").IsTable());
    EXPECT_TRUE(Global("GameState").IsTable());
    EXPECT_TRUE(Global("MenuState").IsTable());
    EXPECT_TRUE(Global("GameEngine")["GhostAndReplayManager"].IsTable());
    EXPECT_TRUE(Global("GameEngine")["HUDNotificationManager"].IsTable());
    EXPECT_TRUE(Global("GameEngine")["States"]["Training"].IsTable());
}

TEST_F(CityModuleTest, BackFromASportTheCityGoesStraightToTheSavedLevel)
{
    StartCity();
    // Screen 0 means no screen: the city goes directly to the level named here. The saved values
    // have to pass through the sport's whole start before the second city reads them.
    Run("GameEngine:SaveSessionInfo({screenToGo = 0, levelName = 'L'})");
    Run("function SaveLoginInfos(infos) savedInfos = infos end");
    StartSport();
    ASSERT_NE(dynamic_cast<SportEngine*>(GAF::GameEngine::GetCurrent()), nullptr);
    // The definition above was made before the switch to the sport; this one is made in the state
    // that is current after it.
    Run("function SaveLoginInfos(infos) savedInfos = infos end");

    Quillon::GameEngine& engine = StartCity();
    EXPECT_TRUE(log.Contains("Register back from sport callback", "DEBUG"));
    EXPECT_TRUE(log.Contains("-->BackFromSportFakeLoginCallback", "DEBUG"));
    EXPECT_TRUE(log.Contains("We are back from a sport, going to screen 0", "DEBUG"));
    EXPECT_TRUE(log.Contains("We are back from a sport, NoScreen; BEGIN", "DEBUG"));
    EXPECT_TRUE(log.Contains("We are back from a sport, NoScreen; END", "DEBUG"));
    // The return leaves the game server (here the lobby was never joined).
    EXPECT_EQ(log.Count("Disconnect : You are not connected !!", "ERROR"), 1);
    // The saved 'L' comes back as the first level, and the flag below starts the engine in its
    // game state instead of its menus.
    EXPECT_EQ(engine.GetFirstLevelName(), "L");
    EXPECT_TRUE(engine.GetParameters().IsTrue(LSD::Parameters::StartInGameState));
    Run("back = GameEngine:IsBackFromSport(); infos = GameEngine:GetBackFromSportInfos()");
    EXPECT_TRUE(Global("back").GetBoolean());
    EXPECT_EQ(Global("infos")["screenToGo"].GetNumber(), 0);
}

TEST_F(CityModuleTest, BackToTheAvatarScreenTheScriptsNameTheLevel)
{
    StartCity();
    // 'L' is saved here too, but for screen 2 the level comes from the script's GetLevel, so the
    // test expects 'AvatarLevel'.
    Run("GameEngine:SaveSessionInfo({screenToGo = 2, levelName = 'L'})");
    StartSport();
    // The modules the return requires, as the scripts provide them.
    dir.WriteFile("Meridel/CitySelectCreateAvatar.lua", "");
    // select('#', ...) counts nil arguments as well, so a result of 0 proves that nothing was
    // passed, not even a self from a colon call.
    dir.WriteFile("Levels/SelectCreateAvatar.lua",
                  "SelectCreateAvatar = { GetLevel = function() return 'AvatarLevel' end,\n"
                  "  GoToSelectScreenFromSport = function(...) goneToSelect = select('#', ...) end }\n");
    // Set before the city starts, so that its require calls find the files just written. The '?'
    // is replaced by the module's name, and ';;' adds Lua's default path.
    setenv("LUA_PATH", (dir.Path() + "/?.lua;;").c_str(), 1);
    Quillon::GameEngine& engine = StartCity();
    EXPECT_TRUE(log.Contains("We are back from a sport, going to screen 2"));
    EXPECT_TRUE(log.Contains("We are back from a sport, AvatarScreen; END"));
    EXPECT_TRUE(log.Contains("We are back from a sport, Screen END"));
    EXPECT_EQ(engine.GetFirstLevelName(), "AvatarLevel");
    EXPECT_TRUE(engine.GetParameters().IsTrue(LSD::Parameters::StartInGameState));
    ASSERT_TRUE(Global("goneToSelect").IsNumber());
    EXPECT_EQ(Global("goneToSelect").GetNumber(), 0) << "called without arguments";
    unsetenv("LUA_PATH");
}

TEST_F(CityModuleTest, ANonTableSessionOnlyCopiesThePartition)
{
    StartCity();
    Run("GameEngine:SaveSessionInfo(5)");
    Run("back = GameEngine:IsBackFromSport()");
    EXPECT_FALSE(Global("back").GetBoolean());
    // GetInstance is paired with ReleaseInstance at the end of the test, so the reference taken
    // for this look at the session is given back.
    Arbor::Client::SessionInfo* const session = Arbor::Client::SessionInfo::GetInstance();
    EXPECT_EQ(session->GetLoginPartition(), static_cast<std::int32_t>(Hub().GetLoginClient().GetPartition()));
    Arbor::Client::SessionInfo::ReleaseInstance();
}

TEST_F(CityModuleTest, TheHubOwnsTheBehaviourAndTheEngineDropsItOnce)
{
    int deleted = 0;
    Quillon::GameEngine& engine = StartCity();
    // This replaces the city's own behaviour, which is not counted, so deleted is still 0 until
    // InitializeClient puts a new one in.
    Hub().SetSpecificBehavior(new CountedBehavior(deleted));
    engine.InitializeClient();
    EXPECT_EQ(deleted, 1) << "replaced by a new behaviour";
    Hub().SetSpecificBehavior(new CountedBehavior(deleted));
    // Replacing the counted behaviour of the line above deletes it, which takes the count from 1
    // to 2. This one stays in the hub until the module ends and makes it 3.
    Hub().SetSpecificBehavior(new CountedBehavior(deleted));
    EXPECT_EQ(deleted, 2);
    GAFTest::EndModule();
    EXPECT_EQ(deleted, 3) << "the engine's end drops the hub's";
    EXPECT_EQ(Hub().GetSpecificBehavior(), nullptr);
}

TEST_F(CityModuleTest, ItemImagesComeFromTheExternalRootAndNeverFromOutside)
{
    StartCity();
    // A refusal is an error in the log and not a Lua error: Run would fail if the call raised one.
    // The two names cover climbing out with '..' and an absolute path.
    Run("GameEngine:LoadItemTexture('T', '../secret')");
    EXPECT_TRUE(log.Contains("Refused item image name '../secret'", "ERROR"));
    Run("GameEngine:LoadItemTexture('T', '/etc/passwd')");
    EXPECT_TRUE(log.Contains("Refused item image name '/etc/passwd'", "ERROR"));
}

TEST_F(CityModuleTest, TheChosenHudShowsAtTheNextStartAndNoHudShowsNone)
{
    Quillon::GameEngine& engine = StartCity();
    Quillon::GameEngineGameState* const state = engine.GetCityGameState();
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(state->GetCurrentHud(), Quillon::GameEngineGameState::kNoHud);
    GUI::Container city;
    GUI::Container select;
    // A dynamic_cast to a reference throws std::bad_cast on a wrong type, so no null check is
    // needed.
    auto& cityHud = dynamic_cast<Quillon::WidgetHud&>(state->GetHud(Quillon::GameEngineGameState::kCityHud));
    auto& selectHud = dynamic_cast<Quillon::WidgetHud&>(state->GetHud(Quillon::GameEngineGameState::kSelectCharacterHud));
    // The huds belong to the engine's state and outlive these local containers, so both pointers
    // are set back to null at the end of the test.
    cityHud.widget = &city;
    selectHud.widget = &select;
    city.SetCollapsed(true);
    select.SetCollapsed(true);

    // Chosen while the engine is in its menu state: kept for the next Start.
    engine.GoToMenuState();
    // The state change is carried out by an update, so the current state is checked only after
    // this call.
    engine.Update();
    ASSERT_EQ(&engine.GetCurrentState(), &engine.GetMenuState());
    Run("GameEngine:SetCityHUD()");
    EXPECT_EQ(state->GetCurrentHud(), Quillon::GameEngineGameState::kCityHud);
    EXPECT_TRUE(city.IsSelfCollapsed());
    // Start and Stop are called on the state directly, while the engine itself stays in its menu
    // state.
    state->Start();
    EXPECT_FALSE(city.IsSelfCollapsed());

    // Stopping hides it; on the level "Empty" the scripts unload nothing.
    Run("unloaded = false; function UnloadCityLevel() unloaded = true end");
    state->Stop();
    EXPECT_TRUE(city.IsSelfCollapsed());
    EXPECT_FALSE(Global("unloaded").GetBoolean());
    state->Start();
    EXPECT_FALSE(city.IsSelfCollapsed()) << "the same overlay again";

    // Another choice hides the shown one.
    Run("GameEngine:SetSelectCharacterHUD()");
    EXPECT_TRUE(city.IsSelfCollapsed());
    state->Stop();
    state->Start();
    EXPECT_FALSE(select.IsSelfCollapsed());

    // None hides the shown overlay, and a later Start shows none.
    Run("GameEngine:SetNoHUD()");
    EXPECT_EQ(state->GetCurrentHud(), Quillon::GameEngineGameState::kNoHud);
    EXPECT_TRUE(select.IsSelfCollapsed());
    state->Stop();
    state->Start();
    EXPECT_TRUE(city.IsSelfCollapsed());
    EXPECT_TRUE(select.IsSelfCollapsed());
    state->Stop();

    // An index outside 0..3, negative too, is none.
    for (const int index : {-1, 5}) {
        state->SetCurrentHud(index);
        state->Start();
        EXPECT_TRUE(city.IsSelfCollapsed()) << index;
        EXPECT_TRUE(select.IsSelfCollapsed()) << index;
        state->Stop();
    }
    cityHud.widget = nullptr;
    selectHud.widget = nullptr;
}

TEST_F(CityModuleTest, StoppingOnAnInterfaceLevelOrEmptyUnloadsNoCityLevel)
{
    Quillon::GameEngine& engine = StartCity();
    Quillon::GameEngineGameState* const state = engine.GetCityGameState();
    ASSERT_NE(state, nullptr);
    // Leaves a current level that is not null, which the cases below can rename.
    engine.GetLevelEngine()->ClearLevel();
    LSD::Level* const level = engine.GetLevelEngine()->GetCurrentLevel();
    ASSERT_NE(level, nullptr);
    Run("unloads = 0; function UnloadCityLevel() unloads = unloads + 1 end");
    // The match is on "Interface" anywhere in the name and is case-sensitive: "CharacterInterface"
    // and "InterfaceSelect" unload nothing, while "interface" counts as a city level and unloads
    // once.
    const struct
    {
        const char* name;
        int unloads;
    } cases[] = {{"Empty", 0}, {"Interface", 0}, {"CharacterInterface", 0}, {"InterfaceSelect", 0},
                 {"Downtown", 1}, {"interface", 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        level->SetName(c.name);
        // Set back for each case, so that 1 means exactly one unload by this Stop.
        Run("unloads = 0");
        state->Start();
        state->Stop();
        EXPECT_EQ(Global("unloads").GetInteger(), c.unloads);
    }
}

TEST_F(CityModuleTest, TheTrainingStateHasNoCommandsBeforeLoadingThem)
{
    StartCity();
    // A separate state, not the engine's, so its Lua table has to be created by hand before it can
    // be given to the scripts.
    Quillon::TrainingState training;
    training.CreateLuaTable(State());
    State()->GetGlobals().SetObject("training", training.GetLuaObject());
    Run("commands = training:GetCommands(); popup = training:CanShowPopup()");
    EXPECT_TRUE(Global("commands").IsNil());
    EXPECT_TRUE(Global("popup").GetBoolean());

    // The engine's own is its Lua state "Training".
    Run("t = GameEngine:GetTrainingState(); same = (t == GameEngine.States.Training)");
    EXPECT_TRUE(Global("same").GetBoolean());
}

TEST_F(CityModuleTest, BackFromASportTheTrainingHandlersAreOnTheMainConnectionAgain)
{
    OnlineFramework::Testing::FakeRealTimeServer server;
    const std::string connected = dir.WriteFile(
        "connected.cfg", "[Server]\nName=127.0.0.1\nPort=" + std::to_string(server.GetPort()) + "\nTimeServerPort=0\n");
    city.configuration = connected;
    sport.configuration = connected;
    Quillon::GameEngine& first = StartCity();
    ASSERT_TRUE(first.GetLastConnectResult());
    // This reference is used across both switches below, which works because the hub, and its
    // connection with it, stays.
    NET::NetworkInterface& main = Hub().GetMainConnection();
    EXPECT_NE(main.GetMessageHandler(217), nullptr);
    EXPECT_NE(main.GetMessageHandler(220), nullptr);

    // A match client takes the two codes over and drops them at its end.
    Run("GameEngine:SaveSessionInfo({screenToGo = 0, levelName = 'L'})");
    StartSport();
    // With both handlers gone, only the start of the second city can put them back, so the
    // messages below test that registration.
    main.RemoveMessageHandler(217);
    main.RemoveMessageHandler(220);
    Quillon::GameEngine& back = StartCity();
    EXPECT_TRUE(back.GetLastConnectResult());
    EXPECT_TRUE(log.Contains("We are back from a sport, going to screen 0"));

    // Rewards and a high score arriving on the main connection reach the
    // training callbacks of the new city.
    Run("Training.Engine = {}\n"
        "function Training.Engine.OnRewardsReceived(self, t) money = t.avatarMoney end\n"
        "Training.HighScore = {}");
    training::client::TrainingRewards rewards;
    rewards.avatarMoney = 12;
    JavaNET::HighScoreService::ScoreInfo score;
    score.newScore = 8;
    const ACE_INET_Addr from = NETTEST::LoopbackAddress(static_cast<std::uint16_t>(server.GetPort()));
    // Code 217 carries the rewards and 220 the high score, each written as a message body and
    // injected as if it came from the connected server's address.
    for (const auto& [code, body] : {std::pair<std::uint8_t, NET::Data>{217, training::common::WriteBody(rewards)},
                                     std::pair<std::uint8_t, NET::Data>{220, training::common::WriteBody(score)}}) {
        NET::Message packet = NETTEST::PacketOf(code, std::string(body.GetBytes(), body.GetSize()));
        ASSERT_TRUE(NETTEST::InjectInto(main, Hub().GetConnectionId(), from, packet)) << int(code);
    }
    // Injecting only queues the packets; the handlers, and through them the Lua callbacks, run
    // here. The values 12 and 8 can be read only afterwards.
    main.HandleQueuedMessages();
    EXPECT_EQ(Global("money").GetInteger(), 12);
    EXPECT_EQ(State()->GetGlobal("Training")["HighScore"]["_highScoreInfo"]["newScore"].GetInteger(), 8);
}

} // namespace
