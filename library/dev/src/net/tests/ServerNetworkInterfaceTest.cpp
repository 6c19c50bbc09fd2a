/*
 * Tests a server interface in two ways, over real loopback sockets and with no socket at all. In
 * the socket tests a server and a client share one reactor, and PumpUntil takes turns between
 * reactor events and queued messages, because a handler gets a message only when the queue is
 * handled. The inactivity and broadcast tests use a RecordingHandler that writes what it is asked
 * to send or close into a journal, while a replaced clock decides how long a stream has been
 * silent. Both fixtures start the network before their members are made.
 */
#include "library/dev/src/net/ServerNetworkInterface.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <ace/INET_Addr.h>
#include <ace/Reactor.h>
#include <ace/Select_Reactor.h>
#include <ace/SOCK_Connector.h>
#include <ace/SOCK_Stream.h>
#include <gtest/gtest.h>

#include "library/dev/src/net/ClientIdentification.h"
#include "library/dev/src/net/ClientNetworkInterface.h"
#include "library/dev/src/net/ConnectionHandler.h"
#include "library/dev/src/net/EventHandler.h"
#include "library/dev/src/net/Message.h"
#include "library/dev/src/net/MessageHandler.h"
#include "library/dev/src/net/Network.h"
#include "library/dev/src/net/Protocol.h"
#include "library/dev/src/net/ProtocolRepository.h"
#include "library/dev/src/net/testing/ManualClockSource.h"
#include "library/dev/src/sys/LoopHandler.h"
#include "library/dev/src/testsupport/LogCapture.h"

namespace {

// Used as a base class of the fixtures: bases are constructed before members, so the network is
// initialized before a reactor or an interface exists.
struct NetworkStarted
{
    NetworkStarted() { NET::Initialize(); }
};

// Registered for type 0x41, the type the tests send. It writes the stream id in front of the body,
// so one comparison checks both the content and the stream it came in on.
class BodyRecorder : public NET::MessageHandler
{
public:
    BodyRecorder(NET::NetworkInterface* owner, std::vector<std::string>& bodies_)
        : NET::MessageHandler(owner, 0x41, 1)
        , bodies(bodies_)
    {
    }
    void HandleMessage(unsigned int streamId, const NET::RefCountedMessage& message) override
    {
        const auto* const entry = message.GetEntry();
        bodies.push_back(std::to_string(streamId) + ":" + std::string(entry->second.GetBytes(), entry->second.GetSize()));
    }

private:
    std::vector<std::string>& bodies;
};

// Keeps the events in the order they arrive and drops the stream id, so a test can see that a
// connection reported one outcome and nothing else.
class ConnectionRecorder : public NET::ConnectionHandler
{
public:
    void ConnectionError(std::uint32_t) override { events.push_back("error"); }
    void ConnectionAttemptFailed(std::uint32_t) override { events.push_back("attempt failed"); }
    void ConnectionDrop(std::uint32_t) override { events.push_back("drop"); }
    void ConnectionComplete(std::uint32_t) override { events.push_back("complete"); }
    std::vector<std::string> events;
};

class RefuseAll : public NET::AcceptHandler
{
public:
    bool Accept(const ACE_INET_Addr&) override { return false; }
};

// Shared by the close handler and the recording handler: what happened, in order.
using Journal = std::vector<std::string>;

// The using declaration keeps the base class's StreamClosed overloads visible, which the override
// below would otherwise hide.
class JournalCloseHandler : public NET::CloseHandler
{
public:
    explicit JournalCloseHandler(Journal& journal_)
        : journal(journal_)
    {
    }
    using NET::CloseHandler::StreamClosed;
    void StreamClosed(std::uint32_t streamId) override { journal.push_back("closed " + std::to_string(streamId)); }
    void StreamTimedOut(std::uint32_t streamId) override
    {
        journal.push_back("timed out " + std::to_string(streamId));
    }

private:
    Journal& journal;
};

// A socketless handler that records what is sent on its streams.
class RecordingHandler : public NET::EventHandler
{
public:
    RecordingHandler(NET::NetworkInterface* owner, Journal& journal_)
        : NET::EventHandler(owner, 0x20000, NET::ProtocolRepository::GetInstance()->GetDefaultProtocol())
        , journal(journal_)
    {
    }
    using NET::EventHandler::SendData;
    // Only the length of raw data is recorded, not its bytes: three raw bytes on stream 5 give
    // "raw 5 3".
    void SendData(std::uint32_t streamId, const char*, unsigned int size, bool) override
    {
        journal.push_back("raw " + std::to_string(streamId) + " " + std::to_string(size));
    }
    void CloseSocket() override {}
    ACE_INET_Addr GetRemoteAddress(std::uint32_t) override { return ACE_INET_Addr(1, "127.0.0.1"); }
    ACE_INET_Addr GetLocalAddress() override { return ACE_INET_Addr(); }
    void CloseStream(std::uint32_t streamId, bool) override
    {
        journal.push_back("close " + std::to_string(streamId));
        // No socket is there to report the close, so the handler itself has the interface drop the
        // stream. The checks with IsKnownStream depend on this.
        owner->ForgetStream(streamId);
    }
    void DirectCopyToOutputBuffer(std::uint32_t streamId, const NET::Message& message) override
    {
        // Describes the message by its first entry's type and then by its session entries, for
        // example "send 5 type 65 entry 7". The message must have at least one entry, as at(0)
        // throws otherwise.
        std::string line = "send " + std::to_string(streamId) + " type "
                           + std::to_string(message.GetApplicationLayer().GetMessages().at(0).first);
        for (const std::uint32_t entry : message.GetSessionLayer().GetEntries())
            line += " entry " + std::to_string(entry);
        journal.push_back(line);
    }
    bool RegisterInReactor() override { return true; }

private:
    Journal& journal;
};

// The body is copied into the message, so a temporary string may be passed.
NET::Message OneMessage(std::uint8_t type, const std::string& body)
{
    NET::Message message;
    message.GetApplicationLayer().AddMessage(type, NET::Data(static_cast<unsigned int>(body.size()), body.data()));
    return message;
}

// Reads the process's descriptor list from Linux's /proc. The listing opens a descriptor of its
// own and may count it, so results are good only for comparing with each other.
std::size_t CountOpenFiles()
{
    std::size_t count = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        (void)entry;
        ++count;
    }
    return count;
}

