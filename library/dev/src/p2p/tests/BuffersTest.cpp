/*
 * Exercises the two holding areas of the peer-to-peer layer directly, with no network behind them.
 * One keeps a single introduction per peer id until its lists are removed, the other keeps stored
 * messages in arrival order. Both are bounded and make room by dropping their oldest entry. The
 * tests compare getters with captured log lines, so the exact log texts, levels and addresses are
 * part of what is pinned here.
 */
#include "library/dev/src/p2p/NewClientBuffer.h"

#include <cstdint>
#include <list>
#include <string>

#include <gtest/gtest.h>

#include "library/dev/src/net/testing/ManualClockSource.h"
#include "library/dev/src/p2p/MessagesBuffer.h"
#include "library/dev/src/p2p/MsgFactory.h"
#include "library/dev/src/testsupport/LogCapture.h"

namespace {

// Everything but the id and the lists is fixed, so two records of one peer differ in their lists
// alone and a test can tell which of them was kept.
P2P::ClientInfo Peer(std::uint32_t id, const std::list<std::uint32_t>& lists)
{
    return P2P::ClientInfo(id, 0, 4000, 6, lists, 9);
}

// Must give the same text as the buffer's own log lines, since the tests search for the address
// inside them.
std::string Pointer(const void* p)
{
    char text[32];
    std::snprintf(text, sizeof text, "%p", p);
    return text;
}

TEST(NewClientBufferTest, ASecondNewConnectOfAPeerKeepsTheFirst)
{
    P2P::NewClientBuffer buffer;
    TST::LogCapture capture;
    buffer.AddClient(11, Peer(3, {5}));
    buffer.AddClient(12, Peer(3, {6}));
    // Both calls log, although the second one stores nothing: the count says how often a peer
    // introduced itself, not how many records exist.
    EXPECT_EQ(capture.Count("Bufferizing NewConnect response from 3", "DEBUG", "Quarrow.P2P"), 2);
    // Stream 11 and list 5 come from the first call. Neither the stream nor the lists of the
    // second are merged in.
    EXPECT_EQ(buffer.GetNewClientInfo(3).streamId, 11u);
    EXPECT_EQ(buffer.GetNewClientInfo(3).info.diffusionLists, std::list<std::uint32_t>{5});
    EXPECT_TRUE(buffer.ContainsClientNewConnectResponse(3));
    EXPECT_TRUE(capture.Contains("ContainsClientNewConnectResponse contains [3]", "INFO"));
}

TEST(NewClientBufferTest, RemovingListsForgetsThePeerWithItsLastList)
{
    P2P::NewClientBuffer buffer;
    buffer.AddClient(11, Peer(3, {3, 5}));
    TST::LogCapture capture;
    // Takes 3 out of {3, 5}. List 5 remains, so the record and its stream 11 stay.
    buffer.RemoveClient(3, {3});
    EXPECT_TRUE(capture.Contains("Removing 1 Bufferized NewConnect for client 3", "DEBUG"));
    EXPECT_TRUE(buffer.ContainsClientNewConnectResponse(3));
    EXPECT_EQ(buffer.GetNewClientInfo(3).streamId, 11u);
    buffer.RemoveClient(3, {5});
    EXPECT_FALSE(buffer.ContainsClientNewConnectResponse(3));
    EXPECT_EQ(buffer.CountClients(), 0u);
    // Repeating the removal is harmless: an unknown peer gives a warning and nothing else.
    buffer.RemoveClient(3, {5});
    EXPECT_TRUE(capture.Contains("RemoveClient, client 3 unknown", "WARN"));
}

TEST(NewClientBufferTest, UnknownIdsGiveTheEmptyRecord)
{
    P2P::NewClientBuffer buffer;
    TST::LogCapture capture;
    EXPECT_FALSE(buffer.ContainsClientNewConnectResponse(8));
    // A miss yields stream 0 and a default ClientInfo instead of a null, so a caller has to ask
    // for the peer first or test the stream id.
    const P2P::NewClientInfo& none = buffer.GetNewClientInfo(8);
    EXPECT_EQ(none.streamId, 0u);
    EXPECT_EQ(none.info, P2P::ClientInfo());
    EXPECT_TRUE(capture.Contains("GetNewClientInfo Not found[8]", "WARN", "Quarrow.P2P"));
    // The one entry is the warning of GetNewClientInfo. A failed ContainsClientNewConnectResponse
    // logs nothing, unlike a successful one.
    EXPECT_EQ(capture.Entries().size(), 1u);
}

TEST(NewClientBufferTest, TheOldestIntroductionGivesWayPastTheLimitAndClearEmptiesIt)
{
    P2P::NewClientBuffer buffer;
    for (std::uint32_t id = 1; id <= P2P::NewClientBuffer::kMaxClients; ++id)
        buffer.AddClient(100 + id, Peer(id, {1}));
    // Taking one out does not upset the order of the others.
    buffer.RemoveClient(2, {1});
    // 256 peers less peer 2 makes 255, so peer 1000 fits exactly and nobody is dropped yet.
    buffer.AddClient(1000, Peer(1000, {1}));
    EXPECT_EQ(buffer.CountClients(), P2P::NewClientBuffer::kMaxClients);
    TST::LogCapture capture;
    // The 257th record pushes out peer 1, the oldest. Peer 3, now the next oldest, has to survive.
    buffer.AddClient(1001, Peer(1001, {1}));
    EXPECT_EQ(buffer.CountClients(), P2P::NewClientBuffer::kMaxClients);
    EXPECT_FALSE(buffer.ContainsClientNewConnectResponse(1));
    EXPECT_TRUE(buffer.ContainsClientNewConnectResponse(3));
    EXPECT_TRUE(buffer.ContainsClientNewConnectResponse(1001));
    EXPECT_TRUE(capture.Contains("NewConnect buffer full (256 clients), dropping the NewConnect of client 1", "WARN"))
        << capture.Dump();
    buffer.Clear();
    EXPECT_EQ(buffer.CountClients(), 0u);
    EXPECT_FALSE(buffer.ContainsClientNewConnectResponse(3));
}

TEST(MessagesBufferTest, StoredMessagesShareThePacketAndLogTheirType)
{
    P2P::MessagesBuffer buffer;
    const NET::Message keepAlive = P2P::MsgFactory::GetInstance().GenerateKeepAliveMsg(false);
    NET::Message empty;
    // Gives the message its layers but no entry, so there is no type to log and the line shows 0.
    empty.Create();
    TST::LogCapture capture;
    buffer.StoreMessage(keepAlive);
    buffer.StoreMessage(empty);
    ASSERT_EQ(buffer.CountMessages(), 2u);
    // One reference is the local message, the other the buffer's copy. Both point at the same
    // application layer, so changing one later would change the stored one too.
    EXPECT_EQ(keepAlive.GetRefCount(), 2);
    EXPECT_EQ(&buffer.GetMessages().front().GetApplicationLayer(), &keepAlive.GetApplicationLayer());
    const std::string self = Pointer(&buffer);
    // The type is logged as a raw character: \xbf is 191, the keep-alive type. The size is the
    // count after storing.
    EXPECT_TRUE(capture.Contains("Buffer[" + self + "] Store message \xbf (size=1)", "DEBUG", "Quarrow.P2P"))
        << capture.Dump();
    EXPECT_TRUE(capture.Contains("Buffer[" + self + "] Store message 0 (size=2)", "DEBUG")) << capture.Dump();
}

TEST(MessagesBufferTest, PastTheLimitTheOldestGoesWithOneWarningASecond)
{
    // Time stands still until the test moves it, so the two overflows below fall into the same
    // second.
    NETTEST::ManualClockSource clock;
    P2P::MessagesBuffer buffer;
    std::list<NET::Message> sent;
    for (std::size_t i = 0; i < P2P::MessagesBuffer::kMaxMessages; ++i) {
        sent.push_back(P2P::MsgFactory::GetInstance().GenerateKeepAliveMsg(false));
        buffer.StoreMessage(sent.back());
    }
    const std::string warning =
        "Buffer[" + Pointer(&buffer) + "] full (4096 messages), dropping the oldest";
    TST::LogCapture capture;
    const NET::Message newest = P2P::MsgFactory::GetInstance().GenerateKeepAliveMsg(true);
    // Each of the two calls drops one message: the first two of sent go, the front becomes the
    // element at index 2, and newest ends up at the back.
    buffer.StoreMessage(newest);
    buffer.StoreMessage(newest);
    EXPECT_EQ(buffer.CountMessages(), P2P::MessagesBuffer::kMaxMessages);
    EXPECT_EQ(capture.Count(warning, "WARN"), 1);
    // Back to the list's own reference: a dropped message is released by the buffer, not just
    // hidden.
    EXPECT_EQ(sent.front().GetRefCount(), 1);
    EXPECT_EQ(&buffer.GetMessages().front().GetApplicationLayer(), &(*std::next(sent.begin(), 2)).GetApplicationLayer());
    EXPECT_EQ(&buffer.GetMessages().back().GetApplicationLayer(), &newest.GetApplicationLayer());
    // A full second later the warning may appear again, hence a count of 2 after three overflows.
    clock.Advance(1000);
    buffer.StoreMessage(newest);
    EXPECT_EQ(capture.Count(warning, "WARN"), 2);
}

} // namespace
