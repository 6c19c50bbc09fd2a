// The "JavaNET" stack on a real stream of a client's interface to the fake
// HTTP back end: the request's HTTP form and packet bytes, and replies coming
// back whole (beyond 65535 bytes too) or refused when not 200.
#include <functional>
#include <string>

#include <ace/INET_Addr.h>
#include <ace/Reactor.h>
#include <ace/Select_Reactor.h>
#include <gtest/gtest.h>

#include "library/dev/src/javanet/ClientNewImpl.h"
#include "javanet/TestService.h"
#include "library/dev/src/javanet/testing/FakeBackEnd.h"
#include "library/dev/src/javanet/tests/support/RecordingListener.h"
#include "library/dev/src/javanet/testing/TestNetwork.h"
#include "library/dev/src/net/ClientNetworkInterface.h"
#include "library/dev/src/net/ConnectionHandler.h"
#include "library/dev/src/testsupport/LogCapture.h"

namespace {

using JavaNET::Testing::BackEndAnswer;
using JavaNET::Testing::BackEndRequest;

// Keeps what happened to a stream in two flags that are set and never reset, so one object serves
// one opening. An error and a failed attempt count alike, and a drop is ignored because the tests
// only wait for the opening.
class StreamEvents : public NET::ConnectionHandler
{
public:
    void ConnectionError(std::uint32_t) override { failed = true; }
    void ConnectionAttemptFailed(std::uint32_t) override { failed = true; }
    void ConnectionDrop(std::uint32_t) override {}
    void ConnectionComplete(std::uint32_t) override { complete = true; }
    bool complete = false;
    bool failed = false;
};

class DirectWireTest : private JAVANETTEST::NetworkStarted, public ::testing::Test
{
protected:
    // The stack is made when the parameters are set, so this has to come before Open asks the
    // transport for it. The back end is already listening by then, as its port is part of the
    // parameters.
    DirectWireTest()
    {
        tst.SetJavaConnectionParameters("127.0.0.1", backEnd.GetPort(), "/net/perform", 3, false, ACE_INET_Addr(),
                                        false);
    }

    bool Pump(const std::function<bool()>& done, int milliseconds = 5000)
    {
        return JAVANETTEST::PumpUntil(tst, done, milliseconds);
    }

    // A new stream to the back end with the transport's stack.
    std::uint32_t Open(StreamEvents& events)
    {
        auto& transport = *static_cast<JavaNET::ClientNewImpl*>(tst.GetImplementation());
        const std::uint32_t stream = tst.GetNetworkInterface().ConnectNonBlocking(
            ACE_INET_Addr(backEnd.GetPort(), "127.0.0.1"), 0x20000, 0x20000, &events, false,
            transport.GetJavaNetProtocol());
        // An id of 0 means the stream could not even be started. Otherwise the reactor runs until
        // the opening is settled or the limit has passed, and only a completed stream is handed
        // back. Callers check for 0 before they send.
        if (stream == 0 || !Pump([&] { return events.complete || events.failed; }) || !events.complete)
            return 0;
        return stream;
    }

    // Builds the packet by hand and pushes it straight to the stream, so neither the transport's
    // queue nor its choice of stream plays a part. An empty hex text gives a command without a
    // body.
    void Send(std::uint32_t stream, const std::string& code, std::uint32_t correlator, std::uint8_t command,
              const std::string& hex)
    {
        NET::Message message;
        // The message is created before its layers are filled in. The correlator set here is the
        // one issued below; if the two differed, the reply would find no call.
        message.Create();
        message.GetSessionLayer().SetServiceCode(code.c_str());
        message.GetSessionLayer().SetCorrelator(correlator);
        message.GetApplicationLayer().AddMessage(command, JAVANETTEST::HexBody(hex));
        // Sent past the transport: issued here, so that its reply is awaited.
        tst.GetRequestManager().Issue(correlator, command);
        tst.GetNetworkInterface().PushMessage(stream, message);
    }

