// The proxy transport on a recording main connection: the type-80 envelope,
// its one correlator counter, the routing of 96 replies and 141 refusals, and
// what it does with the replies it cannot place.
#include <string>

#include <gtest/gtest.h>

#include "library/dev/src/javanet/ClientToProxy.h"
#include "library/dev/src/javanet/ProxyMessages.h"
#include "javanet/TestService.h"
#include "library/dev/src/javanet/testing/FakeProxyService.h"
#include "library/dev/src/javanet/tests/support/RecordingListener.h"
#include "library/dev/src/javanet/testing/TestNetwork.h"
#include "library/dev/src/net/Serializer.h"
#include "library/dev/src/net/testing/ManualTimerClock.h"
#include "library/dev/src/net/testing/RecordingClientInterface.h"
#include "library/dev/src/testsupport/LogCapture.h"

namespace {

using JAVANETTEST::Body;
using JAVANETTEST::Hex;

// Many literals below rest on this 7: the sender of stream 8 in the refusal logs is kServerStream
// + 1, and the time-out log ends in Stream[7]. Changing the number means changing those texts too.
const std::uint32_t kServerStream = 7;

// Takes the size from the data, so the zero octets that fill these envelopes do not cut the string
// short.
std::string Text(const NET::Data& data)
{
    return std::string(data.GetBytes(), data.GetSize());
}

std::string Envelope96(std::uint32_t correlator, std::uint8_t command, const NET::Data& body)
{
    return Text(JAVANETTEST::FakeProxyService::EncodeReply(correlator, command, body));
}

std::string Envelope141(std::uint32_t correlator)
{
    return Text(JAVANETTEST::FakeProxyService::EncodeRefusal(correlator));
}

// NetworkStarted is a base rather than a member so that its constructor runs before any member,
// the clients included, is built.
class ProxyTransportTest : private JAVANETTEST::NetworkStarted, public ::testing::Test
{
protected:
    // The order matters. The transport accepts its connection parameters only until Connect is
    // called, so they are set before tst.Connect(). That call also registers the code TST with the
    // transport; a client that skips it has its messages refused.
    ProxyTransportTest()
    {
        main.AddStream(kServerStream, NETTEST::LoopbackAddress(9000));
        // A second stream that the main connection knows but that is not the service stream, so
        // that a reply from the wrong sender can be injected.
        main.AddStream(kServerStream + 1, NETTEST::LoopbackAddress(9001));
        transport.SetConnectionParameters(main, kServerStream);
        tst.SetImplementation(&transport);
        tst.Connect();
    }

    // What the main connection received, then what the service clients hold.
    void Deliver(std::uint8_t type, const std::string& body, std::uint32_t stream = kServerStream)
    {
        // The port follows the stream as in the constructor: stream 7 gives 9000, stream 8 gives
        // 9001. A failed ASSERT_TRUE leaves only Deliver, not the test that called it.
        ASSERT_TRUE(main.Inject(stream, NETTEST::LoopbackAddress(9000 + stream - kServerStream), type, body));
        // Two steps are needed: this one lets the transport open the envelope and pass the reply
        // to its client, and tst.Update() then runs the client's handler. Only tst is updated, so
        // a test with another client has to update that one itself.
        main.HandleQueuedMessages();
        tst.Update();
    }

