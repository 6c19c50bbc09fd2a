/*
 * Drives the connected TCP and UDP handlers over loopback sockets, with one end held by the test
 * as a plain ACE socket and the other by a ClientNetworkInterface. Most tests share a fixture that
 * owns a private reactor, so nothing moves until PumpUntil runs passes on the test's own thread.
 * What the client does is read back through recorders of connection events, closed streams and
 * message bodies, through byte counters, and through captured log lines. Some tests skip the
 * socket and feed bytes straight into a handler, which fixes how a read is cut. The last test
 * leaves the fixture aside and runs on the shared reactor, to tell immediate handling from queued
 * handling.
 */
#include "library/dev/src/net/ConnectedEventHandler.h"

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <ace/INET_Addr.h>
#include <ace/Reactor.h>
#include <ace/Select_Reactor.h>
#include <ace/SOCK_Acceptor.h>
#include <ace/SOCK_Connector.h>
#include <ace/SOCK_Dgram.h>
#include <ace/SOCK_Stream.h>
#include <gtest/gtest.h>

#include "library/dev/src/net/ClientNetworkInterface.h"
#include "library/dev/src/net/ClockSource.h"
#include "library/dev/src/net/ConnectionHandler.h"
#include "library/dev/src/net/Message.h"
#include "library/dev/src/net/MessageDescriptions.h"
#include "library/dev/src/net/MessageHandler.h"
#include "library/dev/src/net/Network.h"
#include "library/dev/src/net/NetworkInterfaceManager.h"
#include "library/dev/src/net/Protocol.h"
#include "library/dev/src/net/ProtocolRepository.h"
#include "library/dev/src/net/tests/support/ReactorCall.h"
#include "library/dev/src/testsupport/LogCapture.h"

namespace {

// A base class rather than a member, so that the network is initialized before the fixture's
// members are built; its `protocol` reference is already taken from the repository during that
// phase.
struct NetworkStarted
{
    NetworkStarted() { NET::Initialize(); }
};

// Turns each callback into a line such as "complete 1" or "error 1", so a test can compare both
// the order and the stream id. Failed attempts are counted apart and leave no line, which keeps
// `events` short during long reconnection runs.
class ConnectionRecorder : public NET::ConnectionHandler
{
public:
    void ConnectionError(std::uint32_t streamId) override { events.push_back("error " + std::to_string(streamId)); }
    void ConnectionAttemptFailed(std::uint32_t) override { ++attemptsFailed; }
    void ConnectionDrop(std::uint32_t streamId) override { events.push_back("drop " + std::to_string(streamId)); }
    void ConnectionComplete(std::uint32_t streamId) override
    {
        events.push_back("complete " + std::to_string(streamId));
    }
    // Counts exact matches: the comparison yields 0 or 1 and is added up, so "drop 1" does not
    // match "drop 12".
    int Count(const std::string& event) const
    {
        int n = 0;
        for (const std::string& e : events)
            n += e == event;
        return n;
    }
    std::vector<std::string> events;
    int attemptsFailed = 0;
};

// Keeps the ids of streams reported closed, in order. The using declaration keeps the base's other
// StreamClosed overloads visible, which the override would otherwise hide.
class CloseRecorder : public NET::CloseHandler
{
public:
    using NET::CloseHandler::StreamClosed;
    void StreamClosed(std::uint32_t streamId) override { closed.push_back(streamId); }
    void StreamTimedOut(std::uint32_t) override {}
    std::vector<std::uint32_t> closed;
};

// Receives type 0x41 and stores "stream:body", for example "1:one", so one comparison checks
// routing, content and order together. The list is held by reference and must outlive the
// recorder.
class BodyRecorder : public NET::MessageHandler
{
public:
    // The last base argument is the immediate flag. With 1 the message is handled during the read
    // itself, so tests see the body after a reactor pass without dispatching queued messages.
    BodyRecorder(NET::NetworkInterface* owner, std::vector<std::string>& bodies_)
        : NET::MessageHandler(owner, 0x41, 1)
        , bodies(bodies_)
    {
    }
    void HandleMessage(unsigned int streamId, const NET::RefCountedMessage& message) override
    {
        // The string is built from pointer and size, as the body has no terminating zero to rely
        // on.
        const auto* const entry = message.GetEntry();
        bodies.push_back(std::to_string(streamId) + ":" + std::string(entry->second.GetBytes(), entry->second.GetSize()));
    }

private:
    std::vector<std::string>& bodies;
};

// Builds a message with a single 0x41 entry, the type BodyRecorder listens to.
NET::Message OneMessage(const std::string& body)
{
    NET::Message message;
    message.GetApplicationLayer().AddMessage(0x41, NET::Data(static_cast<unsigned int>(body.size()), body.data()));
    return message;
}

// Gives the exact bytes the protocol puts on the wire for a message: the size is asked first, then
// the packet is written into a string of that length. To compare with something the client sent,
// call it after the push, because pushing numbers the message and those numbers are part of the
// bytes.
std::string Frame(NET::Protocol& protocol, const NET::Message& message)
{
    std::string bytes(protocol.GetPacketSize(message), '\0');
    // EXPECT and not ASSERT, because ASSERT can only be used in a function that returns void.
    EXPECT_TRUE(protocol.WritePacket(message, &bytes[0], static_cast<unsigned int>(bytes.size())));
    return bytes;
}

// The member order matters: the reactor comes before the client that is given its address, and the
// recorders come after the client, so they are destroyed before it.
class ConnectedEventHandlerTest : public ::testing::Test, private NetworkStarted
{
protected:
    ConnectedEventHandlerTest()
    {
        client.AddMessageHandler(new BodyRecorder(&client, bodies));
        client.SetCloseHandler(&closeHandler);
    }
    // Streams are closed in the destructor body, while the recorders, the body list and the
    // reactor still exist. Left to the member destructors, the client would go after the recorders
    // it was given.
    ~ConnectedEventHandlerTest() override { client.CloseAll(); }

