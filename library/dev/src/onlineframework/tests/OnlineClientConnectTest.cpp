/*
 * Runs the hub against local fake servers to check how Connect brings up the main connection and
 * the back-end clients, and what Update and the lag probes do afterwards. A test writes the
 * configuration, calls Initialize and then Connect. Connect picks a listening address for the main
 * connection and gives each back-end client either its own direct implementation or the shared
 * proxy, depending on the Lua function IsConnectedMode. ClientOf finds the real client behind each
 * hub member, so that one loop can check them all. Replies reach their callbacks only while the
 * hub is being updated.
 */
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "library/dev/src/javanet/ClientContainer.h"
#include "library/dev/src/javanet/ClientNewImpl.h"
#include "library/dev/src/javanet/ClientToProxy.h"
#include "library/dev/src/javanet/testing/FakeBackEnd.h"
#include "library/dev/src/lua/GlobalState.h"
#include "platform/luaplus/LuaState.h"
#include "library/dev/src/net/AddressUtils.h"
#include "library/dev/src/net/ClockSource.h"
#include "library/dev/src/net/MessageHandler.h"
#include "library/dev/src/net/PacketQueue.h"
#include "library/dev/src/net/testing/ManualClockSource.h"
#include "library/dev/src/onlineframework/OnlineClient.h"
#include "library/dev/src/onlineframework/testing/FakeRealTimeServer.h"
#include "library/dev/src/onlineframework/tests/support/HubFixture.h"

namespace {

using OnlineFramework::OnlineClient;
using OnlineFramework::Testing::FakeRealTimeServer;

// Counts what the hub asks of a game module's behaviour.
class CountingBehavior : public OnlineFramework::SpecificBehavior
{
public:
    void ConnectEmbeddedServices() override { ++embedded; }
    void RegisterLua(LuaPlus::LuaObject&) override {}
    void Update(const ACE_Time_Value&) override { ++updates; }
    void HandleEvent(int) override {}
    // Changes the id in place, so the hub goes on with the adjusted value: with an adjustment of
    // 1, 41 becomes 42.
    void AdjustAvatarId(std::uint32_t& id) override { id += adjustment; }
    void OnAvatarSelected() override {}

    int embedded = 0;
    int updates = 0;
    std::uint32_t adjustment = 0;
};

// The client behind a hub member: its own, or its callback client's proxy.
JavaNET::Client* ClientOf(JavaNET::ClientInterface* client)
{
    // A plain client matches here, while the four callback containers are not clients themselves
    // and must be asked for their service. A new kind of container needs its own branch, otherwise
    // the result is null and the order test stops at its assertion.
    if (auto* direct = dynamic_cast<JavaNET::Client*>(client))
        return direct;
    if (auto* quest = dynamic_cast<JavaNET::ClientContainer<JavaNET::QuestService::QuestService>*>(client))
        return quest->GetService();
    if (auto* buff = dynamic_cast<JavaNET::ClientContainer<JavaNET::BuffService::BuffService>*>(client))
        return buff->GetService();
    if (auto* training =
            dynamic_cast<JavaNET::ClientContainer<JavaNET::TrainingMachinesService::TrainingMachinesService>*>(client))
        return training->GetService();
    if (auto* scores = dynamic_cast<JavaNET::ClientContainer<JavaNET::HighScoreService::HighScoreService>*>(client))
        return scores->GetService();
    return nullptr;
}

// The order is part of the contract, so the test compares the whole sequence. A new client has to
// be added to both lists, and to the count of 27 in the update test.
const std::vector<std::string> kConnectOrder = {"PST", "RKG", "MNY", "MND", "ACH", "TMS", "ACC", "BIL", "TNM",
                                                "CLB", "CLT", "RSC", "AVA", "INV", "EXP", "SHP", "HSC", "LTR",
                                                "TCK", "NPC", "TKN", "SEV", "CDB", "AHS", "GPK", "BUF", "QLB"};
// Holds the same 27 codes as the connect order, but some move: RSC goes from 12th to 3rd, TMS from
// 6th to 23rd, and EXP comes before INV.
const std::vector<std::string> kUpdateOrder = {"PST", "RKG", "RSC", "MNY", "MND", "ACH", "ACC", "BIL", "EXP",
                                               "INV", "TNM", "CLB", "CLT", "AVA", "SHP", "HSC", "LTR", "TCK",
                                               "NPC", "TKN", "SEV", "CDB", "TMS", "AHS", "GPK", "BUF", "QLB"};

class HubConnectTest : public OFWTEST::HubTest
{
protected:
    void ConfigureFakes(const std::string& baseUrl)
    {
        // The main connection goes to the fake server's port, while baseUrl is used only for the
        // back-end clients. The two can therefore fail independently.
        Configure(OFWTEST::ServerSection("127.0.0.1", server.GetPort(), baseUrl));
        hub->Initialize();
    }

