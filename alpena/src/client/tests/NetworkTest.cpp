// The ski race's match client and action handler: messages from a stub match
// server over loopback (live, the connection's stream id) and injected as a
// ghost replays them (stream id 0), the remote skier they move, the events
// the scripts get, the start-load record, and the relocation timer on a
// manual reactor clock.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <ace/INET_Addr.h>
#include <ace/Reactor.h>
#include <ace/Select_Reactor.h>
#include <gtest/gtest.h>

#include "alpena/src/client/AlpenaActionHandler.h"
#include "alpena/src/client/AlpenaAgent.h"
#include "alpena/src/client/AlpenaGameEngine.h"
#include "alpena/src/client/AlpenaInitializer.h"
#include "alpena/src/client/AlpenaNetworkClient.h"
#include "alpena/src/client/AlpenaPhysics.h"
#include "arbor/src/client/tests/support/ModuleFixture.h"
#include "alpena/src/common/Actions.h"
#include "alpena/src/common/IngameStatus.h"
#include "alpena/src/common/StartLoad.h"
#include "library/dev/src/ghostandreplay/GhostAndReplayManager.h"
#include "library/dev/src/lsd/Level.h"
#include "library/dev/src/lsd/LevelEngine.h"
#include "library/dev/src/lua/GlobalState.h"
#include "platform/luaplus/LuaState.h"
#include "library/dev/src/net/ClientNetworkInterface.h"
#include "library/dev/src/net/Serializer.h"
#include "library/dev/src/net/testing/ManualTimerClock.h"
#include "library/dev/src/net/testing/RecordingClientInterface.h"
#include "library/dev/src/nfw/MatchMessages.h"
#include "library/dev/src/nfw/testing/BodyBuilder.h"
#include "library/dev/src/nfw/testing/MatchServerStub.h"
#include "library/dev/src/onlineframework/OnlineClient.h"
#include "library/dev/src/sys/Option.h"
#include "library/dev/src/sys/Symbol.h"
#include "library/dev/src/testsupport/LogCapture.h"
#include "library/dev/src/testsupport/TempDir.h"

namespace {

// The tests start the ski module, feed it match messages and check what comes out in three places:
// a Lua string, the captured log and the remote skier's physics. The script below is loaded by the
// fixture, and its callbacks append to the global "events", so one string comparison checks the
// calls, their arguments and their order. Messages enter through the stub server's connection, by
// injection into the client, or by calling the action handler directly. The relocation tests
// replace the socket with a recording interface and real time with a manual clock, so the moves
// sent can be counted at exact times.
const char* const kRaceScript =
    "events = ''\n"
    "local N = GameEngine.Network\n"
    "function N:OnGameStartReceived(d) events = events .. 'start;' end\n"
    "function N:OnFallReceived(id) events = events .. 'fall:' .. id .. ';' end\n"
    "function N:OnGateReceived(t) events = events .. 'gate:' .. t.avatarId .. ',' .. t.gateId .. ','"
    " .. tostring(t.isGatePassed) .. ';' end\n"
    "function N:OnResultReceived(t) events = events .. 'result:' .. t.avatarId .. ',' .. t.timeInSecs .. ','"
    " .. t.nbGatesPassed .. ',' .. tostring(t.finishExtra) .. ';' end\n"
    "function N:OnRaceTimeout() events = events .. 'timeout;' end\n"
    "function N:OnStartLoadReceived(t) events = events .. 'startload:' .. t.Race.TimeoutInSecs .. ',' .. #t.avatars .. ';' end\n"
    "function N:OnIngameStatus(t) events = events .. 'status;' end\n"
    "function SetRemoteAgentState(...) events = events .. 'state:' .. table.concat({...}, ',') .. ';' end\n"
    "function Alpena.OnPlayerFall() return true end\n"
    "function GetRecoveryTime() return 1000 end\n"
    "local quiet = function() end\n"
    "Alpena.Sound = { OnFrontFall = quiet, OnBackFall = quiet, OnLowSpeedFall = quiet }\n";

using TestFactory = ArborTest::BareModuleFactory<ArborTest::BareModuleInitializer<Alpena::Initializer>>;

// Gives the serialized bytes of any record the serializer knows, without a leading type byte.
// Results, statuses and start-loads travel in this form; player actions sent as messages need
// ActionBody instead.
template <class Record>
NET::Data Body(const Record& record)
{
    NET::Data data;
    NET::Serializer::ToData(record, data);
    return data;
}

// A replayed ghost that holds that start-load body.
void GhostWithStartLoad(GhostAndReplay::GhostAndReplayManager& manager, const NET::Data& body)
{
    // The order matters: the start-load is stored while the new ghost is the one being recorded,
    // and the switch then makes that same ghost the replayed one. Stored after the switch, it
    // would not go into a ghost under recording.
    manager.RecordNewGhost();
    manager.SetStartLoadMessage(NFW::Client::kStartLoadMessage, body);
    manager.SwitchFromRecordToReplay();
}

// Puts the action type in one byte ahead of the serialized record, the layout SentMoves reads back
// from sent packets. The explicit sizes keep zero bytes, which a C string would end at. A direct
// call to HandlePlayerAction takes the type as its own argument, so there Body is enough.
template <class Record>
NET::Data ActionBody(std::uint8_t type, const Record& record)
{
    const NET::Data body = Body(record);
    std::string bytes(1, static_cast<char>(type));
    bytes.append(body.GetBytes(), body.GetSize());
    return NET::Data(static_cast<unsigned int>(bytes.size()), bytes.data());
}

// An avatarId of 0 means a record without avatars. For any other id the subscript alone creates a
// default entry, so StartLoadBody(180, 5) reaches the scripts as "startload:180,1;" and
// StartLoadBody(120) as "startload:120,0;".
NET::Data StartLoadBody(std::int32_t timeOut, std::uint32_t avatarId = 0)
{
    Alpena::StartLoad record;
    record.raceTimeOutInSecs = timeOut;
    if (avatarId != 0)
        record.avatars[avatarId];
    return Body(record);
}

Alpena::Common::MoveAction Move(std::uint32_t avatarId, std::uint64_t date, std::uint8_t flags)
{
    return Alpena::Common::MoveAction(avatarId, date, SPM::V3d(100, 200, 300), SPM::V3d(10, 0, 0),
                                      SPM::V3d(0, 1, 0), SPM::V3d(1, 0, 0), 0.25f, 0.75f, flags);
}

class AlpenaNetworkTest : public ArborTest::ModuleFixture
{
protected:
    // Undoes the setup in dependency order. The remote agent holds a plain pointer to the physics,
    // so it is cleared before the physics is freed, and both happen before the level is cleared.
    // The handlers go while the engine still exists, then the base class takes the module down.
    // The ghost manager outlives a test, so its replay flag is reset or the next test would start
    // in replay; it is only peeked at, as it may not exist.
    void TearDown() override
    {
        if (remote)
            remote->SetPhysics(nullptr);
        physics.reset();
        if (engine) {
            if (LSD::LevelEngine* const levels = engine->GetLevelEngine())
                levels->ClearLevel();
            engine->GetNetworkClient().UnregisterMessageHandlers();
        }
        ArborTest::ModuleFixture::TearDown();
        if (GhostAndReplay::GhostAndReplayManager* const manager = GhostAndReplay::GhostAndReplayManager::PeekInstance())
            manager->SetReplaying(false);
    }