    // Port 0 lets the system pick a free port, so parallel runs do not collide. The port chosen is
    // read back and stored in `address`, which stays valid as a target even after the acceptor is
    // closed.
    void Listen()
    {
        ASSERT_EQ(acceptor.open(ACE_INET_Addr(static_cast<u_short>(0), "127.0.0.1"), 1), 0);
        ACE_INET_Addr bound;
        acceptor.get_local_addr(bound);
        address = ACE_INET_Addr(bound.get_port_number(), "127.0.0.1");
    }
    // Bounded to two seconds, so a connection that never arrives fails the test instead of hanging
    // it.
    bool Accept(ACE_SOCK_Stream& peer)
    {
        ACE_Time_Value wait(2);
        return acceptor.accept(peer, nullptr, &wait) == 0;
    }
    // A blocking TCP connect to a fresh listener, accepted into `peer`; the
    // stream, or 0 when either side failed.
    std::uint32_t ConnectAccepted(ACE_SOCK_Stream& peer)
    {
        Listen();
        // One thread can play both ends because the kernel finishes the handshake from the listen
        // queue: the connect returns before anyone has called accept.
        const std::uint32_t stream = client.ConnectTCP(address, false, nullptr, 5000);
        return stream != 0 && Accept(peer) ? stream : 0;
    }
    // Reactor passes until the condition holds; false after two seconds.
    bool PumpUntil(const std::function<bool()>& condition)
    {
        // The condition is tested before the deadline and before any pass, so one that already
        // holds returns true without touching the reactor. It runs again on each turn, and some
        // callers use that to call Tick from inside it.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (!condition()) {
            if (std::chrono::steady_clock::now() > end)
                return false;
            // Made anew on each turn because handle_events subtracts the time it spent from the
            // value it is given. Five milliseconds keeps the condition checked often even when no
            // socket has anything to report.
            ACE_Time_Value wait(0, 5000);
            reactor.handle_events(&wait);
        }
        return true;
    }
    int CountLines(TST::LogCapture& capture, const std::string& text) { return capture.Count(text, "INFO"); }

    // The `true` hands the select implementation to the reactor, which deletes it. Having a
    // reactor per test keeps events of one test out of another.
    ACE_Reactor reactor{new ACE_Select_Reactor, true};
    NET::ClientNetworkInterface client{&reactor};
    NET::Protocol& protocol = *NET::ProtocolRepository::GetInstance()->GetDefaultProtocol();
    ACE_SOCK_Acceptor acceptor;
    ACE_INET_Addr address;
    ConnectionRecorder recorder;
    CloseRecorder closeHandler;
    std::vector<std::string> bodies;
};

TEST_F(ConnectedEventHandlerTest, ConnectTCPRefusesAMissingOrAnUnwantedConnectionHandler)
{
    Listen();
    TST::LogCapture capture;
    // Automatic reconnection without a handler is refused, since nobody could be told of the
    // outcome; the opposite mix, a handler on a blocking connect, is refused just below. Both
    // return stream 0.
    EXPECT_EQ(client.ConnectTCP(address, true, nullptr, 5000), 0u);
    EXPECT_TRUE(capture.Contains("You must define a ConnectionHandler if you use automatic reconnection !", "ERROR"));
    EXPECT_EQ(client.ConnectTCP(address, false, &recorder, 5000), 0u);
    EXPECT_TRUE(
        capture.Contains("You can't provide a ConnectionHandler if you don't use Non-Blocking connection !", "ERROR"));
    EXPECT_EQ(client.CountEventHandlers(), 0u);
    ACE_SOCK_Stream peer;
    // A short wait is enough: a connect that had gone through would already sit in the listen
    // queue and be accepted at once.
    ACE_Time_Value none(0, 20000);
    EXPECT_NE(acceptor.accept(peer, nullptr, &none), 0) << "no socket was connected";
}

TEST_F(ConnectedEventHandlerTest, ConnectTCPWaitsHalfItsTimeOut)
{
    // A listener whose accept queue is full leaves new connects unanswered.
    ASSERT_EQ(acceptor.open(ACE_INET_Addr(static_cast<u_short>(0), "127.0.0.1"), 1, PF_INET, 1), 0);
    // The backlog of 1 given to open makes the queue easy to fill with a few connects that are
    // never accepted.
    ACE_INET_Addr bound;
    acceptor.get_local_addr(bound);
    address = ACE_INET_Addr(bound.get_port_number(), "127.0.0.1");
    std::vector<std::unique_ptr<ACE_SOCK_Stream>> fillers;
    ACE_SOCK_Connector connector;
    // Fills the queue one connection at a time. The first connect not answered within 100 ms shows
    // that the queue is full and ends the loop; eight is an upper bound, as the kernel may take
    // more connections than the backlog asks for.
    for (int i = 0; i < 8; ++i) {
        fillers.push_back(std::make_unique<ACE_SOCK_Stream>());
        ACE_Time_Value brief(0, 100000);
        if (connector.connect(*fillers.back(), address, &brief) != 0)
            break;
    }
    // Half of 4 s: at least 2 s, and back before a timer set for three
    // quarters of it. The timer wakes on the same loaded machine as the
    // connect does, so a slow machine delays both alike.
    std::mutex timerMutex;
    // Lets the timer thread end as soon as the connect has returned, instead of sleeping through
    // its three seconds.
    std::condition_variable timerWake;
    bool returned = false;
    bool threeQuartersPassed = false;
    const auto start = std::chrono::steady_clock::now();
    std::thread timer([&] {
        std::unique_lock<std::mutex> lock(timerMutex);
        // wait_until gives back the predicate's value, so false means that the three seconds ran
        // out with the connect still waiting. A spurious wake-up changes nothing, as `returned` is
        // tested again.
        threeQuartersPassed =
            !timerWake.wait_until(lock, start + std::chrono::milliseconds(3000), [&] { return returned; });
    });
    // Nothing answers, so this lasts for the whole wait: 4000 ms asked, about 2000 ms expected,
    // and stream 0 at the end.
    EXPECT_EQ(client.ConnectTCP(address, false, nullptr, 4000), 0u);
    const auto waited = std::chrono::steady_clock::now() - start;
    {
        // Set under the mutex, so the timer thread cannot miss the change between testing the
        // predicate and going to sleep.
        std::lock_guard<std::mutex> lock(timerMutex);
        returned = true;
    }
    timerWake.notify_all();
    // The join also makes it sound to read `threeQuartersPassed` without the lock further down.
    timer.join();
    // 20 ms under the expected 2000 ms, to allow for timer rounding.
    EXPECT_GE(waited, std::chrono::milliseconds(1980));
    EXPECT_FALSE(threeQuartersPassed) << "the connect was still waiting after 3 of its 4 s";
    EXPECT_EQ(client.CountEventHandlers(), 0u);
    // An ACE stream does not close its handle when destroyed, so the fillers are closed by hand.
    for (auto& filler : fillers)
        filler->close();
}

