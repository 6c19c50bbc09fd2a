/*
 * Drives the reliable layer of a NET::NetworkInterface by hand: packets go in through calls such
 * as ReadPacket and MarkReliableIfNeeded, and what would be sent is collected in vectors instead.
 * Time stands still unless a test advances the manual clock, and a timer's work is done by calling
 * HandleScheduledEvent directly. Most tests therefore follow one pattern: change the state, move
 * the clock, fire the timer, then count what was recorded and what is still unacknowledged.
 */
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <ace/INET_Addr.h>
#include <gtest/gtest.h>

#include "library/dev/src/net/ClientIdentification.h"
#include "library/dev/src/net/EventHandler.h"
#include "library/dev/src/net/Message.h"
#include "library/dev/src/net/MessageHandler.h"
#include "library/dev/src/net/Network.h"
#include "library/dev/src/net/NetworkInterface.h"
#include "library/dev/src/net/Protocol.h"
#include "library/dev/src/net/Retransmitter.h"
#include "library/dev/src/net/testing/ManualClockSource.h"
#include "library/dev/src/testsupport/LogCapture.h"

namespace {

// Used as a base class of the fixture: bases are constructed before members, so NET::Initialize
// has run by the time the clock, protocol and interface are built.
struct NetworkStarted
{
    NetworkStarted() { NET::Initialize(); }
};

// Both overrides keep a copy and do not call the base, so sending ends here. Two lists keep
// ordinary pushes apart from resends of unacknowledged packets.
class RecordingInterface : public NET::NetworkInterface
{
public:
    void PushMessageToStream(std::uint32_t streamId, NET::Message& message) override
    {
        pushed.emplace_back(streamId, message);
    }
    void ResentMessage(std::uint32_t streamId, NET::Message& message) override
    {
        resent.emplace_back(streamId, message);
    }
    std::vector<std::pair<std::uint32_t, NET::Message>> pushed;
    std::vector<std::pair<std::uint32_t, NET::Message>> resent;
};

// The number of messages matters as much as the flags, because outgoing sequence numbers advance
// by it. SetFlags takes the whole flag word, so the default of 0 leaves a plain packet.
NET::Message Packet(std::size_t messages, std::uint16_t flags = 0, std::uint16_t sequence = 0)
{
    NET::Message packet;
    for (std::size_t i = 0; i < messages; ++i)
        packet.GetApplicationLayer().AddMessage(0x41, NET::Data(1, "m"));
    packet.GetSessionLayer().SetFlags(flags);
    packet.GetSessionLayer().SetSequenceNumber(sequence);
    return packet;
}

class ReliableDeliveryTest : public ::testing::Test, private NetworkStarted
{
protected:
    ReliableDeliveryTest()
    {
        owner.AddMessageHandler(new NET::LagResponseMessageHandler(&owner));
        stream = owner.CreateStreamId(NET::ClientIdentificationData(0, &handler, ACE_INET_Addr(4000, "127.0.0.1")));
        owner.Tick(clock.GetTime());
    }

    // The peer sends a reliable packet first: the stream becomes reliable.
    void MakeReliable()
    {
        // Reading the packet may itself push something, so the record is emptied afterwards and
        // tests count from zero.
        NET::Message packet = Packet(1, NET::SessionLayer::kReliableFlag, 1);
        owner.ReadPacket(stream, packet);
        owner.pushed.clear();
    }