    // Members are destroyed in reverse order, so the clock whose reactor the others use comes
    // first and tst, which holds the transport and the listener, comes last.
    NETTEST::ManualTimerClock clock;
    TST::LogCapture capture;
    NETTEST::RecordingClientInterface main{clock.GetReactor()};
    JavaNET::ClientToProxy transport;
    JAVANETTEST::RecordingListener listener;
    JavaNET::TestService::TestService tst{listener, clock.GetReactor()};
};

TEST(ProxyMessagesTest, ToProxyMessageIsVersionCorrelatorDestinationCommandBody)
{
    // The fields are set in the reverse of their wire order, so the expected bytes cannot come
    // from the order of assignment. They read: version 1, which the test never sets, correlator 7,
    // length 3 and "MNY", command 3 as a single octet, length 4 and the body. Numbers have their
    // low octet first and nothing is padded, so the body length starts right after the command.
    MESSAGE::JavaNET::ToProxyMessage message;
    message.body = Body("\x01\x02\x03\x04");
    message.command = 3;
    message.destination = "MNY";
    message.correlator = 7;
    NET::Data bytes;
    NET::Serializer::ToData(message, bytes);
    EXPECT_EQ(Hex(bytes), "01 00 00 00 07 00 00 00 03 00 00 00 4d 4e 59 03 04 00 00 00 01 02 03 04");
}

TEST(ProxyMessagesTest, NestedBodyCountBeyondTheBytesLeftFailsBeforeAllocating)
{
    MESSAGE::JavaNET::FromProxyMessage reply;
    // Version 0, then a body count of 0x7fffffff, or 2147483647, with no octet behind it. The
    // explicit length 8 is needed because the literal begins with zeros.
    const std::string body("\0\0\0\0\xff\xff\xff\x7f", 8);
    try {
        NET::Serializer::FromData(Body(body), reply);
        FAIL() << "decoded";
    } catch (const NET::Serializer::Exception& error) {
        EXPECT_STREQ(error.what(), "Read Failed: NET::Data (wrong size)");
    }
}

TEST_F(ProxyTransportTest, RequestsTravelAsType80ToJpxUnderOneCounter)
{
    JAVANETTEST::RecordingListener other;
    JavaNET::Client mny(&other, "MNY", clock.GetReactor());
    mny.SetImplementation(&transport);
    mny.Connect();

    // Both clients send through one transport, so they share its counter: tst gets 0 and mny gets
    // 1, although each sends its first request.
    EXPECT_EQ(tst.Lookup(5), 0u);
    EXPECT_EQ(mny.QueueMessage(3, Body("\x01\x02\x03\x04")), 1u);
    const std::vector<NETTEST::SentPacket> sent = main.GetSent();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].streamId, kServerStream);
    EXPECT_EQ(sent[0].serviceCode, "JPX");
    ASSERT_EQ(sent[0].messages.size(), 1u);
    EXPECT_EQ(sent[0].messages[0].first, 80);
    // Version 1, correlator 0, length 3 and "TST", command 7, then a body of 8 octets: a zero U32
    // and the argument 5.
    EXPECT_EQ(Hex(sent[0].messages[0].second),
              "01 00 00 00 00 00 00 00 03 00 00 00 54 53 54 07 08 00 00 00 00 00 00 00 05 00 00 00");
    EXPECT_EQ(Hex(sent[1].messages[0].second),
              "01 00 00 00 01 00 00 00 03 00 00 00 4d 4e 59 03 04 00 00 00 01 02 03 04");
    // The number comes from the transport, but each request is registered with the client that
    // sent it.
    EXPECT_TRUE(tst.GetRequestManager().IsRegistered(0));
    EXPECT_TRUE(mny.GetRequestManager().IsRegistered(1));
}

TEST_F(ProxyTransportTest, UnregisteredDestinationIsNotSentAndLeavesNothingBehind)
{
    JavaNET::Client idle(&listener, "MNY", clock.GetReactor());
    // idle has the transport but never calls Connect, so its code MNY is unknown there.
    idle.SetImplementation(&transport);
    // The 0 returned here is also a valid first correlator, so it does not prove the refusal by
    // itself; the log and the counts below do.
    EXPECT_EQ(idle.QueueEmptyMessage(2), 0u);
    EXPECT_TRUE(capture.Contains("Unregistered destination [MNY] message will not be sent", "WARN"));
    EXPECT_EQ(main.CountSent(), 0u);
    EXPECT_EQ(transport.CountPending(), 0u);
    EXPECT_EQ(idle.GetRequestManager().CountRequests(), 0u);
    // The refused message still used up correlator 0, so the next request gets 1.
    EXPECT_EQ(tst.Ping(), 1u);
}