TEST_F(ConnectedEventHandlerTest, ConnectTCPExchangesPacketsAndAPeerCloseForgetsTheStreamAtTheNextTick)
{
    ACE_SOCK_Stream peer;
    const std::uint32_t stream = ConnectAccepted(peer);
    // A fresh interface gives out 1 as its first stream id; the literal "1:" texts below count on
    // it.
    ASSERT_EQ(stream, 1u);

    // Two packets in one write and one split across two: the stream is cut
    // into packets whatever the reads.
    const std::string first = Frame(protocol, OneMessage("one")) + Frame(protocol, OneMessage("two"));
    const std::string third = Frame(protocol, OneMessage("three"));
    ASSERT_EQ(peer.send_n(first.data(), first.size()), ssize_t(first.size()));
    // Three bytes are not a whole packet, so the third body cannot appear yet: the wait for two
    // bodies ends with the start of the third packet still on its way or held in the input buffer.
    ASSERT_EQ(peer.send_n(third.data(), 3), 3);
    ASSERT_TRUE(PumpUntil([&] { return bodies.size() == 2; }));
    ASSERT_EQ(peer.send_n(third.data() + 3, third.size() - 3), ssize_t(third.size() - 3));
    ASSERT_TRUE(PumpUntil([&] { return bodies.size() == 3; }));
    EXPECT_EQ(bodies, (std::vector<std::string>{"1:one", "1:two", "1:three"}));
    // The counter covers whole packets, headers included, so it is compared with framed sizes and
    // not with body lengths.
    EXPECT_EQ(client.GetBytesReceived(), first.size() + third.size());

    NET::Message out = OneMessage("back");
    client.PushMessage(stream, out);
    // Framed after the push so that it has the size of what was sent, session numbers included.
    const std::string expected = Frame(protocol, out);
    std::string received(expected.size(), '\0');
    // Pushing only queues the packet; it leaves on a write event, which needs reactor passes. Once
    // the counter reaches the full size, the blocking read below has all it waits for.
    ASSERT_TRUE(PumpUntil([&] { return client.GetBytesSent() == expected.size(); }));
    ACE_Time_Value wait(2);
    ASSERT_EQ(peer.recv_n(&received[0], received.size(), &wait), ssize_t(received.size()));
    NET::Message parsed;
    ASSERT_EQ(protocol.ReadPacket(received.data(), static_cast<unsigned int>(received.size()), parsed),
              int(received.size()));
    EXPECT_EQ(parsed.GetSessionLayer().GetCorrelator(), 1u);

    peer.close();
    // The tick is part of the condition: passes let the reactor notice the end of the connection,
    // but it takes a Tick to forget the stream and tell the close handler.
    ASSERT_TRUE(PumpUntil([&] { client.Tick(NET::GetTime()); return !client.IsKnownStream(stream); }));
    EXPECT_EQ(closeHandler.closed, std::vector<std::uint32_t>{stream});
    EXPECT_EQ(client.CountEventHandlers(), 0u);
    EXPECT_TRUE(client.GetStreamIds().empty());
}

TEST_F(ConnectedEventHandlerTest, FlushOutputWritesWhatIsHeldWithoutAWriteEvent)
{
    ACE_SOCK_Stream peer;
    const std::uint32_t stream = ConnectAccepted(peer);
    ASSERT_NE(stream, 0u);
    // The lookup returns a more general handler type, while the queue and flush calls used here
    // belong to the TCP one. The null check also proves that the stream has a TCP handler.
    auto* const handler = dynamic_cast<NET::ConnectedEventHandlerTCP*>(client.GetHandlerOfStream(stream));
    ASSERT_NE(handler, nullptr);

    // Two packets held, the reactor asked for a write event; no pass runs.
    std::string expected;
    for (const char* body : {"first", "second"}) {
        NET::Message out = OneMessage(body);
        client.PushMessage(stream, out);
        expected += Frame(protocol, out);
    }
    // Both packets must still be held in full: no reactor pass has run since the pushes, so
    // nothing else could have written them.
    EXPECT_EQ(handler->CountQueuedBytes(), expected.size());
    EXPECT_TRUE(handler->IsWaitingToWrite());
    // Called directly, this empties the queue and also withdraws the request for a write event, so
    // a later pass has nothing left to do for this stream.
    handler->FlushOutput();
    EXPECT_EQ(handler->CountQueuedBytes(), 0u);
    EXPECT_FALSE(handler->IsWaitingToWrite());
    EXPECT_EQ(client.GetBytesSent(), expected.size());
    std::string received(expected.size(), '\0');
    ACE_Time_Value wait(2);
    ASSERT_EQ(peer.recv_n(&received[0], received.size(), &wait), ssize_t(received.size()));
    // Comparing the bytes, and not just their number, shows that the two packets went out whole
    // and in the order they were pushed.
    EXPECT_EQ(received, expected);
    // Nothing held: nothing written, nothing asked of the reactor.
    handler->FlushOutput();
    // The counter would have grown if the second flush had written any of the packets again.
    EXPECT_EQ(client.GetBytesSent(), expected.size());
    EXPECT_FALSE(handler->IsWaitingToWrite());
}

