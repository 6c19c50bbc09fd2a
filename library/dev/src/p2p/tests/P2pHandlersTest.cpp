/*
 * Feeds messages to the handlers that a P2pClient registers and checks what they change in the
 * client, its server records and the recorded traffic. A message is looked up by type in the
 * connection's table and handed over with the stream it supposedly came from; that stream matters,
 * because some orders are accepted from the main stream alone. The second half follows a broadcast
 * server from its announcement through the acknowledgement, held messages and the TCP link. Timers
 * run on a manual clock, so resends happen when a test asks for them.
 */
#include "library/dev/src/p2p/P2pMessageHandlers.h"

#include <algorithm>
#include <cstdint>
#include <list>
#include <string>
#include <vector>

#include <ace/INET_Addr.h>
#include <ace/Reactor.h>
#include <gtest/gtest.h>

#include "library/dev/src/net/Network.h"
#include "library/dev/src/net/Serializer.h"
#include "library/dev/src/net/testing/ManualTimerClock.h"
#include "library/dev/src/p2p/ClientInfo.h"
#include "library/dev/src/p2p/DiffusionListState.h"
#include "library/dev/src/p2p/MsgBufferRepository.h"
#include "library/dev/src/p2p/MsgFactory.h"
#include "library/dev/src/p2p/NewClientBuffer.h"
#include "library/dev/src/p2p/P2pClient.h"
#include "library/dev/src/p2p/P2pMessages.h"
#include "library/dev/src/p2p/ServerInfo.h"
#include "library/dev/src/p2p/tests/support/P2pFixtures.h"
#include "library/dev/src/testsupport/LogCapture.h"

namespace {

// The stream of the zone server. Any other number in these tests plays a peer.
const std::uint32_t kMain = 3;

// The address differs from loopback on purpose, so a test can tell the address a peer claims from
// the one its stream really has.
P2P::ClientInfo PeerInfo(std::uint32_t id, const std::list<std::uint32_t>& lists)
{
    return P2P::ClientInfo(id, 0x0a000001, 4000, 6, lists, 9);
}

// Packs a body as the single entry of a fresh message. Create has to come before the application
// layer is used.
template <class Body>
NET::Message MessageOf(std::uint8_t type, const Body& body)
{
    NET::Data data;
    NET::Serializer::ToData(body, data);
    NET::Message message;
    message.Create();
    message.GetApplicationLayer().AddMessage(type, data);
    return message;
}

// A member instead of a call in a constructor body, so that it runs before the members declared
// after it.
struct NetworkUp
{
    NetworkUp() { NET::Initialize(); }
};

// The order of members is a requirement: start-up replaces the process-wide reactor, so the manual
// one must follow it, the connection then takes that reactor, and the client registers its
// handlers with the connection.
class P2pHandlersTest : public ::testing::Test
{
protected:
    NetworkUp up;
    // Process-wide: the interface runs its timers on that reactor.
    NETTEST::ManualTimerClock timers{true};
    P2PTEST::RecordingServerInterface connection{timers.GetReactor()};
    P2P::P2pClient client{&connection, kMain, 0, 20000};
    const P2P::MsgFactory& factory = P2P::MsgFactory::GetInstance();

    void Deliver(std::uint32_t streamId, const NET::Message& message)
    {
        // The type of the first entry selects the handler, so the message must hold at least one
        // entry. A missing handler ends this helper with a failure, while the calling test goes
        // on.
        const std::uint8_t type = message.GetApplicationLayer().GetMessages().front().first;
        NET::MessageHandler* const handler = connection.GetMessageHandler(type);
        ASSERT_NE(handler, nullptr);
        // Index 0 points the wrapper at the first entry, the one whose type was looked up.
        handler->HandleMessage(streamId, NET::RefCountedMessage(message, 0));
    }

    // For bodies the factory would not produce. The type must have a registered handler, since the
    // pointer is used directly.
    void DeliverBytes(std::uint32_t streamId, std::uint8_t type, const std::string& body)
    {
        connection.GetMessageHandler(type)->HandleMessage(streamId, P2PTEST::Received(type, body));
    }

