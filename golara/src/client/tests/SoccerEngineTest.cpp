// The soccer engine started as a module by the starter over the null
// renderer: its Lua functions, the frame order, the repulsion between
// players, the in-game state's focus handler and the start loading.
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "golara/src/client/GolaraGameEngine.h"
#include "golara/src/client/GolaraInitializer.h"
#include "zandor/src/TrajectoryFunction.h"
#include "zandor/src/ZandorTrajectoryManager.h"
#include "arbor/src/client/tests/support/ModuleFixture.h"
#include "golara/src/common/GolaraStartLoadingMessage.h"
#include "library/dev/src/gaf/tests/support/ModuleStart.h"
#include "library/dev/src/gametools/StopFunction.h"
#include "library/dev/src/gametools/Trajectory.h"
#include "library/dev/src/gametools/tests/support/AnimFixture.h"
#include "library/dev/src/gui/Root.h"
#include "zandor/src/Menus.h"
#include "library/dev/src/hsm/Dictionary.h"
#include "library/dev/src/lua/GlobalState.h"
#include "platform/luaplus/LuaObject.h"
#include "platform/luaplus/LuaState.h"
#include "library/dev/src/net/Serializer.h"
#include "library/dev/src/onlineframework/ModuleBehavior.h"
#include "library/dev/src/onlineframework/OnlineClient.h"
#include "library/dev/src/sys/Singleton.h"
#include "zandor/src/ActionHandler.h"
#include "zandor/src/AgentDispatcher.h"
#include "zandor/src/GameEngineGameState.h"
#include "zandor/src/HsmAgents.h"
#include "zandor/src/Match.h"
#include "zandor/src/Network.h"
#include "zandor/src/PlayerTiming.h"
#include "library/dev/src/testsupport/LogCapture.h"
#include "library/dev/src/testsupport/LuaChunk.h"
#include "library/dev/src/testsupport/TempDir.h"

namespace {

// Null outside the frame order test, which points it at a local vector of its own. Whoever sets it
// must see that it is null again before that vector goes out of scope or soon after; TearDown does
// so.
std::vector<std::string>* frameLog = nullptr;

// The ghosts and the engine below call this in every test that uses them, so it must do nothing
// while no log is set.
void Record(const std::string& step)
{
    if (frameLog)
        frameLog->push_back(step);
}

// Notes the moment the network step begins and then runs the real step, so the engine behaves as
// it does without the recording.
class RecordingEngine : public Golara::GameEngine
{
public:
    using Golara::GameEngine::GameEngine;
    void ProcessNetwork() override
    {
        // Logged before the base call: a step that ran inside the network handling would then show
        // after "network" and not before it.
        Record("network");
        Golara::GameEngine::ProcessNetwork();
    }
};

// Records the hub's update among the frame's steps.
class RecordingHubBehavior : public OnlineFramework::SpecificBehavior
{
public:
    // Apart from Update the hooks are left empty, since the test looks at the place of the hub's
    // update in the frame and at nothing else the hub does.
    void ConnectEmbeddedServices() override {}
    void RegisterLua(LuaPlus::LuaObject&) override {}
    void Update(const ACE_Time_Value&) override { Record("hub"); }
    void HandleEvent(int) override {}
    void OnAvatarSelected() override {}
};

// The soccer module with only what its start needs: configuration, XML and
// the engine.
using SoccerFactory =
    ArborTest::BareModuleFactory<ArborTest::BareEngineModuleInitializer<Golara::Initializer, RecordingEngine>>;

// A ghost at a fixed place through a stop function, which records the
// repulsion asking for its element.
class PlacedGhost
{
public:
    // The members are built in the order of their declaration, not of this list: `attributes` has
    // to be declared before `initializer`, which takes it as an argument.
    PlacedGhost(HSM::Dispatcher* dispatcher, std::int32_t id, float x, float y, float z)
        : initializer("Ghost" + std::to_string(id), dispatcher, attributes), trajectory("t", nullptr)
    {
        // The ghost's place comes from the stop function alone: its origin is what the repulsion
        // reads as the player's position.
        stop.SetOrigin(SPM::V3d(x, y, z));
        trajectory.AddTrajectoryFunction(stop, 0.0);
        trajectory.SetCurrentTrajectory(&stop);
        // Made last, when the trajectory already has its current function. As the last member it
        // is also destroyed first, so its pointer to `trajectory` does not outlive the trajectory.
        ghost = std::make_unique<Ghost>(initializer);
        // The id the other player's contact list shows for this ghost; the checks compare against
        // it.
        ghost->SetPlayerId(id);
        ghost->SetTrajectory(&trajectory);
    }