TEST_F(ConnectedEventHandlerTest, NonBlockingConnectEndsInConnectionCompleteAndEarlyOutputIsDropped)
{
    Listen();
    TST::LogCapture capture;
    const std::uint32_t stream = client.ConnectNonBlocking(address, 0x20000, 0x20000, &recorder, false);
    ASSERT_NE(stream, 0u);
    // Known from the start, usable once connected; a message sent meanwhile is dropped.
    EXPECT_TRUE(client.IsKnownStream(stream));
    EXPECT_FALSE(client.IsStreamUsable(stream));
    NET::Message early = OneMessage("early");
    client.PushMessageToStream(stream, early);
    EXPECT_TRUE(capture.Contains("[Send]: Non-blocking stream " + std::to_string(stream) + " not yet complete", "ERROR"));
    // The recorder hears of the result during a pass, never from within ConnectNonBlocking as far
    // as this test goes: the stream is still unusable right after that call.
    ASSERT_TRUE(PumpUntil([&] { return !recorder.events.empty(); }));
    EXPECT_EQ(recorder.events, std::vector<std::string>{"complete " + std::to_string(stream)});
    EXPECT_TRUE(client.IsStreamUsable(stream));

    ACE_SOCK_Stream peer;
    ASSERT_TRUE(Accept(peer));
    NET::Message onTime = OneMessage("late");
    client.PushMessageToStream(stream, onTime);
    const std::string expected = Frame(protocol, onTime);
    // The total equals the size of the one late packet, which also proves that the early message
    // was dropped and not merely postponed until the connection was complete.
    ASSERT_TRUE(PumpUntil([&] { return client.GetBytesSent() == expected.size(); }));
    std::string received(expected.size(), '\0');
    ACE_Time_Value wait(2);
    EXPECT_EQ(peer.recv_n(&received[0], received.size(), &wait), ssize_t(received.size()));
    EXPECT_EQ(received, expected);
    EXPECT_TRUE(capture.Contains("[PushMessage]: Sending command 0x41(\"A\") ( " + NET::MessageDescriptions::GetInstance().Describe(0x41)
                                     + " ) to streamId "
                                     + std::to_string(stream) + "( 127.0.0.1:" + std::to_string(address.get_port_number())
                                     + ")",
                                 "DEBUG"));

    // Told at once of the state when added to a stream.
    ConnectionRecorder late;
    client.AddConnectionHandler(stream, &late);
    EXPECT_EQ(late.events, std::vector<std::string>{"complete " + std::to_string(stream)});
    // `late` is a local, so it is taken off the stream before it goes out of scope. The second
    // removal returns false because nothing is registered any more.
    EXPECT_TRUE(client.RemoveConnectionHandler(stream, &late));
    EXPECT_FALSE(client.RemoveConnectionHandler(stream, &late));
}

TEST_F(ConnectedEventHandlerTest, RefusedNonBlockingConnectWithoutReconnectionTellsConnectionError)
{
    Listen();
    // Opening and then closing the listener leaves `address` with a port nobody listens on, which
    // makes the system refuse the connect.
    acceptor.close();
    TST::LogCapture capture;
    const std::uint32_t stream = client.ConnectNonBlocking(address, 0x20000, 0x20000, &recorder, false);
    if (stream == 0)
        return; // refused before the connect could start: nothing was made
    ASSERT_TRUE(PumpUntil([&] { return !recorder.events.empty(); }));
    EXPECT_EQ(recorder.events, std::vector<std::string>{"error " + std::to_string(stream)});
    // The descriptor number and the system's message text vary, so the line is recognised by its
    // fixed start and by its errno part; rfind with position 0 is a "starts with" test.
    bool logged = false;
    for (const auto& entry : capture.Entries())
        logged |= entry.level == "ERROR" && entry.message.rfind("[in]: CompleteConnection fd [", 0) == 0
                  && entry.message.find("] errno [" + std::to_string(ECONNREFUSED) + "] msg [") != std::string::npos;
    EXPECT_TRUE(logged);
    // Without reconnection the failed stream is cleared away by a tick, after its handler has been
    // told.
    client.Tick(NET::GetTime());
    EXPECT_FALSE(client.IsKnownStream(stream));
    EXPECT_EQ(client.CountEventHandlers(), 0u);
}

TEST_F(ConnectedEventHandlerTest, DroppedStreamReconnectsFifteenTimesAtFiveSecondsFifteenAtTenThenGivesUp)
{
    Listen();
    TST::LogCapture capture;
    const std::uint32_t stream = client.ConnectNonBlocking(address, 0x20000, 0x20000, &recorder, true);
    ASSERT_NE(stream, 0u);
    ASSERT_TRUE(PumpUntil([&] { return recorder.Count("complete " + std::to_string(stream)) == 1; }));
    ACE_SOCK_Stream peer;
    ASSERT_TRUE(Accept(peer));
    // The listener is closed before the peer, so that each reconnection is refused. In the other
    // order an attempt could still succeed and restart the count.
    acceptor.close();
    peer.close();

    const std::string prefix = "[AutoReConnection]: Scheduling reconnection to 127.0.0.1:"
                               + std::to_string(address.get_port_number()) + " in ";
    ASSERT_TRUE(PumpUntil([&] { return client.CountPendingReconnections() == 1; }));
    EXPECT_EQ(recorder.Count("drop " + std::to_string(stream)), 1);
    // Kept under its id, without handler, while the reconnection waits.
    EXPECT_TRUE(client.IsKnownStream(stream));
    EXPECT_EQ(client.CountEventHandlers(), 0u);
    EXPECT_EQ(CountLines(capture, prefix + "5000ms"), 1);

    // The drop itself scheduled attempt 1. Each turn fires the pending timer by hand, which avoids
    // a real wait of 15 × 5 s plus 15 × 10 s, or 225 s, and then waits for the refusal to raise
    // the count. In the last turn, with `attempt` at 31, no further attempt is scheduled, so the
    // error event ends the wait.
    for (std::uint32_t attempt = 2; attempt <= 31; ++attempt) {
        const std::uint32_t timer = client.GetTimerId();
        client.HandleScheduledEvent(timer);
        ASSERT_TRUE(PumpUntil([&] {
            return client.GetReconnectionAttempts(stream) == attempt || recorder.Count("error " + std::to_string(stream));
        })) << attempt;
    }
    // The 30 lines are one from the drop and 29 from refusals: counts 1 to 15 wait 5 s, 16 to 30
    // wait 10 s. The thirtieth refusal schedules nothing and gives up, hence 30 failed attempts
    // and a single error.
    EXPECT_EQ(CountLines(capture, prefix + "5000ms"), 15);
    EXPECT_EQ(CountLines(capture, prefix + "10000ms"), 15);
    EXPECT_EQ(recorder.attemptsFailed, 30);
    EXPECT_EQ(recorder.Count("error " + std::to_string(stream)), 1);
    EXPECT_TRUE(capture.Contains("[AutoReConnection]: (streamId=" + std::to_string(stream)
                                     + ") Too many reconnections to 127.0.0.1:"
                                     + std::to_string(address.get_port_number()) + ", giving up",
                                 "ERROR"));
    // Giving up removes the stream at once; no tick is needed here.
    EXPECT_FALSE(client.IsKnownStream(stream));
    EXPECT_EQ(client.CountPendingReconnections(), 0u);
    EXPECT_EQ(client.CountEventHandlers(), 0u);
}

