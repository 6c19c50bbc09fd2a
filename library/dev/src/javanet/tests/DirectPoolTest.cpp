// The direct transport's pool of streams and queue of requests: pool modes,
// stale discard and what is left of a time-out, connection errors and
// resend, ended streams, first by stream events given by hand on a manual
// clock, then on real streams to the fake HTTP back end.
#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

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
#include "library/dev/src/net/testing/ManualClockSource.h"
#include "library/dev/src/net/testing/ManualTimerClock.h"
#include "library/dev/src/testsupport/LogCapture.h"

namespace {

using JavaNET::Testing::BackEndAnswer;

// Lines holding the text anywhere.
int CountLines(const TST::LogCapture& capture, const std::string& text)
{
    int count = 0;
    // An entry counts once however often it holds the text. Nothing clears the capture between the
    // steps of a test, so a later check sees earlier lines too: "falling back to unstable mode" is
    // expected once after the first error and twice after the second.
    for (const TST::LogEntry& entry : capture.Entries())
        if (entry.message.find(text) != std::string::npos)
            ++count;
    return count;
}

// A transport that is never connected: no stream opens unless a test says
// so, and stream events come from the test.
class DirectPoolTest : private JAVANETTEST::NetworkStarted, public ::testing::Test
{
protected:
    JavaNET::ClientNewImpl& Transport() { return *static_cast<JavaNET::ClientNewImpl*>(tst.GetImplementation()); }

    // Goes to the transport itself, so the server address is handed over ready made and no name is
    // resolved. The proxy flag is false, which is why an empty proxy address will do.
    void Parameters(unsigned int connectionCount, bool autoRetry)
    {
        const ACE_INET_Addr server(static_cast<u_short>(9), "127.0.0.1");
        Transport().SetJavaConnectionParameters("127.0.0.1", 9, "/net/perform", false, ACE_INET_Addr(), server,
                                                connectionCount, autoRetry);
    }

    // Both clocks on: the network layer's now and the reactor's timers.
    void Wait(std::uint64_t milliseconds, std::uint64_t step = 1)
    {
        // Small steps keep the two clocks within one step of each other, and the network layer's
        // clock moves first, so a timer that fires reads a time already advanced. Wait(300, 10)
        // makes 30 rounds. A step that does not divide the total overshoots it, and a step of 0
        // would never end.
        for (std::uint64_t done = 0; done < milliseconds; done += step) {
            now.Advance(step);
            clock.RunFor(step, step);
        }
    }

    int Count(const std::string& text) { return CountLines(capture, text); }