TEST_F(ProxyTransportTest, ConnectionParametersAreFixedByConnect)
{
    NETTEST::RecordingClientInterface later{clock.GetReactor()};
    transport.SetConnectionParameters(later, 99);
    EXPECT_TRUE(capture.Contains("Can not change Connection Parameters after Connect has been called", "ERROR"));
    // The rejected call changes neither value, and no handler is put on the second connection.
    EXPECT_EQ(transport.GetMainInterface(), &main);
    EXPECT_EQ(transport.GetServerStreamId(), kServerStream);
    EXPECT_NE(main.GetMessageHandler(96), nullptr);
    EXPECT_NE(main.GetMessageHandler(141), nullptr);
    EXPECT_EQ(later.GetMessageHandler(96), nullptr);
}

TEST_F(ProxyTransportTest, WithoutAMainConnectionARequestIsNotParkedAndTimesOut)
{
    JavaNET::ClientToProxy unbound;
    JAVANETTEST::RecordingListener heard;
    JavaNET::TestService::TestService lonely{heard, clock.GetReactor()};
    lonely.SetImplementation(&unbound);
    lonely.Connect();
    EXPECT_TRUE(capture.Contains("No NetworkInterface defined , can not connect !", "ERROR"));
    // The failed Connect counts as called all the same: parameters that arrive afterwards are
    // refused and the main interface stays null.
    unbound.SetConnectionParameters(main, kServerStream);
    EXPECT_EQ(unbound.GetMainInterface(), nullptr);

    lonely.SetRequestTimeout(50);
    // This transport has its own counter, so the request is number 0. It is registered with the
    // client although nothing can be sent, which is why it ends in a time-out, logged with
    // Stream[0] for want of a server stream.
    EXPECT_EQ(lonely.Ping(), 0u);
    EXPECT_EQ(unbound.CountPendingMessages(), 0u);
    clock.RunFor(60);
    EXPECT_EQ(heard.calls, std::vector<std::string>{"HandleTimeout 0"});
    EXPECT_TRUE(capture.Contains("Request timeout  [TST] Correlator [0] Stream[0]", "WARN"));
}

TEST_F(ProxyTransportTest, RepliesReachTheirServiceAtItsNextUpdate)
{
    const unsigned int c = tst.Echo(1, 2, "n", {3});
    // Injected by hand instead of through Deliver, to look at the listener between the two steps.
    // The body is version 0 and 0x2a, which is the 42 the listener gets.
    main.Inject(kServerStream, NETTEST::LoopbackAddress(9000), 96, Envelope96(c, 2, Body(std::string("\0\0\0\0\x2a\0\0\0", 8))));
    main.HandleQueuedMessages();
    EXPECT_TRUE(listener.calls.empty());
    tst.Update();
    EXPECT_EQ(listener.calls, std::vector<std::string>{"Echo 0 42"});
    // A reply clears both records, the transport's pending entry and the client's registration.
    EXPECT_FALSE(transport.IsPending(c));
    EXPECT_FALSE(tst.GetRequestManager().IsRegistered(c));

    // A settled correlator, and one never issued.
    Deliver(96, Envelope96(c, 2, NET::Data()));
    // The transport logs both cases with the same text and passes nothing on, so the listener
    // still has its single call.
    Deliver(96, Envelope96(9, 3, NET::Data()));
    EXPECT_EQ(capture.Count(" Received response with unknown correlator[0], command[2]", "ERROR"), 1);
    EXPECT_EQ(capture.Count(" Received response with unknown correlator[9], command[3]", "ERROR"), 1);
    EXPECT_EQ(listener.calls.size(), 1u);
}

