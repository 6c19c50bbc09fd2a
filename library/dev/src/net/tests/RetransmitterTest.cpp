/*
 * Tests both ends of request delivery: the retransmitter, which repeats requests until they are
 * answered or the tries run out, and the duplicate filter, which keeps a repeated request from
 * being treated twice. Outgoing packets end in a recorder with their time, and incoming ones go
 * through Receive, which also runs the message handlers that log each delivery. No real timer is
 * involved: CheckEvery moves the manual clock and calls the retransmitter's check itself. Streams
 * are told apart throughout, so the same correlator on two streams means two different requests.
 */
#include "library/dev/src/net/Retransmitter.h"

#include <cstdint>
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
#include "library/dev/src/net/testing/ManualClockSource.h"
#include "library/dev/src/testsupport/LogCapture.h"

namespace {

// A base of the fixture rather than a member, so that the network layer is initialised before any
// fixture member is constructed.
struct NetworkUp
{
    NetworkUp() { NET::Initialize(); }
};

// Sends are recorded with the NET time they were made at.
class SendRecorder : public NET::NetworkInterface
{
public:
    // The base is not called, so a recorded send goes no further. The time is taken at the call,
    // which lets tests measure the gap between a sending and its resend.
    void PushMessageToStream(std::uint32_t streamId, NET::Message& message) override
    {
        sent.push_back(Sent{streamId, NET::GetTime(), message});
    }

    struct Sent
    {
        std::uint32_t streamId;
        std::uint64_t time;
        NET::Message message;
    };
    std::vector<Sent> sent;
};

// Retries and errors go into one list, so a test can check their order as well as their number.
class EventRecorder : public NET::RetransmissionListener
{
public:
    void OnRetry(std::uint32_t correlator) override { events.push_back("retry " + std::to_string(correlator)); }
    void OnError(std::uint32_t correlator) override { events.push_back("error " + std::to_string(correlator)); }
    std::vector<std::string> events;
};

// Several handlers share one log, held by reference, so the order of deliveries across types is
// visible. An entry is the stream id and the type in decimal: type 0x41 on stream 3 gives "3:65".
class DeliveryCounter : public NET::MessageHandler
{
public:
    DeliveryCounter(NET::NetworkInterface* owner, std::uint8_t type, std::vector<std::string>& log_)
        : NET::MessageHandler(owner, type, false)
        , log(log_)
    {
    }
    void HandleMessage(unsigned int streamId, const NET::RefCountedMessage& message) override
    {
        log.push_back(std::to_string(streamId) + ":" + std::to_string(message.GetEntry()->first));
    }

private:
    std::vector<std::string>& log;
};

// Carries neither correlator nor request flag; a packet for PushReliableMessage gets its
// correlator there.
NET::Message OneMessage(std::uint8_t type = 0x41)
{
    NET::Message packet;
    packet.GetApplicationLayer().AddMessage(type, NET::Data(3, "req"));
    return packet;
}

// The correlator sits in the session layer, so all messages of the packet share it, however many
// types are given.
NET::Message Request(std::uint32_t correlator, std::vector<std::uint8_t> types = {0x41})
{
    NET::Message packet;
    for (const std::uint8_t type : types)
        packet.GetApplicationLayer().AddMessage(type, NET::Data(3, "req"));
    packet.GetSessionLayer().SetCorrelator(correlator);
    packet.GetSessionLayer().SetFlag(NET::SessionLayer::kRequestFlag, true);
    return packet;
}

// Matches a stored request by its correlator alone; the message type, 0x42, differs from the
// request's 0x41 and plays no part.
NET::Message Answer(std::uint32_t correlator)
{
    NET::Message packet = OneMessage(0x42);
    packet.GetSessionLayer().SetCorrelator(correlator);
    packet.GetSessionLayer().SetFlag(NET::SessionLayer::kAnswerFlag, true);
    return packet;
}

class RetransmitterTest : public ::testing::Test, private NetworkUp
{
protected:
    // The body runs once all members exist, so the handlers can take a reference to delivered
    // although it is declared after owner. Both streams use the same event handler and differ in
    // their port.
    RetransmitterTest()
    {
        owner.SetRetransmissionListener(listener);
        owner.AddMessageHandler(new DeliveryCounter(&owner, 0x41, delivered));
        owner.AddMessageHandler(new DeliveryCounter(&owner, 0x42, delivered));
        owner.AddMessageHandler(new DeliveryCounter(&owner, 0x43, delivered));
        stream = NewStream(4000);
        other = NewStream(4001);
    }

