// The notification, chat and peer-to-peer clients bound on the real main
// connection: the services answer from a canned table on 127.0.0.1 and a
// peer sends a zone copy to the peer-to-peer port.
#include <chrono>
#include <cstdint>
#include <functional>
#include <thread>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <ace/INET_Addr.h>
#include <ace/Reactor.h>
#include <ace/Select_Reactor.h>
#include <gtest/gtest.h>

#include "library/dev/src/msg/achievement/AchievementClient.h"
#include "library/dev/src/msg/chat/Client.h"
#include "library/dev/src/msg/exchange/ExchangeClient.h"
#include "library/dev/src/msg/friend/FriendClient.h"
#include "library/dev/src/msg/inventory/InventoryClient.h"
#include "library/dev/src/msg/location/LocationClient.h"
#include "library/dev/src/msg/notify/client/Client.h"
#include "library/dev/src/net/ClientServerNetworkInterface.h"
#include "library/dev/src/net/ConnectionHandler.h"
#include "library/dev/src/net/MessageHandler.h"
#include "library/dev/src/net/Network.h"
#include "library/dev/src/net/Serializer.h"
#include "library/dev/src/net/testing/MainConnectionPump.h"
#include "library/dev/src/p2p/P2pClient.h"
#include "library/dev/src/testsupport/LogCapture.h"
#include "library/dev/src/zonemanagement/Client.h"

namespace {

// The fixture inherits from this so that NET::Initialize runs before the fixture's own members are
// built. Base classes are constructed before members, and both network interfaces are members.
struct LayerStarted
{
    LayerStarted() { NET::Initialize(); }
};

// Serialises a value into a fresh body, ready for AddMessage. The canned replies and the peer's
// zone copy both get their bodies this way.
template <class T>
NET::Data DataOf(const T& value)
{
    NET::Data body;
    NET::Serializer::ToData(value, body);
    return body;
}

// Command 214 as the service writes it.
struct ServiceAnswer
{
    // The service's own number for the answer. The listener's text leaves it out, so the checks
    // depend on the two fields after it.
    std::uint32_t id;
    std::uint32_t questionId;
    std::uint32_t answer;

    template <class Archive>
    void serialize(Archive& ar, const unsigned int)
    {
        // The order here is the order on the wire, so it has to match what the client reads for
        // command 214.
        ar & id & questionId & answer;
    }
};

// Builds a reply of one command. The correlator is how a client finds the request being answered;
// command 214 passes 0 because its body carries the question id instead.
NET::Message Reply(const char* service, std::uint8_t type, const NET::Data& body, std::uint32_t correlator)
{
    NET::Message reply;
    reply.Create();
    reply.GetApplicationLayer().AddMessage(type, body);
    reply.GetSessionLayer().SetServiceCode(service);
    // Zero stands for no correlator, and the session layer is then left without one.
    if (correlator != 0)
        reply.GetSessionLayer().SetCorrelator(correlator);
    return reply;
}

// The services' side: every request of a type is answered by its row of
// the table, which sees the request's service code.
class CannedService : public NET::MessageHandler
{
public:
    using Row = std::function<void(std::uint32_t, const NET::RefCountedMessage&, const std::string&)>;

    // The row is moved in, and it captures the test's locals and fixture members by reference, so
    // those have to outlive the pumping of the services.
    CannedService(NET::NetworkInterface* owner, std::uint8_t type, Row row)
        : NET::MessageHandler(owner, type, false)
        , row(std::move(row))
    {
    }

