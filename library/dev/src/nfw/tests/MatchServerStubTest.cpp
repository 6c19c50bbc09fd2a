// A whole match exchange over loopback TCP against the stub match server.
#include <chrono>
#include <functional>
#include <initializer_list>
#include <string>

#include <ace/Reactor.h>
#include <ace/Select_Reactor.h>
#include <gtest/gtest.h>

#include "platform/luaplus/LuaState.h"
#include "library/dev/src/net/ClientNetworkInterface.h"
#include "library/dev/src/net/Message.h"
#include "library/dev/src/net/Network.h"
#include "library/dev/src/nfw/ActionHandler.h"
#include "library/dev/src/nfw/Client.h"
#include "library/dev/src/nfw/testing/MatchServerStub.h"
#include "library/dev/src/sys/Option.h"
#include "library/dev/src/testsupport/TempDir.h"

namespace {

// The fixtures inherit from this instead of calling NET::Initialize in their bodies, because base
// classes are constructed before members. The network is therefore initialised before the reactor,
// stub and connections are built.
struct NetworkFirst
{
    NetworkFirst() { NET::Initialize(); }
};


// Records what the client reports so that tests can use it as pump conditions. Counters and lists,
// rather than flags, also reveal a message delivered twice.
struct Events : NFW::Client::ActionHandler
{
    void HandleGameStart(std::uint32_t avatarId, std::uint64_t date) override
    {
        started = date;
        startedAvatar = avatarId;
    }
    void HandleStartLoadGame(const NET::Data& body) override
    {
        ++startLoads;
        // Copies by size, so zero bytes in the body survive. A later message overwrites the text
        // while startLoads keeps counting.
        startLoad.assign(body.GetBytes(), body.GetSize());
    }
    void HandlePlayerAction(NFW::Common::ActionBase::Type type, const NET::Data& body, std::uint32_t) override
    {
        // Joins type and body into one comparable string: type 4 with body "abc" becomes "4:abc".
        // The last argument is not recorded.
        actions.push_back(std::to_string(type) + ":" + std::string(body.GetBytes(), body.GetSize()));
    }
    void HandleIngameStatus(const NET::Data& body) override { statuses.emplace_back(body.GetBytes(), body.GetSize()); }
    void HandleGameFinished() override { ++finished; }
    std::uint64_t started = 0;
    std::uint32_t startedAvatar = 0;
    int startLoads = 0;
    std::string startLoad;
    std::vector<std::string> actions;
    std::vector<std::string> statuses;
    int finished = 0;
};

// A client connected to the stub with a recording action handler (the
// client owns it).
Events* ConnectClient(NFW::Client::Client& client, std::uint32_t avatarId, LuaPlus::LuaState* lua)
{
    TST::TempDir dir;
    SYS_Option options;
    options.Load(dir.WriteFile("none.cfg", "[Other]\nA = 1\n"));
    client.Initialize(nullptr, avatarId, lua, options);
    auto* events = new Events;
    client.SetActionHandler(events);
    // The caller only borrows this pointer and must not delete it.
    return events;
}

// Runs the stub and the clients until `condition` or `milliseconds`.
bool PumpStub(ACE_Reactor& reactor, NFWTEST::MatchServerStub& stub,
              std::initializer_list<NFW::Client::Client*> clients, const std::function<bool()>& condition,
              int milliseconds)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    // The condition is tested before the deadline, so one that already holds returns true without
    // pumping, and one met in the last round still counts.
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        // Built anew in each round because handle_events subtracts the time it spent from the
        // value it is given. The wait is 2000 microseconds, which keeps the loop turning when the
        // sockets are idle.
        ACE_Time_Value wait(0, 2000);
        reactor.handle_events(&wait);
        // The reactor moves socket data first, then the stub handles its queue and the clients
        // process theirs. All of it runs on this one thread, so nothing advances outside this
        // loop.
        stub.HandleQueuedMessages();
        for (NFW::Client::Client* client : clients)
            client->ProcessNetwork();
    }
    return true;
}

class MatchServerStubTest : public ::testing::Test, private NetworkFirst
{
protected:
    ~MatchServerStubTest() override { LuaPlus::LuaState::Destroy(lua); }

    Events* Connect() { return ConnectClient(client, 3, lua); }
    bool PumpUntil(const std::function<bool()>& condition) { return PumpStub(reactor, stub, {&client}, condition, 3000); }