class ServerNetworkInterfaceTest : public ::testing::Test, private NetworkStarted
{
protected:
    ServerNetworkInterfaceTest()
    {
        // The interfaces take the handlers over by pointer and let go of them in CloseAll, so a
        // test that goes on after CloseAll has to add a new one.
        server.AddMessageHandler(new BodyRecorder(&server, serverBodies));
        client.AddMessageHandler(new BodyRecorder(&client, clientBodies));
    }
    ~ServerNetworkInterfaceTest() override
    {
        // Closing here, in the destructor's body, happens while the reactor and the recorded
        // bodies still exist; the members go only afterwards.
        client.CloseAll();
        server.CloseAll();
    }
    // A listener on 127.0.0.1 at a port the system chooses.
    ACE_INET_Addr Listen(NET::AcceptHandler* acceptHandler = nullptr)
    {
        ACE_INET_Addr address(static_cast<u_short>(0), "127.0.0.1");
        // ListenTCP writes the port it got back into the address, so the returned address can be
        // connected to.
        EXPECT_TRUE(server.ListenTCP(address, 16, nullptr, acceptHandler));
        return address;
    }
    // Checks the condition before each round and gives up after two seconds with false, so a
    // missing event fails the test instead of hanging it.
    bool PumpUntil(const std::function<bool()>& condition)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (!condition()) {
            if (std::chrono::steady_clock::now() > end)
                return false;
            // Made anew in each round because the reactor takes the time it waited off this value.
            // Five milliseconds at most keep the queues handled even if no socket is ready.
            ACE_Time_Value wait(0, 5000);
            reactor.handle_events(&wait);
            server.HandleQueuedMessages();
            client.HandleQueuedMessages();
        }
        return true;
    }

    // The reactor owns its implementation because of the true. It is declared before both
    // interfaces and so destroyed after them, as they are built on its address.
    ACE_Reactor reactor{new ACE_Select_Reactor, true};
    NET::ServerNetworkInterface server{&reactor};
    NET::ClientNetworkInterface client{&reactor};
    std::vector<std::string> serverBodies, clientBodies;
};

