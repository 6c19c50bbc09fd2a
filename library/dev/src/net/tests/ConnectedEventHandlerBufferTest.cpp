/*
 * Tests how connected TCP and UDP handlers buffer what they send and receive: growth, limits,
 * partial writes, errors and closing. The TCP fixture gives a handler one end of a socket pair and
 * keeps the other as the peer, which it can leave unread, drain or close. Messages enter through
 * DirectCopyToOutputBuffer and raw bytes through SendData; they leave through handle_output or
 * FlushOutput, called directly or by the pumped reactor. What arrives is compared byte by byte
 * with Frame. Handler, reactor and peer share one thread, so a blocking read must not ask for
 * bytes that are still in the output buffer.
 */
#include "library/dev/src/net/ConnectedEventHandler.h"

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <sys/socket.h>
#include <unistd.h>

#include <ace/INET_Addr.h>
#include <ace/Reactor.h>
#include <ace/Select_Reactor.h>
#include <ace/SOCK_Dgram.h>
#include <gtest/gtest.h>

#include "library/dev/src/net/ClientIdentification.h"
#include "library/dev/src/net/ClientNetworkInterface.h"
#include "library/dev/src/net/ClockSource.h"
#include "library/dev/src/net/ConnectionHandler.h"
#include "library/dev/src/net/Message.h"
#include "library/dev/src/net/Network.h"
#include "library/dev/src/net/Protocol.h"
#include "library/dev/src/net/ProtocolRepository.h"
#include "library/dev/src/testsupport/LogCapture.h"

namespace {

NET::Message OneMessage(const std::string& body)
{
    NET::Message message;
    message.GetApplicationLayer().AddMessage(0x41, NET::Data(static_cast<unsigned int>(body.size()), body.data()));
    return message;
}

// Gives the bytes a message should have on the wire, written by the protocol object the handler
// also uses, so that buffer contents and received data can be compared directly.
std::string Frame(NET::Protocol& protocol, const NET::Message& message)
{
    std::string bytes(protocol.GetPacketSize(message), '\0');
    EXPECT_TRUE(protocol.WritePacket(message, &bytes[0], static_cast<unsigned int>(bytes.size())));
    return bytes;
}

// Looks for a line by its level and start, for messages whose remaining text varies or, as in the
// bandwidth test, to show that no such line was logged.
bool StartsWithLine(TST::LogCapture& capture, const std::string& level, const std::string& prefix)
{
    for (const auto& entry : capture.Entries())
        if (entry.level == level && entry.message.rfind(prefix, 0) == 0)
            return true;
    return false;
}

// A base of the fixture, so the layer is initialized before the reactor and the client are
// constructed.
struct NetworkStarted
{
    NetworkStarted() { NET::Initialize(); }
};

// A TCP handler on one end of a socket pair; the test holds the other end.
class ConnectedEventHandlerBufferTest : public ::testing::Test, private NetworkStarted
{
protected:
    ~ConnectedEventHandlerBufferTest() override
    {
        // `protocol` is declared after `client` and is therefore destroyed before it. Handlers
        // were given a pointer to it, so they are closed here, while it still exists.
        client.CloseAll();
        for (int fd : fds)
            if (fd != -1)
                ::close(fd);
    }

