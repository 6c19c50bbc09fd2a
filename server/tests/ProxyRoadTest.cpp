// The back end through the proxy service on the main connection: a session
// logged in with the client's login client, the client's proxy transport on
// that connection, its money proxy and its callback quest client.
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <ace/INET_Addr.h>
#include <ace/Reactor.h>
#include <ace/Select_Reactor.h>
#include <gtest/gtest.h>

#include "library/dev/src/javanet/ClientToProxy.h"
#include "javanet/MoneyService.h"
#include "library/dev/src/javanet/questservice/QuestServiceClient.h"
#include "library/dev/src/msg/login/LoginClient.h"
#include "library/dev/src/net/ClientNetworkInterface.h"
#include "library/dev/src/net/ClockSource.h"
#include "library/dev/src/net/ConnectionHandler.h"
#include "library/dev/src/net/Network.h"
#include "server/tests/RoadSupport.h"
#include "server/tests/QuestCallbackRecorder.h"
#include "server/testing/ServerThread.h"
#include "library/dev/src/testsupport/LogCapture.h"
#include "library/dev/src/testsupport/TempDir.h"

namespace {

// Runs NET::Initialize from its constructor. The fixture names it as a base class because bases
// are built before members, so the network layer is up by the time the fixture's net member is
// constructed.
struct ProxyNetworkStart
{
    ProxyNetworkStart() { NET::Initialize(); }
};

class ProxyConnection : public NET::ConnectionHandler
{
public:
    void ConnectionError(std::uint32_t) override {}
    void ConnectionAttemptFailed(std::uint32_t) override {}
    void ConnectionDrop(std::uint32_t) override {}
    // The one event that SetUp waits for. A failed attempt leaves the flag false, so the wait then
    // ends by its time limit.
    void ConnectionComplete(std::uint32_t) override { complete = true; }
    bool complete = false;
};

// Writes each answer of the money service as one line that starts with its kind and the correlator
// the call returned. A balance of 1500 and 0 for correlator 7 becomes "money 7 1500 0", so a test
// can compare both content and order of arrival.
class MoneyListener : public JavaNET::MoneyService::MoneyServiceResponseHandler
{
public:
    void GetAvatarMoney(unsigned int c, const JavaNET::MoneyService::GameMoney& money) override
    {
        calls.push_back("money " + std::to_string(c) + " " + std::to_string(money.balance1) + " " +
                        std::to_string(money.balance2));
    }
    void DebitAvatarMoney(unsigned int c) override { calls.push_back("debit " + std::to_string(c)); }
    void HandleError(unsigned int c, int category, int code, const std::string& text) override
    {
        calls.push_back("error " + std::to_string(c) + " " + std::to_string(category) + " " + std::to_string(code) +
                        " " + text);
    }
    void HandleTimeout(unsigned int c) override { calls.push_back("timeout " + std::to_string(c)); }
    std::vector<std::string> calls;
};

// Fixture with one server thread and one client connection, which login, money and quest calls
// share. The fixture is itself the login client's handler, so login answers land in calls, while
// money answers go to moneyListener. Nothing arrives unless PumpUntil runs, since the client side
// has no thread of its own here.
class ProxyRoadTest : public ::testing::Test, public LoginService::RequestHandler, private ProxyNetworkStart
{
protected:
    void SetUp() override
    {
        BriskServer::ServerOptions options;
        options.clientDir = folder.Path();
        options.deterministic = true;
        server = std::make_unique<BriskServer::ServerThread>(options);
        std::string reason;
        // The reply script is read before Start, while the server thread is not yet running. The
        // rule holds back the money service's debits, which the test of the pending limit relies
        // on.
        ASSERT_TRUE(server->GetServer().GetBackEnd().GetReplies().Read(
            "MNY 3* delay:300 reply  # every debit waits\n", "test.replies", reason))
            << reason;
        ASSERT_TRUE(server->Start(reason)) << reason;
        login = std::make_unique<LoginService::LoginClient>(this, folder.Join("key.pb"));
        // The connect returns before the connection stands, so the stream is not used until
        // ConnectionComplete has been seen in the pump.
        stream = net.ConnectNonBlocking(ACE_INET_Addr(server->GetPort(), "127.0.0.1"), 0x20000, 0x20000, &connection,
                                        false);
        ASSERT_TRUE(PumpUntil([&] { return connection.complete; }));
        login->Initialize(&net, stream);
        // Login returns the correlator that its answer will carry. Waiting for "infos" with that
        // number ties the answer to this very call.
        const unsigned int c = login->Login("Ada", "ada-offline-1", "", 1, 0);
        ASSERT_TRUE(PumpUntil([&] { return Saw("infos " + std::to_string(c)); })) << log.Dump();
        const unsigned int s = login->SelectAvatar(1001);
        // A selection that succeeds is also reported through RequestError, with code 0, hence the
        // "reply N 0" line.
        ASSERT_TRUE(PumpUntil([&] { return Saw("reply " + std::to_string(s) + " 0"); })) << log.Dump();

        // The transport is given the login's own interface and stream, so the proxy calls travel
        // in the session that has just selected avatar 1001. This has to come after the login
        // steps above.
        transport.SetConnectionParameters(net, stream);
        // The casts give both pointers one common type, which the braced list needs because the
        // two clients are of different classes.
        for (JavaNET::ClientInterface* const client : {static_cast<JavaNET::ClientInterface*>(&money),
                                                       static_cast<JavaNET::ClientInterface*>(&quests)}) {
            client->SetImplementation(&transport);
            client->Connect();
        }
    }
    void TearDown() override
    {
        // The client's streams are closed while the server still runs, and the server is stopped
        // after that. The pointer is tested because TearDown also runs when SetUp was left early.
        net.CloseAll();
        if (server)
            server->Stop();
    }