TEST_F(ServerNetworkInterfaceTest, ListenTCPRecordsTheChosenPortAndRefusesASecondListenerOnIt)
{
    const ACE_INET_Addr address = Listen();
    ASSERT_NE(address.get_port_number(), 0);
    EXPECT_EQ(server.GetTCPListeningPorts(), std::vector<std::uint16_t>{address.get_port_number()});

    // Taken while the first listener is open, so the refused attempt must come back to this number
    // and stopping the listener must go below it.
    const std::size_t open = CountOpenFiles();
    ACE_INET_Addr again = address;
    TST::LogCapture capture;
    EXPECT_FALSE(server.ListenTCP(again, 16, nullptr, nullptr));
    EXPECT_EQ(CountOpenFiles(), open) << "the refused listener's socket is closed";
    EXPECT_EQ(server.GetTCPListeningPorts().size(), 1u);

    server.StopListeningTCP(address.get_port_number());
    EXPECT_TRUE(server.GetTCPListeningPorts().empty());
    EXPECT_LT(CountOpenFiles(), open);
    ACE_SOCK_Stream stream;
    ACE_SOCK_Connector connector;
    EXPECT_EQ(connector.connect(stream, address), -1) << "nobody listens any more";
}

TEST_F(ServerNetworkInterfaceTest, ANonBlockingConnectToAListenerCompletesAndCarriesMessagesBothWays)
{
    const ACE_INET_Addr address = Listen();
    ConnectionRecorder recorder;
    TST::LogCapture capture;
    const std::uint32_t stream = client.ConnectNonBlocking(address, 0x20000, 0x20000, &recorder, false);
    ASSERT_NE(stream, 0u);
    // Waits for both ends: the client can report the connection as complete before the server has
    // accepted it and made its stream.
    ASSERT_TRUE(PumpUntil([&] { return !recorder.events.empty() && server.CountStreams() == 1; }));
    EXPECT_EQ(recorder.events, std::vector<std::string>{"complete"});
    bool accepted = false;
    // The descriptor and the client's port are not known here, so only the start of the line and
    // the part with the listening port and the address are compared.
    for (const auto& entry : capture.Entries())
        accepted |= entry.level == "INFO" && entry.message.rfind("[in]: (fd=", 0) == 0
                    && entry.message.find(") Accepting connection at port " + std::to_string(address.get_port_number())
                                          + " from 127.0.0.1:")
                           != std::string::npos;
    EXPECT_TRUE(accepted);

    NET::Message question = OneMessage(0x41, "question");
    client.PushMessageToStream(stream, question);
    ASSERT_TRUE(PumpUntil([&] { return !serverBodies.empty(); }));
    // Each end numbers its streams for itself, so the id for the answer is taken from the server
    // and not from the client.
    const std::uint32_t serverStream = server.GetStreamIds().at(0);
    EXPECT_EQ(serverBodies, std::vector<std::string>{std::to_string(serverStream) + ":question"});

    NET::Message answer = OneMessage(0x41, "answer");
    server.PushMessage(serverStream, answer, true);
    ASSERT_TRUE(PumpUntil([&] { return !clientBodies.empty(); }));
    EXPECT_EQ(clientBodies, std::vector<std::string>{std::to_string(stream) + ":answer"});
}

