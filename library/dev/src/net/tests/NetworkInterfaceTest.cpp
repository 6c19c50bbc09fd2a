/*
 * Feeds hand-built packets to a NET::NetworkInterface and checks what it dispatches, logs, sends
 * and remembers, with the peers reduced to addresses on 127.0.0.1. Packet() builds the input,
 * ReadPacket() takes it in, and Recorder handlers write "stream:payload" lines to a log shared by
 * the fixture. Immediate types reach that log inside ReadPacket(), queued ones only at
 * HandleQueuedMessages(), so the order of these calls is part of what is tested. Outgoing messages
 * end in the vector of SendingInterface instead of a connection. Tests that depend on time set a
 * manual clock and call Tick() with its value.
 */
#include "library/dev/src/net/NetworkInterface.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <ace/INET_Addr.h>
#include <ace/Reactor.h>
#include <ace/Select_Reactor.h>
#include <gtest/gtest.h>

#include "library/dev/src/net/ClientIdentification.h"
#include "library/dev/src/net/EventHandler.h"
#include "library/dev/src/net/Protocol.h"
#include "library/dev/src/net/ConnectionHandler.h"
#include "library/dev/src/net/Message.h"
#include "library/dev/src/net/MessageDescriptions.h"
#include "library/dev/src/net/MessageHandler.h"
#include "library/dev/src/net/Network.h"
#include "library/dev/src/net/PacketQueue.h"
#include "library/dev/src/net/testing/ManualClockSource.h"
#include "library/dev/src/testsupport/LogCapture.h"

namespace {

// Used as a base class of the fixture, it is constructed before the fixture's members, so
// NET::Initialize() has returned by the time the interface is built.
struct NetworkStarted
{
    NetworkStarted() { NET::Initialize(); }
};

// Replaces the last step of sending, so that acknowledgements, probes and answers the interface
// pushes can be inspected in order.
class SendingInterface : public NET::NetworkInterface
{
public:
    // The base version is not called. A test that wants the pre-send hook therefore has to call
    // ApplyPreSendHook() itself.
    void PushMessageToStream(std::uint32_t streamId, NET::Message& message) override
    {
        sent.emplace_back(streamId, message);
    }
    // Counts over all streams and since the start of the test, so a later step has to expect the
    // sum: two packets with two copies each give 4.
    int CountAcks() const
    {
        int acks = 0;
        for (const auto& packet : sent)
            acks += packet.second.GetSessionLayer().HasFlag(NET::SessionLayer::kAcknowledgementFlag);
        return acks;
    }
    // Grows with each push, which may move its elements: a reference into it must not be used
    // after the next push.
    std::vector<std::pair<std::uint32_t, NET::Message>> sent;
};

class Recorder : public NET::MessageHandler
{
public:
    // With immediate 0 the message waits for HandleQueuedMessages(), with 1 it is handled during
    // ReadPacket().
    Recorder(NET::NetworkInterface* owner, std::uint8_t type, std::uint8_t immediate, std::vector<std::string>& log_)
        : NET::MessageHandler(owner, type, immediate)
        , log(log_)
    {
    }
    void HandleMessage(unsigned int streamId, const NET::RefCountedMessage& message) override
    {
        const auto* const entry = message.GetEntry();
        // Payload "a" on stream 1 becomes "1:a". The size is passed along because the bytes need
        // not end in a zero; the message type is not recorded.
        log.push_back(std::to_string(streamId) + ":" + std::string(entry->second.GetBytes(), entry->second.GetSize()));
    }

private:
    // Shared by all recorders of a test, which makes the order between different types visible.
    // The fixture destroys log before owner, so a recorder must not touch it in its destructor.
    std::vector<std::string>& log;
};

// The using-declaration keeps any other StreamClosed overloads of the base callable, as the
// override alone would hide them by name.
class RecordingCloseHandler : public NET::CloseHandler
{
public:
    using NET::CloseHandler::StreamClosed;
    void StreamClosed(std::uint32_t streamId) override { closed.push_back(streamId); }
    // Time-outs leave no trace, so `closed` holds only the ids reported through StreamClosed().
    void StreamTimedOut(std::uint32_t) override {}
    std::vector<std::uint32_t> closed;
};

// Messages keep the order of the list, which several tests rely on. An empty string gives an entry
// of size 0, as in the answer to a lag probe.
NET::Message Packet(const std::vector<std::pair<std::uint8_t, std::string>>& messages, std::uint16_t flags = 0,
                    std::uint16_t sequence = 0)
{
    NET::Message packet;
    for (const auto& message : messages)
        packet.GetApplicationLayer().AddMessage(
            message.first, NET::Data(static_cast<unsigned int>(message.second.size()), message.second.data()));
    packet.GetSessionLayer().SetFlags(flags);
    packet.GetSessionLayer().SetSequenceNumber(sequence);
    return packet;
}

// Each test gets a new fixture and with it a new interface, which is why its first stream is
// always 1 and the expected lines begin with "1:".
class NetworkInterfaceTest : public ::testing::Test, private NetworkStarted
{
protected:
    // Only the port tells these streams apart. The null pointer means that no event handler is
    // attached to them.
    std::uint32_t NewStream(unsigned short port)
    {
        return owner.CreateStreamId(NET::ClientIdentificationData(7, nullptr, ACE_INET_Addr(port, "127.0.0.1")));
    }