    // Must run before the other helpers, which use the engine without a null check. The factory is
    // static and so shared by the tests, while its configuration is written anew into each test's
    // own directory. Failures throw because gtest's ASSERT macros cannot be used in a function
    // that returns a value.
    Alpena::GameEngine& Start()
    {
        static TestFactory factory;
        factory.configuration = dir.WriteFile("brisk.cfg", "[Server]\nName=main.invalid\nPort=7000\nTimeServerPort=0\n");
        engine = dynamic_cast<Alpena::GameEngine*>(GAFTest::StartModule("AlpenaNetworkTest", factory));
        if (!engine)
            throw std::runtime_error("the ski module did not start");
        // Runs only after the module has started, because the script adds functions to the
        // existing GameEngine.Network and Alpena tables and would fail on a missing one. DoString
        // returns 0 on success.
        if (LUA::GetGlobalState()->DoString(kRaceScript) != 0)
            throw std::runtime_error("the race script did not run");
        return *engine;
    }

    // The level's "Player" (the local agent) and "Remote_40" with a physics.
    void MakeLevel()
    {
        // Clearing first leaves just the two agents made here. The name "Remote_40" ties the
        // second one to avatar 40: moves for that id find it, while moves for ids such as 7 or 12
        // find no element.
        LSD::LevelEngine& levels = *engine->GetLevelEngine();
        levels.ClearLevel();
        auto make = [&](const char* name) {
            auto* const agent = dynamic_cast<Alpena::Agent*>(
                engine->GetFactory().CreateAgent(engine->GetLoaderInformation(), nullptr, nullptr));
            if (!agent)
                throw std::runtime_error("no skier agent");
            agent->SetElementName(name);
            levels.GetCurrentLevel()->AddAgent(agent);
            return agent;
        };
        player = make("Player");
        levels.SetPlayerAgent(player);
        remote = make("Remote_40");
        physics = std::make_unique<Alpena::Physics>("Remote_40", 2);
        physics->Initialize(engine->GetLuaAccessor(), LUA::GetGlobalState(), engine);
        remote->SetPhysics(physics.get());
    }

    // The module's match client on a loopback stream to the stub, which
    // has heard from it once (its Entry).
    void ConnectToStub()
    {
        // Call after Start. The ASSERT macros leave only this function, so a failed connection is
        // reported but the calling test runs on.
        Alpena::NetworkClient& client = engine->GetNetworkClient();
        server = std::make_unique<NFWTEST::MatchServerStub>(&reactor);
        connection = std::make_unique<NET::ClientNetworkInterface>(&reactor);
        client.SetConnection(connection.get(), connection->ConnectTCP(server->GetAddress(), false, nullptr, 2000));
        ASSERT_TRUE(client.IsConnected());
        // The handlers are registered before the entry is sent so that the stub's answer finds
        // them. Waiting for that answer's error and then clearing the log and the events keeps it
        // from arriving in the middle of a test's own checks.
        client.RegisterMessageHandlers();
        client.SendEntry();
        ASSERT_TRUE(PumpUntil([&] { return server->GetClientStream() != 0; }));
        // The stub's own start-load answer, which is not a ski record.
        ASSERT_TRUE(
            PumpUntil([&] { return Logged("Impossible to deserialize StartLoadMessage, check version (", "ERROR"); }));
        log.Clear();
        Events("events = ''");
    }