    // Passing true hands the select reactor to ACE_Reactor, which deletes it. The members below
    // take its address, so it has to be declared before them and is destroyed after them.
    ACE_Reactor reactor{new ACE_Select_Reactor, true};
    NFWTEST::MatchServerStub stub{&reactor};
    NET::ClientNetworkInterface connection{&reactor};
    LuaPlus::LuaState* lua = LuaPlus::LuaState::Create(true, false);
    NFWTEST::TcpMatchClient client{connection, stub.GetAddress()};
};

TEST_F(MatchServerStubTest, EntryReadyActionsKeepAlivesAndExit)
{
    Events* const events = Connect();
    ASSERT_TRUE(client.IsConnected());

    client.SendEntry();
    ASSERT_TRUE(PumpUntil([&] { return events->startLoads == 1; }));
    // The answer to the entry has arrived, so its timer id must be back at 0; the same is checked
    // for ready below.
    EXPECT_EQ(client.GetEntryTimerId(), 0u);
    client.SendReady();
    ASSERT_TRUE(PumpUntil([&] { return events->started != 0; }));
    // No clock was set on the stub in this test, so this is the date it announces by default.
    EXPECT_EQ(events->started, 123456u);
    EXPECT_EQ(client.GetReadyTimerId(), 0u);

    for (int i = 0; i < 3; ++i)
        client.SendAction(4, "abc", 3);
    // With a single client connected, the stub sends the actions back to their sender.
    ASSERT_TRUE(PumpUntil([&] { return events->actions.size() == 3; }));
    EXPECT_EQ(events->actions[2], "4:abc");

    // Brackets the answer: the time the client reports must lie between this reading and one taken
    // after the answer arrived.
    const std::uint64_t before = client.GetTime();
    stub.SendKeepAlive(40);
    ASSERT_TRUE(PumpUntil([&] { return stub.keepAliveAnswers.size() == 1; }));
    EXPECT_GE(stub.keepAliveAnswers[0], before);
    EXPECT_LE(stub.keepAliveAnswers[0], client.GetTime());

    client.SendExit();
    ASSERT_TRUE(PumpUntil([&] { return stub.aborted; }));
    client.SendAction(4, "x", 1);
    // One entry, one ready, three actions, one keep-alive answer, one exit and this last action
    // make 8. The action sent after the exit thus still reaches the stub.
    EXPECT_TRUE(PumpUntil([&] { return stub.received.size() == 8; }));
    stub.SendKeepAlive(40);
    // A condition that never holds pumps for the full three seconds. The result is ignored; the
    // counts checked next show that the late action and keep-alive had no effect.
    PumpUntil([] { return false; });
    EXPECT_EQ(events->actions.size(), 3u);
    EXPECT_EQ(stub.keepAliveAnswers.size(), 1u);
}

TEST_F(MatchServerStubTest, AnotherServicesMessageIsNoActionAndTheStartFollowsTheServerClock)
{
    Events* const events = Connect();
    ASSERT_TRUE(client.IsConnected());

    // The avatar service's activity shares the Action's code.
    NET::Message activity;
    activity.GetApplicationLayer().AddMessage(65, NET::Data(2, "zz"));
    // The service code is what sets this message apart from a match action, as the message code is
    // equal.
    activity.GetSessionLayer().SetServiceCode("AVA");
    connection.PushMessageToStream(client.GetStreamId(), activity);
    client.SendAction(4, "abc", 3);
    // Waiting for two received messages proves that the foreign one reached the stub too, so its
    // absence from the actions is not just a delay.
    ASSERT_TRUE(PumpUntil([&] { return events->actions.size() == 1 && stub.received.size() == 2; }));
    // Gives an unwanted second action time to appear; the comparison after it decides.
    PumpUntil([&] { return events->actions.size() > 1; });
    EXPECT_EQ(events->actions, std::vector<std::string>{"4:abc"});

    stub.SetClock([] { return std::uint64_t(70000); }, 250);
    client.SendEntry();
    ASSERT_TRUE(PumpUntil([&] { return events->startLoads == 1; }));
    client.SendReady();
    ASSERT_TRUE(PumpUntil([&] { return events->started != 0; }));
    // The stub's clock reads 70000 and the start lies 250 later: 70250.
    EXPECT_EQ(events->started, 70250u);
}

// Two clients of one ball match, each on its own stream and Lua state.
class BallMatchStubTest : public ::testing::Test, private NetworkFirst
{
protected:
    // The client is constructed from the connection, so the connection must stay declared above
    // it.
    struct Player
    {
        Player(ACE_Reactor& reactor, const ACE_INET_Addr& server) : connection(&reactor), client(connection, server) {}
        ~Player() { LuaPlus::LuaState::Destroy(lua); }
        NET::ClientNetworkInterface connection;
        LuaPlus::LuaState* lua = LuaPlus::LuaState::Create(true, false);
        NFWTEST::TcpMatchClient client;
        Events* events = nullptr;
    };

