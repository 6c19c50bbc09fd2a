/*
 * Drives a P2pClient against an interface that records what is sent and closed instead of relying
 * on a real zone server. Calls such as Subscribe, Broadcast and Unsubscribe go in, and the tests
 * read back the recorded pairs of stream and message, the closed streams and the client's server
 * records. Stream 3 stands for the main stream throughout. The recorded list keeps growing, so
 * tests clear it before the step they want to look at.
 */
#include "library/dev/src/p2p/P2pClient.h"

#include <algorithm>
#include <cstdint>
#include <list>
#include <string>
#include <vector>

#include <ace/Reactor.h>
#include <ace/Select_Reactor.h>
#include <gtest/gtest.h>

#include "library/dev/src/net/Network.h"
#include "library/dev/src/net/testing/ManualClockSource.h"
#include "library/dev/src/p2p/ClientInfo.h"
#include "library/dev/src/p2p/MsgBufferRepository.h"
#include "library/dev/src/p2p/MsgFactory.h"
#include "library/dev/src/p2p/ServerInfo.h"
#include "library/dev/src/p2p/tests/support/P2pFixtures.h"
#include "library/dev/src/testsupport/LogCapture.h"

namespace {

TEST(P2pClientTest, MessagesForTheServerGoOnTheMainStreamAsTheyAre)
{
    NET::Initialize();
    // The true hands the Select reactor over to ACE_Reactor, which deletes it.
    ACE_Reactor reactor(new ACE_Select_Reactor, true);
    P2PTEST::RecordingServerInterface connection(&reactor);
    P2P::P2pClient client(&connection, 3, 0, 20000);
    EXPECT_EQ(client.GetNetworkInterface(), &connection);
    EXPECT_EQ(client.GetMainStreamId(), 3u);

    const NET::Message message = P2P::MsgFactory::GetInstance().GenerateKeepAliveMsg(true);
    message.GetSessionLayer().SetFlag(NET::SessionLayer::kReliableFlag, true);
    client.SendMessageToServer(message);
    ASSERT_EQ(connection.sent.size(), 1u);
    EXPECT_EQ(connection.sent[0].first, 3u);
    const NET::Message& sent = connection.sent[0].second;
    // Its own layers, the caller's body and flags.
    EXPECT_NE(&sent.GetSessionLayer(), &message.GetSessionLayer());
    EXPECT_EQ(sent.GetSessionLayer().GetFlags(), message.GetSessionLayer().GetFlags());
    // Compares pointers, not contents: the body is shared with the caller's message while the
    // session layer is a separate object. A later change to the sent flags cannot reach back into
    // the caller's message.
    EXPECT_EQ(sent.GetApplicationLayer().GetMessages()[0].second.GetBytes(),
              message.GetApplicationLayer().GetMessages()[0].second.GetBytes());
    EXPECT_EQ(message.GetApplicationLayer().GetMessageCount(), 1u);
}

P2P::ClientInfo Peer(std::uint32_t id, const std::list<std::uint32_t>& lists)
{
    return P2P::ClientInfo(id, 0x7f000001, 4000, 6, lists, 9);
}

// Before the members: start-up replaces the process-wide reactor that the
// message-buffer repositories' timers use.
struct NetworkStarted
{
    NetworkStarted() { NET::Initialize(); }
};

// The member order matters. The network starts first, the connection needs the reactor and the
// client needs the connection; destruction runs backwards, so the client never outlives the
// interface it points to.
class P2pClientSubscriptionTest : public ::testing::Test
{
protected:
    NetworkStarted started;
    ACE_Reactor reactor{new ACE_Select_Reactor, true};
    P2PTEST::RecordingServerInterface connection{&reactor};
    P2P::P2pClient client{&connection, 3, 0, 20000};
};

TEST_F(P2pClientSubscriptionTest, ListeningOnPortZeroBindsASystemPort)
{
    // Port 0 asks the system for a free port. The client must report the port actually bound,
    // since that number goes into its own record for peers.
    EXPECT_NE(client.GetListeningPort(), 0u);
    const std::vector<std::uint16_t> ports = connection.GetUDPListeningPorts();
    EXPECT_NE(std::find(ports.begin(), ports.end(), client.GetListeningPort()), ports.end());
}

TEST_F(P2pClientSubscriptionTest, FirstListConnectsLaterListsAreAdded)
{
    // Set before the first subscription, so that the server record created there already carries
    // it.
    client.SetAvatarId(9);
    client.Subscribe("ABCD", 7);
    client.Subscribe("ABCX", 8);
    // The first list opens the contact with type 48, the second is added with type 55. "ABCD" and
    // "ABCX" differ in the fourth character, which is not part of the destination, so the second
    // call finds the server of the first.
    EXPECT_EQ(connection.TypesSentOn(3), (std::vector<std::uint8_t>{48, 55}));
    for (const auto& sent : connection.sent) {
        const NET::SessionLayer& session = sent.second.GetSessionLayer();
        EXPECT_TRUE(session.HasFlag(NET::SessionLayer::kServiceCodeFlag));
        EXPECT_EQ(std::string(session.GetServiceCode(), 3), "ABC");
    }
    // Destinations sharing three characters name one server.
    ASSERT_EQ(client.GetServers().size(), 1u);
    P2P::ServerInfo* const server = client.GetServerByDestination("ABCZ");
    ASSERT_NE(server, nullptr);
    EXPECT_EQ(server->GetOwnClientInfo().diffusionLists, (std::list<std::uint32_t>{7, 8}));
    EXPECT_EQ(server->GetOwnClientInfo().avatarId, 9u);
    EXPECT_EQ(server->GetOwnClientInfo().listeningPort, client.GetListeningPort());
    EXPECT_TRUE(client.HasDiffusionList("ABC", 8));
    EXPECT_FALSE(client.HasDiffusionList("ABC", 9));
    EXPECT_FALSE(client.HasDiffusionList("XYZ", 7));

    // A second destination replaces the keep-alive schedule instead of adding one.
    client.Subscribe("XYZ", 1);
    // A new destination starts with 48 again, on the same main stream.
    EXPECT_EQ(connection.TypesSentOn(3), (std::vector<std::uint8_t>{48, 55, 48}));
    EXPECT_EQ(client.GetServers().size(), 2u);
    EXPECT_EQ(client.GetTimerHandler().CountTimers(), 1u);
    EXPECT_EQ(client.GetKeepAliveTimer().GetPeriod(), 20000u);
}

TEST_F(P2pClientSubscriptionTest, AssociatedListTakesTheRecordedIdAndSendsNothing)
{
    // Plays the part of an OkConnect that arrived before any server record existed: the id waits
    // under the destination.
    client.GetClientIdByDestination()["ABC"] = 12;
    // Builds the server record locally. It takes 12 from the recorded ids, both as its own id and
    // in the client record, with no message and no keep-alive timer.
    client.AssociateDiffList("ABC", 7);
    EXPECT_TRUE(connection.sent.empty());
    EXPECT_EQ(client.GetTimerHandler().CountTimers(), 0u);
    P2P::ServerInfo* const server = client.GetServerByDestination("ABC");
    ASSERT_NE(server, nullptr);
    EXPECT_EQ(server->GetMyClientId(), 12u);
    EXPECT_EQ(server->GetOwnClientInfo().serverStreamId, 12u);
}

TEST_F(P2pClientSubscriptionTest, BroadcastReachesEachMemberOnceWithItsFirstList)
{
    const NET::Message message = P2PTEST::Received('A', "body");
    // With no server subscribed there is nobody to send to, and the call must simply do nothing.
    client.Broadcast(message);
    EXPECT_TRUE(connection.sent.empty());

    client.Subscribe("ABC", 7);
    client.Subscribe("ABC", 8);
    // Drops the two connect messages, so the indexes below count broadcasts.
    connection.sent.clear();
    // Peer 5 belongs to both lists, 8 before 7. It gets the message once, and the log names 8, the
    // first list in its record.
    client.AddClient("ABC", 20, Peer(5, {8, 7}));
    client.AddClient("ABC", 21, Peer(6, {7}));
    TST::LogCapture capture;
    message.GetSessionLayer().SetFlag(NET::SessionLayer::kReliableFlag, true);
    // The message asks for acknowledgement and stream 21 supports it, while stream 20 does not.
    // The flag therefore has to be decided per recipient, on separate session layers.
    connection.MarkStreamReliable(21);
    ASSERT_TRUE(connection.IsReliableStream(21));
    ASSERT_TRUE(message.GetSessionLayer().HasFlag(NET::SessionLayer::kReliableFlag));
    client.Broadcast(message);
    ASSERT_EQ(connection.sent.size(), 2u);
    EXPECT_EQ(connection.sent[0].first, 20u);
    EXPECT_EQ(connection.sent[1].first, 21u);
    EXPECT_TRUE(capture.Contains("Sending message A to streamId 20 :::0Destination[4276672] DiffList[8] ClientId[5]", "DEBUG", "Quarrow.P2P"));
    // Acknowledged mode only where the stream runs it.
    EXPECT_FALSE(connection.sent[0].second.GetSessionLayer().HasFlag(NET::SessionLayer::kReliableFlag));
    EXPECT_TRUE(connection.sent[1].second.GetSessionLayer().HasFlag(NET::SessionLayer::kReliableFlag));

    // Stored for members who join later, and handed to them once.
    P2P::ServerInfo* const server = client.GetServerByDestination("ABC");
    // Takes the peer id 30, whereas SendAllBufferizedMsgToClient below takes the stream 22. The
    // assignment comes first, because it ties the peer to the buffer that holds the broadcast.
    server->GetMsgBufferRepository().AssignClientToDiffList(30, 7);
    client.AddClient("ABC", 22, Peer(30, {7}));
    connection.sent.clear();
    client.SendAllBufferizedMsgToClient("ABC", 22);
    EXPECT_EQ(connection.TypesSentOn(22), (std::vector<std::uint8_t>{'A'}));
    EXPECT_EQ(connection.sent.size(), 1u);
    // Handing over ends the assignment, which is what prevents a second delivery.
    EXPECT_FALSE(server->GetMsgBufferRepository().HasClient(30));
}

TEST_F(P2pClientSubscriptionTest, ClearingClosesTheStreamRemovingOnlyForgetsTheMember)
{
    client.Subscribe("ABC", 7);
    client.Subscribe("ABC", 8);
    client.AddClient("ABC", 20, Peer(5, {7}));
    client.AddClient("ABC", 21, Peer(6, {7, 8}));
    client.AddClient("ABC", 22, Peer(7, {8}));
    // Peer 5 had list 7 alone, so stream 20 is closed. Peer 6 also has list 8 and keeps stream 21.
    client.ClearDiffusionList("ABC", 7);
    // The member sharing list 8 stays connected.
    EXPECT_EQ(connection.closed, (std::vector<std::uint32_t>{20}));
    P2P::ServerInfo* const server = client.GetServerByDestination("ABC");
    ASSERT_NE(server, nullptr);
    EXPECT_EQ(server->GetStreamId(0, 5), 0u);
    EXPECT_EQ(server->GetStreamId(0, 6), 21u);

    connection.sent.clear();
    // Unlike clearing, this tells the server with a type 50 message and leaves streams open: peer
    // 7 is forgotten, yet the closed list still has its single entry from before.
    client.RemoveDiffusionList("ABC", 8);
    EXPECT_EQ(connection.TypesSentOn(3), (std::vector<std::uint8_t>{50}));
    EXPECT_EQ(std::string(connection.sent[0].second.GetSessionLayer().GetServiceCode(), 3), "ABC");
    // Forgotten with its last list, its stream left open.
    EXPECT_EQ(server->GetStreamId(0, 7), 0u);
    EXPECT_EQ(server->GetStreamId(0, 6), 21u);
    EXPECT_EQ(connection.closed.size(), 1u);
}

TEST_F(P2pClientSubscriptionTest, UnsubscribingTheLastListRemovesTheServer)
{
    client.Subscribe("ABC", 7);
    client.Subscribe("ABC", 8);
    // List 8 is still subscribed, so the server record has to remain.
    client.Unsubscribe("ABC", 7);
    EXPECT_NE(client.GetServerByDestination("ABC"), nullptr);
    TST::LogCapture capture;
    client.Unsubscribe("ABC", 8);
    EXPECT_EQ(client.GetServerByDestination("ABC"), nullptr);
    EXPECT_TRUE(capture.Contains("Remove Server[4276672]", "DEBUG"));
    // One 50 for each Unsubscribe, including the one that removes the server.
    EXPECT_EQ(connection.TypesSentOn(3), (std::vector<std::uint8_t>{48, 55, 50, 50}));

    client.Subscribe("ABC", 1);
    client.Subscribe("XYZ", 2);
    client.UnsubscribeAll();
    EXPECT_TRUE(client.GetServers().empty());
}

TEST_F(P2pClientSubscriptionTest, KeepAliveOnlyAfterMoreThanTheDelayOfSilence)
{
    NETTEST::ManualClockSource clock;
    // Back to 20000 ms: the source went on from a later process clock when
    // earlier tests of the program moved that on.
    clock.Set(20000);
    client.Subscribe("ABC", 7);
    // Unknown to the interface: its last packet counts as received at 0.
    client.AddClient("ABC", 20, Peer(5, {7}));
    connection.sent.clear();
    // Called directly instead of waiting for the timer. The silence is 20000 - 0 = 20000 ms, equal
    // to the delay and so not yet too long.
    client.HandleKeepAliveEvent();
    EXPECT_TRUE(connection.sent.empty());
    // Makes it 20001 ms, the first value past the delay.
    clock.Advance(1);
    TST::LogCapture capture;
    client.HandleKeepAliveEvent();
    EXPECT_EQ(connection.TypesSentOn(20), (std::vector<std::uint8_t>{191}));
    EXPECT_TRUE(capture.Contains("Sending keep alive to streamId 20", "DEBUG"));
}

} // namespace
