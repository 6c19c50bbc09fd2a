// The match client: its answer timers, avatar ids, the match handlers, its
// Lua table and the client lag manager's answers.
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/luaplus/LuaState.h"
#include "library/dev/src/net/ClockSource.h"
#include "library/dev/src/net/Network.h"
#include "library/dev/src/net/Synchronizer.h"
#include "library/dev/src/net/testing/LoopbackClockServer.h"
#include "library/dev/src/net/testing/ManualTimerClock.h"
#include "library/dev/src/nfw/ActionHandler.h"
#include "library/dev/src/nfw/MatchHandlers.h"
#include "library/dev/src/nfw/testing/BodyBuilder.h"
#include "library/dev/src/nfw/testing/BoundClient.h"
#include "library/dev/src/sys/Option.h"
#include "library/dev/src/testsupport/LogCapture.h"
#include "library/dev/src/testsupport/TempDir.h"

namespace {

using NFWTEST::BodyBuilder;

// Writes each callback down as a string and also reads the client's state from inside some of
// them. That is how the tests check what was already done when the handler ran, which can't be
// told afterwards. The client pointer has to be set before the first callback.
struct Recorded : NFW::Client::ActionHandler
{
    void HandleGameStart(std::uint32_t id, std::uint64_t date) override
    {
        readyPendingAtStart = client->GetLagManager().IsReadyPending();
        readyTimerAtStart = client->GetReadyTimerId();
        calls.push_back("start " + std::to_string(id) + " " + std::to_string(date));
    }
    void HandlePlayerEntry(std::uint32_t id) override { calls.push_back("entry " + std::to_string(id)); }
    // The id comes by reference, so a handler could change it; this one only reads it. The flag
    // prints as 0 or 1: "exit 7 6 0 1" is avatar 7, reason 6, no reinit, stream 1.
    void HandlePlayerExit(std::uint32_t& id, std::int32_t reason, bool reinit, std::uint32_t stream) override
    {
        calls.push_back("exit " + std::to_string(id) + " " + std::to_string(reason) + " " + std::to_string(reinit) +
                        " " + std::to_string(stream));
        lagEnabledAtExit = client->GetLagManager().IsEnabled();
    }
    void HandlePlayerAction(NFW::Common::ActionBase::Type type, const NET::Data& body, std::uint32_t stream) override
    {
        calls.push_back("action " + std::to_string(type) + " [" + NFWTEST::ToHex(body) + "] " +
                        std::to_string(stream));
    }
    void HandleAfterMatchStats(const NFW::Common::AfterMatchGameStatistics&) override { calls.push_back("stats"); }
    void HandleGameFinished() override { calls.push_back("finished"); }
    void HandleTournamentResult() override { calls.push_back("tournament"); }
    std::uint32_t GetIdleTime() override { return idle; }

    NFW::Client::Client* client = nullptr;
    std::vector<std::string> calls;
    // The start values of the three state fields are the opposite of what the tests expect, so a
    // callback that never ran can't pass for a good one.
    bool readyPendingAtStart = true;
    std::uint32_t readyTimerAtStart = 1;
    bool lagEnabledAtExit = false;
    // An unusual value, easy to recognise when it comes back in a keep-alive answer.
    std::uint32_t idle = 4321;
};

// Inherited by the fixture so that the network is initialised before any of its members, the timer
// clock and the client among them.
struct NetworkFirst
{
    NetworkFirst() { NET::Initialize(); }
};

class MatchClientTest : public ::testing::Test, private NetworkFirst
{
protected:
    MatchClientTest()
    {
        // A file without a [LagManager] section: unless a test loads another one, the lag manager
        // runs on its defaults.
        options.Load(dir.WriteFile("none.cfg", "[Other]\nA = 1\n"));
        handler->client = &client;
    }
    ~MatchClientTest() override
    {
        // After Connect the client owns the handler, and a delete here would be a second one.
        // Tests that never connect still own it.
        if (!handed)
            delete handler;
        LuaPlus::LuaState::Destroy(lua);
    }

