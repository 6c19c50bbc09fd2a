// The client initializer's components and the sport engine base, run as a
// test module through the starter over the null renderer: clock
// synchronisation and the game time, the exit targets, item textures and the
// per-frame Lua hook.
#include <chrono>
#include <cmath>
#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <ace/INET_Addr.h>
#include <gtest/gtest.h>

#include "arbor/src/client/GameEngine.h"
#include "arbor/src/client/Initializer.h"
#include "arbor/src/client/SessionInfo.h"
#include "arbor/src/client/tests/support/ModuleFixture.h"
#include "library/dev/src/dpy/CountingRenderer.h"
#include "library/dev/src/dpy/Core.h"
#include "library/dev/src/dpy/Driver.h"
#include "library/dev/src/gaf/GameEngineComponent.h"
#include "library/dev/src/gaf/InitializerFactory.h"
#include "library/dev/src/gaf/ServerConfigComponent.h"
#include "library/dev/src/gaf/StandardComponents.h"
#include "library/dev/src/gaf/Starter.h"
#include "library/dev/src/gaf/TimeModifier.h"
#include "library/dev/src/gaf/tests/support/ModuleStart.h"
#include "library/dev/src/gui/TextureHandler.h"
#include "library/dev/src/gui/TextureProperties.h"
#include "library/dev/src/gui/WindowHandler.h"
#include "library/dev/src/lsd/Factory.h"
#include "library/dev/src/lsd/GameStates.h"
#include "library/dev/src/lua/GlobalState.h"
#include "platform/luaplus/LuaObject.h"
#include "platform/luaplus/LuaState.h"
#include "library/dev/src/net/ClockSource.h"
#include "library/dev/src/net/Network.h"
#include "library/dev/src/net/Synchronizer.h"
#include "library/dev/src/net/testing/LoopbackClockServer.h"
#include "library/dev/src/net/testing/ManualClockSource.h"
#include "library/dev/src/onlineframework/OnlineClient.h"
#include "library/dev/src/onlineframework/testing/FakeRealTimeServer.h"
#include "library/dev/src/sys/Time.h"
#include "library/dev/src/sys/Timer.h"
#include "library/dev/src/testsupport/LogCapture.h"
#include "library/dev/src/testsupport/TempDir.h"
#include "library/dev/src/wdx/GafComponent.h"

namespace {

// Supplies plain game states, as these tests need an engine that runs but no sport of their own.
class SportFactory : public LSD::Factory
{
public:
    LSD::GameEngineGameState* CreateGameState(LSD::LevelEngine& levelEngine, LSD::GameRenderInterface& render,
                                              LSD::Parameters& parameters) override
    {
        return new LSD::GameEngineGameState(levelEngine, render, parameters);
    }
};

// Makes the abstract part of the engine base concrete and opens currentTime to the tests, which
// compare it with a clock they set by hand.
class SportEngine : public Arbor::Client::GameEngine
{
public:
    using Arbor::Client::GameEngine::GameEngine;
    LSD::Factory& GetFactory() override { return factory; }
    std::uint64_t GetGameTimeCounter() const { return currentTime; }

private:
    SportFactory factory;
};

// A sport module over the client engine base.
using SportModuleFactory =
    ArborTest::BareModuleFactory<ArborTest::BareEngineModuleInitializer<Arbor::Client::Initializer, SportEngine>>;

// A main server and a time server that is no host at all: the synchroniser
// stays uninitialised unless a test says otherwise.
std::string ServerSection(const std::string& name, unsigned port, const std::string& timeName, unsigned timePort)
{
    // An empty time name leaves its line out altogether, which differs from writing an empty
    // value. The time port is written in both cases.
    std::string text = "[Server]\nName=" + name + "\nPort=" + std::to_string(port) + "\n";
    if (!timeName.empty())
        text += "TimeServerName=" + timeName + "\n";
    return text + "TimeServerPort=" + std::to_string(timePort) + "\n";
}

class ClientEngineTest : public ArborTest::ModuleFixture
{
protected:
    // The test module started by the starter with the configuration; its engine.
    SportEngine& Start(const std::string& configuration)
    {
        // Static, so the factory outlives this call; only its configuration path changes from one
        // start to the next.
        static SportModuleFactory factory;
        factory.configuration = dir.WriteFile("brisk.cfg", configuration);
        auto* const engine = dynamic_cast<SportEngine*>(GAFTest::StartModule("TestSport", factory));
        // The cast gives null both when no engine came back and when it is of another type. A
        // throw is used because ASSERT cannot leave a function that returns a reference.
        if (!engine)
            throw std::runtime_error("the test module did not start");
        return *engine;
    }
    // Names under .invalid are reserved and never resolve, so the synchroniser gets no address
    // whatever network the test runs on.
    SportEngine& StartUnsynchronized() { return Start(ServerSection("main.invalid", 7000, "", 0)); }

