/*
 * Drives one ServerInfo for the destination ABCD over a connection that records messages instead
 * of sending them. The tests cover its member table, the queue of peers that wait for this
 * client's id, its message buffers and what it sends. Members are stored under their stream but
 * are updated and removed by client id, so the two numbers are kept apart in the test data. Many
 * steps are observed through log text, so rewording a log line breaks tests here.
 */
#include "library/dev/src/p2p/ServerInfo.h"

#include <cstdint>
#include <list>
#include <memory>
#include <string>

#include <ace/Reactor.h>
#include <ace/Select_Reactor.h>
#include <gtest/gtest.h>

#include "library/dev/src/net/Network.h"
#include "library/dev/src/p2p/MsgBufferRepository.h"
#include "library/dev/src/p2p/NewClientBuffer.h"
#include "library/dev/src/p2p/P2pClient.h"
#include "library/dev/src/p2p/P2pMessages.h"
#include "library/dev/src/p2p/tests/support/P2pFixtures.h"
#include "library/dev/src/testsupport/LogCapture.h"

namespace {

P2P::ClientInfo Member(std::uint32_t id, const std::list<std::uint32_t>& lists)
{
    return P2P::ClientInfo(id, 0x7f000001, 4000, 6, lists, 9);
}

// Before the members: start-up replaces the process-wide reactor that the
// repository's timers use.
struct LayerStarted
{
    LayerStarted() { NET::Initialize(); }
};

class ServerInfoTest : public ::testing::Test
{
protected:
    LayerStarted started;
    // Members are built in this order and destroyed in reverse, so the reactor outlives the
    // connection, and the connection outlives the client and server that point to it. The true
    // makes the reactor delete the ACE_Select_Reactor it is given.
    ACE_Reactor reactor{new ACE_Select_Reactor, true};
    P2PTEST::RecordingServerInterface connection{&reactor};
    P2P::P2pClient client{&connection, 3, 0, 20000};
    P2P::ServerInfo server{&connection, "ABCD", &client};
};

TEST_F(ServerInfoTest, GetStreamIdFindsTheFirstMemberOfThatIdInTheList)
{
    TST::LogCapture capture;
    EXPECT_TRUE(server.AddClient(20, Member(5, {8})));
    EXPECT_TRUE(capture.Contains("AddClient ClientId[5]", "DEBUG", "Quarrow.P2P"));
    EXPECT_TRUE(server.AddClient(21, Member(5, {7})));
    // Stream 21 already has a member, so client 6 is refused and client 5 stays. The same client
    // id on two streams, 20 and 21, is accepted.
    EXPECT_FALSE(server.AddClient(21, Member(6, {7})));
    EXPECT_EQ(server.GetClientIdOfStream(21), 5u);

    // List 0 means no filter and gives the first member with that id, on stream 20. List 7 narrows
    // it to stream 21, and a result of 0 means nobody matched.
    EXPECT_EQ(server.GetStreamId(0, 5), 20u);
    EXPECT_EQ(server.GetStreamId(7, 5), 21u);
    EXPECT_TRUE(capture.Contains("GetStreamId contains [5]", "INFO"));
    EXPECT_EQ(server.GetStreamId(9, 5), 0u);
    EXPECT_EQ(server.GetStreamId(0, 6), 0u);
    EXPECT_EQ(server.GetClients().size(), 2u);
    EXPECT_EQ(server.GetClientInfo(22), P2P::ClientInfo());
}

TEST_F(ServerInfoTest, AMemberGoesWithItsLastListAndItsStreamStaysOpen)
{
    server.AddClient(20, Member(5, {7, 8}));
    TST::LogCapture capture;
    server.RemoveDiffusionListToClient(5, 7);
    EXPECT_TRUE(capture.Contains("RemoveDiffusionListToClient clientId[5] diffusionListId[7]", "DEBUG"));
    EXPECT_TRUE(capture.Contains("Client[5] diffusion list ( 8 )", "DEBUG"));
    EXPECT_EQ(server.GetClientInfo(20).diffusionLists, std::list<std::uint32_t>{8});

    // List 7 is already gone, so this only warns; the member keeps list 8 and stays.
    server.RemoveDiffusionListToClient(5, 7);
    EXPECT_TRUE(capture.Contains("Client[5] not in diffusionList[7]", "WARN"));
    server.RemoveDiffusionListToClient(6, 7);
    EXPECT_TRUE(capture.Contains("Client not found", "WARN"));

    server.RemoveDiffusionListToClient(5, 8);
    EXPECT_TRUE(capture.Contains("No diffusion List, Remove client[5]", "INFO"));
    EXPECT_TRUE(server.GetClients().empty());
    EXPECT_TRUE(connection.sent.empty());
}

TEST_F(ServerInfoTest, AMemberWhoseFirstListIsZeroCountsAsListless)
{
    // Taking 8 out of {8, 0} leaves {0}. Its first list id is then 0, the value that also stands
    // for having no list, so the member is removed.
    server.AddClient(20, Member(5, {8, 0}));
    server.RemoveDiffusionListToClient(5, 8);
    EXPECT_TRUE(server.GetClients().empty());
}

TEST_F(ServerInfoTest, RemovingAnUnacknowledgedBroadcastServerDropsWhatWasHeldForIt)
{
    server.AddClient(30, Member(40, {7}));
    // Keyed by stream: the server on stream 30 has not yet acknowledged list 7. Of the two held
    // messages below, the one for stream 30 must go with it and the one for stream 31 must stay.
    server.GetBsAwaitingAck()[30] = 7;
    server.GetBsPendingMessages().emplace(30, P2P::ServerInfo::HeldMessage(191, NET::Data()));
    server.GetBsPendingMessages().emplace(31, P2P::ServerInfo::HeldMessage(191, NET::Data()));
    TST::LogCapture capture;
    EXPECT_TRUE(server.RemoveClientWithServerInfo(40, 7));
    EXPECT_TRUE(capture.Contains("Remove Not connected BS, Messages discarded", "INFO"));
    EXPECT_TRUE(server.GetBsAwaitingAck().empty());
    EXPECT_EQ(server.GetBsPendingMessages().size(), 1u);
    EXPECT_FALSE(server.RemoveClientWithServerInfo(40, 7));
}

TEST_F(ServerInfoTest, SendRemoveDiffusionListSendsTypeFiftyOneOnTheMainStream)
{
    server.SetMyClientId(12);
    // The body carries the whole destination ABCD and the id set above, while the header has room
    // for ABC only. The type is 51, not the 50 of the factory's remove message, though the same
    // struct reads the body.
    server.SendRemoveDiffusionList(7);
    ASSERT_EQ(connection.sent.size(), 1u);
    EXPECT_EQ(connection.sent[0].first, 3u);
    const NET::Message& sent = connection.sent[0].second;
    EXPECT_EQ(sent.GetSessionLayer().GetFlags(), 0x10);
    EXPECT_EQ(std::string(sent.GetSessionLayer().GetServiceCode(), 3), "ABC");
    ASSERT_EQ(sent.GetApplicationLayer().GetMessages().size(), 1u);
    EXPECT_EQ(sent.GetApplicationLayer().GetMessages()[0].first, 51);
    P2P::RemoveDiffusionListMessage body;
    ASSERT_TRUE(NET::RefCountedMessage(sent).Read(body));
    EXPECT_EQ(body.destination, "ABCD");
    EXPECT_EQ(body.clientId, 12u);
    EXPECT_EQ(body.diffusionListId, 7u);
}

TEST_F(ServerInfoTest, PeersWaitForThisClientsIdAndAfterItOnlyWarn)
{
    server.ConnectToP2PClient(Member(5, {7, 8}), 8);
    server.ConnectToP2PClient(Member(6, {7}), 7);
    ASSERT_EQ(server.GetPendingClients().size(), 2u);
    // A waiting peer keeps just the list it was introduced for: {7, 8} introduced for 8 is stored
    // as {8}.
    EXPECT_EQ(server.GetPendingClients().front().diffusionLists, std::list<std::uint32_t>{8});

    // Still no id (an OkConnect carrying 0): the walk ends and the peers keep waiting.
    TST::LogCapture capture;
    server.ConnectPendingClients();
    EXPECT_EQ(server.GetPendingClients().size(), 2u);
    EXPECT_EQ(server.GetPendingClients().front().serverStreamId, 5u);
    EXPECT_EQ(capture.Count("Your client has no P2P capability"), 0);

    server.SetMyClientId(12);
    // With an id set the queue is emptied, with one warning for each of the two peers. A later
    // peer skips the queue and is warned about at once, hence the count of 3 below.
    server.ConnectPendingClients();
    EXPECT_TRUE(server.GetPendingClients().empty());
    EXPECT_EQ(capture.Count("Your client has no P2P capability", "WARN"), 2);
    server.ConnectToP2PClient(Member(7, {7}), 7);
    EXPECT_TRUE(server.GetPendingClients().empty());
    EXPECT_EQ(capture.Count("Your client has no P2P capability", "WARN"), 3);
    EXPECT_TRUE(connection.sent.empty());
}

TEST_F(ServerInfoTest, UpdatingAMemberAssignsItToTheBufferOfAnOwnList)
{
    server.GetOwnClientInfo().SetDiffusionList(7);
    server.CreateMessageBuffer(7);
    server.AddClient(20, Member(5, {8}));
    TST::LogCapture capture;
    server.UpdateClient(Member(5, {9}), 7);
    EXPECT_TRUE(capture.Contains("Update Client[5][7]", "DEBUG"));
    EXPECT_TRUE(capture.Contains("Assigning Client (ssid:5) to diff list (id:7)", "DEBUG"));
    // The update adds to the stored lists and replaces nothing: {8}, then 9 from the new record,
    // then 7 from the second argument.
    EXPECT_EQ(server.GetClientInfo(20).diffusionLists, (std::list<std::uint32_t>{8, 9, 7}));
    EXPECT_TRUE(server.HasClient(5));
    EXPECT_TRUE(server.GetBufferizedMessagesFor(5).empty());
    // HasClient tells whether the client is assigned to a buffer, not whether it is a member, so
    // serving it turns the answer to false.
    server.ClientServed(5);
    EXPECT_FALSE(server.HasClient(5));

    // A list this client is not in assigns nothing.
    server.AssignClientToDiffusionList(5, 9);
    EXPECT_FALSE(server.HasClient(5));
    server.UpdateClient(Member(6, {9}), 7);
    EXPECT_TRUE(capture.Contains("UpdateClient: Client Not found[ClientId 6]", "ERROR"));
}

TEST_F(ServerInfoTest, NewConnectIntroductionsGoToTheServersBuffer)
{
    TST::LogCapture capture;
    server.AddNewConnectToBuffer(20, Member(5, {7}));
    EXPECT_TRUE(capture.Contains("AddNewConnectToBuffer [20]", "INFO"));
    EXPECT_TRUE(server.ContainsClientNewConnectResponse(5));
    EXPECT_EQ(server.GetNewClientInfo(5).streamId, 20u);
    server.ClearNewClientBuffer();
    EXPECT_FALSE(server.ContainsClientNewConnectResponse(5));
}

} // namespace