    // Starts far from zero, so a pause measured from time 0 has long passed. The test of three
    // addresses sets it to 10 to cover the opposite case.
    NETTEST::ManualClockSource now{5000000};
    NETTEST::ManualTimerClock clock;
    TST::LogCapture capture;
    JAVANETTEST::RecordingListener listener;
    // Must stay the last member. It is built from the listener and the clock's reactor, and
    // members are destroyed in reverse order, so the service goes before what it refers to.
    JavaNET::TestService::TestService tst{listener, clock.GetReactor()};
};

TEST_F(DirectPoolTest, ConnectChoosesThePoolModeFromTheStreamCount)
{
    struct Case
    {
        unsigned int count;
        std::string line;
        unsigned int threshold;
        unsigned int amount;
    };
    // Rows 4 and 5 stand on either side of the switch from client to service mode. The lines are
    // matched exactly as the transport writes them, including the missing space in "20permanent".
    const Case cases[] = {
        {3, "3 streams requested : connecting as a CLIENT with NO permanent streams", 1, 1},
        {4, "4 streams requested : connecting as a CLIENT with NO permanent streams", 1, 1},
        {5, "5 streams requested : connecting as a SERVICE with 20permanent streams", 10, 20},
    };
    // One transport takes all the rows in turn, so each Connect must replace the threshold and
    // amount left by the row before. Each line starts with its own count, so an earlier row's line
    // cannot satisfy a later check.
    for (const Case& row : cases) {
        SCOPED_TRACE(row.count);
        Parameters(row.count, false);
        // Nothing opens here: the pool may not grow.
        Transport().SetMaxTotalConnectionCount(0);
        Transport().Connect();
        char prefix[64];
        std::snprintf(prefix, sizeof prefix, "[TST:%p] ", static_cast<void*>(&Transport()));
        EXPECT_TRUE(capture.Contains(prefix + row.line, "DEBUG"));
        EXPECT_EQ(Transport().GetPoolIncreaseThreshold(), row.threshold);
        EXPECT_EQ(Transport().GetPoolIncreaseAmount(), row.amount);
        EXPECT_TRUE(Transport().IsConnectCalled());
    }
}

TEST_F(DirectPoolTest, TheQueueWaitCountsAgainstTheTimeout)
{
    // Waited longer than the time-out: discarded at the next flush.
    const unsigned int stale = tst.Ping();
    // Only the network layer's clock moves. The reactor's timers stand still, so the discard has
    // to come from FlushQueue. 45001 is one past the time-out of 45000 ms; the rows below show
    // that a wait of exactly 45000 is still sent.
    now.Advance(45001);
    tst.FlushQueue();
    EXPECT_EQ(listener.calls, std::vector<std::string>{"HandleError 1 255 1 Connection Lost!"});
    EXPECT_EQ(Count("Discarded stale message with correlator 1 (45001ms old)"), 1);
    EXPECT_EQ(Count("Discarded 1 stale messages"), 1);
    EXPECT_EQ(Transport().GetQueueLength(), 0u);
    // The discard must also take the request out of the request manager, or its correlator would
    // stay registered with no message left to answer.
    EXPECT_FALSE(tst.GetRequestManager().IsRegistered(stale));

    // Sent with what is left: 1000 ms, then exactly 0, which still arms 1 ms.
    struct Case
    {
        std::uint64_t waited;
        std::uint64_t left;
    };
    // What is left is the time-out less the wait: 45000 - 44000 = 1000, and 45000 - 45000 = 0,
    // raised to 1.
    const Case cases[] = {{44000, 1000}, {45000, 1}};
    std::uint32_t stream = 70;
    for (const Case& row : cases) {
        SCOPED_TRACE(row.waited);
        // The discard above, and then the first row, leave a call behind. Without clearing, the
        // check for silence below would fail.
        listener.calls.clear();
        const unsigned int c = tst.Ping();
        now.Advance(row.waited);
        // A completed stream takes the waiting request at once, so the wait has to be on the clock
        // before this call. The increment comes first: the rows use streams 71 and 72.
        Transport().ConnectionComplete(++stream);
        EXPECT_TRUE(Transport().IsStreamUsed(stream));
        EXPECT_EQ(Count("Sent msg with correlator " + std::to_string(c) + " through stream #" + std::to_string(stream)),
                  1);
        // Without a timer the silence checked next would prove nothing, so the test stops here if
        // the id is 0.
        ASSERT_NE(tst.GetRequestManager().GetTimerId(c), 0u);
        // Runs to one millisecond before the end, then over it: 999 and 1 in the first row, 0 and
        // 1 in the second. This catches a timer that is early as well as one that is late.
        clock.RunFor(row.left - 1);
        EXPECT_TRUE(listener.calls.empty());
        clock.RunFor(1);
        EXPECT_EQ(listener.calls, std::vector<std::string>{"HandleTimeout " + std::to_string(c)});
        EXPECT_FALSE(Transport().IsStreamUsed(stream));
    }
}

TEST_F(DirectPoolTest, AWaitingRequestIsDiscardedOnTimeWithoutAnyEvent)
{
    tst.SetRequestTimeout(300);
    tst.Ping();
    // Thirty rounds of 10 ms bring the request to an age of exactly 300, which is not yet stale.
    // The discard must then come within the next 20 ms from a timer alone, as nothing here flushes
    // the queue or reports a stream.
    Wait(300, 10);
    EXPECT_TRUE(listener.calls.empty());
    Wait(20, 1);
    EXPECT_EQ(listener.calls, std::vector<std::string>{"HandleError 1 255 1 Connection Lost!"});
}

TEST_F(DirectPoolTest, TheLastConnectionErrorFailsOrResendsTheQueue)
{
    Parameters(3, true);
    // The stream is ready before there is anything to send, so the first Ping leaves on it at
    // once. Stream 9 is then busy and the next three wait in the order resent, withoutCopy,
    // atLimit.
    Transport().ConnectionComplete(9);
    const unsigned int onStream = tst.Ping();
    EXPECT_TRUE(Transport().IsStreamUsed(9));
    const unsigned int resent = tst.Ping();
    const unsigned int withoutCopy = tst.Ping();
    const unsigned int atLimit = tst.Ping();
    ASSERT_EQ(Transport().GetQueueLength(), 3u);
    // Takes away the saved copy but leaves the message in the queue. With no copy to resend from,
    // this request has to fail even though automatic retry is on.
    Transport().RemoveRequestByCorrelator(withoutCopy);
    const NET::Message last = Transport().GetQueuedMessages()[2];
    // Index 2 above is the third waiting request, atLimit. Five updates bring its count to 5, from
    // which the transport gives up instead of sending once more.
    for (int i = 0; i < 5; ++i)
        Transport().SaveOrUpdateRequest(atLimit, last);
    EXPECT_EQ(Transport().GetSavedRequests().at(atLimit).sendCount, 5u);

    // Another stream is still open: the queue stays.
    Transport().ConnectionError(20);
    EXPECT_EQ(Transport().GetQueueLength(), 3u);
    EXPECT_TRUE(listener.calls.empty());
    EXPECT_EQ(Count("falling back to unstable mode"), 1);

    // Stream 9 was the last one open. With it dropped, the same kind of error that left the queue
    // alone above now settles each waiting request: fail it, or keep it for another try.
    Transport().ConnectionDrop(9);
    Transport().ConnectionError(21);
    EXPECT_EQ(Count("falling back to unstable mode"), 2);
    // The failures come in queue order. The request that was on stream 9 is not among them, so the
    // drop by itself reports nothing to the listener.
    EXPECT_EQ(listener.calls, (std::vector<std::string>{
                                  "HandleError " + std::to_string(withoutCopy) + " 255 1 Connection Error. Please Retry...",
                                  "HandleError " + std::to_string(atLimit) + " 255 1 Connection Error. Please Retry..."}));
    ASSERT_EQ(Transport().GetQueueLength(), 1u);
    EXPECT_EQ(Transport().GetQueuedMessages()[0].GetSessionLayer().GetCorrelator(), resent);
    // Staying in the queue for another try counts as one resend, so the count goes from 0 to 1. At
    // 5 this request would fail as atLimit did.
    EXPECT_EQ(Transport().GetSavedRequests().at(resent).sendCount, 1u);
    // Failed for good: no copy is kept.
    EXPECT_EQ(Transport().GetSavedRequests().count(atLimit), 0u);
    // This request was on the stream and not in the queue, so the failing of the queue leaves its
    // copy alone.
    EXPECT_EQ(Transport().GetSavedRequests().count(onStream), 1u);
    EXPECT_FALSE(Transport().IsStable());
}

TEST_F(DirectPoolTest, ARequestTimingOutEveryTimeIsSentSixTimes)
{
    Parameters(3, true);
    tst.SetRequestTimeout(50);
    const unsigned int c = tst.Ping();
    std::uint32_t stream = 100;
    // Each round opens a fresh stream, which takes the request, and runs 51 ms to pass the 50 ms
    // time-out. Time-outs one to five put it back in the queue with counts 1 to 5; the sixth finds
    // the limit reached and empties the queue. The bound of 10 leaves room for a seventh sending
    // to show up, and ends the loop if the queue never empties.
    for (int round = 0; round < 10 && Transport().GetQueueLength() != 0; ++round) {
        Transport().ConnectionComplete(++stream);
        clock.RunFor(51);
    }
    EXPECT_EQ(Count("Sent msg with correlator " + std::to_string(c) + " through stream #"), 6);
    EXPECT_EQ(Count("UpdateRequest correlator 1 with count 5"), 1);
    // The first five time-outs are hidden from the listener. Only the last one is reported, and
    // the saved copy goes with it.
    EXPECT_EQ(listener.calls, std::vector<std::string>{"HandleTimeout 1"});
    EXPECT_TRUE(Transport().GetSavedRequests().empty());
}

TEST_F(DirectPoolTest, AStreamEndingWithUnansweredRequestsFailsThemOnce)
{
    Transport().ConnectionComplete(12);
    const unsigned int c = tst.Ping();
    // Puts a second request on stream 12 without using the queue, since the transport gives a busy
    // stream no further message. Its time-out of 1000 ms matters below.
    tst.GetRequestManager().RegisterRequest(99, 12, 1000);
    NET::CloseHandler* const closer = tst.GetNetworkInterface().GetCloseHandler();
    ASSERT_NE(closer, nullptr);
    // Called by hand in place of the interface, which holds this handler to report the end of its
    // streams. Both requests must fail in this one call.
    closer->StreamClosed(12);
    EXPECT_EQ(Count("Connection closed but 2 responses not received, on stream #12"), 1);
    EXPECT_EQ(listener.calls, (std::vector<std::string>{"HandleError " + std::to_string(c) +
                                                            " 255 1 Connection closed by peer",
                                                        "HandleError 99 255 1 Connection closed by peer"}));
    EXPECT_EQ(tst.GetRequestManager().CountRequests(), 0u);
    EXPECT_FALSE(Transport().IsStreamUsed(12));

    // A stream out of the tables (closed by the transport itself) fails nothing.
    closer->StreamClosed(12);
    EXPECT_EQ(listener.calls.size(), 2u);
    // Goes past the 1000 ms of request 99. Had its timer outlived the failure, a HandleTimeout
    // would come as a third call.
    clock.RunFor(1100, 100);
    EXPECT_EQ(listener.calls.size(), 2u);

    Transport().ConnectionComplete(13);
    // Stream 13 carries no request, so its time-out only takes it out of the ready streams and
    // logs a line.
    closer->StreamTimedOut(13);
    EXPECT_FALSE(Transport().IsStreamReady(13));
    EXPECT_EQ(Count("client timeout on stream #13"), 1);
}

TEST_F(DirectPoolTest, ThreeAddressesOpenThreeStreamsEvenStarting)
{
    // A clock just started: the first opening waits for no pause.
    now.Set(10);
    Parameters(3, false);
    // The pool grows by one stream per address. Three streams requested give an increase amount of
    // 1, and three addresses make that 1 x 3 = 3.
    Transport().SetResolver([](const std::string&, unsigned short port) {
        return std::vector<ACE_INET_Addr>{ACE_INET_Addr(port, "127.0.0.1"), ACE_INET_Addr(port, "127.0.0.2"),
                                          ACE_INET_Addr(port, "127.0.0.3")};
    });
    Transport().Connect();
    // With 3 streams requested there are no permanent ones, so Connect opens nothing and it is the
    // first request that makes the pool grow.
    EXPECT_EQ(Transport().GetTotalConnectionCount(), 0u);
    tst.Ping();
    EXPECT_EQ(Count("Adding 3 streams to pool "), 1);
    EXPECT_EQ(Count("added pending stream #"), 3);
    // The reactor has not run since the Ping, so none of the three can have completed or failed
    // yet.
    EXPECT_EQ(Transport().GetPendingCount(), 3u);
}

TEST_F(DirectPoolTest, ReplacingTheTransportLeavesNoPathToIt)
{
    class Bare : public JavaNET::ClientBaseImpl
    {
    public:
        void Connect() override {}
    } bare;
    // Stream 7 has to carry an unanswered request. On an idle stream the closer would stay silent
    // in any case, and the test would prove nothing.
    Transport().ConnectionComplete(7);
    tst.Ping();
    // Fetched before the replacement, because this is the pointer through which the interface
    // could still reach the old transport.
    NET::CloseHandler* const closer = tst.GetNetworkInterface().GetCloseHandler();
    tst.SetImplementation(&bare);
    // The old transport is gone; its handler stays with the interface, mute.
    closer->StreamClosed(7);
    closer->StreamTimedOut(7);
    EXPECT_TRUE(listener.calls.empty());
}

// Real streams to the fake HTTP back end, on a reactor of real time.
class DirectPoolWireTest : private JAVANETTEST::NetworkStarted, public ::testing::Test
{
protected:
    DirectPoolWireTest()
    {
        tst.SetJavaConnectionParameters("127.0.0.1", backEnd.GetPort(), "/net/perform", 3, false, ACE_INET_Addr(),
                                        false);
    }