    // Bound on stream 1 with its handlers and the action handler.
    void Connect(NET::Synchronizer* synchronizer = nullptr)
    {
        // 3 is the client's own avatar id, the one found in the bodies it sends. The options are
        // read here, so a test has to load its configuration before it connects.
        client.Initialize(synchronizer, 3, lua, options);
        client.SetActionHandler(handler);
        handed = true;
    }
    // DoString gives 0 on success. The code is shown on failure, since the assertion's own line is
    // the same for every caller.
    void Run(const std::string& code) { ASSERT_EQ(lua->DoString(code.c_str()), 0) << code; }
    LuaPlus::LuaObject Global(const char* name) { return lua->GetGlobal(name); }
    // The layout of an abort in both directions: version 2, avatar id, reason, reinit flag.
    std::string AbortBody(std::uint32_t id, std::int32_t reason, bool reinit)
    {
        return BodyBuilder().U32(2).U32(id).S32(reason).Bool(reinit).Bytes();
    }
    // Receive only puts a message in; its handler has run once this returns, so expectations
    // belong after it.
    void Deliver() { client.ProcessNetwork(); }
    // For lines whose end changes from run to run, such as the one giving the current time.
    bool HasLine(const std::string& prefix)
    {
        for (const TST::LogEntry& entry : log.Entries())
            if (entry.message.rfind(prefix, 0) == 0)
                return true;
        return false;
    }