    void HandleMessage(unsigned int streamId, const NET::RefCountedMessage& message) override
    {
        const NET::SessionLayer& session = message.GetSessionLayer();
        // The length is given explicitly, so exactly three characters are taken and no terminator
        // is relied on.
        row(streamId, message, std::string(session.GetServiceCode(), 3));
    }

private:
    Row row;
};

// Turns the calls it overrides into short texts in one shared list, so a test can compare content,
// number and order without a mock for each client.
class Listeners : public Notify::Client::RequestHandler, public Chat::Handler
{
public:
    void HandleNotification(const Notify::Common::Notification&) override { calls.push_back("notification"); }
    void HandleNotificationList(const Notify::Common::NotificationList&) override { calls.push_back("list"); }
    // Worded differently from the chat overload's "chat error", so the two HandleError calls can
    // be told apart in the list.
    void HandleError(const Notify::Common::Error&) override { calls.push_back("not error"); }
    void HandleTimeout(unsigned int c) override
    {
        calls.push_back("timeout " + std::to_string(c));
        // Kept so the test can prove which thread delivered the time-out.
        timeoutThread = std::this_thread::get_id();
    }
    void HandleAnswer(const Notify::Common::Answer& a) override
    {
        calls.push_back("answer " + std::to_string(a.questionId) + " " + std::to_string(a.answer));
    }
    void HandleGetAvatarId(unsigned int c, const Notify::Common::AvatarIdentity& who) override
    {
        calls.push_back("avatar " + std::to_string(c) + " " + std::to_string(who.avatarId));
    }
    void HandleMessage(const Chat::Message& message, bool isLocal) override
    {
        // A remote message "hi" is stored as "line hi", and as "line hi gm" when the game-master
        // flag is set.
        calls.push_back(std::string(isLocal ? "local " : "line ") + message.message
                        + (message.gamemaster ? " gm" : ""));
    }
    void HandleError(const Chat::Message&) override { calls.push_back("chat error"); }
    void HandleReply(unsigned int correlator, unsigned int code) override
    {
        calls.push_back("reply " + std::to_string(correlator) + " " + std::to_string(code));
    }
    std::vector<std::string> calls;
    std::thread::id timeoutThread;
};

// Only completion is recorded. A failed or dropped connection therefore shows up as PumpUntil
// running out of time, not as an error of its own.
class MainStreamUp : public NET::ConnectionHandler
{
public:
    void ConnectionError(std::uint32_t) override {}
    void ConnectionAttemptFailed(std::uint32_t) override {}
    void ConnectionDrop(std::uint32_t) override {}
    void ConnectionComplete(std::uint32_t) override { complete = true; }
    bool complete = false;
};

class CommunityLoopbackTest : public ::testing::Test, private LayerStarted
{
protected:
    // Drives both ends of the loopback from the calling thread until the condition holds. The
    // condition is tested before the first round, so one that is already true costs no pumping.
    // After 20 seconds it returns false, which the callers turn into a fatal assertion.
    bool PumpUntil(const std::function<bool()>& condition)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!condition()) {
            if (std::chrono::steady_clock::now() > end)
                return false;
            NETTEST::PumpMainConnection(connection);
            // Waits at most 1000 microseconds for socket events, so an idle services side does not
            // hold up the client side.
            services.HandleEvents(ACE_Time_Value(0, 1000));
            services.HandleQueuedMessages();
        }
        return true;
    }

    // Compares whole texts, not parts of them: "line hi zone" does not match a stored "line hi
    // zone gm". The zone copy check at the end depends on this.
    bool Heard(const std::string& call) const
    {
        for (const std::string& one : listeners.calls) {
            if (one == call)
                return true;
        }
        return false;
    }

    // The true flag makes the reactor delete the select implementation it is given. It is declared
    // before the services interface, which holds its address, and so is destroyed after it.
    ACE_Reactor servicesReactor{new ACE_Select_Reactor, true};
    NET::ClientServerNetworkInterface services{&servicesReactor};
    NET::MtClientServerNetworkInterface connection;
    MainStreamUp up;
    Listeners listeners;
    // Filled by the canned rows in order of arrival, as service code and command, for example "NOT
    // 51".
    std::vector<std::string> requests;
};