    // Declaration order matters: handler takes the address of owner and the protocol pointer, so
    // both must be built before it and destroyed after it.
    NETTEST::ManualClockSource clock;
    std::unique_ptr<NET::Protocol> protocol = NET::Protocol::CreateDefault();
    RecordingInterface owner;
    NET::UnconnectedEventHandler handler{65536, &owner, protocol.get()};
    std::uint32_t stream = 0;
};

TEST_F(ReliableDeliveryTest, OutgoingPacketsAreNumberedByMessageCount)
{
    // A packet's number is one more than the messages in all packets before it: after packets of 1
    // and 3 messages the next gets 1 + 1 + 3 = 5, and after a further 1 and 2 the last gets 8.
    const std::vector<std::pair<std::size_t, std::uint16_t>> cases = {{1, 1}, {3, 2}, {1, 5}, {2, 6}, {1, 8}};
    for (const auto& row : cases) {
        NET::Message packet = Packet(row.first);
        owner.NumberOutgoingPacket(&handler, stream, packet);
        EXPECT_EQ(packet.GetSessionLayer().GetSequenceNumber(), row.second) << row.first;
    }
}

TEST_F(ReliableDeliveryTest, OnAReliableStreamPacketsAreStoredButAcknowledgementsNever)
{
    // Before the peer has sent anything reliable, marking is a no-op and nothing is stored.
    NET::Message before = Packet(1);
    owner.MarkReliableIfNeeded(stream, before);
    EXPECT_EQ(owner.CountUnacknowledged(), 0u);
    MakeReliable();

    // An acknowledgement must not be made reliable, or it would itself wait for an
    // acknowledgement. It neither enters the queue nor starts the resend timer.
    NET::Message ack = Packet(1, NET::SessionLayer::kAcknowledgementFlag);
    owner.MarkReliableIfNeeded(stream, ack);
    EXPECT_FALSE(ack.GetSessionLayer().HasFlag(NET::SessionLayer::kReliableFlag));
    EXPECT_EQ(owner.CountUnacknowledged(), 0u);
    EXPECT_EQ(owner.GetResendTimerId(), 0u);

    NET::Message packet = Packet(1, 0, 9);
    owner.MarkReliableIfNeeded(stream, packet);
    EXPECT_TRUE(packet.GetSessionLayer().HasFlag(NET::SessionLayer::kReliableFlag));
    EXPECT_EQ(owner.CountUnacknowledged(), 1u);
    EXPECT_NE(owner.GetResendTimerId(), 0u);
    EXPECT_NE(owner.GetResendTimerId(), owner.GetTimerId());

    TST::LogCapture capture;
    // The packet was stored under sequence 9. Acknowledging 8 matches nothing, so it only logs a
    // warning and leaves the stored packet in place.
    owner.RemoveMsgFromAcknowledgeQueue(stream, 8);
    EXPECT_TRUE(capture.Contains("RemoveMsgFromAcknowledgeQueue invalid seqNbr", "WARN"));
    EXPECT_EQ(owner.CountUnacknowledged(), 1u);
    owner.RemoveMsgFromAcknowledgeQueue(stream, 9);
    EXPECT_EQ(owner.CountUnacknowledged(), 0u);
}

TEST_F(ReliableDeliveryTest, UnacknowledgedPacketIsResentFiveTimesFromHalfASecondThenGivenUp)
{
    TST::LogCapture capture;
    MakeReliable();
    NET::Message packet = Packet(1, 0, 3);
    owner.MarkReliableIfNeeded(stream, packet);
    // Kept in a local because GetResendTimerId returns 0 after the give-up, while the last check
    // still needs the old id.
    const std::uint32_t timer = owner.GetResendTimerId();

    clock.Advance(400);
    owner.HandleScheduledEvent(timer);
    EXPECT_TRUE(owner.resent.empty());
    // Checks fall 650, 900, 1150, 1400 and 1650 ms after storing, and each resends once. The
    // sixth, at 1900 ms, resends nothing, drops the packet and stops the timer.
    for (int i = 1; i <= 5; ++i) {
        clock.Advance(250);
        owner.HandleScheduledEvent(timer);
        EXPECT_EQ(owner.resent.size(), std::size_t(i));
    }
    EXPECT_EQ(owner.CountUnacknowledged(), 1u);
    clock.Advance(250);
    owner.HandleScheduledEvent(timer);
    EXPECT_EQ(owner.resent.size(), 5u);
    EXPECT_EQ(owner.CountUnacknowledged(), 0u);
    EXPECT_EQ(owner.GetResendTimerId(), 0u);
    EXPECT_FALSE(owner.GetTimerHandler()->IsScheduled(timer));
    bool gaveUp = false;
    for (const auto& entry : capture.Entries())
        gaveUp |= entry.message.rfind("Too many retries, bailing out for ", 0) == 0 && entry.level == "INFO";
    EXPECT_TRUE(gaveUp);
}

TEST_F(ReliableDeliveryTest, CorrelatorsCountFromOneAPacketKeepsItsOwnAndTheRetransmitterResendsOldRequests)
{
    NET::Message first = Packet(1);
    NET::Message second = Packet(1);
    NET::Message own = Packet(1);
    // A correlator already set is kept and does not use up a number, so the packet pushed after 77
    // gets 2, not 3.
    own.GetSessionLayer().SetCorrelator(77);
    EXPECT_EQ(owner.PushReliableMessage(first, stream), 1u);
    EXPECT_EQ(owner.PushReliableMessage(own, stream), 77u);
    EXPECT_EQ(owner.PushReliableMessage(second, stream), 2u);
    EXPECT_TRUE(first.GetSessionLayer().HasFlag(NET::SessionLayer::kRequestFlag));
    EXPECT_EQ(owner.pushed.size(), 3u);

    owner.StartRetransmitter();
    NET::Retransmitter& retransmitter = *owner.GetRetransmitter();
    EXPECT_EQ(retransmitter.resendDelay, 5000u);
    EXPECT_EQ(retransmitter.GetPeriod(), 2500u);
    // At 4999 ms nothing is due; at 5001 ms all three requests are. These resends come through
    // PushMessageToStream, so pushed grows from 3 to 6 and resent is not involved.
    clock.Advance(4999);
    retransmitter.HandleScheduledEvent(1);
    EXPECT_EQ(owner.pushed.size(), 3u);
    clock.Advance(2);
    retransmitter.HandleScheduledEvent(1);
    EXPECT_EQ(owner.pushed.size(), 6u);
}

TEST_F(ReliableDeliveryTest, AttemptLimitBelowTwoIsRefused)
{
    TST::LogCapture capture;
    // A refused limit leaves the former value, here 30, untouched; 2 is the smallest accepted.
    EXPECT_FALSE(owner.SetReconnectionAttemptLimit(1));
    EXPECT_TRUE(capture.Contains("[SetReconnectionAttemptLimit]: a limit of 1 is refused, it must be at least 2", "ERROR"));
    EXPECT_EQ(owner.GetReconnectionAttemptLimit(), 30u);
    EXPECT_TRUE(owner.SetReconnectionAttemptLimit(2));
}

} // namespace