// What a peer sent at once is read on past a full input buffer, which grows
// up to its maximum and no further: every packet arrives in order, a packet
// cut at the end waits for its rest, and reaching the maximum is no error.
TEST_F(ServerNetworkInterfaceTest, ABurstIsReadWholeUpToTheInputMaximum)
{
    NET::Protocol& protocol = *NET::ProtocolRepository::GetInstance()->GetDefaultProtocol();
    // The burst has a little over 40000 bytes. The first maximum, 8192, is far below it, so the
    // input has to be read in several turns; the second, 262144, has room for all of it.
    for (const std::uint32_t maxInput : {8192u, 0x40000u}) {
        serverBodies.clear();
        server.SetBufferSizes(maxInput, 0x10000);
        const ACE_INET_Addr address = Listen();
        ACE_SOCK_Stream peer;
        ACE_SOCK_Connector connector;
        ASSERT_EQ(connector.connect(peer, address), 0);
        ASSERT_TRUE(PumpUntil([&] { return server.CountStreams() == 1; }));
        std::string burst;
        std::vector<std::string> expected;
        const std::string stream = std::to_string(server.GetStreamIds().at(0)) + ":";
        for (int i = 0; i < 40; ++i) {
            // Each body starts with its number and is filled with its own letter, so a lost,
            // repeated or swapped packet changes the list. Packet 27, for example, is "27" and a
            // thousand times 'b'.
            const NET::Message message = OneMessage(0x41, std::to_string(i) + std::string(1000, char('a' + i % 26)));
            std::string framed(protocol.GetPacketSize(message), '\0');
            protocol.WritePacket(message, &framed[0], static_cast<unsigned int>(framed.size()));
            burst += framed;
            expected.push_back(stream + std::to_string(i) + std::string(1000, char('a' + i % 26)));
        }
        const NET::Message last = OneMessage(0x41, "last");
        std::string lastFramed(protocol.GetPacketSize(last), '\0');
        protocol.WritePacket(last, &lastFramed[0], static_cast<unsigned int>(lastFramed.size()));
        // Only the first five bytes of the 41st packet go with the burst; the rest is sent once
        // the forty before it have been handled.
        burst += lastFramed.substr(0, 5);
        TST::LogCapture capture;
        // The server runs on this same thread and reads nothing during the call, so the whole
        // burst has to fit into the buffers of the two sockets. A much larger burst would block
        // here.
        ASSERT_EQ(peer.send_n(burst.data(), burst.size()), ssize_t(burst.size()));
        EXPECT_TRUE(PumpUntil([&] { return serverBodies.size() == 40; })) << serverBodies.size() << ", " << maxInput;
        // The rest continues at byte 5. Only if the server kept the first part does it become a
        // whole packet, number 41.
        ASSERT_EQ(peer.send_n(lastFramed.data() + 5, lastFramed.size() - 5), ssize_t(lastFramed.size() - 5));
        expected.push_back(stream + "last");
        EXPECT_TRUE(PumpUntil([&] { return serverBodies.size() == 41; }));
        EXPECT_EQ(serverBodies, expected) << "max " << maxInput;
        EXPECT_EQ(server.CountStreams(), 1u);
        // Filling the input buffer to its maximum must be handled as a normal case, so no line at
        // level ERROR may appear.
        for (const auto& entry : capture.Entries())
            EXPECT_NE(entry.level, "ERROR") << entry.message;
        peer.close();
        // Closing drops the handlers too.
        server.CloseAll();
        server.AddMessageHandler(new BodyRecorder(&server, serverBodies));
    }
}

TEST_F(ServerNetworkInterfaceTest, ARefusedConnectionIsLoggedAndMakesNoStream)
{
    const ACE_INET_Addr address = Listen(new RefuseAll);
    ACE_SOCK_Stream peer;
    ACE_SOCK_Connector connector;
    // The connect succeeds although the server refuses: the system completes the handshake for a
    // listening socket before the server gets to accept it.
    ASSERT_EQ(connector.connect(peer, address), 0);
    ACE_INET_Addr local;
    // The peer's own port is what the server sees as the remote port, and it is needed to find the
    // right line in the log.
    peer.get_local_addr(local);
    TST::LogCapture capture;
    ASSERT_TRUE(PumpUntil([&] {
        return capture.Contains("AcceptHandler refusing incomming connection from 127.0.0.1:"
                                    + std::to_string(local.get_port_number()),
                                "WARN");
    }));
    EXPECT_EQ(server.CountStreams(), 0u);
    EXPECT_EQ(server.CountEventHandlers(), 0u);
    char byte;
    ACE_Time_Value wait(2);
    // A result of 0 means that the other end closed the connection, while -1 would be an error or
    // the end of the two seconds.
    EXPECT_EQ(peer.recv(&byte, 1, &wait), 0) << "the refused connection is closed";
    EXPECT_EQ(server.GetTCPListeningPorts().size(), 1u) << "the listener goes on";
    peer.close();
}