    // Drives the stub and the client on the test's thread until the condition holds, or gives up
    // with false after 30 seconds of real time by default. The condition is tested before the
    // clock, so one that already holds returns true without any network work. It needs both the
    // stub and the engine.
    bool PumpUntil(const std::function<bool()>& condition, int limitMs = 30000)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
        while (!condition()) {
            if (std::chrono::steady_clock::now() > end)
                return false;
            // Waits at most 2 ms for socket events. It is built anew on each pass because the
            // reactor subtracts the time spent from the value it is given. After that the stub
            // takes what arrived, and the client dispatches its own messages.
            ACE_Time_Value wait(0, 2000);
            reactor.handle_events(&wait);
            server->HandleQueuedMessages();
            engine->GetNetworkClient().ProcessNetwork();
        }
        return true;
    }

    // Sent by the stub; true once the scripts' events grew.
    bool Deliver(std::uint8_t code, const NET::Data& body)
    {
        // The events are read before sending, so any change after that counts as delivery. Use it
        // only for messages that make a script append something: one that is dropped would wait
        // out the full limit and return false.
        const std::string before = Events();
        server->SendToClient(code, body);
        return PumpUntil([&] { return Events() != before; });
    }

    // Runs the given Lua code first, if there is any, then returns the string as it stands
    // afterwards. Events("events = ''") therefore clears it, and a code argument can also define
    // further callbacks.
    std::string Events(const char* code = nullptr)
    {
        LuaPlus::LuaState* const state = LUA::GetGlobalState();
        if (code)
            EXPECT_EQ(state->DoString(code), 0);
        return state->GetGlobal("events").GetString();
    }

    // A line of that level beginning with the text.
    bool Logged(const std::string& prefix, const std::string& level) const
    {
        // Searching backwards from position 0 can match only at the start of the message, so this
        // tests for a prefix without scanning the whole text.
        for (const TST::LogEntry& entry : log.Entries())
            if (entry.level == level && entry.message.rfind(prefix, 0) == 0)
                return true;
        return false;
    }

    // The last " Lag : " value logged for a move.
    std::string LoggedLag() const
    {
        // The marker " Lag : " is 7 characters long, so the text from at + 7 starts with the
        // number. Later entries overwrite earlier ones, and an empty string means that no move was
        // logged with a lag.
        std::string lag;
        for (const TST::LogEntry& entry : log.Entries()) {
            const std::size_t at = entry.message.find(" Lag : ");
            if (entry.message.rfind("Time of emission : ", 0) == 0 && at != std::string::npos)
                lag = entry.message.substr(at + 7);
        }
        return lag;
    }

    // Counts over everything sent since ConnectRecording, so the tests compare running totals and
    // not the moves of one interval. Empty messages are skipped before their first byte, the
    // action type, is read.
    int SentMoves() const
    {
        int moves = 0;
        for (const NETTEST::SentPacket& packet : recording->GetSent())
            for (const auto& message : packet.messages)
                if (message.first == NFW::Client::kActionMessage && !message.second.empty() &&
                    message.second[0] == Alpena::Common::kMoveAction)
                    ++moves;
        return moves;
    }

    // The client gets a plain pointer to an interface the fixture owns, so it must be detached
    // before the recording is freed, as the relocation fixture's TearDown does. Stream 1 is the
    // one the client sends on.
    void ConnectRecording()
    {
        recording = std::make_unique<NETTEST::RecordingClientInterface>();
        engine->GetNetworkClient().SetConnection(recording.get(), 1);
        recording->AddStream(1, NETTEST::LoopbackAddress(9));
        engine->GetNetworkClient().SetAvatarId(7);
    }

    TST::TempDir dir;
    TST::LogCapture log;
    // The true argument makes the reactor delete the select implementation it is given. The
    // reactor is declared before the stub and the connection that use it, and members are
    // destroyed in reverse order, so it outlives both.
    ACE_Reactor reactor{new ACE_Select_Reactor, true};
    // Made once the network layer is up.
    std::unique_ptr<NFWTEST::MatchServerStub> server;
    std::unique_ptr<NET::ClientNetworkInterface> connection;
    std::unique_ptr<NETTEST::RecordingClientInterface> recording;
    // Stays null until Start succeeds, which is how the TearDown functions know whether there is a
    // module to clean up. The agents below belong to the level, so these pointers are no longer
    // valid once the level is cleared.
    Alpena::GameEngine* engine = nullptr;
    Alpena::Agent* player = nullptr;
    Alpena::Agent* remote = nullptr;
    std::unique_ptr<Alpena::Physics> physics;
};

TEST_F(AlpenaNetworkTest, TheClientIsSkiWithTheTimeTrialHandlersWhileBound)
{
    Start();
    Alpena::NetworkClient& client = engine->GetNetworkClient();
    EXPECT_EQ(client.GetSportName(), "Ski");
    ASSERT_NE(client.GetTimeTrialClient(), nullptr);
    EXPECT_EQ(Alpena::NetworkClient::kActivity, 7);
    ConnectToStub();
    // The code is printed as an int because a std::uint8_t would be shown as a character in the
    // failure message.
    for (const std::uint8_t code : {24, 25})
        EXPECT_NE(connection->GetMessageHandler(code), nullptr) << int(code);
    client.UnregisterMessageHandlers();
    for (const std::uint8_t code : {24, 25})
        EXPECT_EQ(connection->GetMessageHandler(code), nullptr) << int(code);
}