    // A real UDP stream on loopback whose remote end is that port.
    std::uint32_t LoopbackStream(std::uint16_t port)
    {
        // UDP needs no listener at the other end, so a stream with a known remote address can be
        // had without a second client. 0 stands for failure.
        return connection.ConnectUDP(ACE_INET_Addr(port, "127.0.0.1"));
    }

    // Builds the cases the handler tells apart: a list may have a member, the state may name a
    // broadcast server, and with neither it counts as empty. A default BroadcastServerId means
    // none.
    NET::Message State(const std::string& destination, const std::list<std::uint32_t>& ids,
                       const P2P::BroadcastServerId& bs, bool withMember)
    {
        P2P::DiffusionListState state(destination);
        for (std::uint32_t id : ids) {
            state.AddDiffusionList(id);
            if (withMember)
                state.AddMember(id, P2P::DiffusionListState::MemberPair(40, 0));
        }
        state.SetBroadcastServer(bs.serverStreamId, bs.ipAddress, bs.port);
        return factory.GenerateDiffusionListStateMsg(state);
    }
};

TEST_F(P2pHandlersTest, TheSevenHandlersAreRegistered)
{
    // The cast gives null both for a missing handler and for one of another class, so each line
    // checks the two at once.
    EXPECT_NE(dynamic_cast<P2P::RemoveClientMessageHandler*>(connection.GetMessageHandler(53)), nullptr);
    EXPECT_NE(dynamic_cast<P2P::OkConnectMessageHandler*>(connection.GetMessageHandler(54)), nullptr);
    EXPECT_NE(dynamic_cast<P2P::DiffusionListStateMessageHandler*>(connection.GetMessageHandler(200)), nullptr);
    EXPECT_NE(dynamic_cast<P2P::NewConnectMessageHandler*>(connection.GetMessageHandler(56)), nullptr);
    EXPECT_NE(dynamic_cast<P2P::KeepAliveMessageHandler*>(connection.GetMessageHandler(191)), nullptr);
    EXPECT_NE(dynamic_cast<P2P::RemoveDiffusionListHandler*>(connection.GetMessageHandler(50)), nullptr);
    EXPECT_NE(dynamic_cast<P2P::ConnectAckMessageHandler*>(connection.GetMessageHandler(188)), nullptr);
    for (std::uint8_t type : {50, 53, 54, 56, 188, 191, 200})
        EXPECT_FALSE(connection.GetMessageHandler(type)->GetHandleAtOnce());
}

TEST_F(P2pHandlersTest, RemoveDiffusionListUnsubscribesThisClientOrRemovesTheMember)
{
    client.Subscribe("ABC", 7);
    client.Subscribe("ABC", 8);
    // Tells the client that it is number 12 at this server. Without it the handler could not
    // recognise the later order naming 12 as its own.
    Deliver(kMain, factory.GenerateOkConnectMsg("ABC", 12));
    client.AddClient("ABC", 20, PeerInfo(5, {7, 8}));

    TST::LogCapture capture;
    // Id 5 is another member: it loses list 8 and keeps 7, while this client's own subscription to
    // 8 is untouched.
    Deliver(kMain, factory.GenerateRemoveDiffusionListMsg("ABC", 5, 8));
    EXPECT_TRUE(capture.Contains("Remove Client[5] Diff List[8]", "INFO", "Quarrow.P2P"));
    EXPECT_EQ(client.GetServerByDestination("ABC")->GetClientInfo(20).diffusionLists,
              (std::list<std::uint32_t>{7}));

    // The same message with this client's id ends its own subscription.
    Deliver(kMain, factory.GenerateRemoveDiffusionListMsg("ABC", 12, 8));
    EXPECT_TRUE(capture.Contains("Receive Unsubscribe[8] By Server", "INFO"));
    EXPECT_FALSE(client.HasDiffusionList("ABC", 8));
    EXPECT_TRUE(client.HasDiffusionList("ABC", 7));

    // No server: id 0 is this client's.
    Deliver(kMain, factory.GenerateRemoveDiffusionListMsg("XYZ", 0, 4));
    EXPECT_TRUE(capture.Contains("Unsubscribe from diffListId[4]", "DEBUG"));

    // Only the zone server may say so.
    Deliver(20, factory.GenerateRemoveDiffusionListMsg("ABC", 12, 7));
    // The id and the list are correct; stream 20 is the reason for the refusal, and list 7 stays
    // subscribed.
    EXPECT_TRUE(capture.Contains("Refusing RemoveDiffusionListMessage from streamId 20: not the service stream", "WARN",
                                 "Quarrow.P2P"));
    EXPECT_TRUE(client.HasDiffusionList("ABC", 7));
}

TEST_F(P2pHandlersTest, RemoveClientDropsTheMemberFromEveryList)
{
    client.Subscribe("ABC", 7);
    client.Subscribe("ABC", 8);
    client.AddClient("ABC", 20, PeerInfo(5, {8, 7}));
    P2P::RemoveClientMessage body;
    body.clientId = 5;
    body.destination = "ABC";
    // The body names a client and a destination but no list, so the member leaves both 7 and 8.
    // Its stream is closed once, not once per list.
    Deliver(kMain, MessageOf(P2P::kRemoveClient, body));
    EXPECT_EQ(client.GetStreamId("ABC", 5), 0u);
    EXPECT_EQ(connection.closed, (std::vector<std::uint32_t>{20}));
}

TEST_F(P2pHandlersTest, OkConnectRecordsTheIdAndSetsTheServer)
{
    // Arrives before any subscription. The id is remembered under the destination, but no server
    // record is created for it.
    Deliver(kMain, factory.GenerateOkConnectMsg("ABC", 12));
    EXPECT_EQ(client.GetClientIdByDestination()["ABC"], 12u);
    EXPECT_TRUE(client.GetServers().empty());
    // A later answer replaces the earlier id.
    Deliver(kMain, factory.GenerateOkConnectMsg("ABC", 13));
    EXPECT_EQ(client.GetClientIdByDestination()["ABC"], 13u);

    client.Subscribe("XYZ", 1);
    // Here the server record exists already, so the id has to reach it and the client record
    // inside it as well as the map.
    Deliver(kMain, factory.GenerateOkConnectMsg("XYZ", 14));
    P2P::ServerInfo* const server = client.GetServerByDestination("XYZ");
    EXPECT_EQ(server->GetMyClientId(), 14u);
    EXPECT_EQ(server->GetOwnClientInfo().serverStreamId, 14u);
}

TEST_F(P2pHandlersTest, NewConnectAddsAnExpectedPeerAndBuffersOthers)
{
    client.Subscribe("ABC", 7);
    P2P::ServerInfo* const server = client.GetServerByDestination("ABC");
    // Nobody is connected yet, so the message just lands in the buffer of list 7.
    client.Broadcast(P2PTEST::Received('A', "held"));
    // Makes peer 5 an expected one: the zone server would have announced it, and a buffer is
    // waiting for it. Peer 6 gets no such assignment.
    server->GetMsgBufferRepository().AssignClientToDiffList(5, 7);
    const std::uint32_t expectedStream = LoopbackStream(4001);
    const std::uint32_t otherStream = LoopbackStream(4002);
    ASSERT_NE(expectedStream, 0u);
    connection.sent.clear();

    TST::LogCapture capture;
    // The peer names a list this client lacks before the one it holds.
    Deliver(expectedStream, factory.GenerateNewConnectMsg("ABC", PeerInfo(5, {9, 7})));
    // List 9 is unknown here and gets skipped. Looking at the first list alone would have treated
    // the peer as a stranger to list 7.
    EXPECT_TRUE(capture.Contains("Receive NewConnect On diffList[7] client[5]", "DEBUG"));
    EXPECT_EQ(client.GetStreamId("ABC", 5), expectedStream);
    // The address seen on the stream, not the one sent.
    EXPECT_EQ(server->GetClientInfo(expectedStream).ipAddress, 0x7f000001u);
    // Adding the peer hands over the held broadcast straight away.
    EXPECT_EQ(connection.TypesSentOn(expectedStream), (std::vector<std::uint8_t>{'A'}));

    // Peer 6 shares list 7 but was not announced. Its introduction is kept for later, it does not
    // become a member and receives nothing.
    Deliver(otherStream, factory.GenerateNewConnectMsg("ABC", PeerInfo(6, {7})));
    EXPECT_EQ(client.GetStreamId("ABC", 6), 0u);
    EXPECT_TRUE(server->ContainsClientNewConnectResponse(6));
    EXPECT_TRUE(connection.TypesSentOn(otherStream).empty());

    // Unknown lists of a known server are associated.
    Deliver(otherStream, factory.GenerateNewConnectMsg("ABC", PeerInfo(7, {11})));
    EXPECT_TRUE(client.HasDiffusionList("ABC", 11));
    EXPECT_TRUE(capture.Contains("No diffusion list found for new connect, associating to difflist[11]", "INFO"));
}

TEST_F(P2pHandlersTest, NewConnectWithoutListOrServerBuildsNothing)
{
    TST::LogCapture capture;
    // No server record for the destination means the message is dropped, and the peer cannot cause
    // one to be created.
    Deliver(20, factory.GenerateNewConnectMsg("ABC", PeerInfo(5, {7})));
    EXPECT_TRUE(client.GetServers().empty());
    client.Subscribe("ABC", 7);
    // The server is known now, but a peer without lists could not be filed anywhere, so it is not
    // even kept for later.
    Deliver(20, factory.GenerateNewConnectMsg("ABC", PeerInfo(5, {})));
    EXPECT_FALSE(client.GetServerByDestination("ABC")->ContainsClientNewConnectResponse(5));
    EXPECT_TRUE(capture.Contains("NewConnect from streamId[20] for unknown destination[4276672], dropped", "WARN"));
    EXPECT_TRUE(capture.Contains("NewConnect from streamId[20] names no diffusion list, dropped", "WARN"));
}

TEST_F(P2pHandlersTest, DiffusionListStates)
{
    client.Subscribe("ABC", 7);
    P2P::ServerInfo* const server = client.GetServerByDestination("ABC");
    TST::LogCapture capture;
    // Neither a member nor a broadcast server: nobody is left to receive from the buffer of list
    // 7, and it is destroyed.
    Deliver(kMain, State("ABC", {7}, P2P::BroadcastServerId(), false));
    EXPECT_TRUE(capture.Contains("diffListState is empty => DestroyAssociatedBuffer ", "DEBUG"));
    EXPECT_EQ(server->GetMsgBufferRepository().CountBuffers(), 0u);

    // Members but no broadcast server: lists joined, nothing opened.
    Deliver(kMain, State("ABC", {8}, P2P::BroadcastServerId(), true));
    EXPECT_TRUE(client.HasDiffusionList("ABC", 8));
    EXPECT_TRUE(capture.Contains("No broadcastServer found for diffListId[8]", "DEBUG"));
    EXPECT_EQ(client.GetStreamIdBS(), 0u);

    // A broadcast server alone is not empty; from a peer it opens nothing.
    P2P::BroadcastServerId bs;
    bs.serverStreamId = 77;
    bs.ipAddress = 0x7f000001;
    bs.port = 4100;
    // Taken beforehand to show that the peer's state adds no member for the broadcast server.
    const std::size_t members = server->GetClients().size();
    Deliver(20, State("ABC", {9}, bs, false));
    EXPECT_FALSE(client.HasDiffusionList("ABC", 9));
    EXPECT_EQ(server->GetClients().size(), members);
    EXPECT_EQ(client.GetStreamIdBS(), 0u);
    // Exactly the state just ignored from stream 20. From the main stream it joins list 9 and
    // records a stream to the server under it.
    Deliver(kMain, State("ABC", {9}, bs, false));
    EXPECT_TRUE(client.HasDiffusionList("ABC", 9));
    EXPECT_NE(server->GetBsStreamByDiffList().count(9), 0u);
}

TEST_F(P2pHandlersTest, KeepAliveTrueIsAnsweredTwiceFalseNotAtAll)
{
    Deliver(20, factory.GenerateKeepAliveMsg(false));
    EXPECT_TRUE(connection.sent.empty());
    // The same false as a raw body of one zero byte. The explicit length is needed, because a
    // plain literal would end at that byte.
    DeliverBytes(20, P2P::kKeepAlive, std::string("\x00", 1));
    EXPECT_TRUE(connection.sent.empty());
    Deliver(20, factory.GenerateKeepAliveMsg(true));
    // The answers carry false, which is never answered. If they carried true, two clients would
    // keep answering each other without end.
    ASSERT_EQ(connection.TypesSentOn(20), (std::vector<std::uint8_t>{191, 191}));
    for (const auto& sent : connection.sent) {
        NET::RefCountedMessage answer(sent.second, 0);
        // Starts as true, so the expectation below holds only if the value was really read from
        // the answer.
        bool requested = true;
        ASSERT_TRUE(answer.Read(requested));
        EXPECT_FALSE(requested);
    }
}

TEST_F(P2pHandlersTest, UndecodableBodiesLogTheirErrors)
{
    client.Subscribe("ABC", 7);
    TST::LogCapture capture;
    // Shorter than the version word.
    const std::string junk("\x01\x00", 2);
    // Each row pairs a type with its own error text, because the handlers word them differently.
    const struct
    {
        std::uint8_t type;
        const char* text;
    } rows[] = {
        {P2P::kRemoveDiffusionList, "Error during RemoveDiffusionListHandler deserialization"},
        {P2P::kRemoveClient, "Error during RemoveClientMessage deserialization"},
        {P2P::kOkConnect, "Error during OkConnectMessage deserialization"},
        {P2P::kNewConnect, "Error during NewConnectMessage deserialization"},
        {P2P::kDiffusionListState, "Error during diffListStateMsg deserialization"},
    };
    for (const auto& row : rows) {
        DeliverBytes(kMain, row.type, junk);
        EXPECT_TRUE(capture.Contains(row.text, "ERROR", "Quarrow.P2P")) << row.text;
    }
    DeliverBytes(kMain, P2P::kConnectAck, junk);
    EXPECT_TRUE(capture.Contains("Error during ConnectAckMessage deserialization", "ERROR"));
    // After all the broken bodies the subscription is as before: a body that fails to decode
    // changes nothing.
    EXPECT_TRUE(client.HasDiffusionList("ABC", 7));
}

TEST_F(P2pHandlersTest, HandlersOfAGoneClientDropTheirMessages)
{
    {
        // A second client on the same connection replaces the handlers in the table. When it goes,
        // its handlers stay behind, so the message below does not fall back to the fixture's
        // client, whose id stays 0.
        P2P::P2pClient first(&connection, kMain, 0, 20000);
        first.Subscribe("ABC", 7);
    }
    // The handlers of the latest client are the table's.
    Deliver(kMain, factory.GenerateOkConnectMsg("ABC", 12));
    EXPECT_EQ(client.GetClientIdByDestination()["ABC"], 0u);
    // An empty weak pointer is the same situation without the table: locking it gives nothing, and
    // the handler logs and returns.
    P2P::OkConnectMessageHandler orphan(&connection, std::weak_ptr<P2P::P2pClient>());
    TST::LogCapture capture;
    orphan.HandleMessage(kMain, NET::RefCountedMessage(factory.GenerateOkConnectMsg("ABC", 12), 0));
    EXPECT_TRUE(capture.Contains("Dropping OkConnectMessage: its client is gone", "DEBUG"));
}

// Adds a broadcast server on loopback and the steps that lead to it. The contact has two separate
// channels: a UDP stream found per diffusion list and one TCP link for the whole client.
class P2pBroadcastServerTest : public P2pHandlersTest
{
protected:
    P2P::BroadcastServerId bs = Bs(77, 4100);
    P2P::ServerInfo* server = nullptr;