TEST_F(ServerNetworkInterfaceTest, AListenerClosedByItsReactorIsLoggedForgottenAndDeletedOnce)
{
    const ACE_INET_Addr address = Listen();
    NET::IncomingConnectionHandler* const listener = server.GetTCPListener(address.get_port_number());
    ASSERT_NE(listener, nullptr);
    // Read in advance, because the listener is deleted when the reactor removes it and may not be
    // touched after that.
    const int handle = static_cast<int>(listener->get_handle());
    TST::LogCapture capture;
    // Removing a handler makes the reactor call its handle_close. The listener has to log, leave
    // the server's list and delete itself from there, without the server having asked for it.
    reactor.remove_handler(listener, ACE_Event_Handler::ACCEPT_MASK);
    EXPECT_TRUE(capture.Contains("[close]: Closing listening socket (" + std::to_string(handle) + ")", "INFO"));
    EXPECT_TRUE(server.GetTCPListeningPorts().empty());
    // Nothing is left for these to delete a second time.
    server.StopListeningTCP(address.get_port_number());
    server.CloseAll();
    // A new listener after CloseAll shows that the interface can still be used, and the second
    // CloseAll has something to close again.
    Listen();
    server.CloseAll();
    EXPECT_TRUE(server.GetTCPListeningPorts().empty());
}

TEST_F(ServerNetworkInterfaceTest, ListenUDPRecordsItsPortOnce)
{
    ACE_INET_Addr address(static_cast<u_short>(0), "127.0.0.1");
    // As with TCP, port 0 lets the system choose, and the address holds the chosen port
    // afterwards. The second attempt needs exactly that port in order to be refused.
    ASSERT_TRUE(server.ListenUDP(address, nullptr, 0));
    EXPECT_EQ(server.GetUDPListeningPorts(), std::vector<std::uint16_t>{address.get_port_number()});
    // The UDP listener is itself counted as an event handler, so stopping it must lower the number
    // by one, while the refused attempt must leave it as it is.
    const std::size_t handlers = server.CountEventHandlers();
    ACE_INET_Addr again = address;
    EXPECT_FALSE(server.ListenUDP(again, nullptr, 0));
    EXPECT_EQ(server.CountEventHandlers(), handlers) << "the refused handler is deleted";
    server.StopListeningUDP(address.get_port_number());
    EXPECT_TRUE(server.GetUDPListeningPorts().empty());
    EXPECT_EQ(server.CountEventHandlers(), handlers - 1);
}

class ServerInactivityTest : public ::testing::Test, private NetworkStarted
{
protected:
    ServerInactivityTest()
    {
        // In milliseconds. A quarter of it, 2500, is the distance between two checks that the
        // times in the tests are built on.
        server.SetInactivityTimeout(10000);
        closeHandler = std::make_unique<JournalCloseHandler>(journal);
        server.SetCloseHandler(closeHandler.get());
        ownedHandler = std::make_unique<RecordingHandler>(&server, journal);
        handler = ownedHandler.get();
    }
    // The date is start - silentFor in unsigned arithmetic, so a negative argument wraps round and
    // gives a date after start: 2000 - 2500 becomes start + 500. A forwardId of 0 makes an
    // ordinary stream, another value a relayed one.
    std::uint32_t Stream(std::uint32_t forwardId, std::uint16_t port, std::uint64_t silentFor)
    {
        const std::uint32_t id =
            server.CreateStreamId(NET::ClientIdentificationData(forwardId, handler, ACE_INET_Addr(port, "127.0.0.1")));
        server.SetReceiveDateOfLastPacket(id, start - silentFor);
        return id;
    }
    // In the order things happened.
    std::vector<std::string> TakeInOrder()
    {
        // Swapping empties the journal, so the next call returns only what happened after this
        // one.
        std::vector<std::string> out;
        out.swap(journal);
        return out;
    }
    // Sorted: the interface's stream order is its own.
    std::vector<std::string> Take()
    {
        std::vector<std::string> out = TakeInOrder();
        std::sort(out.begin(), out.end());
        return out;
    }
    // Expected lines contain stream ids, whose order as text is not known in advance, so they are
    // sorted the same way as the recorded ones.
    static std::vector<std::string> Sorted(std::vector<std::string> lines)
    {
        std::sort(lines.begin(), lines.end());
        return lines;
    }