    // The pair is connected from the start, so the handler can be registered without a connect
    // step. The stream id comes last because it is created from the handler. `sendBuffer` shrinks
    // both socket buffers so that a large packet can't leave in one write; 0 keeps them as they
    // are.
    NET::ConnectedEventHandlerTCP* Attach(std::uint32_t maxInput, std::uint32_t maxOutput, int sendBuffer = 0)
    {
        EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
        handler = client.CreateTCPHandler(false, &protocol, maxInput, maxOutput);
        EXPECT_EQ(handler->AttachHandle(fds[0]), 0);
        EXPECT_TRUE(handler->RegisterInReactor());
        if (sendBuffer > 0) {
            // After the set-up, which raises the buffers.
            ::setsockopt(fds[0], SOL_SOCKET, SO_SNDBUF, &sendBuffer, sizeof sendBuffer);
            ::setsockopt(fds[1], SOL_SOCKET, SO_RCVBUF, &sendBuffer, sizeof sendBuffer);
        }
        stream = client.CreateStreamId(NET::ClientIdentificationData(0, handler, ACE_INET_Addr()));
        return handler;
    }
    // A one-entry message whose packet is exactly `size` bytes.
    NET::Message MessageOfSize(std::uint32_t size)
    {
        // The filler is the wanted size minus that of a packet with an empty body. `size` must not
        // be below that, as the subtraction is unsigned; the check confirms that a body byte adds
        // exactly one byte to the packet.
        const std::uint32_t empty = protocol.GetPacketSize(OneMessage(""));
        NET::Message message = OneMessage(std::string(size - empty, 'b'));
        EXPECT_EQ(protocol.GetPacketSize(message), size);
        return message;
    }
    // Fills the socket's send buffer and the peer's receive buffer.
    std::size_t FillSocket()
    {
        const std::string chunk(4096, 'f');
        std::size_t filled = 0;
        // Sends without blocking until the kernel refuses more. The total is returned so that a
        // test can later drain exactly the filler and leave what follows it.
        for (;;) {
            const ssize_t n = ::send(fds[0], chunk.data(), chunk.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
            if (n <= 0)
                return filled;
            filled += static_cast<std::size_t>(n);
        }
    }
    // Blocks until the requested number of bytes has arrived, so a caller must ask for no more
    // than has been written to the socket. A closed or failed socket ends it early with a shorter
    // result.
    std::string Drain(std::size_t bytes)
    {
        std::string out;
        char part[65536];
        while (out.size() < bytes) {
            const ssize_t n = ::recv(fds[1], part, std::min(sizeof part, bytes - out.size()), 0);
            if (n <= 0)
                break;
            out.append(part, static_cast<std::size_t>(n));
        }
        return out;
    }
    // Runs the reactor on this thread for up to two seconds in slices of 5 ms. The wait is set up
    // anew each time because ACE subtracts the elapsed time from it.
    bool PumpUntil(const std::function<bool()>& condition)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (!condition()) {
            if (std::chrono::steady_clock::now() > end)
                return false;
            ACE_Time_Value wait(0, 5000);
            reactor.handle_events(&wait);
        }
        return true;
    }