    NETTEST::ManualTimerClock clock{true};
    TST::TempDir dir;
    SYS_Option options;
    LuaPlus::LuaState* lua = LuaPlus::LuaState::Create(true, false);
    NFWTEST::BoundClient client;
    // A plain pointer because the ownership moves to the client during the test; see the flag
    // below.
    Recorded* handler = new Recorded;
    // Owned by the client once handed over.
    bool handed = false;
    TST::LogCapture log;
};

TEST_F(MatchClientTest, EntryTimerIsArmedOnceAndEndsInAnAbort)
{
    Connect();
    client.SendEntry();
    const std::uint32_t timer = client.GetEntryTimerId();
    client.SendEntry();
    EXPECT_NE(timer, 0u);
    // A second entry sends its message again but keeps the running timer, so repeated entries
    // can't push the time-out back.
    EXPECT_EQ(client.GetEntryTimerId(), timer);
    EXPECT_EQ(client.SentBodies(69).size(), 2u);
    EXPECT_EQ(client.SentBodies(69)[0], BodyBuilder().U32(2).U32(3).U32(0).U32(0).Bytes());
    clock.RunFor(9900, 100);
    // 9900 + 99 ms is one short of the ten seconds, so nothing may be sent yet. The next 2 ms pass
    // the limit.
    clock.RunFor(99, 1);
    EXPECT_TRUE(client.SentBodies(219).empty());
    clock.RunFor(2, 1);
    EXPECT_TRUE(log.Contains("Entry answer timer has expired. The server may be down or the game already started.",
                             "INFO", "Quarrow.NFW"));
    ASSERT_EQ(client.SentBodies(219).size(), 1u);
    // When the answer does not come the client aborts for itself: its own id 3, reason 1, no
    // reinit.
    EXPECT_EQ(client.SentBodies(219)[0], AbortBody(3, 1, false));
    EXPECT_EQ(client.GetEntryTimerId(), 0u);
}

TEST_F(MatchClientTest, StartLoadEndsTheEntryTimer)
{
    Connect();
    client.SendEntry();
    ASSERT_TRUE(client.Receive(230, BodyBuilder().U32(0).U32(1).Bytes()));
    Deliver();
    EXPECT_TRUE(log.Contains("Receiving StartLoad", "DEBUG"));
    EXPECT_EQ(client.GetEntryTimerId(), 0u);
    // Twice the ten seconds of the entry timer, so a timer that was only forgotten and not
    // cancelled would have sent its abort by now.
    clock.RunFor(20000, 1000);
    EXPECT_TRUE(client.SentBodies(219).empty());
}

TEST_F(MatchClientTest, ReadyWithoutAStreamDoesNothing)
{
    client.CreateLuaNetworkTable(lua);
    client.SendReady();
    EXPECT_TRUE(client.SentMessages().empty());
    EXPECT_TRUE(client.GetLagManager().IsReadyPending()); // its initial value, untouched
    // The flag starts as true, so the first check could not tell an untouched flag from one set by
    // SendReady. Starting again from false settles it.
    client.GetLagManager().SetReadyPending(false);
    client.SendReady();
    EXPECT_FALSE(client.GetLagManager().IsReadyPending());
    EXPECT_EQ(client.GetReadyTimerId(), 0u);
}

TEST_F(MatchClientTest, StartEndsTheReadyTimerBeforeTheGameStarts)
{
    Connect();
    // Cleared first, so that the true seen after SendReady can only come from that call.
    client.GetLagManager().SetReadyPending(false);
    client.SendReady();
    EXPECT_EQ(client.SentBodies(89), std::vector<std::string>{BodyBuilder().U32(0).U32(3).Bytes()});
    EXPECT_TRUE(client.GetLagManager().IsReadyPending());
    EXPECT_NE(client.GetReadyTimerId(), 0u);
    ASSERT_TRUE(client.Receive(83, BodyBuilder().U32(0).U32(3).U64(123456).Bytes()));
    Deliver();
    EXPECT_EQ(handler->calls, std::vector<std::string>{"start 3 123456"});
    // Both values were taken inside HandleGameStart: the pending flag and the timer are cleared
    // before the handler is called, not after it.
    EXPECT_FALSE(handler->readyPendingAtStart);
    EXPECT_EQ(handler->readyTimerAtStart, 0u);
    clock.RunFor(20000, 1000);
    EXPECT_TRUE(client.SentBodies(219).empty());
}

TEST_F(MatchClientTest, UnknownTimerIdsOnlyLog)
{
    Connect();
    // An id that is neither the entry nor the ready timer's must not lead to an abort, hence the
    // check that nothing was sent.
    client.OnStartingTimerTimeout(999);
    EXPECT_TRUE(log.Contains("Unregistered entry or ready timer has expired.", "ERROR"));
    EXPECT_TRUE(client.SentMessages().empty());
}

// Stops the engine and waits for its thread: left running, it would go on
// into the next tests and past the end of the program.
void StopEngine(NET::Synchronizer& synchronizer)
{
    ASSERT_TRUE(synchronizer.GetEngine());
    synchronizer.GetEngine()->RequestStop();
    // The stop is only a request, so the thread is polled every 10 ms for up to 20 seconds.
    for (int i = 0; i < 2000 && !synchronizer.GetEngine()->HasThreadEnded(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(synchronizer.GetEngine()->HasThreadEnded());
}

// An engine that gave up at once: its connection step fails.
void StartFailingEngine(NET::Synchronizer& synchronizer)
{
    synchronizer.Initialize(ACE_INET_Addr("255.255.255.255:9"));
    synchronizer.StartSynchronization();
    // The check below has to wait for the thread's end: until then the engine could still change
    // its state.
    StopEngine(synchronizer);
    ASSERT_FALSE(synchronizer.IsSynchronized());
}

TEST_F(MatchClientTest, UnsynchronisedClockWithholdsReadyAndRetriesThreeTimes)
{
    NET::Synchronizer synchronizer;
    StartFailingEngine(synchronizer);
    Connect(&synchronizer);
    // Zeroed after Connect, so that the 3 expected below counts only the attempts made from here
    // on.
    client.syncAttempts = 0;
    client.SendReady();
    EXPECT_TRUE(log.Contains("Clock time not synchronized. Ready not send", "ERROR"));
    EXPECT_TRUE(client.SentBodies(89).empty());
    // The ready message was withheld, but its timer was armed all the same: after ten seconds the
    // client aborts as if the server had not answered.
    clock.RunFor(10001, 100);
    EXPECT_TRUE(log.Contains("Ready answer timer has expired. The server may be down or the game already started."));
    EXPECT_EQ(client.SentBodies(219), std::vector<std::string>{AbortBody(3, 1, false)});

    const auto started = std::chrono::steady_clock::now();
    EXPECT_FALSE(client.WaitForClockSynchronization());
    // The attempts end at once on a failing engine: no minute-long wait.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(60));
    EXPECT_EQ(client.syncAttempts, 3);
    // Each attempt has its own numbered warning, and none may appear twice.
    for (const char* line : {"Clock time Sync attempt #1 failed !", "Clock time Sync attempt #2 failed !",
                             "Clock time Sync attempt #3 failed !"})
        EXPECT_EQ(log.Count(line, "WARN"), 1) << line;
}

TEST_F(MatchClientTest, ASynchronisedClockSendsReadyAtOnce)
{
    NETTEST::LoopbackClockServer server(true);
    NET::Synchronizer synchronizer;
    synchronizer.Initialize(server.GetAddress());
    synchronizer.StartSynchronization();
    Connect(&synchronizer); // waits for the attempt under way
    ASSERT_TRUE(synchronizer.IsSynchronized());
    EXPECT_TRUE(client.WaitForClockSynchronization());
    // The clock was already synchronised, so the wait succeeds without a failed attempt in the
    // log.
    EXPECT_FALSE(HasLine("Clock time Sync attempt"));
    client.SendReady();
    EXPECT_EQ(client.SentBodies(89).size(), 1u);
    // The synchronised clock runs about 5000 ms ahead of the server's view.
    EXPECT_GT(client.GetTime(), NET::GetTime() + 4000);
    // The engine is stopped while the synchronizer and the server it talks to still exist; both
    // are locals and go at the end of the test.
    StopEngine(synchronizer);
}

TEST_F(MatchClientTest, AvatarIds)
{
    client.ForceAvatarId(12);
    EXPECT_EQ(client.GetAvatarId(), 12u);
    // The id is random, so many draws are checked: each has to fall in the local range and stay
    // out of the ghost ids above it.
    for (int i = 0; i < 200; ++i) {
        client.ForceRandomLocalAvatarId();
        EXPECT_TRUE(NFW::Client::Client::IsAvatarIdLocal(client.GetAvatarId()));
        EXPECT_FALSE(NFW::Client::Client::IsAvatarIdGhost(client.GetAvatarId()));
    }
    // The values at the edges: 0xFFFFFFF0 is still local, 0xFFFFFFF1 is the first ghost id, and
    // 0xFFEFFFFF lies one below 0xFFF00000, where the local range begins.
    EXPECT_TRUE(NFW::Client::Client::IsAvatarIdLocal(0xFFFFFFF0u));
    EXPECT_FALSE(NFW::Client::Client::IsAvatarIdGhost(0xFFFFFFF0u));
    EXPECT_TRUE(NFW::Client::Client::IsAvatarIdGhost(0xFFFFFFF1u));
    EXPECT_FALSE(NFW::Client::Client::IsAvatarIdLocal(0xFFEFFFFFu));
    Connect();
    client.ForceAvatarId(44);
    EXPECT_TRUE(log.Contains("Can not set avatarId when connected.", "ERROR"));
    // The refused call changes nothing: the id is still the 3 given to Initialize.
    EXPECT_EQ(client.GetAvatarId(), 3u);
}

TEST_F(MatchClientTest, AbortOfAnotherAvatarReachesTheHandlerAndLua)
{
    Connect();
    client.SendEntry();
    // Defined after Connect, when the GameEngine.Network table exists. The fields are copied to
    // globals so that the test can read them once the call is over.
    Run("function GameEngine.Network:OnPlayerExit(t) exitId, exitReason, exitReinit = t._avatarId, t._exitReason, "
        "t._mustReinitGame end");
    ASSERT_TRUE(client.Receive(219, AbortBody(7, 6, false)));
    Deliver();
    const auto entries = log.Entries();
    // The size of the log stands for "not found". The search keeps the first clock line, so
    // finding it after the abort line means that none came before.
    std::size_t abortLine = entries.size(), clockLine = entries.size();
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].message == "Abort from avatar 7 with reason 6 and must reinit match is 0")
            abortLine = i;
        if (entries[i].message.rfind("Current time: ", 0) == 0 && clockLine == entries.size())
            clockLine = i;
    }
    ASSERT_LT(abortLine, entries.size());
    EXPECT_GT(clockLine, abortLine);
    EXPECT_LT(clockLine, entries.size());
    EXPECT_EQ(handler->calls, std::vector<std::string>{"exit 7 6 0 1"});
    EXPECT_TRUE(handler->lagEnabledAtExit);
    EXPECT_TRUE(client.GetLagManager().IsEnabled());
    EXPECT_EQ(Global("exitId").GetNumber(), 7.0);
    EXPECT_EQ(Global("exitReason").GetNumber(), 6.0);
    // Checked for its type first: a field that was never set would be nil, which also counts as
    // false in Lua.
    EXPECT_TRUE(Global("exitReinit").IsBoolean());
    EXPECT_FALSE(Global("exitReinit").GetBoolean());

