// A whole match exchange over loopback TCP against the stub match server.
#include <chrono>
#include <functional>
#include <string>

#include <ace/Reactor.h>
#include <ace/Select_Reactor.h>
#include <gtest/gtest.h>

#include "luaplus/LuaState.h"
#include "net/ClientNetworkInterface.h"
#include "net/Message.h"
#include "net/Network.h"
#include "nfw/ActionHandler.h"
#include "nfw/Client.h"
#include "nfw/testing/MatchServerStub.h"
#include "sys/Option.h"
#include "testsupport/TempDir.h"

namespace {

struct NetworkFirst
{
    NetworkFirst() { NET::Initialize(); }
};


struct Events : NFW::Client::ActionHandler
{
    void HandleGameStart(std::uint32_t, std::uint64_t date) override { started = date; }
    void HandleStartLoadGame(const NET::Data&) override { ++startLoads; }
    void HandlePlayerAction(NFW::Common::ActionBase::Type type, const NET::Data& body, std::uint32_t) override
    {
        actions.push_back(std::to_string(type) + ":" + std::string(body.GetBytes(), body.GetSize()));
    }
    std::uint64_t started = 0;
    int startLoads = 0;
    std::vector<std::string> actions;
};

class MatchServerStubTest : public ::testing::Test, private NetworkFirst
{
protected:
    ~MatchServerStubTest() override { LuaPlus::LuaState::Destroy(lua); }

    // The client connected to the stub, with a recording action handler
    // (the client owns it).
    Events* Connect()
    {
        TST::TempDir dir;
        SYS_Option options;
        options.Load(dir.WriteFile("none.cfg", "[Other]\nA = 1\n"));
        client.Initialize(nullptr, 3, lua, options);
        auto* events = new Events;
        client.SetActionHandler(events);
        return events;
    }

    bool PumpUntil(const std::function<bool()>& condition)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
        while (!condition()) {
            if (std::chrono::steady_clock::now() > end)
                return false;
            ACE_Time_Value wait(0, 2000);
            reactor.handle_events(&wait);
            stub.HandleQueuedMessages();
            client.ProcessNetwork();
        }
        return true;
    }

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
    EXPECT_EQ(client.GetEntryTimerId(), 0u);
    client.SendReady();
    ASSERT_TRUE(PumpUntil([&] { return events->started != 0; }));
    EXPECT_EQ(events->started, 123456u);
    EXPECT_EQ(client.GetReadyTimerId(), 0u);

    for (int i = 0; i < 3; ++i)
        client.SendAction(4, "abc", 3);
    ASSERT_TRUE(PumpUntil([&] { return events->actions.size() == 3; }));
    EXPECT_EQ(events->actions[2], "4:abc");

    const std::uint64_t before = client.GetTime();
    stub.SendKeepAlive(40);
    ASSERT_TRUE(PumpUntil([&] { return stub.keepAliveAnswers.size() == 1; }));
    EXPECT_GE(stub.keepAliveAnswers[0], before);
    EXPECT_LE(stub.keepAliveAnswers[0], client.GetTime());

    client.SendExit();
    ASSERT_TRUE(PumpUntil([&] { return stub.aborted; }));
    client.SendAction(4, "x", 1);
    EXPECT_TRUE(PumpUntil([&] { return stub.received.size() == 8; }));
    stub.SendKeepAlive(40);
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
    activity.GetSessionLayer().SetServiceCode("AVA");
    connection.PushMessageToStream(client.GetStreamId(), activity);
    client.SendAction(4, "abc", 3);
    ASSERT_TRUE(PumpUntil([&] { return events->actions.size() == 1 && stub.received.size() == 2; }));
    PumpUntil([&] { return events->actions.size() > 1; });
    EXPECT_EQ(events->actions, std::vector<std::string>{"4:abc"});

    stub.SetClock([] { return std::uint64_t(70000); }, 250);
    client.SendEntry();
    ASSERT_TRUE(PumpUntil([&] { return events->startLoads == 1; }));
    client.SendReady();
    ASSERT_TRUE(PumpUntil([&] { return events->started != 0; }));
    EXPECT_EQ(events->started, 70250u);
}

} // namespace