    JavaNET::ClientNewImpl& Transport() { return *static_cast<JavaNET::ClientNewImpl*>(tst.GetImplementation()); }

    // Runs the reactor until the condition holds or the time is up, and tells which. Given a
    // condition that is never true it is a plain wait during which streams go on working, as in
    // Pump([] { return false; }, 200).
    bool Pump(const std::function<bool()>& done, int milliseconds = 5000)
    {
        return JAVANETTEST::PumpUntil(tst, done, milliseconds);
    }

    int Count(const std::string& text) { return CountLines(capture, text); }

    // The members depend on each other in this order: the constructor needs the back end's port,
    // the reactor its implementation, and the service the listener and the reactor.
    JavaNET::Testing::FakeBackEnd backEnd;
    ACE_Select_Reactor implementation;
    ACE_Reactor reactor{&implementation};
    TST::LogCapture capture;
    JAVANETTEST::RecordingListener listener;
    JavaNET::TestService::TestService tst{listener, &reactor};
};

TEST_F(DirectPoolWireTest, TheFirstRequestOpensOneStreamClosedAfterItsReply)
{
    BackEndAnswer closing = BackEndAnswer::Reply("");
    closing.closeAfterReply = true;
    backEnd.SetAnswer("TST", 1, closing);
    tst.Ping();
    // Checked before any pumping: Ping itself starts the stream, without waiting for the reactor.
    EXPECT_EQ(Count("added pending stream #"), 1);
    ASSERT_TRUE(Pump([&] { return !listener.calls.empty(); }));
    EXPECT_EQ(listener.calls, std::vector<std::string>{"Ping 1"});
    EXPECT_EQ(Count("connection to java platform operational. switching to performance mode"), 1);
    EXPECT_TRUE(Transport().IsStable());
    // With no permanent streams, a stream is closed once its reply is in, so the pool is empty
    // again and the second Ping has to open another.
    EXPECT_EQ(Transport().GetTotalConnectionCount(), 0u);

    // The fake's close after the reply fails nothing; a second request takes a new stream.
    tst.Ping();
    ASSERT_TRUE(Pump([&] { return listener.calls.size() == 2; }));
    // Gives a late close by the back end 200 ms to arrive. Without this wait the check for no
    // failure could pass too early.
    Pump([] { return false; }, 200);
    EXPECT_EQ(listener.calls, (std::vector<std::string>{"Ping 1", "Ping 2"}));
    EXPECT_EQ(Count("added pending stream #"), 2);
    EXPECT_EQ(Count("switching to performance mode"), 1);
    EXPECT_EQ(Count("Connection closed by peer"), 0);
    EXPECT_EQ(backEnd.CountRequests(), 2u);
}

TEST_F(DirectPoolWireTest, WhileStartingAStreamOpensAtMostOnceASecond)
{
    BackEndAnswer slow = BackEndAnswer::Reply("");
    // Keeps the first stream busy, and the transport without a first success, until well after the
    // second stream should have opened.
    slow.delayMs = 1500;
    backEnd.SetAnswer("TST", 1, slow);
    const auto start = std::chrono::steady_clock::now();
    tst.Ping();
    ASSERT_TRUE(backEnd.WaitForRequests(1, 0) || Pump([&] { return backEnd.CountRequests() == 1; }));
    // Waits for what remains of 300 ms since the start: if 40 ms have gone, 260 are left. The
    // second Ping then falls well inside the pause between openings.
    Pump([] { return false; }, 300 - static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                          std::chrono::steady_clock::now() - start)
                                          .count()));
    tst.Ping();
    EXPECT_EQ(Count("added pending stream #"), 1);
    ASSERT_TRUE(Pump([&] { return Count("added pending stream #") == 2; }));
    const auto opened =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    // The second stream opens about one second after the first, though its request has waited
    // since 300 ms. The upper bound of 1400 stays below the 1500 ms of the slow answer, so the
    // opening cannot be the effect of the first reply.
    EXPECT_GE(opened, 990);
    EXPECT_LT(opened, 1400);
    ASSERT_TRUE(Pump([&] { return listener.calls.size() == 2; }));
    EXPECT_EQ(listener.calls, (std::vector<std::string>{"Ping 1", "Ping 2"}));
}