    log.Clear();
    // Now the abort names the client's own avatar, 3. This one switches the lag manager off and
    // logs no clock line, while the abort of avatar 7 left it enabled.
    ASSERT_TRUE(client.Receive(219, AbortBody(3, 1, true)));
    Deliver();
    EXPECT_TRUE(log.Contains("Abort from avatar 3 with reason 1 and must reinit match is 1", "INFO"));
    EXPECT_FALSE(HasLine("Current time: "));
    EXPECT_FALSE(client.GetLagManager().IsEnabled());
}

TEST_F(MatchClientTest, BadBodiesAreLoggedOnceAndLaterMessagesHandled)
{
    Connect();
    struct Case
    {
        std::uint8_t code;
        std::string body;
    };
    for (const Case& bad : {Case{212, BodyBuilder().U32(0).U32(5).Bytes()}, Case{65, ""}, Case{83, "\1"},
                            Case{219, BodyBuilder().U32(2).U32(7).Bytes()}, Case{58, "\0\0"},
                            Case{208, BodyBuilder().U32(0).U32(1).Bytes()}, Case{217, "\1\2"},
                            Case{220, "\5"}, Case{69, "\0"}}) {
        // Cleared for each case, so the count below is for one message: a bad body gives exactly
        // one error line.
        log.Clear();
        ASSERT_TRUE(client.Receive(bad.code, bad.body));
        Deliver();
        int lines = 0;
        for (const TST::LogEntry& entry : log.Entries())
            lines += entry.message.rfind("Exception [", 0) == 0 && entry.level == "ERROR";
        EXPECT_EQ(lines, 1) << int(bad.code) << log.Dump();
    }
    EXPECT_TRUE(handler->calls.empty());
    // The first byte is the action's type and the rest its body: 09 01 02 becomes type 9 with 01
    // 02, and a lone 04 is type 4 with nothing. Their arrival also shows that the bad bodies did
    // not stop the client.
    ASSERT_TRUE(client.Receive(65, std::string("\x09\x01\x02", 3)));
    ASSERT_TRUE(client.Receive(65, std::string("\x04", 1)));
    // Codes 33 and 5 reach the handler whatever their body holds, so text that fits no layout will
    // do.
    ASSERT_TRUE(client.Receive(33, "anything"));
    ASSERT_TRUE(client.Receive(5, "x"));
    Deliver();
    EXPECT_EQ(handler->calls,
              (std::vector<std::string>{"action 9 [01 02] 1", "action 4 [] 1", "finished", "tournament"}));
}