    // A manual clock goes on from the process clock when that one is later
    // (earlier tests of the program move it on): the test counts from there.
    NETTEST::ManualClockSource clock;
    // Read from the clock above, which must therefore stay declared before it. The receive dates
    // of the streams are counted from this value.
    const std::uint64_t start = clock.GetTime();
    ACE_Reactor reactor{new ACE_Select_Reactor, true};
    Journal journal;
    // The interface does not own its close handler, which outlives it; the
    // event handler tells the interface when it goes, so it goes first.
    std::unique_ptr<JournalCloseHandler> closeHandler;
    NET::ServerNetworkInterface server{&reactor};
    std::unique_ptr<RecordingHandler> ownedHandler;
    RecordingHandler* handler;
};

TEST_F(ServerInactivityTest, SilentStreamsAreProbedThenClosedAndChecksAreAQuarterOfTheTimeOutApart)
{
    clock.Set(start + 2500);
    // The last part of each argument, 2500, is the time the check runs at, so the first number is
    // the silence at that moment. Here 2000 ms is too short for a probe, 3000 ms on the next line
    // gets one, and 11000 ms is past the time-out of 10000.
    const std::uint32_t quiet = Stream(0, 1001, 2000 - 2500);
    const std::uint32_t silent = Stream(0, 1002, 3000 - 2500);
    const std::uint32_t gone = Stream(0, 1003, 11000 - 2500);
    // Just as long silent as the stream above, but relayed through the forward id 7, which alone
    // keeps it from being closed.
    const std::uint32_t relayed = Stream(7, 1004, 11000 - 2500);
    const std::uint32_t group = Stream(0, 1005, 0);
    // The largest possible date sets the multicast group apart: it must be neither probed nor
    // closed.
    server.SetReceiveDateOfLastPacket(group, std::numeric_limits<std::uint64_t>::max());

    TST::LogCapture capture;
    server.DetectTimeout(start + 2500);
    // Taken in order of events, because the place of the time-out before the close is checked
    // below; the comparison of contents sorts a copy.
    const std::vector<std::string> first = TakeInOrder();
    EXPECT_EQ(Sorted(first), Sorted({"send " + std::to_string(silent) + " type 204",
                                     "timed out " + std::to_string(gone), "close " + std::to_string(gone)}));
    const auto timedOut = std::find(first.begin(), first.end(), "timed out " + std::to_string(gone));
    const auto closed = std::find(first.begin(), first.end(), "close " + std::to_string(gone));
    EXPECT_LT(timedOut, closed) << "the close handler hears of the time-out before the close";
    bool logged = false;
    // The receive date and the time inside the line are not compared, only its beginning with the
    // stream id and the time-out in it.
    for (const auto& entry : capture.Entries())
        logged |= entry.level == "INFO"
                  && entry.message.rfind("[DetectTimeout]: Detecting timeout [StreamId " + std::to_string(gone) + "]", 0)
                         == 0
                  && entry.message.find("][Timeout 10000]") != std::string::npos;
    EXPECT_TRUE(logged);
    EXPECT_FALSE(server.IsKnownStream(gone));
    EXPECT_TRUE(server.IsKnownStream(quiet));
    EXPECT_TRUE(server.IsKnownStream(relayed));

    // Checks every 100 ms: only the one 2500 ms after the last acts.
    for (std::uint64_t at = start + 2600; at < start + 5000; at += 100)
        server.DetectTimeout(at);
    // These checks run from 2600 to 4900, less than 2500 after the one at 2500. The quiet stream
    // reaches 2500 ms of silence at 3000 and still gets no probe until the next full check.
    EXPECT_TRUE(Take().empty());
    server.DetectTimeout(start + 5000);
    // The quiet stream has now been silent for 4500 ms and the other for 5500, so both are probed
    // and neither is closed. The probe sent at 2500 did not count as a sign of life.
    EXPECT_EQ(Take(), Sorted({"send " + std::to_string(quiet) + " type 204",
                                                "send " + std::to_string(silent) + " type 204"}));

    // A relayed stream and a multicast group stay, however long they are silent.
    server.DetectTimeout(start + 100000);
    // By now the two ordinary streams have passed the time-out as well, with 99500 and 100500 ms,
    // so the journal need not be empty. Only closings of the relayed stream and of the group must
    // be missing from it.
    const std::vector<std::string> last = Take();
    EXPECT_EQ(std::count(last.begin(), last.end(), "close " + std::to_string(relayed)), 0);
    EXPECT_EQ(std::count(last.begin(), last.end(), "close " + std::to_string(group)), 0);
    EXPECT_TRUE(server.IsKnownStream(relayed));
    EXPECT_TRUE(server.IsKnownStream(group));
}