TEST_F(ConnectedEventHandlerTest, CompletedReconnectionRestartsTheCountAndKeepsTheStreamId)
{
    Listen();
    TST::LogCapture capture;
    const std::uint32_t stream = client.ConnectNonBlocking(address, 0x20000, 0x20000, &recorder, true);
    ASSERT_TRUE(PumpUntil([&] { return recorder.Count("complete " + std::to_string(stream)) == 1; }));
    ACE_SOCK_Stream peer;
    ASSERT_TRUE(Accept(peer));
    // The listener stays open this time, so the next attempt can succeed.
    peer.close();
    ASSERT_TRUE(PumpUntil([&] { return client.CountPendingReconnections() == 1; }));
    EXPECT_EQ(client.GetReconnectionAttempts(stream), 1u);

    // Fires the timer by hand; the connect is then under way, and the stream counts as
    // reconnecting until a pass completes it.
    client.HandleScheduledEvent(client.GetTimerId());
    EXPECT_TRUE(client.IsReconnecting(stream));
    ASSERT_TRUE(PumpUntil([&] { return recorder.Count("complete " + std::to_string(stream)) == 2; }));
    EXPECT_EQ(client.GetReconnectionAttempts(stream), 0u);
    EXPECT_TRUE(client.IsStreamUsable(stream));
    ACE_SOCK_Stream second;
    ASSERT_TRUE(Accept(second));

    // The new socket carries the same stream, numbering from the start again.
    NET::Message out = OneMessage("again");
    client.PushMessageToStream(stream, out);
    EXPECT_EQ(out.GetSessionLayer().GetSequenceNumber(), 1u);
    const std::string packet = Frame(protocol, OneMessage("hello"));
    ASSERT_EQ(second.send_n(packet.data(), packet.size()), ssize_t(packet.size()));
    ASSERT_TRUE(PumpUntil([&] { return !bodies.empty(); }));
    EXPECT_EQ(bodies, std::vector<std::string>{std::to_string(stream) + ":hello"});

    // A second drop after a successful reconnection has to look like a first one: the count is 1
    // and not 2, and the delay is 5 s again, which makes two such lines in the whole log.
    second.close();
    ASSERT_TRUE(PumpUntil([&] { return client.CountPendingReconnections() == 1; }));
    EXPECT_EQ(client.GetReconnectionAttempts(stream), 1u);
    EXPECT_EQ(capture.Count("[AutoReConnection]: Scheduling reconnection to 127.0.0.1:"
                                + std::to_string(address.get_port_number()) + " in 5000ms",
                            "INFO"),
              2);
}

TEST_F(ConnectedEventHandlerTest, ConnectedUDPExchangesDatagramsAndRefusesTooLargeOnes)
{
    ACE_SOCK_Dgram peer;
    ASSERT_EQ(peer.open(ACE_INET_Addr(static_cast<u_short>(0), "127.0.0.1")), 0);
    ACE_INET_Addr bound;
    peer.get_local_addr(bound);
    const ACE_INET_Addr peerAddress(bound.get_port_number(), "127.0.0.1");
    TST::LogCapture capture;
    const std::uint32_t stream = client.ConnectUDP(peerAddress, nullptr, &recorder);
    ASSERT_NE(stream, 0u);
    // Only the multi-threaded interface tells a connection handler of a UDP stream.
    EXPECT_TRUE(capture.Contains(
        "Connecting UDP with a connection handler! This feature is available on multi-threaded interface"));

    NET::Message out = OneMessage("ping");
    client.PushMessageToStream(stream, out);
    // There is no peer to accept anything over UDP, so the byte counter is what tells that the
    // datagram has left.
    ASSERT_TRUE(PumpUntil([&] { return client.GetBytesSent() > 0; }));
    char datagram[512];
    ACE_INET_Addr from;
    ACE_Time_Value wait(2);
    // The receive also fills `from` with the client's own address, which is the only place the
    // test learns where to send its answer.
    const ssize_t size = peer.recv(datagram, sizeof datagram, from, 0, &wait);
    ASSERT_GT(size, 0);
    EXPECT_EQ(std::string(datagram, size), Frame(protocol, out));

    const std::string answer = Frame(protocol, OneMessage("pong"));
    ASSERT_EQ(peer.send(answer.data(), answer.size(), from), ssize_t(answer.size()));
    ASSERT_TRUE(PumpUntil([&] { return !bodies.empty(); }));
    EXPECT_EQ(bodies, std::vector<std::string>{std::to_string(stream) + ":pong"});

    // A body of 65500 bytes leaves 35 bytes below the limit of 65535, and the packet's own headers
    // take more than that.
    NET::Message large = OneMessage(std::string(65500, 'x'));
    client.PushMessageToStream(stream, large);
    bool refused = false;
    // No pass runs between the push and this check: the refusal is logged while the message is
    // being pushed.
    for (const auto& entry : capture.Entries())
        refused |= entry.level == "ERROR" && entry.message.rfind("[Send]: Msg too large (>65535 bytes),", 0) == 0;
    EXPECT_TRUE(refused);
    peer.close();
}