TEST_F(MatchClientTest, WithoutAnActionHandlerEventsAreDropped)
{
    client.Initialize(nullptr, 3, lua, options);
    // A well-formed entry of avatar 5, so the error comes from the missing handler and not from
    // the decoding.
    ASSERT_TRUE(client.Receive(69, BodyBuilder().U32(2).U32(5).U32(0).U32(0).Bytes()));
    Deliver();
    EXPECT_TRUE(log.Contains("No Action Handler has been registered.", "ERROR"));
}

TEST_F(MatchClientTest, LuaTableConnectionCallbacksAndTheLagSubTable)
{
    // The table has to exist before Connect, because the callback is called during it. The test
    // also checks that it gets no argument.
    Run("GameEngine = { Network = { OnConnectionCompleted = function(self, arg) completed = (arg == nil) end } }");
    Connect();
    EXPECT_TRUE(Global("completed").GetBoolean());
    // The two large numbers are 0xFFF00000 and 0xFFFFFFF1, the lowest local id and the lowest
    // ghost id.
    Run("n = GameEngine.Network\n"
        "connected = n:IsConnected() ready = n:IsReadyForGame() ui = n:IsReadyForInterface()\n"
        "id = n:GetAvatarId() local_ = n:IsAvatarIdLocal(4293918720) ghost = n:IsAvatarIdGhost(4294967281)\n"
        "lag = n.Lag avg = n.Lag:GetAverageLagInMs() high = n.Lag:GetHighLagRange()");
    EXPECT_TRUE(Global("connected").GetBoolean());
    EXPECT_TRUE(Global("ui").GetBoolean());
    EXPECT_EQ(Global("id").GetNumber(), 3.0);
    EXPECT_TRUE(Global("local_").GetBoolean());
    EXPECT_TRUE(Global("ghost").GetBoolean());
    // No keep-alive has come yet, so the average is -1; 200 is the high limit used when the
    // configuration gives none.
    EXPECT_EQ(Global("avg").GetNumber(), -1.0);
    EXPECT_EQ(Global("high").GetNumber(), 200.0);
    // The marker tells a kept table from a new one: registering the methods again must reuse the
    // Lag table, or scripts holding it would be left with an old copy.
    Run("n.Lag.marker = 1");
    LuaPlus::LuaObject table = client.GetLuaNetworkTable();
    client.RegisterLuaMethods(table);
    Run("same = (n.Lag == lag) and n.Lag.marker == 1");
    EXPECT_TRUE(Global("same").GetBoolean());
    // A wrong argument type is an error raised in Lua, so DoString gives something other than 0
    // and the script stops there.
    EXPECT_NE(lua->DoString("GameEngine.Network:SendTrick('x')"), 0);
    EXPECT_NE(lua->DoString("GameEngine.Network.Lag:UseIdleTime(3)"), 0);

    Run("GameEngine.Network:SendTrick(12)");
    ASSERT_EQ(client.SentBodies(208).size(), 1u);
    // Only the first eight bytes are compared, the version 0 and the sender's avatar id 3; what
    // follows is left unchecked.
    EXPECT_EQ(client.SentBodies(208)[0].substr(0, 8), BodyBuilder().U32(0).U32(3).Bytes());

    Run("GameEngine = nil");
    LuaPlus::LuaState* const other = LuaPlus::LuaState::Create(true, false);
    {
        NFWTEST::BoundClient unbound;
        // Stream 0 makes the binding fail, which leads to OnConnectionFailed instead of
        // OnConnectionCompleted.
        unbound.bindStream = 0;
        other->DoString("GameEngine = { Network = { OnConnectionFailed = function() failed = true end } }");
        unbound.Initialize(nullptr, 3, other, options);
        EXPECT_TRUE(other->GetGlobal("failed").GetBoolean());
        EXPECT_TRUE(log.Contains("Can't connect to network interface / streamId", "ERROR"));
    }
    // The inner block has already destroyed the client that used this state, so the state can go.
    LuaPlus::LuaState::Destroy(other);
}