// A clock that moves on a millisecond at every reading, and counts them.
class TickingClock : public NET::ClockSource
{
public:
    // The source in use before is remembered here, ahead of the switch in the body, so that the
    // destructor can put it back.
    explicit TickingClock(std::uint64_t start)
        : now(start)
        , previous(&NET::GetClockSource())
    {
        NET::SetClockSource(*this);
        // Becoming the clock source may move now on through ContinueFrom or read the time, so both
        // values are set back after the switch and the test counts from a known point.
        now = start;
        reads = 0;
    }
    ~TickingClock() override { NET::SetClockSource(*previous); }
    std::uint64_t GetTime() override
    {
        ++reads;
        // Increments first: a clock started at 100 gives 101 at the first reading and 102 at the
        // second.
        return ++now;
    }
    std::string GetName() const override { return "Ticking"; }
    // Only moves forward; an earlier time is ignored, so the clock does not run backwards.
    void ContinueFrom(std::uint64_t time) override
    {
        if (now < time)
            now = time;
    }

    std::uint64_t now;
    int reads = 0;

private:
    NET::ClockSource* previous;
};

TEST_F(ServerInactivityTest, TheReceiveDateAndTheLoopsWakeComeOnceARead)
{
    const std::uint32_t stream = Stream(0, 1001, 3000);
    std::vector<std::string> bodies;
    server.AddMessageHandler(new BodyRecorder(&server, bodies));
    NET::Protocol& protocol = *NET::ProtocolRepository::GetInstance()->GetDefaultProtocol();
    // Puts all packets into the handler's input first and parses once at the end, as if they had
    // come in with a single read from a socket.
    const auto read = [&](int packets) {
        for (int i = 0; i < packets; ++i) {
            const NET::Message message = OneMessage(0x41, std::to_string(i));
            std::string bytes(protocol.GetPacketSize(message), '\0');
            ASSERT_TRUE(protocol.WritePacket(message, &bytes[0], static_cast<unsigned int>(bytes.size())));
            ASSERT_TRUE(handler->AppendInput(bytes.data(), static_cast<std::uint32_t>(bytes.size())));
        }
        // The address is the one the stream was made with, so the packets count for that stream
        // and its receive date changes.
        handler->ParseInputData(ACE_INET_Addr(1001, "127.0.0.1"));
    };
    SYS::LoopHandler& loop = SYS::LoopHandler::Instance();
    // The loop is shared by the whole program, so its setting is kept and put back before the
    // results are checked.
    const bool wasUnlimited = loop.IsUnlimited();
    loop.SetUnlimited(true);
    loop.Step();
    const std::uint64_t wakesBefore = loop.GetFrameWakeCount();
    {
        TickingClock ticking(start + 100);
        read(10);
        // The ten packets arrived together: one reading of the clock dates them.
        EXPECT_EQ(ticking.reads, 1);
        // The ticking clock starts at start + 100, so its first reading is start + 101. One
        // reading per packet would have made it start + 110.
        EXPECT_EQ(server.GetReceiveDateOfLastPacket(stream), start + 101);
        read(1);
        EXPECT_EQ(server.GetReceiveDateOfLastPacket(stream), start + 102) << "the next read has a date of its own";
    }
    loop.Step();
    const std::uint64_t woken = loop.GetFrameWakeCount() - wakesBefore;
    loop.SetUnlimited(wasUnlimited);
    // Each read woke the loop, once for all its packets (another thread of
    // the program may wake it too, hence no exact count).
    EXPECT_GE(woken, 2u);
    // Two reads brought eleven packets; a wake for each packet would reach eleven.
    EXPECT_LT(woken, 11u);
    server.HandleQueuedMessages();
    // Parsing only queues the messages. The handler sees the ten and the one here, after the queue
    // has been handled.
    EXPECT_EQ(bodies.size(), 11u);
}

