// What a peer that floods a stream or sends bodies that do not decode costs:
// bounded queues, a bounded log and the memory given back.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include <ace/INET_Addr.h>
#include <gtest/gtest.h>

#include "library/dev/src/net/ClientIdentification.h"
#include "library/dev/src/net/ConnectionHandler.h"
#include "library/dev/src/net/Data.h"
#include "library/dev/src/net/Message.h"
#include "library/dev/src/net/MessageHandler.h"
#include "library/dev/src/net/Network.h"
#include "library/dev/src/net/NetLog.h"
#include "library/dev/src/net/NetworkInterface.h"
#include "library/dev/src/net/PacketQueue.h"
#include "library/dev/src/net/testing/ManualClockSource.h"
#include "library/dev/src/testsupport/LogCapture.h"

namespace {

// Leaves reading, queueing and stream bookkeeping to the base class and only silences outgoing
// messages, so the limits are tested with no socket.
class SilentInterface : public NET::NetworkInterface
{
public:
    void PushMessageToStream(std::uint32_t, NET::Message&) override {}
};

class Counter : public NET::MessageHandler
{
public:
    // With immediate 0, messages wait in the queue until HandleQueuedMessages runs; with 1 they
    // are handled inside ReadPacket.
    Counter(NET::NetworkInterface* owner, std::uint8_t type, std::uint8_t immediate, bool throws_)
        : NET::MessageHandler(owner, type, immediate)
        , throws(throws_)
    {
    }
    void HandleMessage(unsigned int, const NET::RefCountedMessage&) override
    {
        // Counted before the throw, so failing messages are included.
        ++handled;
        if (throws)
            throw std::runtime_error("body does not decode");
    }
    int handled = 0;

private:
    bool throws;
};

// Catches its own decoding failure and logs it, as the service handlers do.
class SelfLogging : public NET::MessageHandler
{
public:
    SelfLogging(NET::NetworkInterface* owner, std::uint8_t type) : NET::MessageHandler(owner, type, 1) {}
    void HandleMessage(unsigned int, const NET::RefCountedMessage&) override
    {
        try {
            throw std::runtime_error("body does not decode");
        } catch (const std::exception& error) {
            // The exception ends here, so the interface has no failure of its own to log. Asking
            // MayLogFailure ties this line to the shared limit; without it each bad message would
            // cost a line.
            if (MayLogFailure())
                SYS_LOG_ERROR(NET::GetLogger(), "SelfLogging", "SelfLogging Exception[%s]", error.what());
        }
    }
};

class ClosedStreams : public NET::CloseHandler
{
public:
    using NET::CloseHandler::StreamClosed;
    void StreamClosed(std::uint32_t streamId) override { closed.push_back(streamId); }
    void StreamTimedOut(std::uint32_t) override {}
    std::vector<std::uint32_t> closed;
};

// Lines of that level whose message holds the text.
int CountContaining(const TST::LogCapture& capture, const std::string& text, const std::string& level)
{
    int count = 0;
    // && binds tighter than +=, so a matching entry adds 1 and any other 0.
    for (const TST::LogEntry& entry : capture.Entries())
        count += entry.level == level && entry.message.find(text) != std::string::npos;
    return count;
}

NET::Message Packet(std::uint8_t type, unsigned int bodySize)
{
    const std::string body(bodySize, 'x');
    NET::Message packet;
    packet.GetApplicationLayer().AddMessage(type, NET::Data(bodySize, body.data()));
    return packet;
}

struct NetworkStarted
{
    NetworkStarted() { NET::Initialize(); }
};

// The network first: the log capture and the interface come after it.
class HostilePeerTest : private NetworkStarted, public ::testing::Test
{
protected:
    // No event handler is attached, so packets come in only through the tests' ReadPacket calls.
    // Different ports give the streams different peer addresses.
    std::uint32_t NewStream(unsigned short port)
    {
        return owner.CreateStreamId(NET::ClientIdentificationData(7, nullptr, ACE_INET_Addr(port, "127.0.0.1")));
    }