    // Login.
    void RequestError(unsigned int c, unsigned int code) override
    {
        calls.push_back("reply " + std::to_string(c) + " " + std::to_string(code));
    }
    void RequestTimeout(unsigned int c) override { calls.push_back("timeout " + std::to_string(c)); }
    void HandleLoginInfos(unsigned int c, const MESSAGE::LoginService::LoginInfos&) override
    {
        calls.push_back("infos " + std::to_string(c));
    }
    bool Saw(const std::string& call) const
    {
        return BriskServerTest::Holds(calls, call);
    }

    bool PumpUntil(const std::function<bool()>& condition, int milliseconds = 5000)
    {
        // One turn of the client: wait up to 1 ms for socket events, hand out the queued messages,
        // advance the interface's time, then let both proxy clients update. The wait is made anew
        // each turn because the reactor may count it down.
        return BriskServerTest::PumpUntil(
            [this] {
                ACE_Time_Value wait(0, 1000);
                reactor.handle_events(&wait);
                net.HandleQueuedMessages();
                net.Tick(NET::GetTime());
                money.Update();
                quests.Update();
            },
            condition, milliseconds);
    }

    TST::LogCapture log;
    TST::TempDir folder;
    std::unique_ptr<BriskServer::ServerThread> server;
    // Declared before net and the money service, which both take its address, so it is destroyed
    // after them. The true makes the reactor delete the select implementation it is given.
    ACE_Reactor reactor{new ACE_Select_Reactor, true};
    NET::ClientNetworkInterface net{&reactor};
    ProxyConnection connection;
    std::uint32_t stream = 0;
    std::unique_ptr<LoginService::LoginClient> login;
    std::vector<std::string> calls;
    JavaNET::ClientToProxy transport;
    // Comes before money, which is constructed with this listener.
    MoneyListener moneyListener;
    JavaNET::MoneyService::MoneyService money{moneyListener, &reactor};
    JavaNET::QuestService::QuestServiceClient quests;
};

// Sends one money call and four quest calls before the first pump, so their answers come back over
// one transport while several requests are open.
TEST_F(ProxyRoadTest, MoneyAndQuestCallsGoAs80AndComeBackAs96)
{
    const unsigned int m = money.GetAvatarMoney(1001);
    BriskServerTest::QuestCallbackRecorder recorder;
    std::vector<std::string>& seen = recorder.seen;
    const auto error = [&](const char* name) { return recorder.Error(name); };
    const auto timeout = recorder.Timeout();
    quests.GetQuest(
        301, [&](const JavaNET::QuestService::Quest& q) {
            seen.push_back("quest " + std::to_string(q.id) + " " + std::to_string(q.details.size()));
        },
        error("get"), timeout);
    // Avatar 1002 is not logged in on this server, so the error callback is the expected one. Were
    // the result callback to run, "validated 1002" would stand in the list and the comparison at
    // the end would fail.
    quests.ValidateQuest(1002, 301, [&](const auto&) { seen.push_back("validated 1002"); }, error("validate 1002"),
                         timeout);
    quests.AddQuestToAvatar(1001, 301, [&](std::int32_t id) { seen.push_back("added " + std::to_string(id)); },
                            error("add"), timeout);
    quests.ValidateQuest(1001, 301,
                         [&](const std::vector<JavaNET::QuestService::UnifiedReward>& rewards) {
                             seen.push_back("rewards " + std::to_string(rewards.size()) + " " + rewards[0].Icon);
                         },
                         error("validate 1001"), timeout);
    // Two recorders fill independently, so the wait covers both: four quest lines and at least one
    // money line.
    ASSERT_TRUE(PumpUntil([&] { return seen.size() >= 4 && !moneyListener.calls.empty(); })) << log.Dump();
    EXPECT_EQ(moneyListener.calls[0], "money " + std::to_string(m) + " 1500 0");
    EXPECT_EQ(seen, (std::vector<std::string>{"quest 301 2", "validate 1002 error 1 3 avatar not online", "added 301",
                                              "rewards 2 Reward-Gold"}));
}

// Issues 40 debits whose answers are delayed. The first 32 stay pending and the other 8 are
// refused, which gives 40 listener calls in the end.
TEST_F(ProxyRoadTest, TheThirtyThirdWaitingRequestIsRefusedByTheProxy)
{
    std::vector<unsigned int> sent;
    // No pump runs inside the loop, so no answer can be handled before the last debit is issued.
    // The correlators are kept in order: sent[32] is the thirty-third request.
    for (int i = 0; i < 40; ++i)
        sent.push_back(money.DebitAvatarMoney(1001, 1, 0));
    const auto refusals = [&] {
        int n = 0;
        // The comparison adds 1 for a matching log entry and 0 for another.
        for (const TST::LogEntry& entry : log.Entries())
            n += entry.message.find("refused by proxy : too many pending requests") != std::string::npos;
        return n;
    };
    ASSERT_TRUE(PumpUntil([&] { return refusals() >= 8 && moneyListener.calls.size() >= 40; }))
        << refusals() << " " << moneyListener.calls.size();
    // The condition never holds, so this simply pumps for 100 ms. A ninth refusal or a forty-first
    // call would have time to show before the exact counts are checked.
    PumpUntil([] { return false; }, 100);
    EXPECT_EQ(refusals(), 8);
    EXPECT_TRUE(log.Contains("HandleError : request with correlator[" + std::to_string(sent[32]) +
                                 "] refused by proxy : too many pending requests",
                             "ERROR"))
        << log.Dump();
    // The refusals come at once, the 32 waiting answers after their delay.
    ASSERT_EQ(moneyListener.calls.size(), 40u) << ::testing::PrintToString(moneyListener.calls);
    // The refusals fill the first 8 places and belong to sent[32] to sent[39]. They reach the
    // listener as errors of category 255 with code 1.
    for (std::size_t i = 0; i < 8; ++i)
        EXPECT_EQ(moneyListener.calls[i], "error " + std::to_string(sent[32 + i]) +
                                              " 255 1 refused by proxy : too many pending requests");
    // Places 8 to 39 hold the debits that were let through, in the order they were sent.
    for (std::size_t i = 0; i < 32; ++i)
        EXPECT_EQ(moneyListener.calls[8 + i], "debit " + std::to_string(sent[i]));
    // The answers made room for more.
    const unsigned int after = money.DebitAvatarMoney(1001, 1, 0);
    // With nothing left pending a new debit is accepted, and its answer is the forty-first call.
    ASSERT_TRUE(PumpUntil([&] { return moneyListener.calls.size() == 41; })) << log.Dump();
    EXPECT_EQ(moneyListener.calls.back(), "debit " + std::to_string(after));
}

} // namespace