    FakeRealTimeServer server;
};

TEST_F(HubConnectTest, TheClientsGoInTheirOrders)
{
    std::vector<std::string> connectCodes;
    for (const auto& [client, retry] : hub->GetJavaNetClientsInConnectOrder()) {
        ASSERT_NE(ClientOf(client), nullptr);
        connectCodes.push_back(ClientOf(client)->GetServiceCode());
        // AVA is the one client that is connected with automatic retry. The code compared is the
        // one pushed just above.
        EXPECT_EQ(retry, connectCodes.back() == "AVA") << connectCodes.back();
    }
    EXPECT_EQ(connectCodes, kConnectOrder);
    std::vector<std::string> updateCodes;
    for (JavaNET::ClientInterface* client : hub->GetJavaNetClientsInUpdateOrder())
        updateCodes.push_back(ClientOf(client)->GetServiceCode());
    EXPECT_EQ(updateCodes, kUpdateOrder);
}

TEST_F(HubConnectTest, DirectModeConfiguresEveryBackEndClient)
{
    // The fake must serve the path the hub builds, which is the base URL's "/demo" followed by
    // "/net/perform".
    JavaNET::Testing::FakeBackEnd backEnd("/demo/net/perform");
    ConfigureFakes("http://127.0.0.1:" + std::to_string(backEnd.GetPort()) + "/demo");
    TST::LogCapture log;
    ASSERT_TRUE(hub->Connect());
    EXPECT_EQ(log.Count("Standalone client,  using direct connection to JavaNET service.", "WARN", "Quarrow.OFW"), 1)
        << log.Dump();
    EXPECT_FALSE(hub->IsConnectedMode());
    EXPECT_TRUE(hub->IsConnectionUp());
    EXPECT_NE(hub->GetConnectionId(), 0u);
    EXPECT_EQ(hub->GetMainConnection().GetReconnectionBaseDelay(), 10000u);
    EXPECT_TRUE(server.WaitForConnections(1, 5000));
    for (const auto& [client, retry] : hub->GetJavaNetClientsInConnectOrder()) {
        JavaNET::Client* const own = ClientOf(client);
        SCOPED_TRACE(own->GetServiceCode());
        // In direct mode each client has an implementation of its own. The cast gives null if a
        // client was left on the proxy.
        auto* const direct = dynamic_cast<JavaNET::ClientNewImpl*>(own->GetImplementation());
        ASSERT_NE(direct, nullptr);
        EXPECT_EQ(direct->GetHost(), "127.0.0.1");
        EXPECT_EQ(direct->GetPort(), backEnd.GetPort());
        EXPECT_EQ(direct->GetRequestPath(), "/demo/net/perform");
        EXPECT_EQ(direct->GetConnectionCount(), 3u);
        EXPECT_FALSE(direct->GetUseProxy());
        EXPECT_EQ(direct->GetAutoRetry(), own->GetServiceCode() == "AVA");
    }
}

TEST_F(HubConnectTest, ConnectedModeCarriesEveryClientThroughTheProxy)
{
    // The global state and its function must exist before Connect, which asks the script for the
    // mode.
    LUA::CreateGlobalState();
    LUA::GetGlobalState()->DoString("function IsConnectedMode() return true end");
    ConfigureFakes("http://127.0.0.1:1/demo");
    TST::LogCapture log;
    ASSERT_TRUE(hub->Connect());
    EXPECT_TRUE(hub->IsConnectedMode());
    EXPECT_EQ(log.Count("Standalone client,  using direct connection to JavaNET service."), 0);
    // The proxy is a singleton shared by all clients. It finds them by service code, so two
    // clients with the same code could not both be registered.
    JavaNET::ClientToProxy* const proxy = JavaNET::ClientToProxy::Instance();
    EXPECT_EQ(proxy->GetMainInterface(), &hub->GetMainConnection());
    EXPECT_EQ(proxy->GetServerStreamId(), hub->GetConnectionId());
    for (const auto& [client, retry] : hub->GetJavaNetClientsInConnectOrder()) {
        JavaNET::Client* const own = ClientOf(client);
        SCOPED_TRACE(own->GetServiceCode());
        EXPECT_EQ(own->GetImplementation(), proxy);
        EXPECT_EQ(proxy->GetRegisteredClient(own->GetServiceCode()), own);
    }
    // The state is global and would outlast this test. Left in place, its IsConnectedMode would
    // also decide the mode of hubs in later tests.
    LUA::DestroyGlobalState();
}

TEST_F(HubConnectTest, AFailingConnectedModeScriptMeansDirectMode)
{
    LUA::CreateGlobalState();
    // The script raises an error instead of answering. The hub logs the stack trace and goes on as
    // if the answer were false, so Connect still succeeds.
    LUA::GetGlobalState()->DoString("function IsConnectedMode() error('no mode') end");
    JavaNET::Testing::FakeBackEnd backEnd("/demo/net/perform");
    ConfigureFakes("http://127.0.0.1:" + std::to_string(backEnd.GetPort()) + "/demo");
    TST::LogCapture log;
    ASSERT_TRUE(hub->Connect());
    EXPECT_TRUE(log.Contains("Exception stack trace:")) << log.Dump();
    EXPECT_EQ(log.Count("Standalone client,  using direct connection to JavaNET service."), 1);
    EXPECT_FALSE(hub->IsConnectedMode());
    EXPECT_NE(dynamic_cast<JavaNET::ClientNewImpl*>(hub->GetAvatarJavaNetClient().GetImplementation()), nullptr);
    LUA::DestroyGlobalState();
}

TEST_F(HubConnectTest, ARefusedBaseUrlConnectsNoBackEndClientAndKeepsTheConnection)
{
    for (const std::string url : {"https://h/a", "http://h:70000/a"}) {
        SCOPED_TRACE(url);
        // A new hub for each URL, so that no client keeps a host or a connect call from the round
        // before.
        OnlineClient::ReleaseInstance();
        hub = OnlineClient::GetInstance();
        hub->SetConfiguration(&initializer);
        ConfigureFakes(url);
        TST::LogCapture log;
        // Connect reports on the main connection only. A bad base URL is logged but does not make
        // it fail.
        ASSERT_TRUE(hub->Connect());
        EXPECT_TRUE(log.Contains("Error while trying to connect JavaNet client : Invalid baseUrl(" + url + ")",
                                 "ERROR", "Quarrow.OFW"));
        for (const auto& [client, retry] : hub->GetJavaNetClientsInConnectOrder()) {
            auto* const direct = dynamic_cast<JavaNET::ClientNewImpl*>(ClientOf(client)->GetImplementation());
            ASSERT_NE(direct, nullptr);
            // The clients have their direct implementation but were never told to connect, so
            // their host is still empty.
            EXPECT_FALSE(direct->IsConnectCalled());
            EXPECT_EQ(direct->GetHost(), "");
        }
        EXPECT_TRUE(hub->IsConnected());
        EXPECT_TRUE(hub->GetMainConnection().IsKnownStream(hub->GetConnectionId()));
    }
}

TEST_F(HubConnectTest, UnconfiguredAndUnknownHostsAreRefused)
{
    struct Row
    {
        const char* name;
        const char* host;
        unsigned int port;
        const char* line;
    };
    const Row rows[] = {
        {"no host", "", 4000, nullptr},
        {"port 0", "127.0.0.1", 0, nullptr},
        {"no address", "nohost.invalid", 4000, "DNS Error: No active ip found for hostname: \"nohost.invalid\""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Configure(OFWTEST::ServerSection(row.host, row.port, "http://h/"));
        // With an empty resolver no host name has an address, and the outcome does not depend on
        // the machine's DNS.
        UseResolver({});
        hub->Initialize();
        TST::LogCapture log;
        EXPECT_FALSE(hub->Connect());
        EXPECT_FALSE(hub->IsConnected());
        // The hub's own lines are compared as a whole list, so an unexpected extra line fails the
        // row. A missing host or a port of 0 is refused silently, while a failed lookup gives
        // exactly one error.
        std::vector<std::string> lines;
        for (const auto& entry : log.Entries())
            if (entry.logger == "Quarrow.OFW")
                lines.push_back(entry.level + " " + entry.message);
        EXPECT_EQ(lines, row.line ? std::vector<std::string>{std::string("ERROR ") + row.line}
                                  : std::vector<std::string>{});
    }
}

TEST_F(HubConnectTest, TheOneListeningAddressOfAHostIsChosen)
{
    Configure(OFWTEST::ServerSection("lobby.test", server.GetPort(), "http://h/"));
    int lookups = 0;
    // The listening address comes last of three, so the hub has to get past two dead ones to reach
    // it. The counter shows later whether a second Connect looks the name up again.
    hub->SetResolver([&](const std::string& host, unsigned short port) {
        ++lookups;
        std::vector<ACE_INET_Addr> addresses;
        if (host == "lobby.test")
            for (const char* ip : {"127.0.0.2", "127.0.0.3", "127.0.0.1"})
                addresses.emplace_back(port, ip);
        return addresses;
    });
    auto* const behavior = new CountingBehavior;
    hub->SetSpecificBehavior(behavior);
    hub->Initialize();
    ASSERT_TRUE(hub->Connect());
    EXPECT_EQ(NET::HostPort(hub->GetChosenServerAddress()), "127.0.0.1:" + std::to_string(server.GetPort()));
    EXPECT_EQ(behavior->embedded, 1);
    // The zone, friend and game server clients must all use the stream of the connection just
    // made.
    EXPECT_EQ(hub->GetZoneClient().GetStreamId(), hub->GetConnectionId());
    EXPECT_EQ(hub->GetFriendClient().GetStreamId(), hub->GetConnectionId());
    EXPECT_EQ(hub->GetGameServerClient().GetStreamId(), hub->GetConnectionId());
    EXPECT_EQ(hub->GetMainConnection().GetReconnectionBaseDelay(), 10000u);
    // The number of lookups in the first Connect is not fixed here, only that the second adds
    // none. The second call keeps the connection but does connect the embedded services again.
    const int lookupsAfterConnect = lookups;
    EXPECT_TRUE(hub->Connect());
    EXPECT_EQ(behavior->embedded, 2);
    EXPECT_EQ(lookups, lookupsAfterConnect);
}

TEST_F(HubConnectTest, NoListeningAddressFailsAndTheNextConnectTriesThemAllAgain)
{
    const unsigned short closed = OnlineFramework::Testing::ClosedLoopbackPort();
    Configure(OFWTEST::ServerSection("lobby.test", closed, "http://h/"));
    std::vector<std::string> tried;
    UseResolver({{"lobby.test",
                  {ACE_INET_Addr(closed, "127.0.0.2"), ACE_INET_Addr(closed, "127.0.0.3"),
                   ACE_INET_Addr(closed, "127.0.0.1")}}});
    hub->Initialize();
    // A failure must not be remembered: the second round has to give the same single warning as
    // the first. The reconnection delay also reads 10000, just as it does after a successful
    // connect.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        TST::LogCapture log;
        EXPECT_FALSE(hub->Connect());
        EXPECT_EQ(log.Count("Connection failed to hostname: \"lobby.test\"", "WARN", "Quarrow.OFW"), 1) << log.Dump();
        EXPECT_FALSE(hub->IsConnected());
        EXPECT_EQ(hub->GetMainConnection().GetReconnectionBaseDelay(), 10000u);
    }
}

TEST_F(HubConnectTest, SetAvatarIdSelectsOnlyANewId)
{
    ConfigureFakes("http://h:0/a");
    auto* const behavior = new CountingBehavior;
    hub->SetSpecificBehavior(behavior);
    ASSERT_TRUE(hub->Connect());
    const std::uint32_t current = hub->GetAvatarId();
    // The id is already in use, so nothing is sent and 0 is returned in place of a request number.
    EXPECT_EQ(hub->SetAvatarId(current), 0u);
    // Fills both caches, so that the checks below can show that changing the avatar empties them.
    hub->GetClubCache()[5] = ZoneManagement::StringData();
    hub->GetFriendClient().SetFriendList(0, {8, 9});
    behavior->adjustment = 1;
    const unsigned int request = hub->SetAvatarId(41);
    EXPECT_NE(request, 0u);
    EXPECT_EQ(hub->GetAvatarId(), 42u);
    EXPECT_EQ(hub->GetLoginClient().GetSelectedAvatarId(), 42u);
    EXPECT_TRUE(hub->GetClubCache().empty());
    EXPECT_TRUE(hub->GetFriendClient().GetFriends().empty());
    // The message reaches the server some time after the call, so the test waits first and checks
    // the exact number and code afterwards.
    EXPECT_TRUE(server.WaitForCount(113, 1, 5000));
    EXPECT_EQ(server.Count(113, "LIS"), 1u);
    // The group client asks for the new avatar's clubs.
    EXPECT_TRUE(server.WaitForCount(71, 1, 5000));
    EXPECT_EQ(server.Count(71, "GRP"), 1u);
    // The id asked last keeps its request.
    behavior->adjustment = 0;
    // With the adjustment back at 0 the stored id is exactly 7, so the second call finds nothing
    // new to ask for.
    hub->SetAvatarId(7);
    EXPECT_EQ(hub->SetAvatarId(7), 0u);
    EXPECT_EQ(server.CountUndecodable(), 0u);
}

// A handler of the test's own on the main connection.
class CountingHandler : public NET::MessageHandler
{
public:
    // Registers for message type 250, the type the test packets carry. The count is held by
    // reference and must outlive the handler's use.
    CountingHandler(NET::NetworkInterface* owner, int& count) : NET::MessageHandler(owner, 250), count(count) {}
    void HandleMessage(unsigned int, const NET::RefCountedMessage&) override { ++count; }

private:
    int& count;
};

TEST_F(HubConnectTest, UpdateBeforeAnyConnectRunsEveryStep)
{
    auto* const behavior = new CountingBehavior;
    hub->SetSpecificBehavior(behavior);
    int handled = 0;
    NET::MtClientServerNetworkInterface& connection = hub->GetMainConnection();
    connection.AddMessageHandler(new CountingHandler(&connection, handled));
    NET::Message packet;
    packet.GetApplicationLayer().AddMessage(250, NET::Data());
    // The packet goes straight into the queue as if it had arrived, so no connection is needed to
    // see whether Update handles it.
    connection.GetPacketQueue()->Push(1, NET::RefCountedMessage(packet), 0);
    // One reply waiting on each back-end client's own interface.
    std::vector<int> replies(27, 0);
    const std::vector<JavaNET::ClientInterface*> clients = hub->GetJavaNetClientsInUpdateOrder();
    ASSERT_EQ(clients.size(), 27u);
    for (std::size_t i = 0; i < clients.size(); ++i) {
        NET::ClientNetworkInterface& own = ClientOf(clients[i])->GetNetworkInterface();
        own.AddMessageHandler(new CountingHandler(&own, replies[i]));
        own.GetPacketQueue()->Push(1, NET::RefCountedMessage(packet), 0);
    }
    // A single Update must reach the behaviour, the main connection and all 27 clients once each.
    // A client that is skipped gives 0 in the list, and one updated twice is not allowed either.
    hub->Update();
    EXPECT_EQ(behavior->updates, 1);
    EXPECT_EQ(handled, 1);
    EXPECT_EQ(replies, std::vector<int>(27, 1));
}

TEST_F(HubConnectTest, GetQuestThroughTheHubsQuestClient)
{
    JavaNET::Testing::FakeBackEnd backEnd("/demo/net/perform");
    // The length is given explicitly, because the reply starts with zero bytes and would otherwise
    // be read as an empty string.
    backEnd.SetAnswer("QLB", 1, JavaNET::Testing::BackEndAnswer::Reply(std::string("\0\0\0\0\x07\0\0\0\0\0\0\0", 12)));
    ConfigureFakes("http://127.0.0.1:" + std::to_string(backEnd.GetPort()) + "/demo");
    ASSERT_TRUE(hub->Connect());
    std::vector<std::string> events;
    // All three callbacks write to the same list, so the comparison below also proves that neither
    // the error nor the time-out ran besides the reply.
    hub->GetQuestClient().GetQuest(
        7, [&](const JavaNET::QuestService::Quest& quest) { events.push_back("quest " + std::to_string(quest.id)); },
        [&](int, int, const std::string& text) { events.push_back("error " + text); },
        [&] { events.push_back("timeout"); });
    ASSERT_TRUE(UpdateUntil([&] { return !events.empty(); }));
    EXPECT_EQ(events, std::vector<std::string>{"quest 7"});
    // The count covers the whole back end: connecting the other clients sent no request, and this
    // one was not repeated.
    ASSERT_EQ(backEnd.CountRequests(), 1u);
    EXPECT_EQ(backEnd.GetRequests()[0].requestLine, "POST /demo/net/perform HTTP/1.1");
}

TEST_F(HubConnectTest, LagProbesFollowTheInterval)
{
    ConfigureFakes("http://h:0/a");
    ASSERT_TRUE(hub->Connect());
    // -1 stands for "not measured yet", so it cannot be mistaken for a real lag of 0.
    EXPECT_EQ(hub->GetLag(), -1.0);
    // From the real time on: the connection's own silence checks read this clock too.
    NETTEST::ManualClockSource clock(NET::GetTime());
    hub->SetLoggedIn(true);
    hub->GetZoneClient().SetServiceCode("Z42");
    int expected = 0;
    // Moves the clock, gives the hub one chance to probe and, if a probe is due, waits for it to
    // arrive. A step without a probe passes here in any case. An unwanted probe shows up in the
    // totals of 5 at the end.
    const auto step = [&](std::uint64_t advance, bool probe) {
        clock.Advance(advance);
        hub->EstimateLagIfDue();
        if (probe)
            ++expected;
        ASSERT_TRUE(server.WaitForCount(206, static_cast<std::size_t>(expected), probe ? 5000 : 0) || !probe);
    };
    step(0, false);      // the first call starts the clock
    step(30000, false);  // not more than the interval
    // The elapsed time must exceed the interval: 30000 is not enough, 30001 is. Each probe starts
    // the interval again, so the next steps add up 29999, 30000 and 30001 before the second probe.
    step(1, true);
    step(29999, false);
    step(1, false);
    step(1, true);
    // With an interval of 0, any advance of the clock is enough, so both steps of 1 send a probe.
    hub->SetLagInterval(0);
    step(1, true);
    step(1, true);
    hub->RestoreDefaultLagInterval();
    // While logged out nothing is sent, yet the elapsed interval is still used up. After logging
    // in again, 29999 is too little and 2 more make 30001, which gives the fifth probe.
    hub->SetLoggedIn(false);
    step(30001, false);  // the interval restarts without a probe
    hub->SetLoggedIn(true);
    step(29999, false);
    step(2, true);
    EXPECT_TRUE(server.WaitForCount(206, 5, 5000));

    // Every probe carries the zone's code; nothing else went out as 206.
    EXPECT_EQ(server.Count(206, "Z42"), 5u);
    EXPECT_EQ(server.Count(206, "", true), 5u);
}

} // namespace