    // Declared before `client`, which holds its address, so it is destroyed later. The `true`
    // makes it own the select implementation.
    ACE_Reactor reactor{new ACE_Select_Reactor, true};
    NET::ClientNetworkInterface client{&reactor};
    // Four-byte lengths: packets above 64 KB.
    NET::Protocol protocol{std::make_unique<NET::Brisk_TransportProtocolT<unsigned int>>(),
                           std::make_unique<NET::Brisk_SessionProtocol>(),
                           std::make_unique<NET::Brisk_ApplicationProtocolT<unsigned int>>()};
    NET::ConnectedEventHandlerTCP* handler = nullptr;
    std::uint32_t stream = 0;
    int fds[2] = {-1, -1};
};

TEST_F(ConnectedEventHandlerBufferTest, OutputFillsExactlyGrowsByDoublingAndDropsAtItsMaximum)
{
    Attach(0x20000, 2048);
    ASSERT_EQ(handler->GetOutputCapacity(), 1024u);
    EXPECT_FALSE(handler->IsWaitingToWrite());

    NET::Message exact = MessageOfSize(1024);
    handler->DirectCopyToOutputBuffer(stream, exact);
    EXPECT_FALSE(exact.GetDiscardFlag());
    EXPECT_EQ(handler->GetOutputCapacity(), 1024u) << "an exact fit does not grow";
    EXPECT_EQ(handler->GetOutputFree(), 0u);
    EXPECT_TRUE(handler->IsWaitingToWrite());
    EXPECT_EQ(std::string(handler->GetOutputBuffer(), 1024), Frame(protocol, exact));

    // The buffer is full, so 1024 more bytes double it from 1024 to 2048, which is also the
    // maximum passed to Attach.
    NET::Message more = MessageOfSize(1024);
    handler->DirectCopyToOutputBuffer(stream, more);
    EXPECT_FALSE(more.GetDiscardFlag());
    EXPECT_EQ(handler->GetOutputCapacity(), 2048u);
    EXPECT_EQ(handler->GetOutputFree(), 0u);

    TST::LogCapture capture;
    // Nothing fits any more and the buffer may not grow, so the message is dropped as a whole and
    // marked with its discard flag.
    NET::Message lost = MessageOfSize(64);
    handler->DirectCopyToOutputBuffer(stream, lost);
    EXPECT_TRUE(lost.GetDiscardFlag());
    EXPECT_TRUE(capture.Contains("[Send]: StreamId " + std::to_string(stream) + ", Buffer full (64 bytes discarded)",
                                 "ERROR"));
    EXPECT_EQ(handler->GetOutputHeld(), 2048u) << "what was queued stays";

    // Everything queued reaches the peer in order and the WRITE events end.
    ASSERT_TRUE(PumpUntil([&] { return !handler->IsWaitingToWrite(); }));
    EXPECT_EQ(handler->GetOutputHeld(), 0u);
    EXPECT_EQ(Drain(2048), Frame(protocol, exact) + Frame(protocol, more));
}

TEST_F(ConnectedEventHandlerBufferTest, OneByteAboveTheFreeSpaceGrowsTheBuffer)
{
    Attach(0x20000, 0x20000);
    NET::Message first = MessageOfSize(1000);
    handler->DirectCopyToOutputBuffer(stream, first);
    // 1000 of 1024 bytes are taken and 24 are free, so 25 need the larger buffer. The bytes
    // already held must survive the move.
    NET::Message second = MessageOfSize(25);
    handler->DirectCopyToOutputBuffer(stream, second);
    EXPECT_EQ(handler->GetOutputCapacity(), 2048u);
    EXPECT_EQ(handler->GetOutputHeld(), 1025u);
    EXPECT_EQ(std::string(handler->GetOutputBuffer(), 1025), Frame(protocol, first) + Frame(protocol, second));
}

TEST_F(ConnectedEventHandlerBufferTest, WouldBlockKeepsEveryByteAndPartialSendsKeepTheTailInFront)
{
    Attach(0x20000, 0x40000, 16384);
    const std::size_t filler = FillSocket();
    ASSERT_GT(filler, 0u);

    NET::Message big = MessageOfSize(100000);
    const std::string framed = Frame(protocol, big);
    handler->DirectCopyToOutputBuffer(stream, big);
    ASSERT_EQ(handler->GetOutputHeld(), framed.size());

    TST::LogCapture capture;
    // Called by hand on a full socket. The 0 matters: a refusal to take bytes for now is not an
    // error, and -1 would make the reactor close the stream.
    EXPECT_EQ(handler->handle_output(fds[0]), 0);
    EXPECT_EQ(handler->GetOutputHeld(), framed.size()) << "a full socket takes nothing and loses nothing";
    EXPECT_TRUE(handler->IsWaitingToWrite());
    EXPECT_FALSE(capture.Contains("[out]: Network error", "ERROR"));
    EXPECT_TRUE(client.IsStreamUsable(stream));

    // Room for part of the packet: the rest moves to the front and waits.
    EXPECT_EQ(Drain(filler).size(), filler);
    EXPECT_EQ(handler->handle_output(fds[0]), 0);
    const std::uint32_t left = handler->GetOutputHeld();
    ASSERT_GT(left, 0u);
    ASSERT_LT(left, framed.size());
    // What is left must equal the end of the packet and start at the front of the buffer, or the
    // next write would send the wrong bytes.
    EXPECT_EQ(std::string(handler->GetOutputBuffer(), left), framed.substr(framed.size() - left));
    EXPECT_TRUE(handler->IsWaitingToWrite());

    std::string received = Drain(framed.size() - left);
    while (handler->GetOutputHeld() > 0) {
        ASSERT_EQ(handler->handle_output(fds[0]), 0);
        // Reads just what the last write moved to the socket: the total minus what was received
        // and what is still held. With 100000 in total, 30000 received and 50000 held, that is
        // 20000. Asking for more would block for good.
        received += Drain(framed.size() - received.size() - handler->GetOutputHeld());
    }
    EXPECT_FALSE(handler->IsWaitingToWrite());
    EXPECT_EQ(received, framed);
}

TEST_F(ConnectedEventHandlerBufferTest, AHeldBatchIsWrittenByItsFlushAndWhatTheSocketRefusesWaitsForWriteEvents)
{
    Attach(0x20000, 0x40000, 16384);
    // While writes are held, copies gather in the buffer without asking for write events, so both
    // packets can leave together in the flush.
    handler->HoldWriteRequests();
    NET::Message first = MessageOfSize(100);
    NET::Message second = MessageOfSize(200);
    handler->DirectCopyToOutputBuffer(stream, first);
    handler->DirectCopyToOutputBuffer(stream, second);
    EXPECT_FALSE(handler->IsWaitingToWrite());
    EXPECT_EQ(handler->GetOutputHeld(), 300u);
    handler->FlushOutput();
    EXPECT_EQ(handler->GetOutputHeld(), 0u);
    EXPECT_FALSE(handler->IsWaitingToWrite());
    EXPECT_EQ(Drain(300), Frame(protocol, first) + Frame(protocol, second));

    // The flush ends the hold: the next send asks for write events at once.
    NET::Message after = MessageOfSize(64);
    handler->DirectCopyToOutputBuffer(stream, after);
    EXPECT_TRUE(handler->IsWaitingToWrite());
    ASSERT_TRUE(PumpUntil([&] { return !handler->IsWaitingToWrite(); }));
    EXPECT_EQ(Drain(64), Frame(protocol, after));

    // A batch the full socket refuses stays whole and waits for write events.
    const std::size_t filler = FillSocket();
    ASSERT_GT(filler, 0u);
    handler->HoldWriteRequests();
    NET::Message big = MessageOfSize(100000);
    const std::string framed = Frame(protocol, big);
    handler->DirectCopyToOutputBuffer(stream, big);
    EXPECT_FALSE(handler->IsWaitingToWrite());
    // The socket takes nothing, so the flush keeps the whole packet and falls back on write events
    // to send it later.
    handler->FlushOutput();
    EXPECT_EQ(handler->GetOutputHeld(), framed.size());
    EXPECT_TRUE(handler->IsWaitingToWrite());

    EXPECT_EQ(Drain(filler).size(), filler);
    std::string received;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (received.size() < framed.size() && std::chrono::steady_clock::now() < end) {
        ACE_Time_Value wait(0, 5000);
        reactor.handle_events(&wait);
        char part[65536];
        // Must not block: the reactor that writes the rest runs in this same loop, so a blocking
        // read would stop the sender.
        const ssize_t n = ::recv(fds[1], part, sizeof part, MSG_DONTWAIT);
        if (n > 0)
            received.append(part, static_cast<std::size_t>(n));
    }
    EXPECT_EQ(received, framed);
    EXPECT_FALSE(handler->IsWaitingToWrite());
}

TEST_F(ConnectedEventHandlerBufferTest, AWriteErrorDiscardsTheOutputAndClosesTheStream)
{
    Attach(0x20000, 0x20000);
    NET::Message message = MessageOfSize(200);
    handler->DirectCopyToOutputBuffer(stream, message);
    ::close(fds[1]);
    // Keeps the fixture's destructor from closing the number again, which by then could belong to
    // another descriptor.
    fds[1] = -1;
    TST::LogCapture capture;
    // The call is made directly, so the -1 goes to the test and no close follows. The handler
    // itself has already emptied its output and ended its write events.
    EXPECT_EQ(handler->handle_output(handler->get_handle()), -1) << "the reactor then closes the stream";
    EXPECT_EQ(handler->GetOutputHeld(), 0u);
    bool logged = false;
    // The text in the brackets depends on the system error, so only the start and the 200
    // discarded bytes are compared.
    for (const auto& entry : capture.Entries())
        logged |= entry.level == "ERROR" && entry.message.rfind("[out]: Network error (", 0) == 0
                  && entry.message.find("), (200 B discarded)") != std::string::npos;
    EXPECT_TRUE(logged);
    EXPECT_FALSE(handler->IsWaitingToWrite());
}

TEST_F(ConnectedEventHandlerBufferTest, RawDataIsCopiedDroppedWhenFullOrFlushedUntilTheSocketStaysFull)
{
    Attach(0x20000, 2048);
    const std::string fits(1500, 'r');
    handler->SendData(stream, fits.data(), static_cast<unsigned int>(fits.size()), false);
    EXPECT_EQ(handler->GetOutputHeld(), 1500u);
    EXPECT_TRUE(handler->IsWaitingToWrite());

    TST::LogCapture capture;
    const std::string tooMuch(1000, 's');
    // 1500 + 1000 bytes exceed the maximum of 2048. Raw data sent without a flush goes in as a
    // whole or not at all.
    handler->SendData(stream, tooMuch.data(), static_cast<unsigned int>(tooMuch.size()), false);
    EXPECT_TRUE(capture.Contains(
        "[Send]: StreamId " + std::to_string(stream) + ", discarding data to send (buffer full)", "ERROR"));
    EXPECT_EQ(handler->GetOutputHeld(), 1500u) << "nothing of it is copied";

    // With a flush the socket drains what it can; the peer gets every byte.
    const std::string flushed(6000, 't');
    // 6000 bytes are more than the buffer can ever hold, so they fit only because the flush writes
    // to the socket in between. The 1500 bytes held from before must leave first.
    handler->SendData(stream, flushed.data(), static_cast<unsigned int>(flushed.size()), true);
    ASSERT_TRUE(PumpUntil([&] { return handler->GetOutputHeld() == 0; }));
    EXPECT_EQ(Drain(1500 + 6000), fits + flushed);

    // A socket that stays full: one bounded wait, then the rest is dropped.
    FillSocket();
    const auto start = std::chrono::steady_clock::now();
    TST::LogCapture full;
    handler->SendData(stream, flushed.data(), static_cast<unsigned int>(flushed.size()), true);
    // One bounded wait, not one until the peer reads: a generous ceiling.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
    EXPECT_TRUE(full.Contains(
        "[Send]: StreamId " + std::to_string(stream) + ", discarding data to send (buffer full)", "ERROR"));
    // Of the 6000 bytes 2048 fit into the empty buffer. The socket took none, so the other 3952
    // are dropped.
    EXPECT_EQ(handler->GetOutputHeld(), 2048u) << "the buffer holds what fitted";
}

TEST_F(ConnectedEventHandlerBufferTest, APeerThatNeverStopsSendingFillsTheInputAndTheStreamCloses)
{
    Attach(8192, 0x20000);
    // A packet with a body of 30000 bytes, of which 20000 are sent. It is never complete, so the
    // handler has to keep collecting until the limit of 8192 stops it.
    const std::string huge = Frame(protocol, OneMessage(std::string(30000, 'h')));
    TST::LogCapture capture;
    ASSERT_EQ(::send(fds[1], huge.data(), 20000, MSG_NOSIGNAL), 20000);
    ASSERT_TRUE(PumpUntil([&] { return !client.IsStreamUsable(stream); })) << "unusable once its socket is closed";
    // The stream goes in two steps: it becomes unusable first and is forgotten in a later Tick,
    // which is why the condition calls Tick itself.
    ASSERT_TRUE(PumpUntil([&] {
        client.Tick(NET::GetTime());
        return !client.IsKnownStream(stream);
    }));
    EXPECT_TRUE(capture.Contains(
        "The Queue is too small ! maxInputQueueSize = 8192 was reached : inputQueueSize_ = 8192", "ERROR"));
    EXPECT_EQ(client.CountEventHandlers(), 0u);
}

TEST_F(ConnectedEventHandlerBufferTest, ALargePacketIsSentWithTheBandwidthWarningInBits)
{
    Attach(0x20000, 0x40000);
    // 81921 bytes are 655368 bits, the number in the warning. The packet of 81920 bytes further
    // down gets no warning, so the limit lies between the two.
    NET::Message large = MessageOfSize(81921);
    TST::LogCapture capture;
    handler->DirectCopyToOutputBuffer(stream, large);
    EXPECT_FALSE(large.GetDiscardFlag());
    EXPECT_EQ(handler->GetOutputHeld(), 81921u);
    bool warned = false;
    for (const auto& entry : capture.Entries())
        warned |= entry.logger == "Quarrow.NET.Bandwidth" && entry.level == "WARN"
                  && entry.message.rfind("Message 0x41", 0) == 0
                  && entry.message.find(" is a bit large: 655368bits! Beware of bandwidth issue") != std::string::npos;
    EXPECT_TRUE(warned);

    TST::LogCapture quiet;
    NET::Message atThreshold = MessageOfSize(81920);
    handler->DirectCopyToOutputBuffer(stream, atThreshold);
    EXPECT_FALSE(StartsWithLine(quiet, "WARN", "Message "));
}

// Records the events without their stream ids, so a repeated notification shows up as a second
// entry. It needs no lock, as these tests run on one thread.
class CountingConnectionHandler : public NET::ConnectionHandler
{
public:
    void ConnectionError(std::uint32_t) override { events.push_back("error"); }
    void ConnectionAttemptFailed(std::uint32_t) override { events.push_back("attempt failed"); }
    void ConnectionDrop(std::uint32_t) override { events.push_back("drop"); }
    void ConnectionComplete(std::uint32_t) override { events.push_back("complete"); }
    std::vector<std::string> events;
};

TEST_F(ConnectedEventHandlerBufferTest, ClosingANeverConnectedStreamTellsEveryHandlerOnceWithOrWithoutReconnection)
{
    for (const bool reconnect : {false, true}) {
        SCOPED_TRACE(reconnect ? "with automatic reconnection" : "without");
        // The handler never gets a socket, so closing it means that the connection was never made.
        // The invalid handle passed below fits that.
        NET::ConnectedEventHandlerTCP* const never = client.CreateTCPHandler(reconnect, &protocol, 0x20000, 0x20000);
        const std::uint32_t id = client.CreateStreamId(
            NET::ClientIdentificationData(0, never, ACE_INET_Addr(static_cast<u_short>(9), "127.0.0.1")));
        CountingConnectionHandler first, second;
        never->AddConnectionHandler(&first);
        never->AddConnectionHandler(&second);
        EXPECT_EQ(never->handle_close(ACE_INVALID_HANDLE, ACE_Event_Handler::ALL_EVENTS_MASK), 0);
        // With reconnection the handler is gone already: a new one takes the stream over.
        if (!reconnect) {
            EXPECT_EQ(never->handle_close(ACE_INVALID_HANDLE, ACE_Event_Handler::ALL_EVENTS_MASK), 0)
                << "the second close does nothing";
        }
        // Without reconnection the stream is lost and the handlers hear "error". With it this
        // attempt alone has failed, and one reconnection is pending.
        const std::vector<std::string> expected{reconnect ? "attempt failed" : "error"};
        EXPECT_EQ(first.events, expected);
        EXPECT_EQ(second.events, expected);
        EXPECT_FALSE(client.IsStreamUsable(id));
        EXPECT_EQ(client.CountPendingReconnections(), reconnect ? 1u : 0u);
        // Closes the stream within the round, while `first` and `second`, which its handler was
        // given, still exist.
        client.CloseConnection(id, false);
        client.Tick(NET::GetTime());
    }
}

TEST_F(ConnectedEventHandlerBufferTest, AHandlerAddedToAnOpenStreamHearsAtOnceThatItIsComplete)
{
    Attach(0x20000, 0x20000);
    CountingConnectionHandler late;
    // The stream completed before this handler was added, so it would miss the event. It is told
    // within this call, without the reactor being pumped.
    handler->AddConnectionHandlerAndNotify(&late);
    EXPECT_EQ(late.events, std::vector<std::string>{"complete"});
}

TEST(ConnectedEventHandlerUDPBufferTest, DatagramsUpTo65507BytesAreSentAndLargerOnesRefused)
{
    NET::Initialize();
    ACE_Reactor reactor{new ACE_Select_Reactor, true};
    NET::ClientNetworkInterface client{&reactor};
    NET::Protocol& protocol = *NET::ProtocolRepository::GetInstance()->GetDefaultProtocol();
    ACE_SOCK_Dgram peer;
    ASSERT_EQ(peer.open(ACE_INET_Addr(static_cast<u_short>(0), "127.0.0.1")), 0);
    ACE_INET_Addr bound;
    peer.get_local_addr(bound);
    // 0x40000 are 262144 bytes, so the peer's receive buffer has room for the largest datagram.
    int big = 0x40000;
    peer.set_option(SOL_SOCKET, SO_RCVBUF, &big, sizeof big);
    const std::uint32_t stream = client.ConnectUDP(ACE_INET_Addr(bound.get_port_number(), "127.0.0.1"), nullptr);
    ASSERT_NE(stream, 0u);
    const auto ofSize = [&](std::uint32_t size) {
        const std::uint32_t empty = protocol.GetPacketSize(OneMessage(""));
        NET::Message message = OneMessage(std::string(size - empty, 'u'));
        EXPECT_EQ(protocol.GetPacketSize(message), size);
        return message;
    };
    NET::ClientIdentificationData identity;
    client.GetClientIdentificationData(stream, identity);
    // The identity holds a general handler pointer. The cast is valid because ConnectUDP created
    // the stream.
    auto* const handler = static_cast<NET::ConnectedEventHandlerUDP*>(identity.handler);
    ASSERT_NE(handler, nullptr);

    TST::LogCapture capture;
    // An IPv4 datagram has at most 65535 bytes, of which 20 go to the IP header and 8 to the UDP
    // header. That leaves 65507, so this packet is one byte too large.
    NET::Message tooLarge = ofSize(65508);
    handler->DirectCopyToOutputBuffer(stream, tooLarge);
    EXPECT_TRUE(tooLarge.GetDiscardFlag());
    EXPECT_TRUE(capture.Contains("[Send]: Msg too large (>65535 bytes), discarding msg", "ERROR"));
    EXPECT_EQ(handler->GetOutputHeld(), 0u);

    NET::Message largest = ofSize(65507);
    handler->DirectCopyToOutputBuffer(stream, largest);
    EXPECT_FALSE(largest.GetDiscardFlag());
    // Sends the datagram directly, without pumping the reactor.
    ASSERT_EQ(handler->handle_output(handler->get_handle()), 0);
    EXPECT_EQ(handler->GetOutputHeld(), 0u);
    std::string datagram(70000, '\0');
    ACE_INET_Addr from;
    ACE_Time_Value wait(2);
    const ssize_t size = peer.recv(&datagram[0], datagram.size(), from, 0, &wait);
    ASSERT_EQ(size, 65507);
    datagram.resize(static_cast<std::size_t>(size));
    EXPECT_EQ(datagram, Frame(protocol, largest));

    // Two small packets queued between writes leave as one datagram.
    NET::Message a = ofSize(100), b = ofSize(200);
    handler->DirectCopyToOutputBuffer(stream, a);
    handler->DirectCopyToOutputBuffer(stream, b);
    ASSERT_EQ(handler->handle_output(handler->get_handle()), 0);
    std::string pair(1000, '\0');
    // A receive returns a single datagram, so 300 bytes show that the packets of 100 and 200 bytes
    // travelled together. Sent separately, the first receive would give 100.
    ASSERT_EQ(peer.recv(&pair[0], pair.size(), from, 0, &wait), 300);
    pair.resize(300);
    EXPECT_EQ(pair, Frame(protocol, a) + Frame(protocol, b));
    client.CloseAll();
    peer.close();
}

} // namespace
