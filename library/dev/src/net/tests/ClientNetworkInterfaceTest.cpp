/*
 * Tests a client interface through an event handler that has no connection, so whatever is pushed
 * stays queued where a test can count and decode it. The fixture starts the network layer, puts a
 * manual clock in place and ties the handler to the client and protocol. The cases cover the
 * numbering of messages, the reply to an inactivity probe, and the closing of a silent stream as
 * the clock is moved by hand.
 */
#include "library/dev/src/net/ClientNetworkInterface.h"

#include <memory>
#include <string>
#include <vector>

#include <ace/INET_Addr.h>
#include <gtest/gtest.h>

#include "library/dev/src/net/ConnectionHandler.h"
#include "library/dev/src/net/EventHandler.h"
#include "library/dev/src/net/Message.h"
#include "library/dev/src/net/Network.h"
#include "library/dev/src/net/Protocol.h"
#include "library/dev/src/net/testing/ManualClockSource.h"
#include "library/dev/src/testsupport/LogCapture.h"

namespace {

// A base class of the fixture because bases are constructed before members: the network layer is
// started before the clock, protocol and client are created.
struct NetworkStarted
{
    NetworkStarted() { NET::Initialize(); }
};

// Ordinary closes are ignored, so an id in the list proves that the stream was reported as timed
// out.
class TimeoutRecorder : public NET::CloseHandler
{
public:
    using NET::CloseHandler::StreamClosed;
    void StreamClosed(std::uint32_t) override {}
    void StreamTimedOut(std::uint32_t streamId) override { timedOut.push_back(streamId); }
    std::vector<std::uint32_t> timedOut;
};

class ClientNetworkInterfaceTest : public ::testing::Test, private NetworkStarted
{
protected:
    std::uint32_t NewStream(std::uint32_t peerKey = 0)
    {
        return client.CreateStreamId(NET::ClientIdentificationData(peerKey, &handler, ACE_INET_Addr(4000, "127.0.0.1")));
    }

    // The order of these members matters: the clock is in place before the client is created and
    // outlives it, and the handler comes last because it takes pointers to the client and the
    // protocol.
    NETTEST::ManualClockSource clock;
    std::unique_ptr<NET::Protocol> protocol = NET::Protocol::CreateDefault();
    NET::ClientNetworkInterface client;
    NET::UnconnectedEventHandler handler{65536, &client, protocol.get()};
};

NET::Message OneMessage(std::uint8_t type)
{
    NET::Message message;
    message.GetApplicationLayer().AddMessage(type, NET::Data(1, "x"));
    return message;
}

TEST_F(ClientNetworkInterfaceTest, PushMessageNumbersCorrelatorsAndKeepsAGivenOne)
{
    const std::uint32_t stream = NewStream();
    NET::Message first = OneMessage(0x41), second = OneMessage(0x41), own = OneMessage(0x41);
    // A correlator set by the caller must come back unchanged, while the two messages without one
    // get 1 and 2.
    own.GetSessionLayer().SetCorrelator(500);
    EXPECT_EQ(client.PushMessage(stream, first), 1u);
    EXPECT_EQ(client.PushMessage(stream, second), 2u);
    EXPECT_EQ(client.PushMessage(stream, own), 500u);
    EXPECT_EQ(handler.CountQueued(), 3u);
    EXPECT_EQ(second.GetSessionLayer().GetSequenceNumber(), 2u);

    TST::LogCapture capture;
    NET::Message lost = OneMessage(0x41);
    // No stream 99 was created, so the message is dropped with an error in the log and the queue
    // stays at three.
    client.PushMessageToStream(99, lost);
    EXPECT_TRUE(capture.Contains("[PushMessage] Trying to send something to NULL EventHandler 99", "ERROR"));
    EXPECT_EQ(handler.CountQueued(), 3u);
}

TEST_F(ClientNetworkInterfaceTest, InactivityProbeIsAnsweredWithItsLastEntry)
{
    const std::uint32_t stream = NewStream(0);
    NET::Message probe = OneMessage(204);
    probe.GetSessionLayer().AddEntry(31);
    probe.GetSessionLayer().AddEntry(42);
    client.ReadPacket(stream, probe);
    ASSERT_EQ(handler.CountQueued(), 1u);
    const NET::Data& bytes = handler.GetQueuedPacket(0);
    NET::Message answer;
    // Decoding must consume exactly the queued bytes, which shows that the answer is one whole
    // packet with nothing after it.
    ASSERT_EQ(protocol->ReadPacket(bytes.GetBytes(), bytes.GetSize(), answer), int(bytes.GetSize()));
    ASSERT_EQ(answer.GetApplicationLayer().GetMessageCount(), 1u);
    EXPECT_EQ(answer.GetApplicationLayer().GetMessages()[0].first, 205);
    // The probe carried 31 and then 42, and the answer goes back with just the last one.
    EXPECT_EQ(answer.GetSessionLayer().GetEntries(), std::vector<std::uint32_t>{42});
}

TEST_F(ClientNetworkInterfaceTest, SilentStreamTimesOutWithinTwoPeriods)
{
    TST::LogCapture capture;
    TimeoutRecorder closeHandler;
    client.SetCloseHandler(&closeHandler);
    client.SetInactivityTimeout(10000);
    const std::uint64_t start = clock.GetTime();
    const std::uint32_t stream = NewStream(5);
    std::uint64_t closedAfter = 0;
    // Thirty ticks of 1000 ms reach past the 20000 ms limit, so a stream that closes late is still
    // measured and fails on the bound below.
    for (int tick = 0; tick < 30 && !closedAfter; ++tick) {
        clock.Advance(1000);
        client.Tick(clock.GetTime());
        if (!client.IsKnownStream(stream))
            closedAfter = clock.GetTime() - start;
    }
    // Zero can stand for "never closed" because the clock moves before the first check, so a real
    // closing time is at least 1000.
    ASSERT_NE(closedAfter, 0u);
    EXPECT_GT(closedAfter, 10000u);
    EXPECT_LE(closedAfter, 20000u);
    EXPECT_TRUE(capture.Contains("[DetectTimeout]: Detecting timeout on stream 1(127.0.0.1:4000)", "INFO"));
    EXPECT_EQ(closeHandler.timedOut, std::vector<std::uint32_t>{stream});
}

} // namespace