    std::uint32_t NewStream(std::uint16_t port)
    {
        return owner.CreateStreamId(NET::ClientIdentificationData(0, &handler, ACE_INET_Addr(port, "127.0.0.1")));
    }

    NET::Retransmitter& GetRetransmitter() { return *owner.GetRetransmitter(); }

    // The timer's checks, one a period, for that long.
    void CheckEvery(std::uint64_t period, std::uint64_t duration)
    {
        // The clock moves before each check, so the first check comes one full period after the
        // call. 7000 ms at a period of 500 makes 14 checks, the last at exactly 7000; a duration
        // that is no multiple of the period is rounded up.
        for (std::uint64_t spent = 0; spent < duration; spent += period) {
            clock.Advance(period);
            GetRetransmitter().HandleScheduledEvent(1);
        }
    }

    // Taken by value, so a test can pass a temporary such as Answer(1). Reading and then handling
    // the queue in one call means that delivered is up to date on return.
    void Receive(std::uint32_t streamId, NET::Message packet)
    {
        owner.ReadPacket(streamId, packet);
        owner.HandleQueuedMessages();
    }

    NETTEST::ManualClockSource clock;
    std::unique_ptr<NET::Protocol> protocol = NET::Protocol::CreateDefault();
    SendRecorder owner;
    NET::UnconnectedEventHandler handler{65536, &owner, protocol.get()};
    // The pointer is kept so that tests can read the events after the listener has been handed to
    // owner.
    EventRecorder* listener = new EventRecorder;
    std::vector<std::string> delivered;
    std::uint32_t stream = 0;
    std::uint32_t other = 0;
};

TEST_F(RetransmitterTest, DefaultsAndTheGameServerSettings)
{
    // These values hold until StartRetransmitter is called. The other tests here do not call it,
    // so their arithmetic rests on a delay of 1000 ms, 5 tries and a period of 500 ms; in both
    // settings the period is half the delay.
    EXPECT_EQ(GetRetransmitter().resendDelay, 1000u);
    EXPECT_EQ(GetRetransmitter().maxTries, 5u);
    EXPECT_EQ(GetRetransmitter().GetPeriod(), 500u);
    owner.StartRetransmitter();
    EXPECT_EQ(GetRetransmitter().resendDelay, 5000u);
    EXPECT_EQ(GetRetransmitter().GetPeriod(), 2500u);
}

TEST_F(RetransmitterTest, AnAnswerBeforeTheFirstCheckRemovesTheRequest)
{
    NET::Message request = OneMessage();
    EXPECT_EQ(owner.PushReliableMessage(request, stream), 1u);
    ASSERT_EQ(owner.sent.size(), 1u);
    EXPECT_EQ(GetRetransmitter().CountMessages(), 1u);

    Receive(stream, Answer(1));
    EXPECT_EQ(GetRetransmitter().CountMessages(), 0u);
    // Twenty further checks, far beyond the time a pending request would need to be resent and
    // given up.
    CheckEvery(500, 10000);
    EXPECT_EQ(owner.sent.size(), 1u);
    EXPECT_TRUE(listener->events.empty());
}

TEST_F(RetransmitterTest, AnUnansweredRequestIsResentBetweenOneAndOneAndAHalfSecondsAfterItsSending)
{
    // Wherever the sending falls between two checks of the 500 ms period.
    for (const std::uint64_t phase : {0, 1, 250, 499}) {
        SCOPED_TRACE(phase);
        owner.sent.clear();
        NET::Message request = OneMessage();
        const std::uint32_t correlator = owner.PushReliableMessage(request, stream);
        const std::uint64_t sentAt = NET::GetTime();
        // The first check comes phase ms after the sending and the others every 500 ms. Phase 0 is
        // the slowest: the check at exactly 1000 ms is not yet late enough, so the resend waits
        // until 1500. Phase 1 is the quickest, at 1001 ms; 250 gives 1250 and 499 gives 1499.
        clock.Advance(phase);
        GetRetransmitter().HandleScheduledEvent(1);
        // The 5000 ms bound ends the loop if no resend comes, so that the assertion below fails
        // instead of the test hanging.
        while (owner.sent.size() < 2 && NET::GetTime() - sentAt < 5000) {
            clock.Advance(500);
            GetRetransmitter().HandleScheduledEvent(1);
        }
        ASSERT_EQ(owner.sent.size(), 2u);
        EXPECT_GE(owner.sent[1].time - sentAt, 1000u);
        EXPECT_LE(owner.sent[1].time - sentAt, 1500u);
        EXPECT_EQ(owner.sent[1].message.GetSessionLayer().GetCorrelator(), correlator);
        // Answering removes the request, so the next phase starts with nothing stored that could
        // add a send of its own.
        Receive(stream, Answer(correlator));
    }
}

TEST_F(RetransmitterTest, FiveSendingsThenTheGiveUpAndALaterAnswerChangesNothing)
{
    TST::LogCapture capture;
    NET::Message request = OneMessage();
    ASSERT_EQ(owner.PushReliableMessage(request, stream), 1u);
    // Resent at the first check more than 1000 ms after each sending: 1500,
    // 3000, 4500 and 6000 ms.
    CheckEvery(500, 7000);
    // The first sending counts as a try: one push and four resends make the five. The request
    // stays stored after the last of them, since an answer may still come.
    EXPECT_EQ(owner.sent.size(), 5u);
    EXPECT_EQ(GetRetransmitter().CountMessages(), 1u);
    EXPECT_FALSE(capture.Contains("Max retransmit reached for msg 1, giving up"));

    // This check is at 7500 ms, the first one more than 1000 ms after the resend at 6000. With the
    // tries used up it gives up instead of sending, reports the error and removes the request.
    CheckEvery(500, 500);
    EXPECT_EQ(owner.sent.size(), 5u);
    EXPECT_EQ(capture.Count("Max retransmit reached for msg 1, giving up", "DEBUG"), 1);
    EXPECT_EQ(capture.Count("Resent Msg (correlator:1) to streamId " + std::to_string(stream), "DEBUG"), 4);
    EXPECT_EQ(listener->events,
              (std::vector<std::string>{"retry 1", "retry 1", "retry 1", "retry 1", "error 1"}));
    EXPECT_EQ(GetRetransmitter().CountMessages(), 0u);

    // The request is already gone, so the late answer finds nothing to remove and causes no
    // further event.
    Receive(stream, Answer(1));
    CheckEvery(500, 5000);
    EXPECT_EQ(owner.sent.size(), 5u);
    EXPECT_EQ(listener->events.size(), 5u);
}

TEST_F(RetransmitterTest, UnknownCorrelatorsAndAnswersOfAnotherStreamLeaveTheRequest)
{
    NET::Message request = OneMessage();
    const std::uint32_t correlator = owner.PushReliableMessage(request, stream);
    // The capture starts after the push, so that it holds only what the acknowledgement logs. An
    // unknown correlator is passed over silently.
    TST::LogCapture capture;
    GetRetransmitter().AcknowledgeMsgReception(stream, 99);
    EXPECT_TRUE(capture.Entries().empty()) << capture.Dump();

    // A peer's answer or request numbered like ours, on its own stream.
    Receive(other, Answer(correlator));
    // A request is acknowledged by stream and correlator together, so neither packet from the
    // other stream may remove it.
    Receive(other, Request(correlator));
    EXPECT_EQ(GetRetransmitter().CountMessages(), 1u);
    // Servers may answer with the request flag on the same stream.
    Receive(stream, Request(correlator));
    EXPECT_EQ(GetRetransmitter().CountMessages(), 0u);
}

TEST_F(RetransmitterTest, RequestsOfOneMillisecondKeepTheirOrderAndACorrelatorKeepsOneEntry)
{
    NET::Retransmitter& retransmitter = GetRetransmitter();
    // StoreMsg is called directly, without a first push, so owner.sent holds nothing but resends.
    // The clock does not move between the calls, which gives all entries the same time.
    retransmitter.StoreMsg(stream, Request(5));
    retransmitter.StoreMsg(stream, Request(3));
    retransmitter.StoreMsg(other, Request(4));
    retransmitter.StoreMsg(stream, Request(3));
    // Four calls leave three entries. The second 3 also takes a new place behind 4, which is why
    // the order below is 5, 4, 3 and not 5, 3, 4.
    EXPECT_EQ(retransmitter.CountMessages(), 3u);

    TST::LogCapture capture;
    // Long enough for all entries to be given up, which happens at 7500 ms.
    CheckEvery(500, 20000);
    std::vector<std::uint32_t> order;
    for (const auto& sent : owner.sent)
        order.push_back(sent.message.GetSessionLayer().GetCorrelator());
    // Four resends each; the second 3 replaced the first, which is not resent on its own.
    EXPECT_EQ(order, (std::vector<std::uint32_t>{5, 4, 3, 5, 4, 3, 5, 4, 3, 5, 4, 3}));
    EXPECT_EQ(capture.Count("Max retransmit reached for msg 3, giving up"), 1);
    EXPECT_EQ(retransmitter.CountMessages(), 0u);
}

TEST_F(RetransmitterTest, ResentCopiesOwnTheirBodies)
{
    NET::Message request = OneMessage();
    owner.PushReliableMessage(request, stream);
    CheckEvery(500, 1500);
    ASSERT_EQ(owner.sent.size(), 2u);
    // Both references are taken after the last send, because a growing vector would move its
    // elements and leave earlier references dangling.
    const NET::Data& resent = owner.sent[1].message.GetApplicationLayer().GetMessages()[0].second;
    const NET::Data& first = owner.sent[0].message.GetApplicationLayer().GetMessages()[0].second;
    // A copy may be sent from the network thread while the stored one stays.
    EXPECT_NE(resent.GetBytes(), first.GetBytes());
    EXPECT_EQ(std::string(resent.GetBytes(), resent.GetSize()), "req");
}

// Adds nothing to the fixture; it groups the tests of the receiving side under their own name.
class DuplicateFilterTest : public RetransmitterTest
{
};

TEST_F(DuplicateFilterTest, ARepeatDuringTreatmentIsDroppedAndOneAfterTheAnswerIsAnsweredAgain)
{
    TST::LogCapture capture;
    // No answer has been pushed yet, so the request counts as still in treatment when its repeat
    // arrives. The repeat is dropped without reaching a handler, leaving one delivery.
    Receive(stream, Request(7));
    Receive(stream, Request(7));
    EXPECT_EQ(delivered, (std::vector<std::string>{std::to_string(stream) + ":65"}));
    EXPECT_EQ(capture.Count("RetransmittableMsgQueue: Receiving msg (correlator=7) from " + std::to_string(stream)
                                + " during server treatment, discarding msg",
                            "DEBUG"),
              1);

    // The correlator ties the answer to request 7. The answer flag is not set here, yet the resent
    // packet below must carry it.
    NET::Message answer = OneMessage(0x43);
    answer.GetSessionLayer().SetCorrelator(7);
    owner.PushResponseMessage(answer, stream);
    ASSERT_EQ(owner.sent.size(), 1u);
    // Now that an answer is stored, the repeat is met by sending that answer again; the handler is
    // not run a second time, so delivered stays at 1.
    Receive(stream, Request(7));
    EXPECT_EQ(delivered.size(), 1u);
    ASSERT_EQ(owner.sent.size(), 2u);
    const NET::Message& again = owner.sent[1].message;
    EXPECT_EQ(again.GetSessionLayer().GetCorrelator(), 7u);
    EXPECT_TRUE(again.GetSessionLayer().HasFlag(NET::SessionLayer::kAnswerFlag));
    EXPECT_EQ(again.GetApplicationLayer().GetMessages()[0].first, 0x43);
    EXPECT_TRUE(capture.Contains("RetransmittableMsgQueue: Resending msg (correlator=7) for stream "
                                 + std::to_string(stream)));
    // A request of another stream under the same number is its own.
    Receive(other, Request(7));
    EXPECT_EQ(delivered.size(), 2u);
}

TEST_F(DuplicateFilterTest, TheFiftyFirstRequestPushesOutTheOldest)
{
    for (std::uint32_t correlator = 1; correlator <= 51; ++correlator)
        Receive(stream, Request(correlator));
    EXPECT_EQ(delivered.size(), 51u);
    // The filter remembers 50 requests of a stream, so after 51 it holds 2 to 51. The repeat of 2
    // is tried first because it must still be dropped; request 1 has been forgotten and is
    // delivered as new, and taking it in would make 2 the next to go.
    Receive(stream, Request(2));
    EXPECT_EQ(delivered.size(), 51u);
    Receive(stream, Request(1));
    EXPECT_EQ(delivered.size(), 52u);
}

TEST_F(DuplicateFilterTest, APacketOfTwoCorrelatedMessagesReachesBothHandlersAndItsRepeatNone)
{
    // The filter has to judge the packet as a whole. If it judged message by message, the second
    // would look like a repeat of the first, as both have correlator 9.
    Receive(stream, Request(9, {0x41, 0x42}));
    const std::string prefix = std::to_string(stream) + ":";
    EXPECT_EQ(delivered, (std::vector<std::string>{prefix + "65", prefix + "66"}));
    Receive(stream, Request(9, {0x41, 0x42}));
    EXPECT_EQ(delivered.size(), 2u);
}

TEST_F(DuplicateFilterTest, AnAnswerWithoutCorrelatorIsNotStoredButSent)
{
    TST::LogCapture capture;
    NET::Message answer = OneMessage(0x43);
    // Without a correlator no repeated request could be matched to the answer, so storing is
    // refused with an error, but the sending goes ahead.
    owner.PushResponseMessage(answer, stream);
    EXPECT_EQ(capture.Count("RetransmittableMsgQueue: Reponse msg doesn't contains correlator", "ERROR"), 1);
    EXPECT_EQ(owner.sent.size(), 1u);
}

TEST_F(DuplicateFilterTest, AForgottenStreamStartsClean)
{
    // A queue of its own, apart from the one the interface uses, so its counts can be read
    // directly. It holds request 5 in treatment and an answer to 6 on stream 1.
    NET::RetransmittableMsgQueue queue(&owner);
    EXPECT_TRUE(queue.FilterRequest(1, Request(5)));
    NET::Message answer = Answer(6);
    queue.StoreResponseMsg(1, answer);
    EXPECT_EQ(queue.CountInTreatment(1), 1u);
    EXPECT_EQ(queue.CountAnswers(1), 1u);
    queue.RemoveStream(1);
    EXPECT_EQ(queue.CountInTreatment(1) + queue.CountAnswers(1), 0u);
    // Both kinds of memory must be gone: 5 would otherwise be dropped as in treatment, and 6 would
    // be met with the stored answer, which would show up in owner.sent.
    EXPECT_TRUE(queue.FilterRequest(1, Request(5)));
    EXPECT_TRUE(queue.FilterRequest(1, Request(6)));
    EXPECT_TRUE(owner.sent.empty());

    // The interface forgets its streams' requests with them.
    Receive(stream, Request(8));
    owner.ForgetStream(stream);
    // The same port registers again. Whatever id it is given, request 8 must reach the handler a
    // second time.
    const std::uint32_t renewed = NewStream(4000);
    Receive(renewed, Request(8));
    EXPECT_EQ(delivered.size(), 2u);
}

} // namespace