    // Declared ahead of owner, so it exists before the interface and outlasts it. The tests move
    // time with Advance, which makes the one-second window exact.
    NETTEST::ManualClockSource clock;
    SilentInterface owner;
    TST::LogCapture capture;
};

TEST_F(HostilePeerTest, AStreamOverItsByteBudgetIsReadNoMoreAndDroppedOnceItsQueueIsHandled)
{
    ClosedStreams closeHandler;
    owner.SetCloseHandler(&closeHandler);
    auto* const handler = new Counter(&owner, 0x41, 0, false);
    owner.AddMessageHandler(handler);
    NET::PacketQueue& queue = *owner.GetPacketQueue();
    // Room for exactly four entries. The warning below gives the total as 4256 bytes, so an entry
    // costs 1064: 1000 of body and 64 of overhead.
    queue.SetStreamByteLimit(4 * (NET::PacketQueue::kEntryOverhead + 1000));
    const std::uint32_t flooding = NewStream(1);
    const std::uint32_t quiet = NewStream(2);

    NET::Data::TrackLiveBuffers(true);
    // Baseline taken once tracking is on and before this test makes any body, for the comparison
    // after the drop.
    const int liveBefore = NET::Data::CountLiveBuffers();
    std::vector<bool> read;
    for (int i = 0; i < 50; ++i) {
        NET::Message packet = Packet(0x41, 1000);
        // The local packet dies with each round, so a body outlives it only if the queue took it.
        read.push_back(owner.ReadPacket(flooding, packet));
    }
    {
        NET::Message other = Packet(0x41, 10);
        EXPECT_TRUE(owner.ReadPacket(quiet, other));
    }
    // Four fit, the fifth goes over: from it on nothing of the stream is read.
    EXPECT_EQ(std::count(read.begin(), read.end(), true), 4);
    EXPECT_FALSE(read[4]);
    EXPECT_EQ(queue.Count(flooding), 4);
    EXPECT_EQ(queue.CountBytes(flooding), 4 * (NET::PacketQueue::kEntryOverhead + 1000));
    // 46 packets are refused after the fourth, yet the drop is reported once.
    EXPECT_EQ(capture.Count("[ReadMessage]: streamId " + std::to_string(flooding) + " holds 4 queued messages (4256 bytes), over the "
                            "limits of 16384 messages and 4256 bytes: the stream is dropped",
                            "WARN"),
              1);
    EXPECT_EQ(CountContaining(capture, "", "WARN"), 1);

    // What it queued is still handled; then it goes, the other stays.
    owner.Tick(clock.GetTime());
    // Four messages are still queued at this Tick, so the stream has to survive it; dropping it
    // now would lose messages already accepted.
    EXPECT_TRUE(owner.IsKnownStream(flooding));
    EXPECT_TRUE(owner.HandleQueuedMessages());
    // Four from the flooding stream and one from the quiet one.
    EXPECT_EQ(handler->handled, 5);
    owner.Tick(clock.GetTime());
    EXPECT_FALSE(owner.IsKnownStream(flooding));
    EXPECT_TRUE(owner.IsKnownStream(quiet));
    EXPECT_EQ(closeHandler.closed, std::vector<std::uint32_t>{flooding});
    EXPECT_EQ(queue.CountBytes(flooding), 0u);
    // Every body of the flood is released.
    EXPECT_EQ(NET::Data::CountLiveBuffers(), liveBefore);
    // The switch is static and would otherwise stay on for later tests in the process.
    NET::Data::TrackLiveBuffers(false);

    // The quiet stream's peer is read as before.
    NET::Message later = Packet(0x41, 10);
    EXPECT_TRUE(owner.ReadPacket(quiet, later));
    EXPECT_EQ(CountContaining(capture, "", "WARN"), 1);
}

TEST_F(HostilePeerTest, AStreamOverItsEntryLimitIsDroppedAlike)
{
    owner.AddMessageHandler(new Counter(&owner, 0x41, 0, false));
    // Empty bodies leave the entry count to stop the fourth packet. The six after it are refused
    // too, and a single warning covers them.
    owner.GetPacketQueue()->SetStreamLimit(3);
    const std::uint32_t stream = NewStream(1);
    int read = 0;
    for (int i = 0; i < 10; ++i) {
        NET::Message packet = Packet(0x41, 0);
        read += owner.ReadPacket(stream, packet) ? 1 : 0;
    }
    EXPECT_EQ(read, 3);
    EXPECT_EQ(CountContaining(capture, "the stream is dropped", "WARN"), 1);
    // The queue is emptied first, because only a Tick after that drops the stream.
    owner.HandleQueuedMessages();
    owner.Tick(clock.GetTime());
    EXPECT_FALSE(owner.IsKnownStream(stream));
}

// Queued and at-once handlers alike: at most ten lines a second, the count
// of the others in the next line.
TEST_F(HostilePeerTest, UndecodableMessagesLogABoundedNumberOfLines)
{
    auto* const queued = new Counter(&owner, 0x41, 0, true);
    auto* const atOnce = new Counter(&owner, 0x42, 1, true);
    owner.AddMessageHandler(queued);
    owner.AddMessageHandler(atOnce);
    const std::uint32_t stream = NewStream(1);
    for (int i = 0; i < 500; ++i) {
        // Odd rounds go to the queued handler and even ones to the at-once handler, 250 each.
        NET::Message packet = Packet(i % 2 ? 0x41 : 0x42, 4);
        // A throwing handler does not make ReadPacket fail, so the stream goes on being read.
        EXPECT_TRUE(owner.ReadPacket(stream, packet));
    }
    owner.HandleQueuedMessages();
    EXPECT_EQ(queued->handled, 250);
    EXPECT_EQ(atOnce->handled, 250);
    // The clock has not moved, so all 500 failures fall in one window: 10 are logged and 490 held
    // back.
    EXPECT_EQ(CountContaining(capture, "failed: body does not decode", "ERROR"), 10);

    // One millisecond short of a full second: the next failure is still held back and raises the
    // count to 491.
    clock.Advance(999);
    NET::Message still = Packet(0x41, 4);
    owner.ReadPacket(stream, still);
    owner.HandleQueuedMessages();
    EXPECT_EQ(CountContaining(capture, "failed: body does not decode", "ERROR"), 10);

    // Completes the 1000 ms, so this failure is logged, with the count. Type 0x42 is the 66 in the
    // text, and its handler runs inside ReadPacket, so no queue needs draining.
    clock.Advance(1);
    NET::Message next = Packet(0x42, 4);
    owner.ReadPacket(stream, next);
    EXPECT_EQ(CountContaining(capture, "failed: body does not decode", "ERROR"), 11);
    EXPECT_EQ(capture.Count("Handler of message type 66 (streamId 1) failed: body does not decode (491 more failures "
                            "not logged before)",
                            "ERROR"),
              1);
}

// Handlers that log the failures they catch share the interface's window:
// a flood costs ten lines a second and one count of the rest.
TEST_F(HostilePeerTest, HandlersLoggingTheirOwnFailuresShareTheBoundedLog)
{
    owner.AddMessageHandler(new SelfLogging(&owner, 0x43));
    owner.AddMessageHandler(new Counter(&owner, 0x42, 1, true));
    const std::uint32_t stream = NewStream(1);
    for (int i = 0; i < 400; ++i) {
        // Every fourth message goes to the throwing Counter, 100 in all, and the other 300 to
        // SelfLogging.
        NET::Message packet = Packet(i % 4 ? 0x43 : 0x42, 4);
        EXPECT_TRUE(owner.ReadPacket(stream, packet));
    }
    const int own = CountContaining(capture, "SelfLogging Exception[body does not decode]", "ERROR");
    const int interface = CountContaining(capture, "failed: body does not decode", "ERROR");
    // The split between the two sources is left open, apart from own being above 0; the sum shows
    // that they draw on one allowance.
    EXPECT_EQ(own + interface, 10);
    EXPECT_GT(own, 0);

    clock.Advance(1000);
    NET::Message next = Packet(0x43, 4);
    owner.ReadPacket(stream, next);
    EXPECT_EQ(CountContaining(capture, "SelfLogging Exception[body does not decode]", "ERROR"), own + 1);
    // 400 failures less the 10 logged. The handler words its own line, so the count comes as a
    // separate warning.
    EXPECT_EQ(capture.Count("390 more handler failures not logged before", "WARN"), 1);
}

} // namespace