    void Connect(Player& player, std::uint32_t avatarId)
    {
        player.events = ConnectClient(player.client, avatarId, player.lua);
    }

    // A check that nothing more comes waits `milliseconds` only.
    bool PumpUntil(const std::function<bool()>& condition, int milliseconds = 3000)
    {
        return PumpStub(reactor, stub, {&a.client, &b.client}, condition, milliseconds);
    }

    ACE_Reactor reactor{new ACE_Select_Reactor, true};
    // Must come before the players, whose initialisers ask the stub for its address.
    NFWTEST::MatchServerStub stub{&reactor};
    Player a{reactor, stub.GetAddress()};
    Player b{reactor, stub.GetAddress()};
};

TEST_F(BallMatchStubTest, StartsWhenBothAreReadyRelaysActionsAndEndsForEveryoneStillThere)
{
    // The match waits for two players, and "load" is the body both receive as their start-load
    // message.
    stub.StartBallMatch(2, "load");
    stub.SetClock([] { return std::uint64_t(90000); }, 400);
    Connect(a, 101);
    Connect(b, 102);
    ASSERT_TRUE(a.client.IsConnected() && b.client.IsConnected());

    a.client.SendEntry();
    b.client.SendEntry();
    ASSERT_TRUE(PumpUntil([&] { return a.events->startLoads == 1 && b.events->startLoads == 1; }));
    EXPECT_EQ(a.events->startLoad, "load");
    EXPECT_EQ(b.events->startLoad, "load");
    ASSERT_EQ(stub.GetPlayers().size(), 2u);
    EXPECT_EQ(stub.GetPlayers()[0].avatarId, 101u);
    EXPECT_EQ(stub.GetPlayers()[1].avatarId, 102u);

    // One ready player does not start the match.
    a.client.SendReady();
    // Here running out of time is the expected result, so the wait is cut to 300 milliseconds.
    EXPECT_FALSE(PumpUntil([&] { return a.events->started != 0; }, 300));
    b.client.SendReady();
    ASSERT_TRUE(PumpUntil([&] { return a.events->started != 0 && b.events->started != 0; }));
    // Both players get the same date, 90000 + 400, but each is told its own avatar id.
    EXPECT_EQ(a.events->started, 90400u);
    EXPECT_EQ(b.events->started, 90400u);
    EXPECT_EQ(a.events->startedAvatar, 101u);
    EXPECT_EQ(b.events->startedAvatar, 102u);

    // An action reaches the other player only.
    a.client.SendAction(9, "kick", 4);
    ASSERT_TRUE(PumpUntil([&] { return b.events->actions.size() == 1; }));
    b.client.SendAction(9, "back", 4);
    ASSERT_TRUE(PumpUntil([&] { return a.events->actions.size() == 1; }));
    // Waits for an echo to the sender or a duplicate before the lists are compared.
    PumpUntil([&] { return a.events->actions.size() > 1 || b.events->actions.size() > 1; }, 300);
    EXPECT_EQ(b.events->actions, std::vector<std::string>{"9:kick"});
    EXPECT_EQ(a.events->actions, std::vector<std::string>{"9:back"});
    EXPECT_EQ(stub.relayedActions, 2u);

    // Sent ahead of the finish to the same players, so once the finish has been handled the status
    // must be there as well, and no separate wait is needed.
    stub.SendIngameStatus("status");
    stub.SendGameFinished();
    ASSERT_TRUE(PumpUntil([&] { return a.events->finished == 1 && b.events->finished == 1; }));
    EXPECT_EQ(a.events->statuses, std::vector<std::string>{"status"});
    EXPECT_EQ(b.events->statuses, std::vector<std::string>{"status"});

    // A player who left hears nothing more; the other still does.
    b.client.SendExit();
    // The stub must have registered the departure before more is sent, or the next messages could
    // still go to this player.
    ASSERT_TRUE(PumpUntil([&] { return stub.GetPlayers()[1].left; }));
    a.client.SendAction(9, "late", 4);
    stub.SendGameFinished();
    // The second finish reaching the remaining player shows that the stub has sent it; only then
    // does silence at the other one mean anything.
    ASSERT_TRUE(PumpUntil([&] { return a.events->finished == 2; }));
    PumpUntil([&] { return b.events->finished > 1; }, 300);
    EXPECT_EQ(b.events->finished, 1);
    EXPECT_EQ(b.events->actions.size(), 1u);
}

} // namespace
