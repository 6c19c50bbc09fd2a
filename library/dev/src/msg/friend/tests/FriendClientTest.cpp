/*
 * Drives the friend client against a recording connection and a hand-run clock, so requests,
 * replies and time-outs can be checked without waiting in real time. Requests are read back from
 * the connection; replies go in through Deliver, pass the registered handlers and end as text
 * lines in the listener. Time-outs come from the clock whose reactor the connection uses, and
 * reach the listener as replies too. Each test gets a new client bound to stream 4, so correlators
 * start again at 1.
 */
#include "library/dev/src/msg/friend/FriendClient.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "library/dev/src/net/Serializer.h"
#include "library/dev/src/net/testing/ManualTimerClock.h"
#include "library/dev/src/net/testing/RecordingClientInterface.h"
#include "library/dev/src/testsupport/LogCapture.h"

namespace {

// Turns each callback into one string, so a single vector shows both the calls and their order. A
// list is noted by its size, not its ids: three ids under correlator 2 give "list 2 3".
class RecordingFriendListener : public Friend::RequestHandler
{
public:
    void HandleReply(unsigned int c, unsigned int code) override
    {
        calls.push_back("reply " + std::to_string(c) + " " + std::to_string(code));
    }
    void HandleFriendList(unsigned int c, const std::vector<std::uint32_t>& ids) override
    {
        calls.push_back("list " + std::to_string(c) + " " + std::to_string(ids.size()));
    }
    std::vector<std::string> calls;
};

// Encodes a value as a reply body, version word included. The length is passed on because the
// bytes may hold zeros.
template <class T>
std::string BodyOf(const T& value)
{
    NET::Data body;
    NET::Serializer::ToData(value, body);
    return std::string(body.GetBytes(), body.GetSize());
}

constexpr std::uint32_t kFriendStream = 4;

class FriendClientTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        client->SetNetworkInterface(&connection);
        client->SetStreamId(kFriendStream);
        client->SetListener(&listener);
        client->RegisterHandlers();
    }

    // Queues one message and handles it at once, so its effects are visible on return. Correlator
    // 0 leaves the session header without one. The port follows the stream: 7004 for stream 4.
    void Deliver(std::uint8_t type, const std::string& body, std::uint32_t correlator,
                 std::uint32_t streamId = kFriendStream)
    {
        NET::Message packet;
        if (correlator != 0)
            packet.GetSessionLayer().SetCorrelator(correlator);
        packet.GetApplicationLayer().AddMessage(type, NET::Data(static_cast<unsigned int>(body.size()), body.data()));
        ASSERT_TRUE(connection.Inject(streamId, NETTEST::LoopbackAddress(static_cast<std::uint16_t>(7000 + streamId)),
                                      packet));
        connection.HandleQueuedMessages();
    }

    // Members die in reverse order, so the client goes before the listener, connection and clock
    // it is bound to.
    NETTEST::ManualTimerClock clock{true};
    NETTEST::RecordingClientInterface connection{clock.GetReactor()};
    RecordingFriendListener listener;
    std::unique_ptr<Friend::Client> client = std::make_unique<Friend::Client>();
    TST::LogCapture capture;
};

TEST_F(FriendClientTest, RequestsCarryTheServiceCodeANewCorrelatorAndTheirBody)
{
    EXPECT_EQ(client->RequestFriendList(), 1u);
    EXPECT_EQ(client->AddFriendInCache(11), 2u);
    EXPECT_EQ(client->AddFriendInDB(12), 3u);
    // An id the set does not hold is still asked for.
    EXPECT_EQ(client->RemoveFriend(99), 4u);

    const std::vector<NETTEST::SentPacket> sent = connection.GetSent();
    ASSERT_EQ(sent.size(), 4u);
    const std::uint8_t commands[] = {26, 30, 66, 31};
    const std::string bodies[] = {"", BodyOf(std::uint32_t{11}), BodyOf(std::uint32_t{12}), BodyOf(std::uint32_t{99})};
    for (std::size_t i = 0; i < sent.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(sent[i].streamId, kFriendStream);
        EXPECT_EQ(sent[i].serviceCode, "FRI");
        EXPECT_EQ(sent[i].correlator, i + 1);
        ASSERT_EQ(sent[i].messages.size(), 1u);
        EXPECT_EQ(sent[i].messages[0].first, commands[i]);
        EXPECT_EQ(sent[i].messages[0].second, bodies[i]);
    }
    // Only AddFriendInCache edits the set here; 12 went out as a request and left no local trace.
    EXPECT_EQ(client->GetFriends(), std::set<std::uint32_t>{11});
    EXPECT_EQ(client->CountPendingRequests(), 4u);
}