    static P2P::BroadcastServerId Bs(std::uint32_t id, std::uint16_t port)
    {
        P2P::BroadcastServerId one;
        one.serverStreamId = id;
        one.ipAddress = 0x7f000001;
        one.port = port;
        return one;
    }

    // Subscribed to 7, OkConnect 12, the state naming the broadcast server.
    std::uint32_t Assigned()
    {
        // The order counts. Subscribing creates the server record, the OkConnect gives this client
        // its id, and only then does the state announce the broadcast server to connect to. The
        // server pointer must not be used once the last list is unsubscribed. The result is 0 if
        // no stream was recorded for list 7.
        client.Subscribe("ABC", 7);
        Deliver(kMain, factory.GenerateOkConnectMsg("ABC", 12));
        server = client.GetServerByDestination("ABC");
        Deliver(kMain, State("ABC", {7}, bs, false));
        return server->GetBsStreamByDiffList()[7];
    }

    // The acknowledgement uses the layout of a NewConnect under another type. The destination is
    // enough, because the stream it is delivered on says which server answered.
    NET::Message Ack() const
    {
        P2P::NewConnectMessage body;
        body.destination = "ABC";
        return MessageOf(P2P::kConnectAck, body);
    }
};

TEST_F(P2pBroadcastServerTest, HeldBroadcastsReachTheServerInOnePacketAfterItsAck)
{
    const std::uint32_t stream = Assigned();
    ASSERT_NE(stream, 0u);
    EXPECT_EQ(connection.TypesSentOn(stream), (std::vector<std::uint8_t>{P2P::kNewConnect}));
    EXPECT_EQ(server->GetClientInfo(stream).serverStreamId, 77u);

    TST::LogCapture capture;
    for (const char* text : {"one", "two", "three"})
        client.Broadcast(P2PTEST::Received('A', text));
    // All three are held, but the timer is scheduled once: a running timer is not armed again by
    // the next message.
    EXPECT_EQ(capture.Count("Buffer message for BS", "DEBUG"), 3u);
    EXPECT_EQ(capture.Count("BSAckTimer Schedule", "DEBUG"), 1u);
    EXPECT_EQ(connection.TypesSentOn(stream).size(), 1u);

    // Resent every 2000 ms until the answer.
    timers.RunFor(2000, 100);
    EXPECT_TRUE(capture.Contains("Resend Connect to BS[" + std::to_string(stream) + "]", "DEBUG"));
    EXPECT_EQ(connection.TypesSentOn(stream), (std::vector<std::uint8_t>{P2P::kNewConnect, P2P::kNewConnect}));

    // The answer releases what was held: a single packet with three entries in the order of the
    // broadcasts.
    Deliver(stream, Ack());
    ASSERT_EQ(connection.sent.back().first, stream);
    const auto& entries = connection.sent.back().second.GetApplicationLayer().GetMessages();
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(P2PTEST::BytesOf(entries[0].second), "one");
    EXPECT_EQ(P2PTEST::BytesOf(entries[2].second), "three");

    // Acknowledged: sent straight on, and the timer stops at its next expiry.
    client.Broadcast(P2PTEST::Received('A', "four"));
    EXPECT_EQ(P2PTEST::BytesOf(connection.sent.back().second.GetApplicationLayer().GetMessages()[0].second), "four");
    // The acknowledgement itself does not stop the timer. It finds nothing awaiting an answer when
    // it next expires, and cancels itself then.
    timers.RunFor(2000, 100);
    EXPECT_TRUE(capture.Contains("BSAckTimer Cancel", "DEBUG"));
    EXPECT_FALSE(client.IsBSAckTimerActive());

    // A later held message arms it again.
    server->BufferMsgForBS(stream, 'B', NET::Data());
    // The second schedule shows that the cancelled state was really cleared; otherwise this
    // message would wait without a timer.
    EXPECT_EQ(capture.Count("BSAckTimer Schedule", "DEBUG"), 2u);
}

TEST_F(P2pBroadcastServerTest, HeldMessagesOfOneStreamAreCapped)
{
    const std::uint32_t stream = Assigned();
    TST::LogCapture capture;
    // 1024 + 2 = 1026 messages, so the two oldest fall out and 1024 remain. The limit applies per
    // stream, and both overflows together give one warning.
    for (std::size_t i = 0; i < P2P::ServerInfo::kMaxHeldForBS + 2; ++i)
        server->BufferMsgForBS(stream, 'A', NET::Data(1, "x"));
    EXPECT_EQ(server->GetBsPendingMessages().count(stream), P2P::ServerInfo::kMaxHeldForBS);
    EXPECT_EQ(capture.Count("Messages held for BS[" + std::to_string(stream) + "] exceed 1024, dropping the oldest",
                            "WARN"),
              1u);
}

TEST_F(P2pBroadcastServerTest, DisconnectDropsTheAwaitingStream)
{
    const std::uint32_t stream = Assigned();
    client.Broadcast(P2PTEST::Received('A', "held"));
    // List 7 is the only one, so the server record goes too, together with the held message and
    // the stream still waiting for its answer.
    client.Unsubscribe("ABC", 7);
    EXPECT_NE(std::find(connection.closed.begin(), connection.closed.end(), stream), connection.closed.end());
    EXPECT_EQ(client.GetServerByDestination("ABC"), nullptr);
    TST::LogCapture capture;
    // The timer was left running. Its expiry must find no stream to resend to and then end the
    // timer.
    timers.RunFor(2000, 100);
    EXPECT_FALSE(capture.Contains("Resend Connect to BS[" + std::to_string(stream) + "]", "DEBUG"));
    EXPECT_FALSE(client.IsBSAckTimerActive());
}

TEST_F(P2pBroadcastServerTest, UnreachableServerRecordsNothing)
{
    // The limited broadcast address, to which an ordinary connect fails, so the handler gets no
    // stream.
    bs.ipAddress = 0xffffffff;
    client.Subscribe("ABC", 7);
    server = client.GetServerByDestination("ABC");
    Deliver(kMain, State("ABC", {7}, bs, false));
    EXPECT_TRUE(server->GetBsStreamByDiffList().empty());
    EXPECT_TRUE(server->GetBsAwaitingAck().empty());
    // Stream 0 marks a failed connect. A record under that key would mean the handler had gone on
    // as if it were a stream.
    EXPECT_EQ(server->GetClientInfo(0), P2P::ClientInfo());
}

TEST_F(P2pBroadcastServerTest, TcpBufferWaitsForTheLinkAndOneLinkServesOneAddress)
{
    // Queued before any broadcast server is known, so it has to survive until a link exists.
    client.BufferizeTCPMessageToBroadcastServer(P2PTEST::Received('S', "spawn"));
    Assigned();
    const std::uint32_t link = client.GetStreamIdBS();
    ASSERT_NE(link, 0u);
    // A link that has an id is not yet usable: the message stays queued until completion is
    // reported.
    EXPECT_TRUE(connection.TypesSentOn(link).empty());
    EXPECT_EQ(client.CountTCPBuffered(), 1u);

    client.TCPConnectionComplete(link);
    EXPECT_TRUE(client.IsConnectedToBS());
    EXPECT_EQ(connection.TypesSentOn(link), (std::vector<std::uint8_t>{'S'}));

    // A second list at the same address: the same link, the buffer at once.
    client.BufferizeTCPMessageToBroadcastServer(P2PTEST::Received('T', "more"));
    client.Subscribe("ABC", 8);
    P2P::BroadcastServerId second = Bs(78, 4100);
    // Server 78 has another id but the same address and port, so the link is reused. As it is
    // already complete, the queued T goes out at once instead of waiting for a completion that
    // would not come again.
    Deliver(kMain, State("ABC", {8}, second, false));
    EXPECT_EQ(client.GetStreamIdBS(), link);
    EXPECT_EQ(connection.TypesSentOn(link), (std::vector<std::uint8_t>{'S', 'T'}));

    // A drop of any stream clears the flag; what comes then waits.
    connection.closed.clear();
    // Completion of an unrelated stream must not disturb the connected state.
    client.TCPConnectionComplete(link + 1000);
    EXPECT_TRUE(client.IsConnectedToBS());
    P2P::TCPConnectionHandler events(&client);
    events.ConnectionDrop(link + 1000);
    EXPECT_FALSE(client.IsConnectedToBS());
    // The link's id still exists, but the flag decides: the message is queued and leaves when
    // completion is reported again.
    client.SendTCPMessageToBroadcastServer(P2PTEST::Received('U', "late"));
    EXPECT_EQ(client.CountTCPBuffered(), 1u);
    events.ConnectionComplete(link);
    EXPECT_EQ(connection.TypesSentOn(link), (std::vector<std::uint8_t>{'S', 'T', 'U'}));

    // Another address replaces the connected link.
    Deliver(kMain, State("ABC", {8}, Bs(79, 4200), false));
    // Port 4200 came with the state before and replaced the link. This second list at the same
    // address must not replace it again, hence a single closed stream.
    Deliver(kMain, State("ABC", {9}, Bs(80, 4200), false));
    EXPECT_EQ(connection.closed, (std::vector<std::uint32_t>{link}));
    EXPECT_NE(client.GetStreamIdBS(), link);
}

} // namespace