TEST_F(AlpenaNetworkTest, LiveMessagesMoveTheRemoteSkierAndReachTheScripts)
{
    Start();
    MakeLevel();
    ConnectToStub();

    // Dated ahead of the clock: applied with lag 0; the log keeps the
    // unsigned difference.
    const std::uint64_t ahead = engine->GetTimeInMs() + 30;
    engine->GetActionHandler()->HandlePlayerAction(
        Alpena::Common::kMoveAction, Body(Move(40, ahead, 0x82)), engine->GetNetworkClient().GetStreamId());
    // The script gets the avatar id and then seven flags. 0x82 has bits 7 and 1 set, which appear
    // as the first and the last of the seven.
    EXPECT_EQ(Events(), "state:40,1,0,0,0,0,0,1;");
    // The emission time lies about 30 ms ahead, so the unsigned subtraction wraps around: -30 is
    // 4294967266 even in 32 bits, well above 0x80000000. The value is checked as a range because
    // the clock moves on between the two readings.
    EXPECT_GT(std::stoull(LoggedLag()), 0x80000000ull) << log.Dump();
    EXPECT_FALSE(Logged("Unacceptable lag", "WARN"));
    EXPECT_TRUE(log.Contains(" ActionHandler received MOVE message ", "DEBUG"));
    EXPECT_EQ(physics->GetPosition().x, 100.0f);
    EXPECT_EQ(physics->GetPosition().z, 300.0f);
    EXPECT_EQ(remote->GetAttribute(SYS::Symbol::FromCString("legsPowerRatio")), 0.75);
    EXPECT_EQ(remote->GetAttribute(SYS::Symbol::FromCString("armsPowerRatio")), 0.25);
    // The same over the connection.
    Events("events = ''");
    ASSERT_TRUE(Deliver(NFW::Client::kActionMessage, ActionBody(Alpena::Common::kMoveAction, Move(40, 1000, 0x03))));
    // 0x03 sets bits 1 and 0, yet only the last flag is 1: bit 0 is not passed to the scripts.
    EXPECT_EQ(Events(), "state:40,0,0,0,0,0,0,1;");

    // A live avatar 12 is never translated, replay or not.
    auto* const manager = GhostAndReplay::GhostAndReplayManager::PeekInstance();
    ASSERT_NE(manager, nullptr);
    manager->SetReplaying(true);
    // This would turn 12 into 40 and add 500 ms to dates. The message that follows comes over the
    // live stream, so its event must still begin with "state:12".
    engine->GetActionHandler()->SetReplayTranslation([](std::uint32_t id) { return id == 12 ? 40u : id; }, 500);
    Events("events = ''");
    ASSERT_TRUE(Deliver(NFW::Client::kActionMessage,
                        ActionBody(Alpena::Common::kMoveAction, Move(12, 1000, 0xff))));
    EXPECT_EQ(Events(), "state:12,1,1,1,1,1,1,1;");
    manager->SetReplaying(false);

    // The start, then a fall (Barrier), gate, result, status and the end of
    // the race.
    Events("events = ''");
    // A start one minute ahead keeps the relocation timer pending for the whole test. It can then
    // be seen as scheduled here and as cancelled once the game-finished message has been handled.
    const std::string start = NFWTEST::BodyBuilder().U32(0).U32(7).U64(engine->GetTimeInMs() + 60000).Bytes();
    ASSERT_TRUE(Deliver(NFW::Client::kStartMessage, NET::Data(static_cast<unsigned int>(start.size()), start.data())));
    EXPECT_TRUE(engine->GetActionHandler()->IsRelocationScheduled());
    const Alpena::Common::FallAction fall(40, 5, SPM::V3d(1, 2, 3), SPM::V3d(), SPM::V3d(0, 1, 0),
                                          SPM::V3d(1, 0, 0), 2.0f);
    ASSERT_TRUE(Deliver(NFW::Client::kActionMessage,
                        ActionBody(Alpena::Common::kFallAction, fall)));
    EXPECT_TRUE(physics->IsFalling());
    const Alpena::Common::GateAction gate(40, 6, 3, true);
    ASSERT_TRUE(Deliver(NFW::Client::kActionMessage,
                        ActionBody(Alpena::Common::kGateAction, gate)));
    // The fourth value, 9, is not handed on: the script's finishExtra is nil in the string
    // expected below.
    ASSERT_TRUE(Deliver(NFW::Client::kResultMessage, Body(Alpena::Common::GameResult(40, 83.25, 12, 9))));
    ASSERT_TRUE(Deliver(NFW::Client::kIngameStatusMessage, Body(Alpena::Common::IngameStatus())));
    ASSERT_TRUE(Deliver(NFW::Client::kGameFinishedMessage, NET::Data()));
    EXPECT_EQ(Events(), "start;fall:40;gate:40,3,true;result:40,83.25,12,nil;status;timeout;");
    EXPECT_FALSE(engine->GetActionHandler()->IsRelocationScheduled());
    EXPECT_TRUE(log.Contains(" ActionHandler received FALL message ", "DEBUG"));
    EXPECT_TRUE(log.Contains(" ActionHandler received GATE message ", "DEBUG"));

    // The local skier's own echoed move finds no "Remote_" element.
    Events("events = ''");
    log.Clear();
    ASSERT_TRUE(Deliver(NFW::Client::kActionMessage,
                        ActionBody(Alpena::Common::kMoveAction, Move(7, 1000, 0))));
    // The scripts hear of the state even when there is no element to move. The empty lag shows
    // that the part which applies a move was not reached.
    EXPECT_EQ(Events(), "state:7,0,0,0,0,0,0,0;");
    EXPECT_EQ(LoggedLag(), "");
}