TEST_F(MatchClientTest, TheDestructorRemovesItsHandlers)
{
    auto* bound = new NFWTEST::BoundClient;
    bound->Initialize(nullptr, 3, lua, options);
    NET::NetworkInterface& connection = bound->recording;
    struct Peek : NET::NetworkInterface
    {
        using NET::NetworkInterface::GetMessageHandler;
    };
    // The codes the client is expected to handle. Each must have a handler other than the default
    // before the removal and the default one after it; a newly handled code belongs in this list.
    const std::uint8_t codes[] = {5, 16, 21, 33, 58, 65, 69, 83, 128, 130, 208, 212, 217, 219, 220, 230};
    for (const std::uint8_t code : codes)
        EXPECT_NE(static_cast<Peek&>(connection).GetMessageHandler(code), connection.GetDefaultMessageHandler())
            << int(code);
    // The removal is asked for directly, so the handlers can be looked up while the client still
    // exists; the delete comes last.
    bound->UnregisterMessageHandlers();
    for (const std::uint8_t code : codes)
        EXPECT_EQ(static_cast<Peek&>(connection).GetMessageHandler(code), connection.GetDefaultMessageHandler())
            << int(code);
    delete bound;
}

class ClientLagTest : public MatchClientTest
{
protected:
    // To be called before Connect, which hands the options to the client. The file loaded here
    // replaces the one from the fixture's constructor.
    void Configure(const std::string& lines)
    {
        options.Load(dir.WriteFile("lag.cfg", "[LagManager]\n" + lines));
    }
    std::string KeepAliveBody(unsigned short lag, std::initializer_list<std::pair<std::uint32_t, std::uint16_t>> map = {})
    {
        BodyBuilder body;
        // Version 1, a fixed date, no idle time, the lag, then the number of map entries and the
        // entries themselves. Without a map the count is 0.
        body.U32(1).U64(1000).U32(0).U16(lag).U32(static_cast<std::uint32_t>(map.size()));
        for (const auto& entry : map)
            body.U32(entry.first).U16(entry.second);
        return body.Bytes();
    }
    // The idle time of each keep-alive answer.
    std::vector<std::uint32_t> AnsweredIdle()
    {
        std::vector<std::uint32_t> idle;
        for (const std::string& body : client.SentBodies(16)) {
            NFW::Common::KeepAliveMessage message;
            // The answers are read with the production decoder, so these tests need not know where
            // the idle time stands in the body.
            NFW::Common::ReadKeepAlive(NET::Data(static_cast<unsigned int>(body.size()), body.data()), message);
            idle.push_back(message.idleTime);
        }
        return idle;
    }
};