TEST_F(ProxyTransportTest, ErrorRepliesTravelAs96WithCommand255)
{
    const unsigned int c = tst.Ping();
    // Version 0, then 7 and 12, then the length 5 and "short": 4 + 4 + 4 + 4 + 5 = 21 octets.
    const std::string error("\0\0\0\0\x07\0\0\0\x0c\0\0\0\x05\0\0\0short", 21);
    Deliver(96, Envelope96(c, 255, Body(error)));
    EXPECT_EQ(listener.calls, std::vector<std::string>{"HandleError 0 7 12 short"});
}

TEST_F(ProxyTransportTest, RefusalEndsTheRequestWithOneError)
{
    tst.SetRequestTimeout(50);
    const unsigned int c = tst.Ping();
    // The refusal is built from the correlator alone, so the 255, the 1 and the text that the
    // listener receives are supplied on the client side.
    Deliver(141, Envelope141(c));
    EXPECT_TRUE(capture.Contains(
        "HandleError : request with correlator[0] refused by proxy : too many pending requests", "ERROR"));
    EXPECT_EQ(listener.calls,
              std::vector<std::string>{"HandleError 0 255 1 refused by proxy : too many pending requests"});
    EXPECT_EQ(tst.GetRequestManager().CountTimers(), 0u);
    EXPECT_FALSE(transport.IsPending(c));
    // Runs past the time-out of 50 and then repeats the refusal. Neither a surviving timer nor a
    // second 141 may add a call.
    clock.RunFor(100);
    Deliver(141, Envelope141(c));
    EXPECT_EQ(listener.calls.size(), 1u);
}

TEST_F(ProxyTransportTest, TimedOutRequestHearsOnceAndItsLateReplyIsDropped)
{
    tst.SetRequestTimeout(50);
    const unsigned int c = tst.Ping();
    clock.RunFor(60);
    EXPECT_EQ(listener.calls, std::vector<std::string>{"HandleTimeout 0"});
    EXPECT_TRUE(capture.Contains("Request timeout  [TST] Correlator [0] Stream[7]", "WARN"));
    // The time-out ends the request for the client only; the transport still holds it as pending.
    // The late reply therefore passes the transport and is dropped by the client's request
    // manager, with another log text than for a correlator unknown to the transport.
    EXPECT_TRUE(transport.IsPending(c));
    Deliver(96, Envelope96(c, 1, NET::Data()));
    EXPECT_TRUE(capture.Contains("response received to unregistered correlator: 0 (command 1, dropped; 0 more not logged)",
                                 "ERROR"));
    EXPECT_EQ(listener.calls, std::vector<std::string>{"HandleTimeout 0"});
}

TEST_F(ProxyTransportTest, RepliesCountOnlyFromTheServiceStream)
{
    const unsigned int c = tst.Ping();
    // The correlator is valid and in flight; the sender alone decides. The request stays pending,
    // so the service stream can still answer it.
    Deliver(96, Envelope96(c, 1, NET::Data()), kServerStream + 1);
    Deliver(141, Envelope141(c), kServerStream + 1);
    EXPECT_TRUE(capture.Contains("Refusing [JavaNet] JavaNETProxy reply from streamId 8: not the service stream",
                                 "WARN", "Quarrow.JavaNET"));
    EXPECT_TRUE(capture.Contains("Refusing [JavaNet] JavaNETProxy error from streamId 8: not the service stream",
                                 "WARN", "Quarrow.JavaNET"));
    EXPECT_TRUE(listener.calls.empty());
    EXPECT_TRUE(transport.IsPending(c));
}