// Runs in three stages on one connection: answered requests, a question left to time out, then a
// duplicated peer message. The listener's list is cleared between stages, so each stage checks its
// own calls.
TEST_F(CommunityLoopbackTest, ServicesAnswerAndAPeerDeliversAZoneCopy)
{
    // "NOT": questions are answered 1, look-ups name avatar 77. "MEW": every
    // activity gets reply code 0.
    services.AddMessageHandler(new CannedService(
        &services, 51, [&](std::uint32_t stream, const NET::RefCountedMessage& message, const std::string& service) {
            requests.push_back(service + " 51");
            Notify::Common::Question question;
            message.Read(question);
            // The question's id is copied from the request, because the client's answer callback
            // reports that id and the test compares it with what Ask returned.
            const ServiceAnswer answer{900, question.id, 1};
            NET::Message reply = Reply("NOT", 214, DataOf(answer), 0);
            services.PushMessageToStream(stream, reply);
        }));
    services.AddMessageHandler(new CannedService(
        &services, 168, [&](std::uint32_t stream, const NET::RefCountedMessage& message, const std::string& service) {
            requests.push_back(service + " 168");
            Notify::Common::AvatarIdentity who;
            who.avatarId = 77;
            // The request body is read as the name alone; the reply sends the same name back with
            // avatar id 77 added.
            message.Read(who.name);
            NET::Message reply = Reply("NOT", 168, DataOf(who), message.GetSessionLayer().GetCorrelator());
            services.PushMessageToStream(stream, reply);
        }));
    services.AddMessageHandler(new CannedService(
        &services, 97, [&](std::uint32_t stream, const NET::RefCountedMessage& message, const std::string& service) {
            requests.push_back(service + " 97");
            // The body is a single 32-bit zero, the reply code that the listener later reports as
            // "reply <correlator> 0".
            NET::Message reply =
                Reply("MEW", 103, DataOf(std::uint32_t(0)), message.GetSessionLayer().GetCorrelator());
            services.PushMessageToStream(stream, reply);
        }));
    // Port 0 lets the system choose a free port, so parallel runs do not collide. The chosen port
    // is read back from this address after ListenTCP.
    ACE_INET_Addr listening(static_cast<u_short>(0), "127.0.0.1");
    ASSERT_TRUE(services.ListenTCP(listening, 4, nullptr, nullptr));
    // The call returns before the connection is up. A non-zero stream id only means the attempt
    // has begun; completion arrives through the handler while pumping.
    const std::uint32_t main = connection.ConnectNonBlocking(ACE_INET_Addr(listening.get_port_number(), "127.0.0.1"),
                                                             0x20000, 0x20000, &up, false, nullptr);
    ASSERT_NE(main, 0u);
    ASSERT_TRUE(PumpUntil([&] { return up.complete; }));

    // Every client of the main connection on one table, none replacing another.
    TST::LogCapture capture;
    ZoneManagement::Client zone;
    zone.SetServiceCode("Z12");
    zone.SetP2pClient(new P2P::P2pClient(&connection, main, 0, 20000));
    Notify::Client::Client notify(&listeners);
    notify.Initialize(&connection, main);
    Chat::Client chat(&zone, &listeners);
    chat.SetAvatarId(42);
    chat.Initialize(&connection, main);
    Inventory::Client::InventoryClient inventory;
    inventory.Initialize(&connection, main);
    LocationService::EndClient::Client location;
    location.Initialize(main, &connection, nullptr);
    // This client and the achievement client are given the interface and stream first, and
    // register their handlers in a separate last step.
    Friend::Client friends;
    friends.SetNetworkInterface(&connection);
    friends.SetStreamId(main);
    friends.RegisterHandlers();
    Achievement::Client achievements;
    achievements.SetNetworkInterface(&connection);
    achievements.SetStreamId(main);
    achievements.RegisterHandlers();
    // The exchange client accepts a null listener: its handlers still run but forward nothing.
    Exchange::Client exchange(nullptr);
    exchange.Initialize(&connection, main);
    // The capture was opened before the first client was bound, so a handler replaced by any of
    // these registrations would appear among its entries.
    for (const TST::LogEntry& entry : capture.Entries())
        EXPECT_EQ(entry.message.find("Warning : Replacing MessageHandler for filter ["), std::string::npos)
            << entry.message;

    const unsigned int question = notify.Ask(5, 6, 60000);
    const unsigned int lookUp = notify.GetAvatarId("bob");
    const unsigned int activity = chat.SetActivity("Tennis");
    // One callback is expected for each of the three requests. The test is for equality, so an
    // extra call in the same round would keep it from passing.
    ASSERT_TRUE(PumpUntil([&] { return listeners.calls.size() == 3; }));
    // Also checks that the requests reached the services in the order they were made, each under
    // the service code of its client.
    EXPECT_EQ(requests, (std::vector<std::string>{"NOT 51", "NOT 168", "MEW 97"}));
    EXPECT_TRUE(Heard("answer " + std::to_string(question) + " 1"));
    EXPECT_TRUE(Heard("avatar " + std::to_string(lookUp) + " 77"));
    EXPECT_TRUE(Heard("reply " + std::to_string(activity) + " 0"));
    EXPECT_EQ(notify.CountPendingRequests(), 0u);

    // A question's time-out fires on the network thread and is heard on this one.
    listeners.calls.clear();
    const unsigned int unanswered = notify.Ask(0, 0, 1);
    // The services are not pumped between the question and this registration, so the question
    // meets this silent row and is not answered. Its time-out is then the only way it can end.
    services.AddMessageHandler(new CannedService(
        &services, 51, [&](std::uint32_t, const NET::RefCountedMessage&, const std::string&) {}));
    ASSERT_TRUE(PumpUntil([&] { return Heard("timeout " + std::to_string(unanswered)); }));
    EXPECT_EQ(listeners.timeoutThread, std::this_thread::get_id());
    EXPECT_EQ(notify.CountPendingRequests(), 0u);
    // Drops the time-out text, so the final count covers the peer's messages alone.
    listeners.calls.clear();

    // A peer's zone copy over UDP: taken once, without the game-master flag.
    const std::uint32_t peer = services.ConnectUDP(
        ACE_INET_Addr(zone.GetP2pClient()->GetListeningPort(), "127.0.0.1"));
    ASSERT_NE(peer, 0u);
    Chat::Message line;
    line.type = Chat::Zone;
    line.avatarId = 50;
    line.message = "hi zone";
    // Set on purpose: the flag comes from a peer, and the checks below expect the listener to
    // receive the line without it.
    line.gamemaster = true;
    NET::Message copy;
    copy.Create();
    copy.GetApplicationLayer().AddMessage(99, DataOf(line));
    // For a zone copy the correlator serves as the sender's sequence number, the 3 that appears in
    // the expected log line.
    copy.GetSessionLayer().SetCorrelator(3);
    services.PushMessageToStream(peer, copy);
    // The clone keeps correlator 3 and avatar 50, which makes the second message a repeat of the
    // first.
    NET::Message again = copy.Clone(true);
    services.PushMessageToStream(peer, again);
    // Waits for the drop of the second copy as well as the delivery of the first. Without the log
    // condition, the count below could be taken before the duplicate had been handled.
    ASSERT_TRUE(PumpUntil([&] {
        return Heard("line hi zone")
               && capture.Contains("Avatar[0] receive old sequence number 3 from avatar[50], dropping message");
    }));
    EXPECT_FALSE(Heard("line hi zone gm"));
    EXPECT_EQ(listeners.calls.size(), 1u);
    services.CloseAll();
}

} // namespace