TEST_F(FriendClientTest, UnboundRequestsReturnZeroButStillEditTheSet)
{
    Friend::Client unbound;
    EXPECT_EQ(unbound.RequestFriendList(), 0u);
    EXPECT_EQ(unbound.AddFriendInCache(5), 0u);
    // An interface alone is not enough: with stream id 0 nothing is sent and no request is
    // pending.
    unbound.SetNetworkInterface(&connection);
    EXPECT_EQ(unbound.AddFriendInCache(6), 0u) << "stream id 0";
    EXPECT_EQ(unbound.GetFriends(), (std::set<std::uint32_t>{5, 6}));
    EXPECT_EQ(connection.CountSent(), 0u);
    EXPECT_EQ(unbound.CountPendingRequests(), 0u);
}

TEST_F(FriendClientTest, EachListAnswerCancelsOnlyItsOwnTimer)
{
    const unsigned int first = client->RequestFriendList();
    const unsigned int second = client->RequestFriendList();
    ASSERT_EQ(second, first + 1);

    // Answering the second request first shows that the timer is found by correlator, not by age.
    Deliver(26, BodyOf(std::vector<std::uint32_t>{7, 8, 9}), second);
    EXPECT_EQ(client->CountPendingRequests(), 1u);
    EXPECT_EQ(client->GetFriends(), (std::set<std::uint32_t>{7, 8, 9}));
    EXPECT_TRUE(capture.Contains("Receive Friends[3]", "DEBUG"));

    // Seven steps of 10000 pass the time-out of request 1, which arrives as HandleReply with code
    // 3.
    clock.RunFor(70000, 10000);
    EXPECT_EQ(listener.calls, (std::vector<std::string>{"list 2 3", "reply 1 3"}));
    EXPECT_EQ(capture.Count("Timeout [Correlator 1]", "ERROR"), 1);
    EXPECT_EQ(capture.Count("Timeout [Correlator 2]"), 0);
}

TEST_F(FriendClientTest, AnEmptyListEmptiesTheSet)
{
    client->AddFriendInCache(3);
    const unsigned int c = client->RequestFriendList();
    // The received list replaces the set instead of being merged into it, so the cached 3 goes.
    Deliver(26, BodyOf(std::vector<std::uint32_t>{}), c);
    EXPECT_TRUE(client->GetFriends().empty());
    EXPECT_EQ(listener.calls, std::vector<std::string>{"list 2 0"});
}

TEST_F(FriendClientTest, AReplyAfterItsTimeOutIsReportedASecondTime)
{
    const unsigned int c = client->RemoveFriend(4);
    clock.RunFor(60000, 10000);
    EXPECT_EQ(capture.Count("Timeout [Correlator " + std::to_string(c) + "]", "ERROR", "Quarrow.FRI"), 1);
    // The request is no longer pending, yet the late answer still reaches the listener: code 3
    // first, then 0.
    Deliver(37, BodyOf(std::uint32_t{0}), c);
    // An answer without a correlator is reported under 0.
    Deliver(37, BodyOf(std::uint32_t{2}), 0);
    EXPECT_EQ(listener.calls, (std::vector<std::string>{"reply 1 3", "reply 1 0", "reply 0 2"}));
    EXPECT_EQ(client->CountPendingRequests(), 0u);
}

TEST_F(FriendClientTest, BadBodiesAreLoggedAndChangeNothing)
{
    client->AddFriendInCache(3);
    const unsigned int c = client->RequestFriendList();
    // Four bytes are the version word alone, so the list fails at its count and the reply at its
    // code.
    Deliver(26, BodyOf(std::uint32_t{0}).substr(0, 4), c);
    Deliver(37, BodyOf(std::uint32_t{0}).substr(0, 4), c);
    // A count far past the body's end.
    Deliver(26, BodyOf(std::uint32_t{0xFFFFFFF0u}), c);
    EXPECT_EQ(capture.Count("Exception [Read Failed: std::vector]", "ERROR"), 1);
    // The missing reply code, and the first id of the over-long list.
    EXPECT_EQ(capture.Count("Exception [Read Failed: U32]", "ERROR"), 2);
    EXPECT_EQ(client->GetFriends(), std::set<std::uint32_t>{3});
    EXPECT_TRUE(listener.calls.empty());
}

TEST_F(FriendClientTest, PeerStreamsAndAGoneClientReachNoListener)
{
    const unsigned int c = client->RequestFriendList();
    Deliver(26, BodyOf(std::vector<std::uint32_t>{1}), c, 9);
    Deliver(37, BodyOf(std::uint32_t{0}), c, 9);
    EXPECT_EQ(capture.Count("Refusing [FRI] GetFriendList from streamId 9: not the service stream", "WARN"), 1);
    EXPECT_EQ(capture.Count("Refusing [FRI] Reply from streamId 9: not the service stream", "WARN"), 1);
    EXPECT_EQ(client->CountPendingRequests(), 1u) << "a peer cannot cancel a request";

    // The handlers stay registered and the request was still pending, so neither may reach into
    // the destroyed client.
    client.reset();
    Deliver(37, BodyOf(std::uint32_t{0}), c);
    clock.RunFor(70000, 10000);
    EXPECT_TRUE(listener.calls.empty());
}

} // namespace