TEST_F(ConnectedEventHandlerTest, CraftedStreamBytesAreDiscardedWithTheirWarningsAndTheHandlerStaysInService)
{
    NET::ConnectedEventHandlerTCP* const handler = client.CreateTCPHandler(false, &protocol, 8192, 0x20000);
    // The handler has no socket, so it is tied to a stream id by hand; messages cut from the bytes
    // fed in below then carry that id.
    const std::uint32_t stream = client.CreateStreamId(NET::ClientIdentificationData(0, handler, ACE_INET_Addr()));
    // Matches level and beginning only, because the warnings go on with details that differ from
    // case to case.
    const auto warned = [](TST::LogCapture& capture, const std::string& prefix) {
        for (const auto& entry : capture.Entries())
            if (entry.level == "WARN" && entry.message.rfind(prefix, 0) == 0)
                return true;
        return false;
    };
    const std::string good = Frame(protocol, OneMessage("fine"));
    {
        TST::LogCapture capture;
        // Nine bytes: the two escapes and the seven letters of "garbage". The hex escape ends
        // before the "g", which is not a hex digit.
        handler->ReceiveBytes("\x01\x02garbage", 9);
        EXPECT_TRUE(warned(capture, "Buffer corrupted (reported by upper layer)! Discarding input buffer ("));
        EXPECT_EQ(handler->GetHeld(), 0u);
    }
    // One packet in three reads.
    handler->ReceiveBytes(good.data(), 2);
    // Two bytes, then five, then the rest from offset 7: the body may appear only once the last
    // part completes the packet.
    handler->ReceiveBytes(good.data() + 2, 5);
    handler->ReceiveBytes(good.data() + 7, static_cast<std::uint32_t>(good.size() - 7));
    EXPECT_EQ(bodies, std::vector<std::string>{std::to_string(stream) + ":fine"});
    {
        // Larger than the buffer may ever grow: it fills up and is dropped.
        TST::LogCapture capture;
        const std::string huge = Frame(protocol, OneMessage(std::string(10000, 'h')));
        handler->ReceiveBytes(huge.data(), static_cast<std::uint32_t>(huge.size()));
        EXPECT_TRUE(warned(capture, "Msg too large for input buffer(8192 bytes) ! Discarding input buffer("));
        EXPECT_EQ(handler->GetCapacity(), 8192u);
    }
    // A good packet gets through after both discards, so no leftover bytes spoil the next packet.
    // The total of two also shows that the oversized message was never handed on.
    handler->ReceiveBytes(good.data(), static_cast<std::uint32_t>(good.size()));
    EXPECT_EQ(bodies.size(), 2u);
}

TEST_F(ConnectedEventHandlerTest, AcceptedSocketBecomesAStreamOfItsOwn)
{
    Listen();
    ACE_SOCK_Stream remote;
    ACE_SOCK_Connector connector;
    ASSERT_EQ(connector.connect(remote, address), 0);
    ACE_SOCK_Stream accepted;
    ASSERT_TRUE(Accept(accepted));
    NET::ConnectedEventHandlerTCP* const handler = client.CreateTCPHandler(false, &protocol, 0x20000, 0x20000);
    // The handler works on a handle that `accepted` still owns, which decides who has to close it
    // at the end of the test.
    ASSERT_EQ(handler->Open(accepted.get_handle()), 0);
    ACE_INET_Addr remoteLocal;
    remote.get_local_addr(remoteLocal);
    const std::uint32_t stream = client.AddConnectedEventHandler(handler, handler->GetRemoteAddress(0));
    ASSERT_NE(stream, 0u);
    // The two ends are compared by port: the stream's remote port is the connector's local one,
    // and its local port is the listener's, which an accepted socket shares.
    EXPECT_EQ(client.GetRemoteAddress(stream).get_port_number(), remoteLocal.get_port_number());
    EXPECT_EQ(client.GetLocalAddress(stream).get_port_number(), address.get_port_number());

    const std::string packet = Frame(protocol, OneMessage("in"));
    ASSERT_EQ(remote.send_n(packet.data(), packet.size()), ssize_t(packet.size()));
    ASSERT_TRUE(PumpUntil([&] { return !bodies.empty(); }));
    EXPECT_EQ(bodies, std::vector<std::string>{std::to_string(stream) + ":in"});

    // Closed from this side: the handler goes at once, the handed-in socket stays its owner's.
    client.CloseConnection(stream, true);
    EXPECT_FALSE(client.IsKnownStream(stream));
    EXPECT_EQ(client.CountEventHandlers(), 0u);
    char byte;
    // A zero wait makes the read a mere poll. An open, silent connection gives -1 for the timeout,
    // whereas a closed one would give 0.
    ACE_Time_Value now(ACE_Time_Value::zero);
    EXPECT_EQ(remote.recv(&byte, 1, &now), -1) << "still open";
    ASSERT_EQ(accepted.send_n("x", 1), 1) << "the handle was not closed";
    accepted.close();
    ACE_Time_Value wait(2);
    // The byte sent through `accepted` arrives first, and the end of the stream is seen after it.
    EXPECT_EQ(remote.recv(&byte, 1, &wait), 1);
    EXPECT_EQ(remote.recv(&byte, 1, &wait), 0) << "the peer sees the end once the owner closes it";
}

TEST_F(ConnectedEventHandlerTest, ClosingAStreamWaitingForItsReconnectionCancelsIt)
{
    Listen();
    const std::uint32_t stream = client.ConnectNonBlocking(address, 0x20000, 0x20000, &recorder, true);
    ASSERT_TRUE(PumpUntil([&] { return recorder.Count("complete " + std::to_string(stream)) == 1; }));
    ACE_SOCK_Stream peer;
    ASSERT_TRUE(Accept(peer));
    peer.close();
    ASSERT_TRUE(PumpUntil([&] { return client.CountPendingReconnections() == 1; }));
    // The timer id is kept from before the close, as it is needed afterwards to check the
    // cancellation and to play a late firing.
    const std::uint32_t timer = client.GetTimerId();
    EXPECT_TRUE(client.GetTimerHandler()->IsScheduled(timer));

    client.CloseConnection(stream, true);
    EXPECT_FALSE(client.IsKnownStream(stream));
    EXPECT_EQ(client.CountPendingReconnections(), 0u);
    EXPECT_EQ(client.GetReconnectionAttempts(stream), 0u);
    EXPECT_FALSE(client.GetTimerHandler()->IsScheduled(timer));
    // A late firing finds nothing to do.
    client.HandleScheduledEvent(timer);
    // Had the late firing started a connect, a handler would be counted here.
    EXPECT_EQ(client.CountEventHandlers(), 0u);
}