TEST_F(ClientLagTest, ConfigurationLines)
{
    Configure("DisplayTooMuchLagIndicator = true\nLowLagLimitValue = 90\nHighLagLimitValue = 0\n");
    Connect();
    EXPECT_TRUE(log.Contains("Setting DisplayTooMuchLagIndicator : 1", "INFO", "Quarrow.NFW.Lag"));
    EXPECT_TRUE(log.Contains("Setting LowLagLimitValue: 90", "DEBUG"));
    EXPECT_TRUE(log.Contains("Could not read HighLagLimitValue value", "ERROR"));
    EXPECT_EQ(client.GetLagManager().GetLowLagRange(), 90u);
    // A limit of 0 is refused with an error and the default of 200 stays, while the low limit
    // takes its 90.
    EXPECT_EQ(client.GetLagManager().GetHighLagRange(), 200u);

    NFWTEST::BoundClient other;
    options.Load(dir.WriteFile("none2.cfg", "[Other]\nA = 1\n"));
    log.Clear();
    other.Initialize(nullptr, 3, lua, options);
    // A single Initialize of the client logs this line twice; the count starts from the cleared
    // log, so the first client adds nothing.
    EXPECT_EQ(log.Count("LagManager options not specified", "INFO"), 2);
}

TEST_F(ClientLagTest, KeepAlivesAreAnsweredWithTheIdleTimeOutsideTheReadyWindow)
{
    Connect();
    Run("n = GameEngine.Network active = n.Lag:IsIdleTimeActive()");
    EXPECT_FALSE(Global("active").GetBoolean());
    // Disabled until the entry.
    ASSERT_TRUE(client.Receive(16, KeepAliveBody(50)));
    Deliver();
    EXPECT_TRUE(log.Contains("Received keep alive message with no lag manager enabled", "INFO"));
    EXPECT_TRUE(client.SentBodies(16).empty());

    client.SendEntry();
    Run("n.Lag:UseIdleTime(true) using = n.Lag:IsUsingIdleTime() active = n.Lag:IsIdleTimeActive()");
    // The request is made, but it does not count while ready is pending; it takes effect once the
    // game starts.
    EXPECT_FALSE(Global("using").GetBoolean()); // ready is pending from the start
    client.SendReady();
    // This keep-alive falls between the ready and the start, so it is answered with idle time 0.
    ASSERT_TRUE(client.Receive(16, KeepAliveBody(50)));
    Deliver();
    // The start ends the pending state, and the keep-alive behind it in the same delivery already
    // gets the handler's 4321.
    ASSERT_TRUE(client.Receive(83, BodyBuilder().U32(0).U32(3).U64(5).Bytes()));
    ASSERT_TRUE(client.Receive(16, KeepAliveBody(50)));
    Deliver();
    EXPECT_EQ(AnsweredIdle(), (std::vector<std::uint32_t>{0, 4321}));
    Run("active = n.Lag:IsIdleTimeActive()");
    EXPECT_TRUE(Global("active").GetBoolean());

    // The stop: no more answers, the stream inactive.
    ASSERT_TRUE(client.Receive(130, BodyBuilder().U32(0).Bytes()));
    ASSERT_TRUE(client.Receive(16, KeepAliveBody(50)));
    Deliver();
    // Still the two answers from before: the keep-alive that followed the stop was not answered.
    EXPECT_EQ(client.SentBodies(16).size(), 2u);
    Run("avg = n.Lag:GetAverageLagInMs()");
    EXPECT_EQ(Global("avg").GetNumber(), -1.0);
}