    SendingInterface owner;
    std::vector<std::string> log;
};

TEST_F(NetworkInterfaceTest, StreamIdsRiseFromOneAndAWrappedRangeSkipsZeroAndIdsInUse)
{
    EXPECT_EQ(NewStream(1), 1u);
    owner.ForgetStream(1);
    // Id 1 is free again, but numbering goes on from the last id given instead of returning to the
    // lowest free one.
    EXPECT_EQ(NewStream(2), 2u);

    SendingInterface wrapped;
    // The upper bound is exclusive and 0 is never handed out, so this range has three usable ids:
    // 1, 2 and 3.
    wrapped.SetStreamIdRange(0, 4);
    const auto create = [&](unsigned short port) {
        return wrapped.CreateStreamId(NET::ClientIdentificationData(1, nullptr, ACE_INET_Addr(port, "127.0.0.1")));
    };
    EXPECT_EQ(create(1), 1u);
    EXPECT_EQ(create(2), 2u);
    EXPECT_EQ(create(3), 3u);
    wrapped.ForgetStream(2);
    // After 3 the search wraps: 0 is skipped, 1 is still in use, and 2 was just forgotten, so 2 is
    // the answer.
    EXPECT_EQ(create(4), 2u);

    TST::LogCapture capture;
    // Now 1, 2 and 3 are all taken. The result 0 means refusal, which works because 0 is never a
    // valid stream id.
    EXPECT_EQ(create(5), 0u);
    EXPECT_TRUE(capture.Contains("[CreateStreamId]: no free stream id in [0, 4), stream refused", "ERROR"));
}

TEST_F(NetworkInterfaceTest, APeersPacketsFindItsStreamByKeyAndAddressUntilTheStreamIsForgotten)
{
    NET::SessionLayer plain;
    NET::SessionLayer keyed;
    // One entry is enough to make this session layer differ from the plain one, so the same
    // address can be tried with and without it.
    keyed.AddEntry(9);
    const ACE_INET_Addr first(4001, "127.0.0.1"), second(4002, "127.0.0.1");
    const auto find = [&](const NET::SessionLayer& session, const ACE_INET_Addr& sender) {
        return owner.FindOrCreateStreamId(session, sender, nullptr);
    };
    const std::uint32_t a = find(plain, first);
    EXPECT_EQ(find(plain, first), a);
    const std::uint32_t b = find(plain, second);
    // Same address as the first lookup and only the session differs: the address alone must not
    // decide the stream.
    const std::uint32_t c = find(keyed, first);
    EXPECT_NE(b, a);
    EXPECT_NE(c, a);
    EXPECT_NE(c, b);
    // Back and forth between peers, each keeps its own.
    EXPECT_EQ(find(plain, first), a);
    EXPECT_EQ(find(keyed, first), c);
    EXPECT_EQ(find(plain, second), b);

    // A forgotten stream's peer gets a new one, also right after its last packet.
    EXPECT_EQ(find(plain, first), a);
    // The lookup just before made this peer the most recent one. A remembered last result that
    // outlived its stream would return the old id below.
    owner.ForgetStream(a);
    const std::uint32_t d = find(plain, first);
    EXPECT_NE(d, a);
    // The new id has to be a registered stream, not merely a different number.
    EXPECT_TRUE(owner.IsKnownStream(d));
    EXPECT_EQ(find(plain, first), d);
    EXPECT_EQ(find(plain, second), b);
}

TEST_F(NetworkInterfaceTest, QueuedTypesWaitForTheDispatchAndImmediateOnesRunAtOnce)
{
    owner.AddMessageHandler(new Recorder(&owner, 0x41, 0, log));
    owner.AddMessageHandler(new Recorder(&owner, 0x42, 1, log));
    owner.AddMessageHandler(new Recorder(&owner, 0x43, 0, log));
    const std::uint32_t stream = NewStream(1);
    // The immediate type sits between two queued ones, so running it first really changes the
    // order: b, then a and c as they came in the packet.
    NET::Message packet = Packet({{0x41, "a"}, {0x42, "b"}, {0x43, "c"}});
    owner.ReadPacket(stream, packet);
    EXPECT_EQ(log, std::vector<std::string>{"1:b"});
    EXPECT_TRUE(owner.HandleQueuedMessages());
    EXPECT_EQ(log, (std::vector<std::string>{"1:b", "1:a", "1:c"}));
    // The return value tells whether anything was handled; the queue was emptied by the call
    // before.
    EXPECT_FALSE(owner.HandleQueuedMessages());
}

TEST_F(NetworkInterfaceTest, UnknownTypesAreLoggedAndTheRestOfThePacketIsStillHandled)
{
    TST::LogCapture capture;
    owner.AddMessageHandler(new Recorder(&owner, 0x41, 1, log));
    const std::uint32_t stream = NewStream(1);
    // The type without a handler comes first. If reading stopped there, "a" would never reach the
    // log.
    NET::Message packet = Packet({{0x05, "x"}, {0x41, "a"}});
    owner.ReadPacket(stream, packet);
    EXPECT_TRUE(capture.Contains("[ReadMessage]: Unknown command (0x05) from streamId 1, discarding data", "INFO"));
    EXPECT_EQ(log, std::vector<std::string>{"1:a"});

    // A second handler for the same type takes the entry over and is reported. A printable type is
    // logged with its character, as 0x41 with "A", while 0x05 appears as a bare number.
    owner.AddMessageHandler(new Recorder(&owner, 0x41, 1, log));
    EXPECT_TRUE(capture.Contains("Warning : Replacing MessageHandler for filter [0x41(\"A\")]", "WARN"));
}

TEST_F(NetworkInterfaceTest, CloseFlagDropsTheStreamAtTheFirstTickWithNothingOfItQueued)
{
    RecordingCloseHandler closeHandler;
    owner.SetCloseHandler(&closeHandler);
    owner.AddMessageHandler(new Recorder(&owner, 0x41, 0, log));
    const std::uint32_t stream = NewStream(1);
    NET::Message packet = Packet({{0x41, "last"}}, NET::SessionLayer::kCloseFlag);
    owner.ReadPacket(stream, packet);
    // The packet's message is still queued, so this tick must leave the stream open although the
    // close flag has been read.
    owner.Tick(1);
    EXPECT_TRUE(owner.IsKnownStream(stream));
    EXPECT_TRUE(closeHandler.closed.empty());
    // Empties the queue, which is what the next tick needs before it may drop the stream and tell
    // the close handler.
    owner.HandleQueuedMessages();
    owner.Tick(2);
    EXPECT_EQ(log, std::vector<std::string>{"1:last"});
    EXPECT_FALSE(owner.IsKnownStream(stream));
    EXPECT_EQ(closeHandler.closed, std::vector<std::uint32_t>{stream});
}

TEST_F(NetworkInterfaceTest, ReliablePacketTwiceIsAcknowledgedTwiceAndHandledOnceEvenWithAnUnhandledType)
{
    TST::LogCapture capture;
    owner.AddMessageHandler(new Recorder(&owner, 0x41, 1, log));
    const std::uint32_t stream = NewStream(1);
    // The packet is built anew for each copy, so the second one is recognised by its stream and
    // sequence number and not by being the same object.
    for (int copy = 0; copy < 2; ++copy) {
        NET::Message packet = Packet({{0x41, "once"}}, NET::SessionLayer::kReliableFlag, 3);
        owner.ReadPacket(stream, packet);
    }
    EXPECT_EQ(log, std::vector<std::string>{"1:once"});
    // A repetition is acknowledged too, since a sender that missed the first acknowledgement would
    // otherwise go on repeating.
    EXPECT_EQ(owner.CountAcks(), 2);
    EXPECT_EQ(capture.Count("[ReadMessage]: (streamId 1 ) Reliable packet already read, discarding whole packet",
                            "INFO"),
              1);
    // The acknowledgement travels as a message of type 64 whose payload names the packet: sequence
    // number 3 in four bytes, lowest byte first.
    const auto& ack = owner.sent[0].second.GetApplicationLayer().GetMessages()[0];
    EXPECT_EQ(ack.first, 64);
    // The explicit length 4 is needed because the literal contains zero bytes; without it the
    // string would end after \x03.
    EXPECT_EQ(std::string(ack.second.GetBytes(), 4), std::string("\x03\x00\x00\x00", 4));

    // A type without handler first: still acknowledged and still recognised.
    for (int copy = 0; copy < 2; ++copy) {
        // Sequence number 4 is new on this stream, so the first copy is fresh. Were it not
        // remembered because of the unhandled type, "after" would be logged twice.
        NET::Message packet = Packet({{0x05, "?"}, {0x41, "after"}}, NET::SessionLayer::kReliableFlag, 4);
        owner.ReadPacket(stream, packet);
    }
    EXPECT_EQ(owner.CountAcks(), 4);
    EXPECT_EQ(log, (std::vector<std::string>{"1:once", "1:after"}));
}

TEST_F(NetworkInterfaceTest, FreshReliablePacketsAreHandledPastTheSequenceWrap)
{
    owner.AddMessageHandler(new Recorder(&owner, 0x41, 1, log));
    const std::uint32_t stream = NewStream(1);
    // Close enough to the top to wrap early: packets 0 to 17 carry 65500 to 65534, and packet 18
    // carries 0.
    std::uint16_t sequence = 65500;
    for (int i = 0; i < 200; ++i) {
        NET::Message packet = Packet({{0x41, "p"}, {0x41, "q"}}, NET::SessionLayer::kReliableFlag, sequence);
        owner.ReadPacket(stream, packet);
        // The sum is computed as int, and the cast brings it back into 16 bits: 65534 + 2 becomes
        // 0.
        sequence = static_cast<std::uint16_t>(sequence + 2);
    }
    // 200 packets with two messages each. A fresh packet mistaken for an old one would cost two
    // entries.
    EXPECT_EQ(log.size(), 400u);
    // The recent ones are still known.
    NET::Message repeat = Packet({{0x41, "p"}}, NET::SessionLayer::kReliableFlag, static_cast<std::uint16_t>(sequence - 2));
    // The loop leaves sequence at 364, so the repeat carries 362, the number of the last packet
    // read. It must add nothing.
    owner.ReadPacket(stream, repeat);
    EXPECT_EQ(log.size(), 400u);
}

TEST_F(NetworkInterfaceTest, ForwardedAddressCannotBeRedirected)
{
    TST::LogCapture capture;
    const std::uint32_t stream = NewStream(1);
    owner.StoreRemoteAddressForStreamId(stream, ACE_INET_Addr(4000, "127.0.0.1"));
    // Storing the same address again is not a change and must stay silent.
    owner.StoreRemoteAddressForStreamId(stream, ACE_INET_Addr(4000, "127.0.0.1"));
    EXPECT_FALSE(capture.Contains("[StoreRemoteAddressForStreamId] Changing again remote address (127.0.0.1:4000) for streamId (1)"));
    // A different port counts as a different address. It is refused with an error that names the
    // new address, and the first one stays stored.
    owner.StoreRemoteAddressForStreamId(stream, ACE_INET_Addr(4001, "127.0.0.1"));
    EXPECT_TRUE(capture.Contains(
        "[StoreRemoteAddressForStreamId] Changing again remote address (127.0.0.1:4001) for streamId (1)", "ERROR"));
    ACE_INET_Addr stored;
    ASSERT_TRUE(owner.GetStoredRemoteAddress(stream, stored));
    EXPECT_EQ(stored.get_port_number(), 4000);
}

TEST_F(NetworkInterfaceTest, LagIsTheTimeFromTheLastProbeToItsAnswer)
{
    // Constructing the clock is enough to make the interface use it; nothing is passed to owner.
    // Time then moves only through Advance().
    NETTEST::ManualClockSource clock(1000);
    const std::uint32_t stream = NewStream(1);
    // -1 stands for "not measured yet", which keeps it apart from a real lag of 0.
    EXPECT_EQ(owner.GetLag(stream), -1.0);
    ASSERT_TRUE(owner.SendLagProbe(stream, "CLKX"));
    // Valid only until the next push: the second probe below may reallocate the vector this refers
    // to.
    const NET::Message& probe = owner.sent.back().second;
    EXPECT_EQ(probe.GetApplicationLayer().GetMessages()[0].first, 206);
    // The service code keeps three characters, so "CLKX" is read back as "CLK".
    EXPECT_STREQ(probe.GetSessionLayer().GetServiceCode(), "CLK");
    clock.Advance(40);
    ASSERT_TRUE(owner.SendLagProbe(stream));
    clock.Advance(25);
    NET::Message answer = Packet({{207, ""}});
    owner.ReadPacket(stream, answer);
    owner.HandleQueuedMessages();
    // Probes leave at 1000 and 1040 and the answer arrives at 1065. Measured from the last probe
    // that is 25; from the first it would be 65.
    EXPECT_EQ(owner.GetLag(stream), 25.0);
}

TEST_F(NetworkInterfaceTest, HandleEventsWithoutWaitDoesOnePassAndTicks)
{
    NETTEST::ManualClockSource clock(5000000);
    // Real time is needed here, because the manual clock stands still however long the pass takes.
    const auto start = std::chrono::steady_clock::now();
    EXPECT_GE(owner.HandleEvents(ACE_Time_Value::zero), 0);
    // A pass that waited would last half the inactivity time-out, 15 minutes.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::minutes(1));
    // The tick that belongs to the pass takes its date from the manual clock, so equality shows
    // that it ran.
    EXPECT_EQ(owner.GetDateOfLastTick(), 5000000u);
}

TEST_F(NetworkInterfaceTest, IdleInterfaceWithAverageLoggingLogsOneZeroLineThenNoneUntilTrafficResumes)
{
    // Set up before the interface is built, so the interface never sees the real time and the
    // windows below are exact.
    NETTEST::ManualClockSource clock(1000000);
    SendingInterface idle;
    idle.SetAverageLogging(true);
    TST::LogCapture capture;
    const auto bandwidthLines = [&] {
        std::vector<std::string> lines;
        // Keeps only lines of the bandwidth logger that begin with the given text; rfind() with
        // position 0 matches at the start and nowhere else.
        for (const auto& entry : capture.Entries())
            if (entry.logger == "Quarrow.NET.Bandwidth" && entry.message.rfind("Bandwidth up = ", 0) == 0)
                lines.push_back(entry.message);
        return lines;
    };
    // Three windows of 10000 ms without traffic must give one zero line, not three.
    for (int period = 1; period <= 3; ++period) {
        clock.Advance(10000);
        idle.Tick(clock.GetTime());
    }
    EXPECT_EQ(bandwidthLines(),
              std::vector<std::string>{"Bandwidth up = 0.000000 kb/s total 0 kb) down = 0.000000 kb/s (total 0kb)"});

    // Samples carry the date of the last tick.
    clock.Advance(5000);
    idle.Tick(clock.GetTime());
    // The bytes are dated 1035000, the time of the tick just before, and so fall into the window
    // that ends at 1040000.
    idle.CountSentBytes(1024);
    clock.Advance(5000);
    idle.Tick(clock.GetTime());
    // After the line with traffic, three quiet windows again give a single zero line. Its rate is
    // back to 0 while its total stays at 8.
    for (int period = 1; period <= 3; ++period) {
        clock.Advance(10000);
        idle.Tick(clock.GetTime());
    }
    // 1024 bytes in a 10 s window: 102.4 bytes a second.
    EXPECT_EQ(bandwidthLines(),
              (std::vector<std::string>{"Bandwidth up = 0.000000 kb/s total 0 kb) down = 0.000000 kb/s (total 0kb)",
                                        "Bandwidth up = 0.800000 kb/s total 8 kb) down = 0.000000 kb/s (total 0kb)",
                                        "Bandwidth up = 0.000000 kb/s total 8 kb) down = 0.000000 kb/s (total 0kb)"}));
    // The log counts bits: 102.4 bytes are 819.2 bits a second, or 0.8 after division by 1024, and
    // 8192 bits in total show as 8. This counter stays in bytes.
    EXPECT_EQ(idle.GetBytesSent(), 1024u);
}

TEST_F(NetworkInterfaceTest, QueuedMessagesOfOneTypeAreHandledAtOnceOnEveryStream)
{
    owner.AddMessageHandler(new Recorder(&owner, 0x41, 0, log));
    owner.AddMessageHandler(new Recorder(&owner, 0x43, 0, log));
    const std::uint32_t first = NewStream(1);
    const std::uint32_t second = NewStream(2);
    NET::Message a = Packet({{0x41, "a"}, {0x43, "c1"}});
    // Here 0x43 comes first and in the other packet last, so the type has to be picked out
    // wherever it sits in a queue.
    NET::Message b = Packet({{0x43, "c2"}, {0x41, "b"}});
    owner.ReadPacket(second, b);
    owner.ReadPacket(first, a);
    // Nothing of type 0x42 is queued on any stream: the call reports false and leaves the queues
    // as they are.
    EXPECT_FALSE(owner.HandleQueuedMessagesOfType(0x42));
    EXPECT_TRUE(owner.HandleQueuedMessagesOfType(0x43));
    // Sorting leaves the order between streams open for the call by type.
    std::sort(log.begin(), log.end());
    EXPECT_EQ(log, (std::vector<std::string>{"1:c1", "2:c2"}));
    log.clear();
    EXPECT_TRUE(owner.HandleQueuedMessages());
    // This order is checked: stream 1 comes first although the packet of stream 2 was read first.
    EXPECT_EQ(log, (std::vector<std::string>{"1:a", "2:b"}));
}

// A line a message is DEBUG unless the owner chooses another level.
TEST_F(NetworkInterfaceTest, MessageLinesGoToTheChosenLoggerAtTheChosenLevel)
{
    owner.AddMessageHandler(new Recorder(&owner, 0x41, 1, log));
    const std::uint32_t stream = NewStream(1);
    {
        // Lives in its own block, so that the lines sent to the default logger are checked apart
        // from those after the switch.
        TST::LogCapture capture;
        NET::Message packet = Packet({{0x41, "a"}});
        owner.ReadPacket(stream, packet);
        EXPECT_TRUE(capture.Contains(
            "[ReadMessage]: Read a command: 0x41(\"A\") ( " + NET::MessageDescriptions::GetInstance().Describe(0x41)
                + " ) from streamId 1(127.0.0.1:1)", "DEBUG",
            "Quarrow.NET"));
        NET::Message out = Packet({{0x41, "b"}});
        // The code is logged as text and as its bytes in hexadecimal, "ABC (0x414243)", and only
        // if one is set; the same goes for the correlator.
        out.GetSessionLayer().SetServiceCode("ABC");
        out.GetSessionLayer().SetCorrelator(9);
        owner.ApplyPreSendHook(stream, out);
        EXPECT_TRUE(capture.Contains("[PushMessage]: Sending command 0x41(\"A\") ( " + NET::MessageDescriptions::GetInstance().Describe(0x41)
                                     + " ) to streamId "
                                     "1(ABC (0x414243) 127.0.0.1:1)( correlator: 9 )",
                                     "DEBUG", "Quarrow.NET"));
    }
    // Both settings apply to lines logged from here on, moving them to another logger and from
    // DEBUG to INFO.
    owner.UseSyncMessageLogger();
    owner.SetMessageLogLevel(log4cxx::Level::getInfo());
    TST::LogCapture capture;
    NET::Message out = Packet({{0x42, "c"}});
    owner.ApplyPreSendHook(stream, out);
    // Without service code and correlator both parts are missing from the line, which leaves just
    // the address.
    EXPECT_TRUE(capture.Contains(
        "[PushMessage]: Sending command 0x42(\"B\") ( " + NET::MessageDescriptions::GetInstance().Describe(0x42)
            + " ) to streamId 1( 127.0.0.1:1)", "INFO",
        "Quarrow.NET.Sync"));
}

TEST_F(NetworkInterfaceTest, DestroyedHandlerTakesItsStreamsUnlessItReconnects)
{
    // The handlers get only a raw pointer to it, so it has to outlive them; both rounds destroy
    // their handler before the test ends.
    const std::unique_ptr<NET::Protocol> protocol = NET::Protocol::CreateDefault();
    owner.AddMessageHandler(new Recorder(&owner, 0x41, 0, log));
    for (const bool reconnects : {false, true}) {
        NET::UnconnectedEventHandler* const handler = owner.CreateUnconnectedHandler(protocol.get());
        ASSERT_TRUE(owner.OwnsEventHandler(handler));
        // The one difference between the two rounds: with reconnection the streams and their
        // queues outlive the handler, without it they go too.
        handler->SetAutomaticReconnection(reconnects);
        const std::uint32_t first =
            owner.CreateStreamId(NET::ClientIdentificationData(0, handler, ACE_INET_Addr(1, "127.0.0.1")));
        const std::uint32_t second =
            owner.CreateStreamId(NET::ClientIdentificationData(0, handler, ACE_INET_Addr(2, "127.0.0.1")));
        // Both rounds use sequence number 1. That is no repetition, since the second round reads
        // it on a new stream.
        NET::Message packet = Packet({{0x41, "queued"}}, NET::SessionLayer::kReliableFlag, 1);
        owner.ReadPacket(first, packet);
        owner.DestroyEventHandler(handler);
        EXPECT_EQ(owner.CountEventHandlers(), 0u);
        EXPECT_EQ(owner.IsKnownStream(first), reconnects);
        EXPECT_EQ(owner.IsKnownStream(second), reconnects);
        // True only in the reconnecting round, where the message queued before the destruction is
        // still delivered.
        EXPECT_EQ(owner.HandleQueuedMessages(), reconnects);
        if (reconnects) {
            NET::ClientIdentificationData identity;
            ASSERT_TRUE(owner.GetClientIdentificationData(first, identity));
            EXPECT_EQ(identity.handler, nullptr);
            // The pointer serves only as a lookup key here; it must not be dereferenced after
            // DestroyEventHandler().
            EXPECT_TRUE(owner.GetStreamsOfHandler(handler).empty());
        }
        // Removes the streams that the reconnecting round keeps; in the other round none should be
        // left.
        for (const std::uint32_t stream : owner.GetStreamIds())
            owner.ForgetStream(stream);
    }
}

TEST_F(NetworkInterfaceTest, CloseAllDestroysEveryHandlerAndRemovesTheMessageHandlers)
{
    const std::unique_ptr<NET::Protocol> protocol = NET::Protocol::CreateDefault();
    NET::UnconnectedEventHandler* const handler = owner.CreateUnconnectedHandler(protocol.get());
    owner.CreateStreamId(NET::ClientIdentificationData(0, handler, ACE_INET_Addr(1, "127.0.0.1")));
    owner.CreateUDPHandler(protocol.get());
    EXPECT_EQ(owner.CountEventHandlers(), 2u);
    owner.CloseAll();
    EXPECT_EQ(owner.CountEventHandlers(), 0u);
    EXPECT_EQ(owner.CountStreams(), 0u);
    // Type 64 is the acknowledgement, handled by default. After CloseAll() even this entry is
    // empty, so an interface used again needs its default handlers registered first.
    EXPECT_EQ(owner.GetMessageHandler(64), nullptr);
    owner.RegisterDefaultMessageHandlers();
    EXPECT_NE(owner.GetMessageHandler(64), nullptr);
}

TEST_F(NetworkInterfaceTest, AnswerToARequestIsFlaggedAndSentAgainForARepetition)
{
    owner.AddMessageHandler(new Recorder(&owner, 0x41, 1, log));
    const std::uint32_t stream = NewStream(1);
    // Builds the same request each time, with the same correlator, which is how a repetition is
    // recognised.
    const auto request = [&] {
        NET::Message packet = Packet({{0x41, "ask"}}, NET::SessionLayer::kRequestFlag);
        packet.GetSessionLayer().SetCorrelator(5);
        owner.ReadPacket(stream, packet);
    };
    request();
    ASSERT_EQ(log.size(), 1u);
    NET::Message answer = Packet({{0x41, "answer"}});
    answer.GetSessionLayer().SetCorrelator(5);
    // Sets the answer flag itself: the packet was built without it. The answer is also kept for a
    // repetition of request 5.
    owner.PushResponseMessage(answer, stream);
    ASSERT_EQ(owner.sent.size(), 1u);
    EXPECT_TRUE(owner.sent[0].second.GetSessionLayer().HasFlag(NET::SessionLayer::kAnswerFlag));

    // The handler must not run twice for one request. The kept answer goes out instead, so the log
    // stays at one entry while `sent` grows to two.
    request();
    EXPECT_EQ(log.size(), 1u);
    ASSERT_EQ(owner.sent.size(), 2u);
    EXPECT_EQ(owner.sent[1].second.GetSessionLayer().GetCorrelator(), 5u);
    EXPECT_TRUE(owner.sent[1].second.GetSessionLayer().HasFlag(NET::SessionLayer::kAnswerFlag));

    // This overload takes the stream first and then a correlator, and sends an answer without any
    // message. No request 6 has been read, and none is needed.
    owner.PushResponseMessage(stream, 6);
    ASSERT_EQ(owner.sent.size(), 3u);
    const NET::SessionLayer& empty = owner.sent[2].second.GetSessionLayer();
    EXPECT_TRUE(empty.HasFlag(NET::SessionLayer::kAnswerFlag) && empty.HasFlag(NET::SessionLayer::kCorrelatorFlag));
    EXPECT_EQ(empty.GetCorrelator(), 6u);
    EXPECT_EQ(owner.sent[2].second.GetApplicationLayer().GetMessageCount(), 0u);
}

TEST_F(NetworkInterfaceTest, DefaultHandlerFillsTheEmptyEntriesAndGivesThemBackWhenCleared)
{
    TST::LogCapture capture;
    // Type 0 is a mere placeholder, since the default handler serves every entry that has no
    // handler of its own.
    owner.SetDefaultMessageHandler(new Recorder(&owner, 0, 1, log));
    const std::uint32_t stream = NewStream(1);
    NET::Message packet = Packet({{0x05, "any"}});
    owner.ReadPacket(stream, packet);
    EXPECT_EQ(log, std::vector<std::string>{"1:any"});
    owner.AddMessageHandler(new Recorder(&owner, 0x05, 1, log));
    // Taking an entry over from the default handler is not a replacement worth a warning, unlike
    // replacing a handler that was added for the type.
    EXPECT_FALSE(capture.Contains("Warning : Replacing MessageHandler for filter [0x05]"));
    owner.ClearDefaultMessageHandler();
    // Entries filled by the default become null again, while 0x05 keeps the handler that was added
    // for it.
    EXPECT_EQ(owner.GetMessageHandler(0x06), nullptr);
    EXPECT_NE(owner.GetMessageHandler(0x05), nullptr);
}

TEST_F(NetworkInterfaceTest, NewReactorTakesTheRunningTimers)
{
    const std::unique_ptr<NET::Protocol> protocol = NET::Protocol::CreateDefault();
    NET::UnconnectedEventHandler handler(65536, &owner, protocol.get());
    const std::uint32_t stream =
        owner.CreateStreamId(NET::ClientIdentificationData(0, &handler, ACE_INET_Addr(1, "127.0.0.1")));
    // Needed before the next call: on a reliable stream the packet is kept until it is
    // acknowledged, and that starts the resend timer.
    owner.MarkStreamReliable(stream);
    NET::Message packet = Packet({{0x41, "kept"}});
    owner.MarkReliableIfNeeded(stream, packet);
    ASSERT_NE(owner.GetResendTimerId(), 0u);

    // The true passes ownership of the implementation to this ACE_Reactor, which deletes it on
    // leaving the test.
    ACE_Reactor other(new ACE_Select_Reactor, true);
    ACE_Reactor* const old = owner.SetReactor(&other);
    EXPECT_EQ(old, ACE_Reactor::instance());
    EXPECT_EQ(owner.GetReactor(), &other);
    // The timer id stays the same across the change, so an id the interface stored earlier remains
    // usable.
    EXPECT_TRUE(owner.GetTimerHandler()->IsScheduled(owner.GetResendTimerId()));
    owner.CleanAcknowledgeMessageQueue(stream);
    // `other` is local and dies before the fixture's interface, so the old reactor has to be back
    // in place by then.
    owner.SetReactor(old);
}

} // namespace