    JavaNET::Testing::FakeBackEnd backEnd;
    ACE_Select_Reactor implementation;
    ACE_Reactor reactor{&implementation};
    TST::LogCapture capture;
    JAVANETTEST::RecordingListener listener;
    JavaNET::TestService::TestService tst{listener, &reactor};
};

TEST_F(DirectWireTest, ARequestTravelsAsAnHttpPostAndItsReplyReachesItsHandler)
{
    StreamEvents events;
    const std::uint32_t stream = Open(events);
    ASSERT_NE(stream, 0u);
    Send(stream, "QLB", 1, 1, "00000000 07000000");
    ASSERT_TRUE(Pump([&] { return !listener.calls.empty(); }));
    EXPECT_EQ(listener.calls, std::vector<std::string>{"Ping 1"});

    ASSERT_EQ(backEnd.CountRequests(), 1u);
    const BackEndRequest seen = backEnd.GetRequests()[0];
    EXPECT_EQ(seen.requestLine, "POST /net/perform HTTP/1.1");
    EXPECT_EQ(seen.Header("Content-Type"), "application/octet-stream");
    EXPECT_EQ(seen.Header("Connection"), "Keep-Alive, Persist");
    EXPECT_EQ(seen.Header("Keep-Alive"), "300");
    EXPECT_EQ(seen.Header("Host"), "127.0.0.1:" + std::to_string(backEnd.GetPort()));
    // The body sent is 8 bytes and starts at offset 17, after everything that goes before it: 17 +
    // 8 = 25.
    EXPECT_EQ(seen.Header("Content-Length"), "25");
    ASSERT_EQ(seen.content.size(), 25u);
    EXPECT_EQ(seen.content.substr(2, 3), "QLB");
    // Numbers travel with the lowest byte first, so correlator 1 is 01 00 00 00. In the same way
    // the 8 bytes of the body appear as 08 00 00 00 at offset 12.
    EXPECT_EQ(JAVANETTEST::Hex(seen.content.substr(7, 4)), "01 00 00 00");
    EXPECT_EQ(seen.content[11], 1);
    EXPECT_EQ(JAVANETTEST::Hex(seen.content.substr(12, 4)), "08 00 00 00");
    EXPECT_EQ(seen.content[16], 1);
    EXPECT_EQ(JAVANETTEST::Hex(seen.content.substr(17)), "00 00 00 00 07 00 00 00");
    // Tests that both bits of the mask are set and leaves the other bits open.
    EXPECT_EQ(seen.flags & 0x50, 0x50);
}

TEST_F(DirectWireTest, RepliesBeyondSixtyFourKilobytesArriveWhole)
{
    std::string text;
    // The text alone is longer than 65535 bytes, the most a 16-bit length can hold. A reply cut or
    // wrapped at that size would differ from the text in the last check.
    const std::string body = JAVANETTEST::LongTextReply(99998, 0, text);
    backEnd.SetAnswer("TST", 9, BackEndAnswer::Reply(body));
    StreamEvents events;
    const std::uint32_t stream = Open(events);
    ASSERT_NE(stream, 0u);
    Send(stream, "TST", 2, 9, "");
    ASSERT_TRUE(Pump([&] { return !listener.calls.empty(); }));
    EXPECT_EQ(listener.calls[0], "Title 2 [" + text + "]");
}

TEST_F(DirectWireTest, ANonOkAnswerIsDiscarded)
{
    backEnd.SetAnswer("TST", 1, BackEndAnswer::Status(404));
    StreamEvents events;
    const std::uint32_t stream = Open(events);
    ASSERT_NE(stream, 0u);
    Send(stream, "TST", 3, 1, "");
    // Searching backwards from position 0 can only match at the start of the line, so this asks
    // whether a line begins with the text, without scanning the rest of it.
    const auto refused = [&] {
        for (const TST::LogEntry& entry : capture.Entries())
            if (entry.message.rfind("Bad HTTP response [", 0) == 0)
                return true;
        return false;
    };
    EXPECT_TRUE(Pump(refused));
    // Success here is the pump running out: for 200 ms after the refusal nothing may reach the
    // listener, neither a reply nor an error.
    EXPECT_FALSE(Pump([&] { return !listener.calls.empty(); }, 200));
}

// The back end answers under the request's own command, which the service
// has no handler for: the call fails at the reply, not at its time-out.
TEST_F(DirectWireTest, AReplyUnderACommandWithoutAHandlerFailsItsCallAtOnce)
{
    // Ten minutes, against the 5 seconds Pump waits at most. A failure seen by this test can
    // therefore not be the time-out.
    tst.SetRequestTimeout(600000);
    // Unlike the tests above, this one goes through the transport, which opens the stream and
    // registers the call by itself.
    const unsigned int correlator = tst.QueueEmptyMessage(77);
    ASSERT_TRUE(Pump([&] { return !listener.calls.empty(); }));
    EXPECT_EQ(listener.calls, std::vector<std::string>{"HandleError " + std::to_string(correlator) +
                                                       " 0 2 Reply of command 77, which the service does not handle"});
    EXPECT_TRUE(capture.Contains("[TST] Correlator [" + std::to_string(correlator) +
                                     "]: Reply of command 77, which the service does not handle, the call fails (0 "
                                     "more not logged)",
                                 "ERROR", "Quarrow.JavaNET"))
        << capture.Dump();
    // The call has to be gone together with its timer. A timer left behind would fire after ten
    // minutes for a call that has already failed.
    EXPECT_FALSE(tst.GetRequestManager().IsRegistered(correlator));
    EXPECT_EQ(tst.GetRequestManager().CountTimers(), 0u);
}

} // namespace