TEST_F(ClientLagTest, AverageLagAndTheLagTablesToLua)
{
    // Four samples are required and only two are sent, so the average below comes from a window
    // that is not full.
    Configure("MaxAuthorizedPing = 500\nSamplesRequired = 4\n");
    Connect();
    client.SendEntry();
    // The listeners are chosen for their order: the second raises an error and the third must
    // still be called. The 42 is no function, and registering it must neither break the script nor
    // the calls to the others.
    Run("n = GameEngine.Network seen = {}\n"
        "n.Lag:ConnectOnNewLagInformationsReceived(function(t) seen[#seen + 1] = t end)\n"
        "n.Lag:ConnectOnNewLagInformationsReceived(function(t) error('a failing listener') end)\n"
        "n.Lag:ConnectOnNewLagInformationsReceived(function(t) last = t end)\n"
        "n.Lag:ConnectOnNewLagInformationsReceived(42)");
    ASSERT_TRUE(client.Receive(16, KeepAliveBody(100, {{9, 80}, {5, 120}})));
    ASSERT_TRUE(client.Receive(16, KeepAliveBody(121)));
    Deliver();
    // The second keep-alive has no map, and the listeners still get a table for it, an empty one:
    // next(last) is nil, and seen holds two tables.
    Run("a5, a9, count = seen[1][5], seen[1][9], #seen  empty = next(last) == nil\n"
        "avg = n.Lag:GetAverageLagInMs() lastLag = n.Lag:GetLastLagInMs()");
    EXPECT_EQ(Global("a5").GetNumber(), 120.0);
    EXPECT_EQ(Global("a9").GetNumber(), 80.0);
    EXPECT_EQ(Global("count").GetNumber(), 2.0);
    EXPECT_TRUE(Global("empty").GetBoolean());
    EXPECT_EQ(Global("avg").GetNumber(), 111.0); // 110.5 rounds up
    EXPECT_EQ(Global("lastLag").GetNumber(), 121.0);
    EXPECT_EQ(client.SentBodies(16).size(), 2u);
}

TEST_F(ClientLagTest, ASpectatorNeverAnswers)
{
    Connect();
    client.SendSpectatorEntry();
    EXPECT_EQ(client.SentBodies(39).size(), 1u);
    ASSERT_TRUE(client.Receive(16, KeepAliveBody(50)));
    Deliver();
    // After an ordinary entry this keep-alive would have been answered; after a spectator's entry
    // nothing is sent.
    EXPECT_TRUE(client.SentBodies(16).empty());
    EXPECT_TRUE(client.IsSpectator());
}

} // namespace