// Handled at once: closes the stream its message came on, and notes what the
// interface shows of it right after.
class StreamCloser : public NET::MessageHandler
{
public:
    // The immediate flag is essential: the close has to happen inside the read that delivered the
    // message, not in a later dispatch.
    explicit StreamCloser(NET::NetworkInterface* owner_)
        : NET::MessageHandler(owner_, 0x44, true)
    {
    }
    void HandleMessage(unsigned int streamId, const NET::RefCountedMessage&) override
    {
        owner->CloseConnection(streamId, true);
        // Written right after the close returns and still within the read, for example "1 gone
        // handlers 0". Checking later from the test could not tell an immediate removal from a
        // delayed one.
        seen.push_back(std::to_string(streamId) + (owner->IsKnownStream(streamId) ? " known" : " gone") + " handlers "
                       + std::to_string(owner->CountEventHandlers()));
    }
    std::vector<std::string> seen;
};

// The message has an empty body, as StreamCloser acts on the type 0x44 alone.
NET::Message CloseRequest()
{
    NET::Message message;
    message.GetApplicationLayer().AddMessage(0x44, NET::Data());
    return message;
}

TEST_F(ConnectedEventHandlerTest, AStreamClosedByAHandlerWhileItsReadIsCutEndsTheCutAndGoesWhenTheReadReturns)
{
    // The pointer is kept beside the registration so that the test can read `seen`.
    auto* const closer = new StreamCloser(&client);
    client.AddMessageHandler(closer);
    // The close in the middle of a read and as its last packet, over TCP
    // and UDP: nothing after it is handed on, the socket is closed, and the
    // interface shows the stream gone as soon as the close returns.
    const struct
    {
        bool tcp;
        bool trailing;
    } cases[] = {{true, true}, {true, false}, {false, true}, {false, false}};
    for (const auto& c : cases) {
        // Names the current case in any failure message, since the same lines run four times.
        SCOPED_TRACE(std::string(c.tcp ? "TCP" : "UDP") + (c.trailing ? ", packets after the close" : ", close last"));
        // The four cases share one fixture, so the records start empty for each; stream ids differ
        // between cases and are therefore taken from `stream`.
        bodies.clear();
        closer->seen.clear();
        ACE_SOCK_Stream tcpPeer;
        ACE_SOCK_Dgram udpPeer;
        std::uint32_t stream = 0;
        ACE_INET_Addr local;
        if (c.tcp) {
            // ConnectAccepted opens the acceptor again, so the one left from an earlier TCP case
            // is closed first.
            acceptor.close();
            stream = ConnectAccepted(tcpPeer);
        } else {
            ASSERT_EQ(udpPeer.open(ACE_INET_Addr(static_cast<u_short>(0), "127.0.0.1")), 0);
            ACE_INET_Addr bound;
            udpPeer.get_local_addr(bound);
            stream = client.ConnectUDP(ACE_INET_Addr(bound.get_port_number(), "127.0.0.1"));
            ASSERT_NE(stream, 0u);
            // The UDP peer has to send first and needs a destination: the port the client's socket
            // was given, on the loopback address.
            local = ACE_INET_Addr(client.GetLocalAddress(stream).get_port_number(), "127.0.0.1");
        }
        ASSERT_NE(stream, 0u);
        // The packets are joined and sent in one call, so that the close falls inside a read. The
        // trailing part ends with a second close request, which would add a second line to `seen`
        // if the cut went on.
        std::string bytes = Frame(protocol, OneMessage("before")) + Frame(protocol, CloseRequest());
        if (c.trailing)
            bytes += Frame(protocol, OneMessage("after")) + Frame(protocol, CloseRequest());
        const ssize_t sent = c.tcp ? tcpPeer.send_n(bytes.data(), bytes.size())
                                   : udpPeer.send(bytes.data(), bytes.size(), local);
        ASSERT_EQ(sent, ssize_t(bytes.size()));
        ASSERT_TRUE(PumpUntil([&] { return !client.IsKnownStream(stream); }));
        EXPECT_EQ(bodies, std::vector<std::string>{std::to_string(stream) + ":before"});
        EXPECT_EQ(closer->seen, std::vector<std::string>{std::to_string(stream) + " gone handlers 0"});
        EXPECT_EQ(client.CountEventHandlers(), 0u);
        if (c.tcp) {
            char byte;
            ACE_Time_Value wait(2);
            EXPECT_EQ(tcpPeer.recv(&byte, 1, &wait), 0) << "the peer sees the end";
        }
        // No close waits for a tick: the stream went with the read.
        client.Tick(NET::GetTime());
        // The close handler is not told of a close made from this side, not even by the tick that
        // follows.
        EXPECT_TRUE(closeHandler.closed.empty());
        EXPECT_TRUE(client.GetStreamIds().empty());
    }
}