// A race script that shows the remote skier itself gets each move's state;
// a move with a component that is not finite is dropped with a warning.
// A racer's state that is no state (not finite, or beyond any slope, as a
// lying peer or a forged ghost can send) moves no skier and reaches no
// script, live or replayed; a usable one does both.
TEST_F(AlpenaNetworkTest, MovesFallsAndStatusesWithUnusableValuesAreDropped)
{
    Start();
    MakeLevel();
    ConnectToStub();
    // Both callbacks are optional: the other tests run without them. With OnMoveReceived defined,
    // it is called before SetRemoteAgentState, as the first expected string below shows.
    Events("function GameEngine.Network:OnMoveReceived(t) events = events .. 'move:' .. t.avatarId .. ',' .."
           " table.concat(t.position, ',') .. ',' .. table.concat(t.velocity, ',') .. ';' end\n"
           "function GameEngine.Network:OnReplayedMove(t) events = events .. 'replayed:' .. t.avatarId .. ';' end");
    auto* const manager = GhostAndReplay::GhostAndReplayManager::PeekInstance();
    ASSERT_NE(manager, nullptr);
    const std::uint32_t stream = engine->GetNetworkClient().GetStreamId();
    Alpena::Client::ActionHandler& handler = *engine->GetActionHandler();
    handler.SetReplayTranslation([](std::uint32_t id) { return id == 12 ? 40u : id; }, 0);
    // A usable move first, which puts the remote skier at y = 200. The checks in the loop compare
    // with this position after each dropped message.
    handler.HandlePlayerAction(Alpena::Common::kMoveAction, Body(Move(40, 1000, 0)), stream);
    EXPECT_EQ(Events(), "move:40,100,200,300,10,0,0;state:40,0,0,0,0,0,0,0;");
    EXPECT_EQ(physics->GetPosition().y, 200.0f);

    const float nan = std::nanf("");
    const float inf = std::numeric_limits<float>::infinity();
    struct Row
    {
        const char* name;
        SPM::V3d position, velocity, up, forward;
        const char* fault;
    };
    const SPM::V3d at(100, 200, 300), still, up(0, 1, 0), ahead(1, 0, 0);
    // Each row spoils one thing and names the fault the log must give. 3e38 is still a finite
    // float, just under the largest of about 3.4e38, but its square overflows, so a test for
    // finite components alone would let it through. A zero velocity is fine, as several rows have
    // one; a zero axis is not, because it gives no direction.
    const Row rows[] = {
        {"NaN velocity", at, SPM::V3d(0, nan, 0), up, ahead, "a component is not finite"},
        {"infinite position", SPM::V3d(inf, 0, 0), still, up, ahead, "a component is not finite"},
        {"NaN axis", at, still, SPM::V3d(nan, 1, 0), ahead, "a component is not finite"},
        {"3e38 position", SPM::V3d(3e38f, 3e38f, 3e38f), still, up, ahead, "a component is out of range"},
        {"3e38 velocity", at, SPM::V3d(0, 0, -3e38f), up, ahead, "a component is out of range"},
        {"zero forward axis", at, still, up, still, "an axis is zero"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The same values take both paths. The replayed pass uses stream id 0 and avatar 12, which
        // the translation turns into 40, so the warning names avatar 40 either way.
        for (const bool replayed : {false, true}) {
            SCOPED_TRACE(replayed ? "replayed" : "live");
            log.Clear();
            Events("events = ''");
            manager->SetReplaying(replayed);
            // A ghost's recorded avatar 12 races as 40.
            const Alpena::Common::MoveAction move(replayed ? 12 : 40, 1000, row.position, row.velocity, row.up,
                                                  row.forward, 0, 0, 0);
            handler.HandlePlayerAction(Alpena::Common::kMoveAction, Body(move), replayed ? 0 : stream);
            EXPECT_EQ(Events(), "");
            EXPECT_EQ(log.Count(std::string("Move of avatar 40 dropped: ") + row.fault, "WARN"), 1) << log.Dump();
            EXPECT_EQ(physics->GetPosition().y, 200.0f);
            manager->SetReplaying(false);
        }
        log.Clear();
        const Alpena::Common::FallAction fall(40, 5, row.position, row.velocity, row.up, row.forward, 2.0f);
        handler.HandlePlayerAction(Alpena::Common::kFallAction, Body(fall), stream);
        EXPECT_EQ(log.Count(std::string("Fall of avatar 40 dropped: ") + row.fault, "WARN"), 1) << log.Dump();
        EXPECT_FALSE(physics->IsFalling());
        // Handed to the physics directly, the state is dropped there too.
        physics->OnPhysicStatusReceived(0, row.position, row.forward, row.up, row.velocity, false);
        EXPECT_TRUE(Logged(std::string("State of skier Remote_40 dropped: ") + row.fault, "WARN"));
        EXPECT_EQ(physics->GetPosition().y, 200.0f);

        // The avatar is added before its physics values are set. The status must be dropped as a
        // whole: the warning names the avatar at fault, and the scripts get no "status;".
        Alpena::Common::IngameStatus status;
        status.AddAvatar(40);
        status.UpdatePhysic(40, 5, row.position, row.velocity, row.up, row.forward);
        handler.HandleIngameStatus(Body(status));
        EXPECT_TRUE(Logged(std::string("In-game status dropped: avatar 40: ") + row.fault, "WARN"));
        EXPECT_EQ(Events(), "");
    }
    // A usable replayed move tells the scripts where the ghost is.
    manager->SetReplaying(true);
    handler.HandlePlayerAction(Alpena::Common::kMoveAction, Body(Move(12, 1000, 0)), 0);
    manager->SetReplaying(false);
    // The replay callback comes first, then the ordinary move callback, and both see the
    // translated id 40. Only the beginning is compared, as the positions and flags that follow are
    // checked elsewhere.
    EXPECT_EQ(Events().rfind("replayed:40;move:40,", 0), 0u) << Events();
}

TEST_F(AlpenaNetworkTest, ReplayedMessagesGetTheGhostsIdsAndDates)
{
    Start();
    MakeLevel();
    ConnectToStub();
    auto* const manager = GhostAndReplay::GhostAndReplayManager::PeekInstance();
    ASSERT_NE(manager, nullptr);
    manager->SetReplaying(true);
    engine->GetActionHandler()->SetReplayTranslation([](std::uint32_t id) { return id == 12 ? 40u : id; }, 500);
    Alpena::NetworkClient& client = engine->GetNetworkClient();

    // Recorded 400 ms ago and shifted by 500 ms, the move counts as sent 100 ms ahead of the
    // current time. The log must therefore show recorded + 500 as its emission time.
    const std::uint64_t recorded = engine->GetTimeInMs() - 400;
    const NET::Data move = ActionBody(Alpena::Common::kMoveAction, Move(12, recorded, 0));
    // Injection runs the handler before it returns, so the events can be read at once without
    // pumping the network.
    ASSERT_TRUE(client.InjectMessage(NFW::Client::kActionMessage, move));
    EXPECT_EQ(Events(), "state:40,0,0,0,0,0,0,0;");
    EXPECT_TRUE(Logged("Time of emission : " + std::to_string(recorded + 500) + " ", "DEBUG"))
        << log.Dump();
    EXPECT_EQ(physics->GetPosition().y, 200.0f);

    Events("events = ''");
    const Alpena::Common::GateAction gate(12, 6, 3, false);
    ASSERT_TRUE(client.InjectMessage(NFW::Client::kActionMessage,
                                     ActionBody(Alpena::Common::kGateAction, gate)));
    ASSERT_TRUE(client.InjectMessage(NFW::Client::kResultMessage, Body(Alpena::Common::GameResult(12, 61.5, 4, 0))));
    EXPECT_EQ(Events(), "gate:40,3,false;result:40,61.5,4,nil;");
}

TEST_F(AlpenaNetworkTest, TheStartLoadShowsTheTimeOutAndMergesTheGhosts)
{
    Start();
    ConnectToStub();
    ASSERT_TRUE(Deliver(NFW::Client::kStartLoadMessage, StartLoadBody(120)));
    EXPECT_EQ(Events(), "startload:120,0;");
    EXPECT_TRUE(log.Contains("deserialize raceTimeOutInSecs : 120", "INFO"));

    // Replaying without a ghost start-load: logged, the record unchanged.
    auto* const manager = GhostAndReplay::GhostAndReplayManager::PeekInstance();
    ASSERT_NE(manager, nullptr);
    manager->SetReplaying(true);
    Events("events = ''");
    // The player's own record still goes through when there is no ghost start-load to merge:
    // time-out 180 and one avatar. The failed merge is only logged.
    ASSERT_TRUE(Deliver(NFW::Client::kStartLoadMessage, StartLoadBody(180, 5)));
    EXPECT_EQ(Events(), "startload:180,1;");
    EXPECT_TRUE(log.Contains("Unable to merge StartLoadMessage", "ERROR"));

    // With one, the ghost's time-out wins and its avatar joins ours; a
    // spectator who does not record keeps the ghost's alone.
    GhostWithStartLoad(*manager, StartLoadBody(45, 12));
    Events("events = ''");
    ASSERT_TRUE(Deliver(NFW::Client::kStartLoadMessage, StartLoadBody(180, 5)));
    engine->GetNetworkClient().SetSpectator(true);
    // As a player the merge holds avatars 5 and 12, giving "45,2". As a spectator avatar 5 is left
    // out and only the ghost's 12 remains, giving "45,1".
    ASSERT_TRUE(Deliver(NFW::Client::kStartLoadMessage, StartLoadBody(180, 5)));
    EXPECT_EQ(Events(), "startload:45,2;startload:45,1;");
    engine->GetNetworkClient().SetSpectator(false);

    // Undecodable: logged, nothing reaches the scripts.
    Events("events = ''");
    log.Clear();
    const char junk[] = {0, 0, 0, 0, 7};
    engine->GetActionHandler()->HandleStartLoadGame(NET::Data(sizeof junk, junk));
    EXPECT_TRUE(Logged("Impossible to deserialize StartLoadMessage, check version (", "ERROR"));
    EXPECT_EQ(Events(), "");
    GhostWithStartLoad(*manager, NET::Data(sizeof junk, junk));
    // This body decodes well, but the ghost's does not, and that alone keeps the start-load from
    // the scripts. An absent ghost record, in contrast, lets the player's own record through.
    engine->GetActionHandler()->HandleStartLoadGame(StartLoadBody(1));
    EXPECT_TRUE(Logged("Impossible to deserialize ghost and replay StartLoadMessage (", "ERROR"));
    EXPECT_EQ(Events(), "");
}

TEST_F(AlpenaNetworkTest, BadBodiesAreLoggedAndCallNoScript)
{
    Start();
    MakeLevel();
    Alpena::Client::ActionHandler& handler = *engine->GetActionHandler();
    handler.HandlePlayerAction(9, NET::Data(), 5);
    EXPECT_TRUE(log.Contains(" ActionHandler received message of an unknown type ", "WARN"));
    const char junk[] = {0, 0, 0, 0, 7};
    // Undecodable bodies of the known action types, and of results, leave the handler as an
    // exception, so whoever calls it directly must catch it. An unknown type is only warned about.
    for (const std::uint8_t type : {2, 3, 4})
        EXPECT_THROW(handler.HandlePlayerAction(type, NET::Data(sizeof junk, junk), 0), NET::Serializer::Exception);
    EXPECT_THROW(handler.HandleGameResult(NET::Data(sizeof junk, junk), 5), NET::Serializer::Exception);
    // Unlike the calls above, this one catches the decoding error itself and writes it to the log
    // as a line starting with "Exception [".
    handler.HandleIngameStatus(NET::Data(sizeof junk, junk));
    bool logged = false;
    for (const TST::LogEntry& entry : log.Entries())
        logged |= entry.message.rfind("Exception [", 0) == 0 && entry.level == "ERROR";
    EXPECT_TRUE(logged);
    EXPECT_EQ(Events(), "");
}

// The hub reference Connect takes goes with the client, connected or not:
// kept, it kept the hub's "Network" thread past the end of main.
TEST_F(AlpenaNetworkTest, TheHubAConnectTookIsGivenBackWithTheClient)
{
    Start();
    OnlineFramework::OnlineClient* const hub = OnlineFramework::OnlineClient::GetInstance();
    // No address answers: nothing leaves the machine.
    hub->SetResolver([](const std::string&, unsigned short) { return std::vector<ACE_INET_Addr>(); });
    // Read after GetInstance, so the test's own hold on the hub is already counted and the
    // comparisons below see only what the client takes and gives back.
    const int references = hub->GetReferenceCount();
    {
        Alpena::NetworkClient client;
        SYS_Option options;
        // Connecting twice must still hold a single reference, hence + 1 and not + 2. The inner
        // block ends the client's life before the count is compared again.
        client.Connect(nullptr, options);
        client.Connect(nullptr, options);
        EXPECT_EQ(hub->GetReferenceCount(), references + 1);
    }
    EXPECT_EQ(hub->GetReferenceCount(), references);
    OnlineFramework::OnlineClient::ReleaseInstance();
}

// The kind is a float that must match exactly: 1.5 is not rounded to a neighbour. Any other of the
// tried values gives an empty string, not null, which EXPECT_STREQ would tell apart.
TEST(AlpenaFallReasonTest, KindsToReasons)
{
    EXPECT_STREQ(Alpena::Client::ActionHandler::FallReasonOf(1.0f), "Gate");
    EXPECT_STREQ(Alpena::Client::ActionHandler::FallReasonOf(2.0f), "Barrier");
    for (const float other : {0.0f, 1.5f, 3.0f, -1.0f})
        EXPECT_STREQ(Alpena::Client::ActionHandler::FallReasonOf(other), "") << other;
}

TEST_F(AlpenaNetworkTest, TheStartLoadRecordOnItsOwn)
{
    Alpena::StartLoad fresh;
    EXPECT_EQ(fresh.raceTimeOutInSecs, -5);
    Alpena::StartLoad read;
    NET::Serializer::FromData(StartLoadBody(180), read);
    EXPECT_EQ(read.raceTimeOutInSecs, 180);
    EXPECT_TRUE(log.Contains("serialize raceTimeOutInSecs : 180", "INFO"));
    EXPECT_TRUE(log.Contains("deserialize raceTimeOutInSecs : 180", "INFO"));

    LuaPlus::LuaState* const lua = LuaPlus::LuaState::Create(true, false);
    {
        // The inner block destroys the Lua object before its state is destroyed, since it refers
        // to that state. Writing the second record into the same table must replace the first
        // time-out, -5 by 180.
        LuaPlus::LuaObject table;
        table.AssignNewTable(lua);
        fresh.ToLua(table);
        EXPECT_EQ(table.GetByName("Race").GetByName("TimeoutInSecs").GetNumber(), -5.0);
        read.ToLua(table);
        EXPECT_EQ(table.GetByName("Race").GetByName("TimeoutInSecs").GetNumber(), 180.0);
    }
    LuaPlus::LuaState::Destroy(lua);

    fresh.MergeStartLoadMessage(read, false);
    EXPECT_EQ(fresh.raceTimeOutInSecs, 180);
}

// Tests an action handler of its own, separate from the engine's, with its timer on a clock that
// moves only when told to. No real time passes, so the tests can check the moments just before and
// just after a timer is due.
class AlpenaRelocationTest : public AlpenaNetworkTest
{
protected:
    // Call once, at the start of a test. The clock is set up before anything that may place timers
    // on it, and the handler is made last because it needs the client and the engine. The fixture
    // keeps ownership; the reference is good until TearDown.
    Alpena::Client::ActionHandler& Handler()
    {
        // After the network layer's start, which replaces the process-wide
        // reactor.
        clock = std::make_unique<NETTEST::ManualTimerClock>(true);
        Start();
        ConnectRecording();
        MakeLevel();
        handler = std::make_unique<Alpena::Client::ActionHandler>(engine->GetNetworkClient(), engine);
        return *handler;
    }
    // The handler goes first, while the client it refers to and the clock its timer runs on still
    // exist. The client is then detached from the recording interface, which is freed only after
    // the module is down.
    void TearDown() override
    {
        handler.reset();
        if (engine)
            engine->GetNetworkClient().SetConnection(nullptr, 0);
        AlpenaNetworkTest::TearDown();
        recording.reset();
        // The timers on it are gone.
        clock.reset();
    }

    std::unique_ptr<NETTEST::ManualTimerClock> clock;
    std::unique_ptr<Alpena::Client::ActionHandler> handler;
};

TEST_F(AlpenaRelocationTest, AStartAheadRelocatesAPeriodAfterItThenEveryPeriodUntilTheEnd)
{
    Alpena::Client::ActionHandler& relocation = Handler();
    // The start is 1500 ms ahead and the period is 2000 ms, so the first move is due at 3500 ms:
    // none has been sent at 3450, one at 3550. The next is due at 5500 and is seen at 5550.
    relocation.HandleGameStart(7, engine->GetTimeInMs() + 1500);
    EXPECT_TRUE(relocation.IsRelocationScheduled());
    clock->RunFor(3450, 50);
    EXPECT_EQ(SentMoves(), 0);
    clock->RunFor(100, 50);
    EXPECT_EQ(SentMoves(), 1);
    EXPECT_TRUE(log.Contains("Scheduled Event : Sending MOVE Msg ", "INFO"));
    const auto& sent = recording->GetSent();
    Alpena::Common::MoveAction move;
    // The + 1 skips the action type byte, so the 73 bytes after it are the serialized move itself.
    // The pointer refers into the recorded packet, so it is read before anything more is sent.
    NET::Serializer::FromData(NET::Data(73, sent.back().messages.back().second.data() + 1), move);
    EXPECT_EQ(move.flags, 1u);
    clock->RunFor(2000, 50);
    EXPECT_EQ(SentMoves(), 2);

    // Scheduled again while scheduled: the older timer is gone.
    relocation.ScheduleRelocation(0);
    // Rescheduled at 5550 ms, the next move is due at 7550. This run ends at 7500, exactly when
    // the older timer would have fired, so an unchanged count shows that it was replaced. The
    // following 100 ms pass the new date.
    clock->RunFor(1950, 50);
    EXPECT_EQ(SentMoves(), 2);
    clock->RunFor(100, 50);
    EXPECT_EQ(SentMoves(), 3);

    relocation.HandleGameFinished();
    EXPECT_FALSE(relocation.IsRelocationScheduled());
    clock->RunFor(4000, 100);
    EXPECT_EQ(SentMoves(), 3);
    EXPECT_EQ(Events(), "start;timeout;");

    // A player's exit stops it too.
    relocation.ScheduleRelocation(-2000);
    // A delay of -2000 ms plus one period of 2000 ms is 0, so the timer is due at once and a
    // single pass without advancing the clock sends the move.
    clock->RunPass();
    EXPECT_EQ(SentMoves(), 4);
    std::uint32_t avatar = 12;
    relocation.HandlePlayerExit(avatar, 0, false, 5);
    EXPECT_EQ(avatar, 12u);
    clock->RunFor(4000, 100);
    EXPECT_EQ(SentMoves(), 4);
}

TEST_F(AlpenaRelocationTest, ALateStartRelocatesAtOnceAndASpectatorNever)
{
    Alpena::Client::ActionHandler& relocation = Handler();
    // 5000 ms past: the unsigned delay would wrap to centuries.
    relocation.HandleGameStart(7, engine->GetTimeInMs() - 5000);
    // -5000 ms plus the 2000 ms period is still negative, so the move is sent at once. Only one is
    // sent, not one for each period missed, and the next follows a full period later.
    clock->RunPass();
    EXPECT_EQ(SentMoves(), 1);
    clock->RunFor(2000, 50);
    EXPECT_EQ(SentMoves(), 2);
    relocation.CancelRelocation();

    // The earlier timer was cancelled just before, so an unscheduled state here comes from the
    // spectator check and not from a leftover. The count must then stay at 2 for 4000 ms, the
    // length of two periods.
    engine->GetNetworkClient().SetSpectator(true);
    relocation.HandleGameStart(7, engine->GetTimeInMs() - 5000);
    EXPECT_FALSE(relocation.IsRelocationScheduled());
    clock->RunFor(4000, 100);
    EXPECT_EQ(SentMoves(), 2);
}

} // namespace