TEST_F(ProxyTransportTest, MalformedEnvelopesAreLoggedAndDropped)
{
    const unsigned int c = tst.Ping();
    struct Case
    {
        std::uint8_t type;
        std::string body;
        std::string log;
    };
    // The rows cut the envelope at successive fields, in the order version, body, command,
    // correlator. The second claims 16 body octets where 2 are left; the third has its body "ab"
    // but no command; the fourth has an empty body and command 1 but no correlator. The last is a
    // refusal with one octet of its correlator.
    const Case cases[] = {
        {96, "", "ProxyResponseHandler Exception[Read Failed: Version not found]"},
        {96, std::string("\0\0\0\0\x10\0\0\0ab", 10), "ProxyResponseHandler Exception[Read Failed: NET::Data (wrong size)]"},
        {96, std::string("\0\0\0\0\x02\0\0\0ab", 10), "ProxyResponseHandler Exception[Read Failed: char]"},
        {96, std::string("\0\0\0\0\0\0\0\0\x01", 9), "ProxyResponseHandler Exception[Read Failed: U32]"},
        {141, std::string("\0\0\0\0\x01", 5), "ProxyErrorHandler Exception[Read Failed: U32]"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.log);
        Deliver(row.type, row.body);
        EXPECT_TRUE(capture.Contains(row.log, "ERROR")) << capture.Dump();
    }
    EXPECT_TRUE(listener.calls.empty());
    // No row yields a whole correlator, so none can touch the request in flight.
    EXPECT_TRUE(transport.IsPending(c));
}

TEST_F(ProxyTransportTest, ASecondClientOfACodeTakesItsReplies)
{
    JAVANETTEST::RecordingListener second;
    JavaNET::TestService::TestService newer{second, clock.GetReactor()};
    newer.SetImplementation(&transport);
    newer.Connect();
    EXPECT_TRUE(capture.Contains("RegisterClient : serviceId[TST] already registered, erasing ...", "WARN"));
    const unsigned int c = newer.Ping();
    Deliver(96, Envelope96(c, 1, NET::Data()));
    // Deliver updates only tst, so the newer client needs its own Update before its listener hears
    // anything.
    newer.Update();
    EXPECT_EQ(second.calls, std::vector<std::string>{"Ping 0"});
    EXPECT_TRUE(listener.calls.empty());
}

TEST_F(ProxyTransportTest, PendingRequestsAreCapped)
{
    tst.SetRequestTimeout(1000000);
    // The loop includes the limit and so sends one request too many: with a limit of 10000,
    // request 10001 pushes out the oldest, correlator 0, and 1 becomes the oldest kept.
    for (std::size_t i = 0; i <= JavaNET::ClientToProxy::kPendingLimit; ++i)
        tst.Ping();
    EXPECT_EQ(transport.CountPending(), JavaNET::ClientToProxy::kPendingLimit);
    EXPECT_FALSE(transport.IsPending(0));
    EXPECT_TRUE(transport.IsPending(1));
    EXPECT_TRUE(capture.Contains("Dropping pending request correlator[0] of [TST]: 10001 pending", "WARN"));
}

TEST(ProxyInstanceTest, ReleaseRemovesTheHandlersFromTheMainConnection)
{
    JAVANETTEST::StartNetwork();
    NETTEST::ManualTimerClock clock;
    NETTEST::RecordingClientInterface main{clock.GetReactor()};
    JavaNET::ClientToProxy* const shared = JavaNET::ClientToProxy::Instance();
    EXPECT_EQ(JavaNET::ClientToProxy::Instance(), shared);
    // Holds only while nothing has been sent through the shared instance, so a test that uses it
    // must release it again.
    EXPECT_EQ(shared->GetCorrelatorCounter(), 0u);
    shared->SetConnectionParameters(main, kServerStream);
    // Called on the transport itself with no client registered: its own Connect puts the handlers
    // on the main connection.
    shared->Connect();
    EXPECT_TRUE(shared->IsConnectCalled());
    EXPECT_NE(main.GetMessageHandler(96), nullptr);
    JavaNET::ClientToProxy::ReleaseInstance();
    // Asks main, which outlives the instance, and no longer goes through shared.
    EXPECT_EQ(main.GetMessageHandler(96), nullptr);
    EXPECT_EQ(main.GetMessageHandler(141), nullptr);
}

} // namespace