TEST_F(ConnectedEventHandlerTest, BytesHandedInBeyondOneBufferStopAtAStreamClosedByTheirHandler)
{
    auto* const closer = new StreamCloser(&client);
    client.AddMessageHandler(closer);
    // More than the 8192 bytes one pass of the buffer takes: the close comes
    // in the first pass, the rest is never cut.
    NET::ConnectedEventHandlerTCP* const handler = client.CreateTCPHandler(false, &protocol, 8192, 0x20000);
    const std::uint32_t stream = client.CreateStreamId(NET::ClientIdentificationData(0, handler, ACE_INET_Addr()));
    std::string bytes = Frame(protocol, OneMessage("before")) + Frame(protocol, CloseRequest());
    // Filled up to at least 24576 bytes, three times the buffer, so that much remains to be taken
    // in after the pass that holds the close.
    while (bytes.size() < 3 * 8192)
        bytes += Frame(protocol, OneMessage(std::string(1000, 'x')));
    // The handler is not used after this call: the close made during it takes the handler away, as
    // the count of 0 below shows.
    handler->ReceiveBytes(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    // None of the 1000-byte bodies appears, although they were part of the same call.
    EXPECT_EQ(bodies, std::vector<std::string>{std::to_string(stream) + ":before"});
    EXPECT_EQ(closer->seen, std::vector<std::string>{std::to_string(stream) + " gone handlers 0"});
    EXPECT_FALSE(client.IsKnownStream(stream));
    EXPECT_EQ(client.CountEventHandlers(), 0u);
}

TEST_F(ConnectedEventHandlerTest, ARelayedPeerClosedByAHandlerWhileTheReadIsCutLeavesTheSocketAndTheRestOfTheRead)
{
    auto* const closer = new StreamCloser(&client);
    client.AddMessageHandler(closer);
    ACE_SOCK_Stream peer;
    const std::uint32_t direct = ConnectAccepted(peer);
    ASSERT_NE(direct, 0u);
    // Takes the message by value, so a fresh copy gets the session entry. The key stands for a
    // peer that shares the socket, and packets with different keys end up on different streams.
    const auto relayed = [](NET::Message message, std::uint32_t peerKey) {
        message.GetSessionLayer().AddEntry(peerKey);
        return message;
    };
    // Two relayed peers and the direct stream in one write: the close concerns peer 5, while the
    // packets of peer 6 and of the direct stream come after it and must still be delivered.
    const std::string bytes = Frame(protocol, relayed(OneMessage("five"), 5)) + Frame(protocol, relayed(CloseRequest(), 5))
                              + Frame(protocol, relayed(OneMessage("six"), 6)) + Frame(protocol, OneMessage("direct"));
    ASSERT_EQ(peer.send_n(bytes.data(), bytes.size()), ssize_t(bytes.size()));
    // Three bodies from four packets, as the close request leaves none.
    ASSERT_TRUE(PumpUntil([&] { return bodies.size() == 3; }));
    ASSERT_EQ(closer->seen.size(), 1u);
    // The id given to the relayed peer is not known beforehand, so it is read from the record;
    // stoul stops at the colon, so "2:five" would give 2.
    const std::uint32_t five = static_cast<std::uint32_t>(std::stoul(bodies[0]));
    // One handler remains, unlike in the tests above, because the socket still serves the direct
    // stream. The relayed stream itself is already gone.
    EXPECT_EQ(closer->seen[0], std::to_string(five) + " gone handlers 1");
    EXPECT_EQ(bodies[0], std::to_string(five) + ":five");
    EXPECT_EQ(bodies[2], std::to_string(direct) + ":direct");
    EXPECT_TRUE(client.IsKnownStream(direct));
    EXPECT_EQ(client.CountEventHandlers(), 1u);
}

// Stores "body@thread", which shows where each message was handled as well as the order.
class ThreadRecorder : public NET::MessageHandler
{
public:
    ThreadRecorder(NET::NetworkInterface* owner, std::uint8_t type, std::uint8_t immediate,
                   std::vector<std::string>& log_)
        : NET::MessageHandler(owner, type, immediate)
        , log(log_)
    {
    }
    void HandleMessage(unsigned int, const NET::RefCountedMessage& message) override
    {
        const auto* const entry = message.GetEntry();
        log.push_back(std::string(entry->second.GetBytes(), entry->second.GetSize()) + "@"
                      + NETTEST::CurrentThreadName());
    }

private:
    std::vector<std::string>& log;
};

TEST(ConnectedEventHandlerSharedReactorTest, ImmediateTypeRunsOnTheReactorThreadAndQueuedOnesInTheDispatch)
{
    NET::Initialize();
    ACE_SOCK_Dgram peer;
    ASSERT_EQ(peer.open(ACE_INET_Addr(static_cast<u_short>(0), "127.0.0.1")), 0);
    ACE_INET_Addr bound;
    peer.get_local_addr(bound);
    // Built without a reactor of its own, so its events are run by the NetworkInterfaceManager and
    // not by the test's passes.
    NET::ClientNetworkInterface client;
    std::vector<std::string> log;
    client.AddMessageHandler(new ThreadRecorder(&client, 0x41, 0, log));
    client.AddMessageHandler(new ThreadRecorder(&client, 0x42, 1, log));
    client.AddMessageHandler(new ThreadRecorder(&client, 0x43, 0, log));
    const std::uint32_t stream = client.ConnectUDP(ACE_INET_Addr(bound.get_port_number(), "127.0.0.1"));
    ASSERT_NE(stream, 0u);
    const ACE_INET_Addr local(client.GetLocalAddress(stream).get_port_number(), "127.0.0.1");

    NET::Message packet;
    // The letter gives the type: 'a' becomes 0x41, 'b' 0x42 and 'c' 0x43. All three travel in one
    // packet, so the order in the log depends on how they are handled and not on arrival.
    for (const char* body : {"a", "b", "c"})
        packet.GetApplicationLayer().AddMessage(static_cast<std::uint8_t>(0x40 + body[0] - 'a' + 1), NET::Data(1, body));
    const std::string bytes = Frame(*NET::ProtocolRepository::GetInstance()->GetDefaultProtocol(), packet);
    ASSERT_EQ(peer.send(bytes.data(), bytes.size(), local), ssize_t(bytes.size()));
    // At most 40 passes of 50 ms, about two seconds, ending at the first entry.
    for (int i = 0; i < 40 && log.empty(); ++i)
        NET::NetworkInterfaceManager::GetInstance()->HandleEvents(ACE_Time_Value(0, 50000));
    // "b" comes first although "a" precedes it in the packet: 0x42 is the immediate type and ran
    // during the read, while the other two were queued.
    EXPECT_EQ(log, std::vector<std::string>{"b@NET Coroutine"});
    const std::string here = NETTEST::CurrentThreadName();
    // Runs the queued messages on the calling thread, in packet order.
    EXPECT_TRUE(client.HandleQueuedMessages());
    EXPECT_EQ(log, (std::vector<std::string>{"b@NET Coroutine", "a@" + here, "c@" + here}));
    client.CloseAll();
    peer.close();
}

} // namespace