TEST_F(DirectPoolWireTest, LargeRepliesArriveWholeAndRefusedOnesFailOnce)
{
    std::string text;
    // Fills text with the string packed into the body, so that the whole of it can be compared
    // below and not just its length.
    const std::string body = JAVANETTEST::LongTextReply(100000, 1, text);
    backEnd.SetAnswer("TST", 9, BackEndAnswer::Reply(body));
    tst.Title();
    ASSERT_TRUE(Pump([&] { return !listener.calls.empty(); }));
    EXPECT_EQ(listener.calls[0], "Title 1 [" + text + "]");

    listener.calls.clear();
    tst.SetRequestTimeout(300);
    backEnd.SetAnswer("TST", 1, BackEndAnswer::Status(404));
    tst.Ping();
    ASSERT_TRUE(Pump([&] { return !listener.calls.empty(); }));
    // Pumps past the 300 ms time-out set above. A timer still armed for the failed request would
    // add a HandleTimeout here.
    Pump([] { return false; }, 300);
    // Refused by the back end: its stream ends at once, and the request with it.
    EXPECT_EQ(listener.calls, std::vector<std::string>{"HandleError 2 255 1 Connection closed by peer"});
    EXPECT_GE(Count("Bad HTTP response ["), 1);
}

// The stack is the process's, built for the first transport's host: each
// case runs in a process of its own.
TEST_F(DirectPoolWireTest, ThroughAProxyTheRequestNamesTheWholeAddress)
{
    // In this style the child process runs the test from its start, fixture included, instead of
    // going on from a copy of the parent's memory.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct Case
    {
        unsigned short port;
        std::string requestLine;
        std::string hostHeader;
    };
    // Port 80 is the default of HTTP and is left out of the request line, while the Host header
    // names the port in both cases.
    const Case cases[] = {
        {8080, "POST http://h:8080/net/perform HTTP/1.1", "h:8080"},
        {80, "POST http://h/net/perform HTTP/1.1", "h:80"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.port);
        EXPECT_EXIT(
            {
                const unsigned short fake = backEnd.GetPort();
                Transport().SetResolver([fake](const std::string&, unsigned short) {
                    // Whatever host and port are asked for, the answer is the fake's own port. The
                    // request can so name "h" while its bytes still reach the fake.
                    return std::vector<ACE_INET_Addr>{ACE_INET_Addr(fake, "127.0.0.1")};
                });
                const ACE_INET_Addr proxyAddress(static_cast<u_short>(3128), "127.0.0.2");
                Transport().SetJavaConnectionParameters("h", row.port, "/net/perform", true, proxyAddress,
                                                        ACE_INET_Addr(row.port, "127.0.0.1"), 3, false);
                tst.Ping();
                const bool sent = Pump([&] { return backEnd.CountRequests() == 1; });
                const bool shaped = sent && backEnd.GetRequests()[0].requestLine == row.requestLine &&
                                    backEnd.GetRequests()[0].Header("Host") == row.hostHeader;
                std::exit(shaped && Count("JavaService: Using proxy 127.0.0.2:3128") == 1 ? 0 : 1);
            },
            ::testing::ExitedWithCode(0), "");
    }
}

} // namespace