TEST_F(ServerInactivityTest, AnInactivityResponseOnlyRefreshesTheReceiveDate)
{
    const std::uint32_t stream = Stream(0, 1001, 3000);
    // The clock is moved on so that the new date, start + 500, differs from the old one, start -
    // 3000, and from start itself.
    clock.Set(start + 500);
    NET::Protocol& protocol = *NET::ProtocolRepository::GetInstance()->GetDefaultProtocol();
    const NET::Message response = OneMessage(205, "");
    std::string bytes(protocol.GetPacketSize(response), '\0');
    ASSERT_TRUE(protocol.WritePacket(response, &bytes[0], static_cast<unsigned int>(bytes.size())));
    ASSERT_TRUE(handler->AppendInput(bytes.data(), static_cast<std::uint32_t>(bytes.size())));
    handler->ParseInputData(ACE_INET_Addr(1001, "127.0.0.1"));
    // Handling the queue before looking gives a queued response the chance to cause a send or a
    // close, so the empty journal below covers that step too.
    server.HandleQueuedMessages();
    EXPECT_EQ(server.GetReceiveDateOfLastPacket(stream), start + 500);
    EXPECT_EQ(server.CountStreams(), 1u);
    EXPECT_TRUE(Take().empty()) << "nothing is sent or closed";
}

TEST_F(ServerInactivityTest, BroadcastStampsEachCopyWithItsForwardIdAndSkipsOrdinaryStreamsWhenForwarding)
{
    // One ordinary and two relayed streams on the same handler. As soon as there are relayed
    // streams, a message broadcast goes to these alone, each copy with the forward id of its own
    // stream as a session entry.
    const std::uint32_t direct = Stream(0, 1001, 0);
    const std::uint32_t first = Stream(7, 1002, 0);
    const std::uint32_t second = Stream(9, 1003, 0);
    const NET::Message message = OneMessage(0x41, "all");
    server.BroadcastMessage(message);
    EXPECT_EQ(Take(), Sorted({"send " + std::to_string(first) + " type 65 entry 7",
                                                "send " + std::to_string(second) + " type 65 entry 9"}));
    EXPECT_EQ(message.GetSessionLayer().GetEntryCount(), 0u) << "the original is not changed";

    // Leaving out the first stream leaves one receiver: the ordinary stream is not used in its
    // place.
    server.BroadcastMessageExcept(message, first);
    EXPECT_EQ(Take(), Sorted({"send " + std::to_string(second) + " type 65 entry 9"}));
    // Raw bytes have no session layer that could carry a forward id. They go to the ordinary
    // stream as well, and only the excepted stream is left out.
    server.BroadcastRawMessageExcept("raw", 3, second);
    EXPECT_EQ(Take(), Sorted({"raw " + std::to_string(direct) + " 3",
                                                "raw " + std::to_string(first) + " 3"}));
}

TEST_F(ServerInactivityTest, WithoutRelayedStreamsBroadcastReachesEveryStreamAndRawBroadcastNone)
{
    const std::uint32_t a = Stream(0, 1001, 0);
    const std::uint32_t b = Stream(0, 1002, 0);
    server.BroadcastMessage(OneMessage(0x41, "all"));
    // No entry follows the type, because streams with forward id 0 get the message without a
    // stamp.
    EXPECT_EQ(Take(), Sorted({"send " + std::to_string(a) + " type 65",
                                                "send " + std::to_string(b) + " type 65"}));
    // Without a relayed stream a raw broadcast sends nothing at all, although a message broadcast
    // has just reached both streams.
    server.BroadcastRawMessage("raw", 3);
    EXPECT_TRUE(Take().empty());

    TST::LogCapture capture;
    NET::Message lost = OneMessage(0x41, "x");
    // No stream has the id 4242. Both ways of sending must then log an error with that id and
    // return, without a handler to pass the data to.
    server.PushMessage(4242, lost, true);
    server.PushRawMessage(4242, "x", 1);
    EXPECT_TRUE(capture.Contains("[PushMessage] Trying to send something to NULL EventHandler StreamId[4242]", "ERROR"));
    EXPECT_TRUE(
        capture.Contains("[PushRawMessage] Trying to send something to NULL EventHandler StreamId[4242]", "ERROR"));
}

} // namespace