    LuaPlus::LuaState* State() { return LUA::GetGlobalState(); }
    void Run(const std::string& code) { ASSERT_EQ(State()->DoString(code.c_str()), 0) << code; }
    LuaPlus::LuaObject Global(const char* name) { return State()->GetGlobals()[name]; }

    TST::TempDir dir;
};

// A line at the level whose message holds the text.
bool Logged(const TST::LogCapture& log, const std::string& text, const std::string& level)
{
    // The level has to match exactly, while the text may stand anywhere in the message.
    for (const TST::LogEntry& entry : log.Entries())
        if (entry.level == level && entry.message.find(text) != std::string::npos)
            return true;
    return false;
}

// One component reduced to what the order test compares; operator== is what lets whole vectors go
// into EXPECT_EQ.
struct ComponentRow
{
    std::string name;
    std::uint32_t priority;
    bool operator==(const ComponentRow& other) const { return name == other.name && priority == other.priority; }
};

// Keeps the initializer's own order, as that order is what is tested.
std::vector<ComponentRow> Rows(const GAF::GameInitializer& initializer)
{
    std::vector<ComponentRow> rows;
    for (const GAF::InitializableComponent* component : initializer.GetComponents())
        rows.push_back({component->GetName(), component->GetPriority()});
    return rows;
}

// Registers the level engine's components alone, as the base line for the client's list. It is
// never started, so there is no engine to create.
class LevelInitializer : public LSD::Initializer
{
public:
    GAF::GameEngine* CreateGameEngine() override { return nullptr; }
};

// The client initializer without an engine; it also serves as a holder of options for the hub
// test.
class ClientInitializer : public Arbor::Client::Initializer
{
public:
    GAF::GameEngine* CreateGameEngine() override { return nullptr; }
};

// Builds the expected list from the level engine's real one instead of writing it out, so a
// component added there does not break this test.
TEST(ClientInitializerTest, TheLevelEnginesComponentsThenTheClientsInPriorityOrder)
{
    LevelInitializer level;
    level.RegisterComponents();
    ClientInitializer client;
    client.RegisterComponents();
    // The session is expected to exist once the client's components are registered; PeekInstance
    // is used to look for it.
    EXPECT_NE(Arbor::Client::SessionInfo::PeekInstance(), nullptr);

    // Each added one goes after every component of its priority or lower.
    std::vector<ComponentRow> expected = Rows(level);
    // Finds the place after the last row whose priority is not higher. With rows of 50, 100 and
    // 200, a new 100 goes in at index 2, behind the 100 already there. If all rows are higher it
    // goes to the front.
    const auto insert = [&expected](const ComponentRow& row) {
        auto at = expected.begin();
        for (auto i = expected.begin(); i != expected.end(); ++i)
            if (i->priority <= row.priority)
                at = i + 1;
        expected.insert(at, row);
    };
    // The order of these three calls matters: Online Framework and WDX share priority 100, so WDX
    // ends up behind the one inserted before it.
    insert({"Online Framework", 100});
    insert({"Censorship", 1001});
    insert({"WDX", 100});
    EXPECT_EQ(Rows(client), expected);

    const WDX::GafComponent* web = nullptr;
    for (GAF::InitializableComponent* component : client.GetComponents())
        if (const auto* found = dynamic_cast<const WDX::GafComponent*>(component))
            web = found;
    ASSERT_NE(web, nullptr);
    EXPECT_TRUE(web->IsTransparent());
    EXPECT_NE(client.GetSynchronizer(), nullptr);
    // Registering components creates the synchroniser but gives it no address yet.
    EXPECT_FALSE(client.GetSynchronizer()->IsInitialized());
}

// The hub connects first, through its own resolver, and the module is started after that with the
// same server name. The synchroniser can only be initialised if it takes over the address the hub
// has found.
TEST_F(ClientEngineTest, TheHubsAddressServesAsTimeServerWithoutALookUp)
{
    // A name only the hub's resolver knows: a look-up of the synchroniser's
    // own would fail.
    OnlineFramework::Testing::FakeRealTimeServer server;
    const std::string configuration = ServerSection("arbor-main.invalid", server.GetPort(), "arbor-main.invalid",
                                                    server.GetPort());
    const std::string path = dir.WriteFile("hub.cfg", configuration);
    // The hub needs a configuration before the module exists, so the same file is loaded into an
    // initializer of its own.
    ClientInitializer hubConfiguration;
    ASSERT_TRUE(hubConfiguration.GetOptions().Load(path));
    ASSERT_TRUE(hubConfiguration.GetServerConfig().Initialize(hubConfiguration));
    OnlineFramework::OnlineClient* const hub = OnlineFramework::OnlineClient::GetInstance();
    hub->SetConfiguration(&hubConfiguration);
    // Answers each name with the local host and keeps the port asked for, which leads the
    // connection to the fake server.
    hub->SetResolver([](const std::string&, unsigned short port) {
        return std::vector<ACE_INET_Addr>{ACE_INET_Addr(port, "127.0.0.1")};
    });
    hub->Initialize();
    ASSERT_TRUE(hub->Connect());

    TST::LogCapture log;
    SportEngine& engine = Start(configuration);
    const std::shared_ptr<NET::Synchronizer>& synchronizer = engine.GetSynchronizer();
    EXPECT_TRUE(synchronizer->IsInitialized());
    EXPECT_NE(synchronizer->GetEngine(), nullptr);
    EXPECT_FALSE(Logged(log, "DNS resolution failed", "ERROR")) << log.Dump();
    // The hub is a shared instance that outlives this test, while hubConfiguration is a local; the
    // pointer has to be taken back before the local is gone.
    hub->SetConfiguration(nullptr);
}

// A failed look-up must not stop the start: the engine runs unsynchronised and the script can ask
// for the reason.
TEST_F(ClientEngineTest, AnUnresolvedTimeServerLeavesTheSynchroniserForLater)
{
    TST::LogCapture log;
    SportEngine& engine = StartUnsynchronized();
    EXPECT_FALSE(engine.GetSynchronizer()->IsInitialized());
    EXPECT_FALSE(engine.IsTimeSynchronized());
    EXPECT_EQ(engine.GetLastSynchronizationPing(), 0u);
    // Construction, then the engine's Initialize, each tried once.
    EXPECT_EQ(log.Count("DNS resolution failed for hostname main.invalid", "ERROR"), 2);
    // The game clock may step up to 500 ms a frame.
    EXPECT_EQ(engine.GetInitializer().GetMaxFrameDuration(), 500);
    EXPECT_EQ(SYS::Timer::Instance().GetMaxFrameDuration(), 500u);
    Run("err = GameEngine:GetLastSyncError()");
    EXPECT_EQ(Global("err").ToString(), "Game server DNS resolution failed.\nCheck your network settings.");
}

// Checks that all ways to ask for the time agree: the Lua function, the engine and the time source
// of the loop.
TEST_F(ClientEngineTest, InitialisedWithoutAnEngineTheNetworkClockIsSynchronised)
{
    SportEngine& engine = StartUnsynchronized();
    NETTEST::ManualClockSource clock(5000000);
    // The network clock never goes back: after an earlier clock of the
    // process it starts where that one was.
    const std::uint64_t now = clock.GetTime();
    ASSERT_GE(now, 5000000u);
    // The address is only there to initialise the synchroniser; the time itself comes from the
    // manual clock.
    engine.GetSynchronizer()->Initialize(ACE_INET_Addr(9, "127.0.0.1"));
    Run("synced = GameEngine:IsTimeSynchronized() now = GameEngine:GetClockTimeInMs()");
    EXPECT_TRUE(Global("synced").GetBoolean());
    EXPECT_EQ(Global("now").GetNumber(), static_cast<double>(now));
    EXPECT_EQ(engine.GetCurrentTime(), now);
    // The loop's clock reads the same.
    EXPECT_EQ(engine.GetLoopTimeModifier()->GetTimeSource()->GetTime(), static_cast<double>(now));
}

// Game time must grow with each frame, whatever the clock does, since a step of 0 or less would
// stall or reverse the simulation. After a stall or a step back, it creeps on by 1 ms until the
// clock has passed it.
TEST_F(ClientEngineTest, AStalledOrBackwardClockStillAdvancesGameTimeOneMillisecondAFrame)
{
    SportEngine& engine = StartUnsynchronized();
    NETTEST::ManualClockSource clock(0);
    engine.GetSynchronizer()->Initialize(ACE_INET_Addr(9, "127.0.0.1"));
    // Everything below is relative to this value, as the game time need not begin at zero.
    const std::uint64_t start = engine.GetGameTimeCounter();
    clock.Set(start + 40);
    engine.AdvanceTime();
    EXPECT_EQ(engine.GetGameTimeCounter(), start + 40);
    EXPECT_EQ(engine.GetDeltaTime(), 40u);
    const struct
    {
        const char* name;
        std::int64_t clockMove;
        std::uint64_t gameTime;
        std::uint32_t step;
    } rows[] = {
        {"stalled", 0, start + 41, 1},
        {"backward", -30, start + 42, 1},
        {"forward past the game time", 100, start + 110, 68},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Added as signed numbers, so that the move of -30 really goes back.
        clock.Set(static_cast<std::uint64_t>(static_cast<std::int64_t>(clock.GetTime()) + row.clockMove));
        engine.AdvanceTime();
        EXPECT_EQ(engine.GetGameTimeCounter(), row.gameTime);
        EXPECT_EQ(engine.GetDeltaTime(), row.step);
    }
    // A jump onto the server's clock (its uptime against the local clock's)
    // moves the game time, but the frame's step stays a frame's: a sport's
    // physics would otherwise run the whole jump in fixed steps at once.
    clock.Set(start + 110 + 1213679);
    engine.AdvanceTime();
    EXPECT_EQ(engine.GetGameTimeCounter(), start + 110 + 1213679);
    // The game time takes the whole jump of 1213679 ms, but the step reported for the frame is
    // held to 1000 at most. The next frame, 16 ms later, reports its true 16 again, so nothing of
    // the jump is carried over.
    EXPECT_LE(engine.GetDeltaTime(), 1000u);
    clock.Set(start + 110 + 1213679 + 16);
    engine.AdvanceTime();
    EXPECT_EQ(engine.GetDeltaTime(), 16u);
}

// Here a real exchange with a local clock server takes place, so the time is compared within 50 ms
// and not exactly.
TEST_F(ClientEngineTest, TheClientClockFollowsTheLocalClockThenTheServerOnceSynchronised)
{
    NETTEST::LoopbackClockServer server(true);
    SportEngine& engine = Start(ServerSection("main.invalid", 7000, "127.0.0.1", server.GetAddress().get_port_number()));
    ASSERT_TRUE(engine.GetSynchronizer()->IsInitialized());
    SYS::TimeSource* const clientTime = engine.GetLoopTimeModifier()->GetTimeSource();
    // The answer of the server may already have arrived during the start, and then the client
    // clock no longer follows the local one. The local comparison is therefore made only if that
    // has not happened.
    if (!engine.IsTimeSynchronized()) {
        // Read between two local readings: a late wake-up widens the bracket.
        const double before = SYS::GetSystemTimeSource().GetTime();
        const double client = clientTime->GetTime();
        const double after = SYS::GetSystemTimeSource().GetTime();
        EXPECT_GE(client, before - 50.0);
        EXPECT_LE(client, after + 50.0);
    }
    // Waits for the server's answer, so that the checks after it do not depend on timing.
    Run("GameEngine:WaitForClockSynchronization() synced = GameEngine:IsTimeSynchronized()");
    ASSERT_TRUE(Global("synced").GetBoolean()) << engine.GetLastSyncError();
    // The server's clock runs 5000 ms ahead of the network clock.
    EXPECT_NEAR(clientTime->GetTime(), static_cast<double>(NET::GetTime() + 5000), 50.0);
    // Shows that the time came from requests to the server.
    EXPECT_GT(server.CountRequests(), 0);
}

// Asking and setting are independent: CanExitToCity only tells a script whether to offer the exit,
// and SetExitTargetToCity sets the target even while the answer is false.
TEST_F(ClientEngineTest, TheCityIsAnExitOnlyWhenItsFactoryIsThere)
{
    SportEngine& engine = StartUnsynchronized();
    GAF::Starter& starter = GAF::Starter::Instance();
    Run("canExit = GameEngine:CanExitToCity()");
    EXPECT_FALSE(Global("canExit").GetBoolean());
    // The name is now known to the starter but has a null factory, which must count as not there.
    starter.RegisterInitializerFactory("Quillon", nullptr);
    Run("canExit = GameEngine:CanExitToCity()");
    EXPECT_FALSE(Global("canExit").GetBoolean());

    Run("GameEngine:SetExitTargetToCity()");
    EXPECT_EQ(engine.GetExitTarget(), "Quillon");
    Run("GameEngine:SetExitTargetToWindows()");
    EXPECT_EQ(engine.GetExitTarget(), "Exit");
    Run("GameEngine:SetScreenToGo(7)");
    EXPECT_EQ(Arbor::Client::SessionInfo::PeekInstance()->GetScreenToGo(), 7);
    // Called with a dot inside pcall, so GameEngine is passed by hand as the self argument. The
    // wrong type has to raise a Lua error and not end the process.
    Run("ok, message = pcall(GameEngine.SetScreenToGo, GameEngine, 'x')");
    EXPECT_FALSE(Global("ok").GetBoolean());
    EXPECT_NE(Global("message").ToString().find("bad argument"), std::string::npos);
}

TEST_F(ClientEngineTest, TheSessionsLoadingScreenNameBecomesTheEnginesFirst)
{
    Arbor::Client::SessionInfo* const session = Arbor::Client::SessionInfo::GetInstance();
    // The session is shared by the whole process, so a name left by an earlier test is cleared
    // before the first start.
    session->SetLoadingScreenName("");
    {
        SportEngine& engine = StartUnsynchronized();
        EXPECT_EQ(engine.GetLoadingName(), "Init");
        EXPECT_FALSE(engine.IsLoadingNamePending());
        // The session's table is the engine's too.
        Run("timeout = SessionInfo:GetTournamentResultDisplayTimeout()");
        EXPECT_EQ(Global("timeout").GetNumber(), 15000.0);
        EXPECT_TRUE(Global("TimeModifier").IsTable());
    }
    // Set before the start, since the engine takes its first loading name from the session while
    // it is being started.
    session->SetLoadingScreenName("Stadium");
    SportEngine& engine = StartUnsynchronized();
    EXPECT_EQ(engine.GetLoadingName(), "Stadium");
    EXPECT_TRUE(engine.IsLoadingNamePending());
    session->SetLoadingScreenName("");
    // Drops the session so that later tests do not find this one's state.
    Arbor::Client::SessionInfo::ReleaseInstance();
}

// The image name comes from a script and is made into a file path, so whatever could lead out of
// the items folder has to be refused before a texture is created.
TEST_F(ClientEngineTest, ItemTexturesComeFromTheItemsFolderAndNeverFromOutside)
{
    SportEngine& engine = StartUnsynchronized();
    engine.GetInitializer().SetDirectory("Interface", dir.Join("Interface"));
    Run("GameEngine:LoadItemTexture('T', 'N')");
    const GUI::Texture* const loaded = textures->Find("T");
    ASSERT_NE(loaded, nullptr);
    // The name N becomes Items/N.png below the interface directory; the texture is registered
    // under the other argument, T.
    EXPECT_EQ(loaded->GetProperties()->GetFile(), dir.Join("Interface") + "/HTML/Images/Items/N.png");

    // A climb at the start, one hidden behind a folder, a bare climb, an absolute path, and a
    // climb written with backslashes.
    const char* const refused[] = {"../N", "a/../../N", "..", "/etc/N", "\\..\\N"};
    for (const char* name : refused) {
        SCOPED_TRACE(name);
        TST::LogCapture log;
        // The long brackets keep Lua from reading the backslashes as escapes, so the name arrives
        // as it is written in the table.
        Run(std::string("GameEngine:LoadItemTexture('R', [[") + name + "]])");
        EXPECT_EQ(textures->Find("R"), nullptr);
        EXPECT_TRUE(log.Contains(std::string("Refused item image name '") + name + "'", "ERROR", "Quarrow.Arbor.Client"));
    }
    // Dots inside a name are no climb.
    EXPECT_EQ(Arbor::Client::GameEngine::ItemTexturePath("I", "a..b/c"), "I/HTML/Images/Items/a..b/c.png");
    // A name too long for the string's own buffer, then a bad image: the
    // name is freed (the sanitized tree reported it leaked).
    Run("ok, message = pcall(GameEngine.LoadItemTexture, GameEngine, 'a texture name past the short buffer', {})");
    // The self argument counts as number 1 and the texture name as 2, so the image is argument 3
    // in the message.
    EXPECT_FALSE(Global("ok").GetBoolean());
    EXPECT_NE(Global("message").ToString().find("bad argument #3 to '?' (string expected, got table)"),
              std::string::npos)
        << Global("message").ToString();
}

// A script error in one frame must not end the loop or switch the hook off for the frames after
// it.
TEST_F(ClientEngineTest, TheComputeHookRunsEachFrameAndItsErrorIsReported)
{
    SportEngine& engine = StartUnsynchronized();
    // The count is raised before the error, so the failing second frame is counted too and three
    // frames give 3. The flag selfOk is set by frames 1 and 3 and shows that the hook gets its own
    // table as self.
    Run("frames = 0 Arbor = {} function Arbor:Compute() frames = frames + 1 "
        "if frames == 2 then error('hook broke') end selfOk = self == Arbor end");
    TST::LogCapture log;
    for (int i = 0; i < 3; ++i)
        engine.ComputeFrame();
    EXPECT_EQ(Global("frames").GetNumber(), 3.0);
    EXPECT_TRUE(Global("selfOk").GetBoolean());
    EXPECT_TRUE(Logged(log, "hook broke", "ERROR")) << log.Dump();
    // Without a function there, or without the table, a frame is plain.
    Run("Arbor.Compute = 5");
    engine.ComputeFrame();
    Run("Arbor = nil");
    engine.ComputeFrame();
    EXPECT_EQ(Global("frames").GetNumber(), 3.0);
}

} // namespace