    class Ghost : public Zandor::HsmGhost
    {
    public:
        using Zandor::HsmGhost::HsmGhost;
        // Having no physics element is enough for the tests, which need the call itself as the
        // sign that the repulsion step ran. With no log set the call leaves no trace.
        LSD::PhysicElement* GetPlayerElement() const override
        {
            Record("repulsion");
            return nullptr;
        }
    };

    std::map<std::string, float> attributes;
    AnimTesting::RecordingInitializer initializer;
    GameTools::Trajectories::StopFunction stop;
    GameTools::Trajectories::Trajectory trajectory;
    std::unique_ptr<Ghost> ghost;
};

// Starts the whole soccer module anew for each test and gives the tests short ways to run Lua and
// read its globals. The tests use `engine` without checking it, which holds because a fatal
// failure in SetUp keeps googletest from running the test's body.
class SoccerEngineTest : public ArborTest::ModuleFixture
{
protected:
    void SetUp() override
    {
        ArborTest::ModuleFixture::SetUp();
        // One factory serves every test of the process, while `dir` belongs to a single fixture.
        // The configuration path must therefore be set again on each start, or the second test
        // would name a file in a folder already removed.
        static SoccerFactory factory;
        factory.configuration =
            dir.WriteFile("brisk.cfg", "[Server]\nName=main.invalid\nPort=7000\nTimeServerPort=0\n");
        // The cast gives null both when no engine came back and when it is of another class, so
        // the assertion below covers the two cases.
        engine = dynamic_cast<RecordingEngine*>(GAFTest::StartModule("Golara", factory));
        ASSERT_NE(engine, nullptr);
    }

    void TearDown() override
    {
        // The vector was a local of the test's body and is gone by now. Cleared before the base
        // tears the module down, so that a step recorded during the shutdown does not write into
        // it.
        frameLog = nullptr;
        ArborTest::ModuleFixture::TearDown();
    }

    LuaPlus::LuaState* State() { return LUA::GetGlobalState(); }
    // The assertion returns from this helper, not from the test that called it: after a chunk that
    // failed the test goes on, and its next checks read globals that are nil or left from an
    // earlier chunk.
    void Run(const std::string& code) { ASSERT_EQ(State()->DoString(code.c_str()), 0) << code; }
    std::string Error(const std::string& code) { return TST::LuaChunkError(State(), code); }
    LuaPlus::LuaObject Global(const char* name) { return State()->GetGlobals()[name]; }

    TST::TempDir dir;
    RecordingEngine* engine = nullptr;
};

TEST_F(SoccerEngineTest, TheSoccerModuleRunsItsEngineWithTheMatchAndTheNetwork)
{
    EXPECT_STREQ(engine->GetGameName(), "Golara");
    EXPECT_EQ(engine->GetInitializer().GetGameName(), "Golara");
    EXPECT_EQ(engine->GetInitializer().GetWindowIconComponent().GetIconResource(), 101);
    EXPECT_EQ(engine->GetNetwork().GetSportName(), "Soccer");
    EXPECT_EQ(engine->GetNetwork().GetActivityId(), 10);
    EXPECT_NE(engine->GetNetwork().GetStartLoadGameHandler(), nullptr);
    ASSERT_NE(engine->GetMatch(), nullptr);
    // The default radius. The test of refused integer arguments counts on the same 150 to show
    // that nothing was changed.
    EXPECT_EQ(engine->GetRepulsionRadius(), 150u);
    auto* const state = dynamic_cast<Zandor::GameEngineGameState*>(engine->GetGameState());
    EXPECT_NE(state, nullptr);
    Run("primary = GameEngine:IsPrimaryClient() version = GameEngine:GetHsmDictionaryVersion()"
        " unknown = GameEngine:GetDictionnaryIdxToString(999)"
        " network = GameEngine.Network ~= nil match = GameEngine.Match ~= nil"
        " tables = Event ~= nil and Dispatcher ~= nil and GameEngine:GetTimerManager() ~= nil");
    EXPECT_FALSE(Global("primary").GetBoolean());
    EXPECT_EQ(Global("version").GetNumber(), 1.0);
    // An index the dictionary does not know gives an empty string and no Lua error, unlike an
    // argument of the wrong type, which raises one.
    EXPECT_EQ(Global("unknown").ToString(), "");
    EXPECT_TRUE(Global("network").GetBoolean());
    EXPECT_TRUE(Global("match").GetBoolean());
    EXPECT_TRUE(Global("tables").GetBoolean());
    EXPECT_NE(Error("GameEngine:GetDictionnaryIdxToString('x')").find("bad argument"), std::string::npos);
}

TEST_F(SoccerEngineTest, TheEngineServesTheBallGamesTrajectories)
{
    // Compared by address: the global services must point at this engine's own objects. Equal but
    // separate managers would leave the trajectories working on state the engine never updates.
    const Zandor::TrajectoryServices& services = Zandor::GetTrajectoryServices();
    EXPECT_EQ(services.trajectories, &engine->GetTrajectoryManager());
    EXPECT_EQ(services.events, &engine->GetEventDefinitions());
    EXPECT_EQ(services.timers, &engine->GetTimerManager());
    EXPECT_EQ(engine->GetTrajectoryManager().GetCollisionCallbackFactory(), &engine->GetCollisionCallbackFactory());
    Run("ball = TrajectoryManager:CreateTrajectoryFunction('BallFunction')"
        " top = ball.GetTopTime ~= nil and ball.name == 'BallFunction'");
    EXPECT_TRUE(Global("top").GetBoolean());
}

TEST_F(SoccerEngineTest, StartGameCallsTheSportsStartWithTheDateThenTheAvatar)
{
    // The two arguments change places on the way: StartGame takes the avatar and then the date,
    // the sport's function the date and then the avatar. StartGame(3, 7) thus leaves 7 in got[2]
    // and 3 in got[3]. The first entry shows that the call was made as a method of the Golara
    // table.
    Run("Golara = {} function Golara:StartMatchOnline(date, avatar) got = {self == Golara, date, avatar} end"
        " GameEngine:StartGame(3, 7)");
    EXPECT_TRUE(Global("got")[1].GetBoolean());
    EXPECT_EQ(Global("got")[2].GetNumber(), 7.0);
    EXPECT_EQ(Global("got")[3].GetNumber(), 3.0);
    // Unsigned both ways: -1 as an avatar id is 2^32 - 1.
    Run("GameEngine:StartGame(-1, 5)");
    EXPECT_EQ(Global("got")[3].GetNumber(), 4294967295.0);

    Run("function Golara:StartMatchOnline() error('no pitch') end");
    // An error raised in the sport's function is passed on to the Lua code that called StartGame,
    // with its text kept.
    EXPECT_NE(Error("GameEngine:StartGame(3, 7)").find("no pitch"), std::string::npos);
    EXPECT_NE(Error("GameEngine:StartGame('x', 1)").find("bad argument"), std::string::npos);
    EXPECT_NE(Error("GameEngine:StartGame(1)").find("bad argument"), std::string::npos);
    // Without the function nothing happens.
    Run("Golara = nil GameEngine:StartGame(1, 2)");
}

TEST_F(SoccerEngineTest, TheSeedOfTheDayAndRepeatedSeriesOfRandomNumbers)
{
    // Replacing the clock makes the seed of a call without arguments predictable: it is the time
    // of day in milliseconds, so midnight gives 0.
    engine->SetTimeOfDaySource([] { return SYS::TimeOfDay{}; });
    Run("midnight = GameEngine:InitRandomSeed()");
    EXPECT_EQ(Global("midnight").GetNumber(), 0.0);
    // 3723004 ms is 1 h 2 min 3 s and 4 ms: 3600000 + 120000 + 3000 + 4. An explicit nil counts as
    // no argument and takes the clock too.
    engine->SetTimeOfDaySource([] { return SYS::TimeOfDay::FromMilliseconds(3723004); });
    Run("later = GameEngine:InitRandomSeed(nil)");
    EXPECT_EQ(Global("later").GetNumber(), 3723004.0);

    // Keeps five numbers drawn after the seed 42, seeds again with 42 and expects the same five,
    // each at least 0 and below 1. The function returns the seed it used as an unsigned number, so
    // -1 comes back as 4294967295.
    Run("seed = GameEngine:InitRandomSeed(42) first = {} for i = 1, 5 do first[i] = GameEngine:Random() end"
        " GameEngine:InitRandomSeed(42) same = true for i = 1, 5 do"
        "   local r = GameEngine:Random() same = same and r == first[i] and r >= 0 and r < 1 end"
        " big = GameEngine:InitRandomSeed(-1)");
    EXPECT_EQ(Global("seed").GetNumber(), 42.0);
    EXPECT_TRUE(Global("same").GetBoolean());
    EXPECT_EQ(Global("big").GetNumber(), 4294967295.0);
    EXPECT_NE(Error("GameEngine:InitRandomSeed('x')").find("bad argument"), std::string::npos);
}

// The engine's integer arguments keep the low 32 bits of a 64-bit count;
// a number no 64-bit count holds is refused, where NaN was read as 0 (a seed
// of 0, a radius of 0) and 1e300 too.
TEST_F(SoccerEngineTest, IntegerArgumentsRefuseNumbersNoCountHolds)
{
    // The flag shows whether a refused StartGame still reached the script. It has to stay nil with
    // the bad number in either position, so both arguments are checked before the call goes out.
    Run("Golara = {} function Golara:StartMatchOnline() started = true end");
    for (const char* call : {"GameEngine:InitRandomSeed(0/0)", "GameEngine:SetRepulsionRadius(0/0)",
                             "GameEngine:SetRepulsionRadius(1/0)", "GameEngine:SetRepulsionRadius(-2^64)",
                             "GameEngine:GetDictionnaryIdxToString(1e300)", "GameEngine:StartGame(0/0, 1)",
                             "GameEngine:StartGame(1, 2^63)"})
        EXPECT_NE(Error(call).find("(number out of range)"), std::string::npos) << call;
    // A refused radius leaves the old one in place; three of the calls above tried to change it.
    EXPECT_EQ(engine->GetRepulsionRadius(), 150u);
    EXPECT_TRUE(Global("started").IsNil());
    Run("GameEngine:SetRepulsionRadius(-1)");
    EXPECT_EQ(engine->GetRepulsionRadius(), 4294967295u);
    // The fraction is dropped first, then the low 32 bits are kept: 4294967386.5 becomes
    // 4294967386, and less 4294967296 that is 90.
    Run("GameEngine:SetRepulsionRadius(2^32 + 90.5)");
    EXPECT_EQ(engine->GetRepulsionRadius(), 90u);
}

TEST_F(SoccerEngineTest, EachFrameHandlesTheNetworkThenTheRepulsionThenTheClientFrame)
{
    // Without a trajectory the repulsion asks for the element.
    PlacedGhost a(&engine->GetDispatcher(), 1, 0, 0, 0);
    // Takes away the trajectory the constructor gave the ghost, which sends the repulsion to
    // GetPlayerElement and so puts "repulsion" in the log.
    a.ghost->SetTrajectory(nullptr);
    engine->GetMatch()->AddPlayer(a.ghost.get(), 1);
    std::vector<std::string> steps;
    // Set after the module has started, so that the list holds the steps of the one frame computed
    // below.
    frameLog = &steps;
    // RecordStep does not exist yet when this chunk runs. Lua looks the global up when Compute is
    // called, so registering it before the frame is early enough.
    Run("Arbor = {Compute = function(self) assert(self == Arbor) RecordStep('compute') end}");
    State()->GetGlobals().Register("RecordStep", [](lua_State* L) {
        Record(luaL_checkstring(L, 1));
        return 0;
    });
    // The posted task waits for the frame; its entry shows where in the frame such tasks are run,
    // between the repulsion and the hub.
    engine->PostMainThreadTask([](SYS::RealTimeTimer&) { Record("level"); });
    SYS::SingletonReference<OnlineFramework::OnlineClient> hub;
    hub.Acquire()->SetSpecificBehavior(new RecordingHubBehavior);
    engine->ComputeFrame();
    // Takes the recording behaviour off the hub before the test ends, so that the module's
    // shutdown does not meet it there.
    hub.Get()->SetSpecificBehavior(nullptr);
    // The whole list is compared, so a step that is missing, out of place or run twice fails the
    // test.
    EXPECT_EQ(steps, (std::vector<std::string>{"network", "repulsion", "level", "hub", "compute"}));
    // The match was given a plain pointer to a ghost that lives in this function, so it must let
    // go of it before `a` is destroyed.
    engine->GetMatch()->RemovePlayer(a.ghost->GetHsmHolder());
}

// One placing of player 2 against player 1, who stands at the origin. `weight` is the expected
// strength of the contact and is looked at just when `contact` is true.
struct RepulsionCase
{
    const char* what;
    float bx, by, bz;
    std::uint32_t radius;
    bool contact;
    float weight;
};

TEST_F(SoccerEngineTest, PlayersCloserThanTheRadiusPushEachOtherApart)
{
    // The weight falls from the centre to the edge as (radius - distance) / radius, with the
    // distance taken on the ground: "diagonal" is 50 away, which gives 100 / 150. Height does not
    // count, so 80 straight above is the same as coincident. Players that nearly coincide give no
    // contact, having no usable direction between them, and a distance equal to the radius is
    // already outside.
    const RepulsionCase cases[] = {
        {"coincident", 0, 0, 0, 150, false, 0},
        {"other height only", 0, 80, 0, 150, false, 0},
        {"0.005 apart", 0.005f, 0, 0, 150, false, 0},
        {"149.9 apart", 149.9f, 0, 0, 150, true, 0.1f / 150},
        {"at the radius", 150, 0, 0, 150, false, 0},
        {"radius 0", 10, 0, 0, 0, false, 0},
        {"diagonal", 30, 0, 40, 150, true, 100.0f / 150},
    };
    Zandor::Match& match = *engine->GetMatch();
    for (const RepulsionCase& c : cases) {
        SCOPED_TRACE(c.what);
        // New ghosts for each case, so no contact or repulsion vector is carried over from the
        // case before.
        PlacedGhost a(&engine->GetDispatcher(), 1, 0, 0, 0);
        PlacedGhost b(&engine->GetDispatcher(), 2, c.bx, c.by, c.bz);
        match.AddPlayer(a.ghost.get(), 1);
        match.AddPlayer(b.ghost.get(), 2);
        engine->SetRepulsionRadius(c.radius);
        engine->UpdateRepulsion();
        ASSERT_EQ(a.ghost->GetContacts().size(), c.contact ? 1u : 0u);
        ASSERT_EQ(b.ghost->GetContacts().size(), c.contact ? 1u : 0u);
        if (c.contact) {
            EXPECT_EQ(a.ghost->GetContacts()[0].first, 2);
            EXPECT_EQ(b.ghost->GetContacts()[0].first, 1);
            // The tolerance must stay well under the smallest weight in the table, about 0.00067
            // for 149.9, or that case would also pass with a weight of 0.
            EXPECT_NEAR(a.ghost->GetContacts()[0].second, c.weight, 2e-4);
            EXPECT_EQ(a.ghost->GetContacts()[0].second, b.ghost->GetContacts()[0].second);
            // i gets +w, j gets -w; w points from i to j.
            EXPECT_GT(a.ghost->GetRepulsionVector().x, 0.0f);
            EXPECT_FLOAT_EQ(a.ghost->GetRepulsionVector().x, -b.ghost->GetRepulsionVector().x);
            // The push stays on the ground plane.
            EXPECT_EQ(a.ghost->GetRepulsionVector().y, 0.0f);
        } else {
            EXPECT_EQ(a.ghost->GetRepulsionVector().x, 0.0f);
        }
        match.RemovePlayer(a.ghost->GetHsmHolder());
        match.RemovePlayer(b.ghost->GetHsmHolder());
        // Holders are null here: removing one removes both.
        EXPECT_TRUE(match.GetPlayers().empty());
    }

    // A, B, C all in range: A reads (B, C), C reads (A, B).
    engine->SetRepulsionRadius(150);
    // B and C are about 14.1 apart and each is 10 from A, so every pair is well within 150. A and
    // B are added to the match under the same number and still have contact with each other.
    PlacedGhost a(&engine->GetDispatcher(), 1, 0, 0, 0);
    PlacedGhost b(&engine->GetDispatcher(), 2, 10, 0, 0);
    PlacedGhost c(&engine->GetDispatcher(), 3, 0, 0, 10);
    match.AddPlayer(a.ghost.get(), 1);
    match.AddPlayer(b.ghost.get(), 1);
    match.AddPlayer(c.ghost.get(), 2);
    engine->UpdateRepulsion();
    // The second update must build the contacts afresh. If it added to those of the first, A would
    // read (2, 3, 2, 3).
    engine->UpdateRepulsion();
    const auto ids = [](const Zandor::HsmGhost& ghost) {
        std::vector<int> result;
        for (const auto& contact : ghost.GetContacts())
            result.push_back(contact.first);
        return result;
    };
    // The contacts stand in the order in which the players were added, whichever of the pair is
    // asked.
    EXPECT_EQ(ids(*a.ghost), (std::vector<int>{2, 3}));
    EXPECT_EQ(ids(*c.ghost), (std::vector<int>{1, 2}));
    // The three ghosts share the null holder, so this one call takes them all out before they are
    // destroyed.
    match.RemovePlayer(nullptr);

    Run("GameEngine:SetRepulsionRadius(-1)");
    EXPECT_EQ(engine->GetRepulsionRadius(), 4294967295u);
    EXPECT_NE(Error("GameEngine:SetRepulsionRadius('far')").find("bad argument"), std::string::npos);
}

TEST_F(SoccerEngineTest, LosingTheFocusCallsTheSportsCallbackAndItsErrorIsReportedThere)
{
    auto* const state = dynamic_cast<Zandor::GameEngineGameState*>(engine->GetGameState());
    ASSERT_NE(state, nullptr);
    // Without a game window the focus counts as lost.
    Run("calls = 0 Golara = {} function Golara:OnWindowFocusDeactivated() calls = calls + (self == Golara and 1 or 0) end");
    // Called directly, with no window event behind it. The counter goes up just when the callback
    // was called as a method of Golara.
    state->OnFocusChanged();
    EXPECT_EQ(Global("calls").GetNumber(), 1.0);

    Run("function Golara:OnWindowFocusDeactivated() error('focus lost badly') end");
    TST::LogCapture log;
    // The error must end inside OnFocusChanged: it goes to the log as a stack trace and does not
    // reach the caller, which here would be the test.
    state->OnFocusChanged();
    EXPECT_TRUE(log.Contains("Exception stack trace:")) << log.Dump();
    Run("Golara = nil");
    // With no sport table there is nothing to call, and the change of focus passes without an
    // error.
    state->OnFocusChanged();
}

TEST_F(SoccerEngineTest, EscapeOnTheMainMenuAsksForTheExitConfirmation)
{
    // The smallest file the test can work with: two empty dialogs under the names the code asks
    // for.
    const std::string menus = dir.WriteFile("Interface/Menus.ui",
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ui version=\"5.0\"><class>Menus</class>"
        "<widget class=\"QDialog\" name=\"MainMenu\"/><widget class=\"QDialog\" name=\"ConfirmExit\"/></ui>\n");
    // The setting takes the folder, so the file name is cut off at the last slash. It has to be
    // set before LoadMenusXML, which finds the file through it.
    engine->GetInitializer().SetDirectory("Interface", menus.substr(0, menus.rfind('/')));
    auto* const ballMenus = dynamic_cast<Zandor::Menus*>(&engine->GetMenus());
    ASSERT_NE(ballMenus, nullptr);
    ballMenus->LoadMenusXML();
    GUI::Root* const mainMenu = ballMenus->FindMenu("MainMenu");
    ASSERT_NE(mainMenu, nullptr);
    // The confirmation has to exist before it can be opened; the main menu's OnQuit opens it by
    // this name.
    ASSERT_NE(ballMenus->CreateMenuFromXmlAndWidget("ConfirmExit", "ConfirmExit"), nullptr);

    // An explicit false in this global keeps the confirmation shut. Nil does not count as false
    // here: with the global unset the dialog opens.
    Run("ToggleExit = false");
    mainMenu->OnQuit();
    EXPECT_FALSE(ballMenus->IsMenuOpened("ConfirmExit"));
    Run("ToggleExit = nil");
    mainMenu->OnQuit();
    EXPECT_TRUE(ballMenus->IsMenuOpened("ConfirmExit"));
}

// The host's start-load message through the ball game's action handler.
NET::Data SoccerBody(const Golara::StartLoadingMessage& record)
{
    NET::Serializer::OArchive ar;
    // The version word goes ahead of the record, and the reader expects it there. It is the same 0
    // that is passed to serialize below.
    NET::Serializer::WriteVersion(0, ar);
    record.serialize(ar, 0);
    return NET::Serializer::GetData(ar);
}

TEST_F(SoccerEngineTest, TheStartLoadRecordReachesTheScriptsAfterTheNetworkTable)
{
    Zandor::Network& network = engine->GetNetwork();
    auto* const handler = dynamic_cast<Zandor::ActionHandler*>(network.GetActionHandler());
    ASSERT_NE(handler, nullptr);
    // The handlers are put on the network table itself, as a sport's scripts would do. Each load
    // is kept with a check of `self`, so the test can see both the number of calls and what they
    // carried.
    Run("local n = GameEngine.Network"
        " received = 0 loads = {}"
        " function n:OnStartLoadGameReceived() received = received + 1 end"
        " function n:StartLoadingOnline(t) loads[#loads + 1] = {self == GameEngine.Network, t} end");
    Golara::StartLoadingMessage record;
    record.AddHumanPosition(3, 4);
    record.gameType = 2;
    handler->HandleStartLoadGame(SoccerBody(record));
    // The list keeps its C++ index, so the first human position is at 0 and not at Lua's usual 1,
    // while `loads` was filled by Lua and starts at 1.
    Run("first = loads[1][1] gameType = loads[1][2].gameOptions.gameType"
        " avatar = loads[1][2].humanPositionList[0]._avatarId");
    EXPECT_EQ(Global("received").GetNumber(), 1.0);
    EXPECT_TRUE(Global("first").GetBoolean());
    EXPECT_EQ(Global("gameType").GetNumber(), 2.0);
    EXPECT_EQ(Global("avatar").GetNumber(), 3.0);

    // A version word alone: the log line, no call.
    TST::LogCapture log;
    const std::uint32_t version = 0;
    // Four zero bytes hold the version and nothing of the record, so reading stops at its first
    // map. The handler catches the exception and logs it, and `loads` keeps its single entry from
    // the good message.
    handler->HandleStartLoadGame(NET::Data(4, reinterpret_cast<const char*>(&version)));
    EXPECT_TRUE(log.Contains("Exception [Read Failed: std::map]")) << log.Dump();
    Run("count = #loads");
    EXPECT_EQ(Global("count").GetNumber(), 1.0);
}

// The soccer timings: registered by name, created through the global table,
// dropping a trajectory the engine's manager deletes.
TEST_F(SoccerEngineTest, TheSoccerTimingsAreRegisteredAndFollowTheTrajectories)
{
    std::string names;
    for (const auto& entry : engine->GetPlayerTimingManager().GetPool().GetPrototypes()) {
        names += entry.first + " ";
        EXPECT_NE(dynamic_cast<Zandor::PlayerTiming*>(entry.second.get()), nullptr) << entry.first;
    }
    // Each name is followed by a space, hence the one at the end. A timing added, removed or
    // renamed changes this string.
    EXPECT_EQ(names, "CrouchTiming InterceptTiming StealTiming TackleTiming ");
    // A becomes the source trajectory of the timing and B its destination; the second name picks
    // the registered prototype to create from.
    Run("a = TrajectoryManager:CreateTrajectory('A') b = TrajectoryManager:CreateTrajectory('B')"
        " t = PlayerTimingManager:CreatePlayerTiming('Mmax_A', 'StealTiming', a, b)"
        " name = t:GetTimingName()");
    EXPECT_EQ(Global("name").ToString(), "StealTiming");
    const auto& timings = engine->GetPlayerTimingManager().GetTimings();
    ASSERT_EQ(timings.size(), 1u);
    // Borrowed from the manager, which keeps the timing; the pointer is good for as long as the
    // timing stays in that table.
    auto* const timing = dynamic_cast<Zandor::PlayerTiming*>(timings.begin()->second.get());
    ASSERT_NE(timing, nullptr);
    EXPECT_NE(timing->GetDestTrajectory(), nullptr);
    // The manager deletes B while the timing still refers to it. The timing must drop that
    // pointer, or it would be left pointing at a deleted trajectory, and it must keep A, which
    // still exists.
    Run("TrajectoryManager:DeleteTrajectory('B')");
    EXPECT_EQ(timing->GetDestTrajectory(), nullptr);
    EXPECT_NE(timing->GetSrcTrajectory(), nullptr);
}

} // namespace
