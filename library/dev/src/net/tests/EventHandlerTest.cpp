/*
 * Drives a datagram event handler against a fake owner and checks how bytes become packets, when
 * the input buffer is kept or emptied, and how queued sends behave. Bytes are mostly handed over
 * as if a datagram had arrived: the handler asks the owner for a stream id by sender address and
 * passes it the decoded packets, and the assertions read the owner's records. One test goes
 * through real loopback sockets and the shared reactor instead, and another replaces the send call
 * to make a chosen send fail. Networking has to be initialized before the owner and the handler
 * are built, which the fixture's base class sees to.
 */
#include "library/dev/src/net/EventHandler.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <ace/INET_Addr.h>
#include <ace/SOCK_Dgram.h>
#include <gtest/gtest.h>

#include "library/dev/src/net/ClientIdentification.h"
#include "library/dev/src/net/ConnectionHandler.h"
#include "library/dev/src/net/Message.h"
#include "library/dev/src/net/MessageHandler.h"
#include "library/dev/src/net/Network.h"
#include "library/dev/src/net/NetworkInterface.h"
#include "library/dev/src/net/NetworkInterfaceManager.h"
#include "library/dev/src/net/Protocol.h"
#include "library/dev/src/testsupport/LogCapture.h"

namespace {

// Streams by sender address; every packet read is recorded.
class StreamInterface : public NET::NetworkInterface
{
public:
    std::uint32_t FindOrCreateStreamId(const NET::SessionLayer&, const ACE_INET_Addr& sender,
                                       NET::EventHandler* handler) override
    {
        for (const auto& stream : streams)
            if (stream.second.address == sender)
                return stream.first;
        // Ids start at 1 and lastId never goes back, so an id freed by CloseConnection is not
        // given out again.
        const std::uint32_t id = ++lastId;
        streams[id] = NET::ClientIdentificationData(0, handler, sender);
        return id;
    }
    bool ReadPacket(std::uint32_t streamId, NET::Message& message) override
    {
        // Refuses a single packet and clears itself. The refused packet is not recorded, so a test
        // can tell when it is offered again.
        if (refuseNext) {
            refuseNext = false;
            return false;
        }
        // One entry per message, not per packet.
        for (const auto& entry : message.GetApplicationLayer().GetMessages())
            read.emplace_back(streamId, std::string(entry.second.GetBytes(), entry.second.GetSize()));
        return true;
    }
    bool GetClientIdentificationData(std::uint32_t streamId, NET::ClientIdentificationData& out) override
    {
        const auto found = streams.find(streamId);
        if (found == streams.end())
            return false;
        out = found->second;
        return true;
    }
    bool FindStreamOfHandlerByAddress(NET::EventHandler* handler, const ACE_INET_Addr& address,
                                      std::uint32_t& streamId) override
    {
        // Handler and address must both match, since another handler may have a stream to the same
        // address.
        for (const auto& stream : streams)
            if (stream.second.handler == handler && stream.second.address == address) {
                streamId = stream.first;
                return true;
            }
        return false;
    }
    NET::CloseHandler* GetCloseHandler() override { return closeHandler; }
    void CloseConnection(std::uint32_t streamId, bool notify) override
    {
        closed.emplace_back(streamId, notify);
        streams.erase(streamId);
    }

    std::map<std::uint32_t, NET::ClientIdentificationData> streams;
    std::uint32_t lastId = 0;
    bool refuseNext = false;
    std::vector<std::pair<std::uint32_t, std::string>> read;
    std::vector<std::pair<std::uint32_t, bool>> closed;
    // Not owned; null unless a test sets it.
    NET::CloseHandler* closeHandler = nullptr;
};

// Keeps the ids of closed streams in order. The using declaration keeps other StreamClosed
// overloads of the base visible, which the override would hide.
class RecordingCloseHandler : public NET::CloseHandler
{
public:
    using NET::CloseHandler::StreamClosed;
    void StreamClosed(std::uint32_t streamId) override { closed.push_back(streamId); }
    void StreamTimedOut(std::uint32_t) override {}
    std::vector<std::uint32_t> closed;
};

class RefuseOnePort : public NET::AcceptHandler
{
public:
    explicit RefuseOnePort(unsigned short port_)
        : port(port_)
    {
    }
    bool Accept(const ACE_INET_Addr& sender) override { return sender.get_port_number() != port; }

private:
    unsigned short port;
};

// Builds the exact bytes of a packet with one message, so tests can cut and join them at will. The
// size is asked for first because WritePacket fills a buffer the caller provides. EXPECT_TRUE is
// used since ASSERT_TRUE needs a function returning void.
std::string Encode(const std::string& body, std::uint8_t type = 0x41)
{
    const std::unique_ptr<NET::Protocol> protocol = NET::Protocol::CreateDefault();
    NET::Message message;
    message.GetApplicationLayer().AddMessage(type, NET::Data(static_cast<unsigned int>(body.size()), body.data()));
    std::string bytes(protocol->GetPacketSize(message), '\0');
    EXPECT_TRUE(protocol->WritePacket(message, bytes.data(), static_cast<unsigned int>(bytes.size())));
    return bytes;
}

ACE_INET_Addr Loopback(unsigned short port)
{
    return ACE_INET_Addr(port, "127.0.0.1");
}

// Before any interface takes the process-wide reactor.
struct NetworkStarted
{
    NetworkStarted() { NET::Initialize(); }
};

// Bases are constructed before members, so NET::Initialize has run by the time owner and handler
// exist. GoogleTest builds a new fixture for each test, so a test starts with a fresh handler, and
// Initialize is called again each time.
class EventHandlerTest : public ::testing::Test, private NetworkStarted
{
protected:

    void Feed(const std::string& bytes, const ACE_INET_Addr& sender)
    {
        handler.ReceiveDatagram(bytes.data(), static_cast<std::uint32_t>(bytes.size()), sender);
    }

    // Protocol and owner are declared before the handler, which gets raw pointers to both: members
    // are destroyed in reverse order, so the handler goes first.
    std::unique_ptr<NET::Protocol> protocol = NET::Protocol::CreateDefault();
    StreamInterface owner;
    // 65536 is the ceiling for the input buffer, and 666 the one sender port refused.
    NET::UnconnectedEventHandler handler{65536, &owner, protocol.get(), new RefuseOnePort(666)};
    const ACE_INET_Addr peerA = Loopback(5001);
    const ACE_INET_Addr peerB = Loopback(5002);
};

TEST_F(EventHandlerTest, TwoAndAHalfPacketsGiveTwoMessagesAndTheHalfMovesToTheStart)
{
    const std::string third = Encode("third");
    const std::string half = third.substr(0, 6);
    // One datagram carries two whole packets and the first 6 bytes of a third. Both bodies come
    // out under stream 1, and the 6 bytes wait at offset 0 of the buffer.
    Feed(Encode("one") + Encode("two") + half, peerA);
    EXPECT_EQ(owner.read, (std::vector<std::pair<std::uint32_t, std::string>>{{1, "one"}, {1, "two"}}));
    ASSERT_EQ(handler.GetHeld(), half.size());
    EXPECT_EQ(std::string(handler.GetInputBuffer(), half.size()), half);

    // The rest comes from the same sender, which is what lets it join the held bytes.
    Feed(third.substr(6), peerA);
    ASSERT_EQ(owner.read.size(), 3u);
    EXPECT_EQ(owner.read[2].second, "third");
    EXPECT_EQ(handler.GetHeld(), 0u);
}

TEST_F(EventHandlerTest, RefusedPacketKeepsTheRestForTheNextDatagram)
{
    owner.refuseNext = true;
    const std::string two = Encode("one") + Encode("two");
    // Refusing the first packet also stops the second from being tried, although refuseNext has
    // already cleared itself; both stay held, in order.
    Feed(two, peerA);
    EXPECT_TRUE(owner.read.empty());
    EXPECT_EQ(handler.GetHeld(), two.size());
    // The new datagram goes behind the held bytes and reading starts again at the refused packet,
    // so "one" still comes first.
    Feed(Encode("three"), peerA);
    ASSERT_EQ(owner.read.size(), 3u);
    EXPECT_EQ(owner.read[0].second, "one");
}

TEST_F(EventHandlerTest, CorruptAndBadInputEmptiesTheBufferAndTheHandlerStaysInService)
{
    TST::LogCapture capture;
    // Two bytes that do not begin a valid packet, then six letters: 8 bytes, the count in the
    // warning. A z is not a hex digit, so the second escape ends before it.
    Feed("\x12\x34zzzzzz", peerA);
    EXPECT_EQ(handler.GetHeld(), 0u);
    EXPECT_TRUE(capture.Contains(
        "Buffer corrupted (reported by upper layer)! Discarding input buffer (8 used / 4096 bytes)(127.0.0.1:5001)",
        "WARN"));

    // A good packet, then one whose length claims a byte more than its layers use.
    std::string padded = Encode("pad");
    // The claimed length goes up by one and one byte is appended, so the packet is complete by its
    // own claim. Without the extra byte it could pass for an unfinished packet that waits for more
    // input.
    padded[2] = static_cast<char>(padded[2] + 1);
    padded += '\0';
    const std::string good = Encode("good");
    Feed(good + padded, peerA);
    EXPECT_EQ(owner.read, (std::vector<std::pair<std::uint32_t, std::string>>{{1, "good"}}));
    EXPECT_EQ(handler.GetHeld(), 0u);
    // "read" counts the bytes consumed before the bad packet, "used" all that the buffer held.
    EXPECT_TRUE(capture.Contains("Bad data ! Discarding input buffer (read " + std::to_string(good.size()) +
                                     "/used " + std::to_string(good.size() + padded.size()) +
                                     "/size 4096 bytes)(127.0.0.1:5001)",
                                 "WARN"));
    Feed(Encode("after"), peerA);
    EXPECT_EQ(owner.read.back().second, "after");
}

TEST_F(EventHandlerTest, BufferDoublesKeepingWhatItHoldsAndStopsAtTheMaximum)
{
    const std::string held(4000, 'h');
    ASSERT_TRUE(handler.AppendInput(held.data(), 4000));
    // 4000 held plus 1000 wanted makes 5000, more than the 4096 the buffer starts with, so one
    // doubling to 8192 is enough.
    ASSERT_TRUE(handler.ResizeBufferFor(1000));
    EXPECT_EQ(handler.GetCapacity(), 8192u);
    EXPECT_EQ(handler.GetHeld(), 4000u);
    EXPECT_EQ(std::string(handler.GetInputBuffer(), 4000), held);

    TST::LogCapture capture;
    // 70000 is beyond the ceiling whatever is held. The call fails and leaves the capacity alone.
    EXPECT_FALSE(handler.ResizeBufferFor(70000));
    EXPECT_TRUE(capture.Contains("Max buffer size reached (65536)", "ERROR"));
    EXPECT_EQ(handler.GetCapacity(), 8192u);
}

TEST_F(EventHandlerTest, RefusedSenderLeavesTheBufferUntouched)
{
    TST::LogCapture capture;
    const std::string half = Encode("later").substr(0, 5);
    Feed(half, peerA);
    // The sender is judged before its datagram affects the buffer. Were the check later, bytes
    // from a different address would push out the 5 held for peerA, as the test on leftovers
    // shows.
    Feed(Encode("refused"), Loopback(666));
    EXPECT_TRUE(capture.Contains("AcceptHandler refusing incomming connection from 127.0.0.1:666", "WARN"));
    EXPECT_EQ(handler.GetHeld(), half.size());
    EXPECT_EQ(std::string(handler.GetInputBuffer(), half.size()), half);
    EXPECT_TRUE(owner.read.empty());
}

// A datagram too large to take breaks the sender's packet in two: its head
// is not completed by the next datagram's bytes.
TEST_F(EventHandlerTest, ADroppedDatagramDropsThePacketBegunBeforeIt)
{
    TST::LogCapture capture;
    Feed(Encode("broken").substr(0, 7), peerA);
    // Exceeds the 65536 ceiling even with an empty buffer.
    Feed(std::string(70000, 'x'), peerA);
    EXPECT_TRUE(capture.Contains("A datagram was dropped: the 7 bytes of the packet begun before it go too", "WARN"));
    EXPECT_EQ(handler.GetHeld(), 0u);
    Feed(Encode("next"), peerA);
    ASSERT_EQ(owner.read.size(), 1u);
    EXPECT_EQ(owner.read[0].second, "next");
}

TEST_F(EventHandlerTest, LeftoversOfOneSenderNeverCompleteAnothersPacket)
{
    TST::LogCapture capture;
    const std::string packet = Encode("from A");
    Feed(packet.substr(0, 7), peerA);
    // B's bytes would complete A's packet.
    Feed(packet.substr(7) + Encode("from B"), peerB);
    EXPECT_TRUE(capture.Contains("Dropping 7 bytes left by 127.0.0.1:5001: the next datagram comes from 127.0.0.1:5002",
                                 "WARN"));
    // B's first datagram begins in the middle of a packet, so what becomes of it is left open;
    // only A's message must not appear.
    for (const auto& message : owner.read)
        EXPECT_NE(message.second, "from A");
    Feed(Encode("from B again"), peerB);
    ASSERT_FALSE(owner.read.empty());
    // Ids grow and the map is ordered, so the last key is the newest stream, that of peerB.
    EXPECT_EQ(owner.read.back(), std::make_pair(owner.streams.rbegin()->first, std::string("from B again")));
}

// Runs the shared reactor in steps given 5 ms each until the condition holds or about 3 seconds
// pass. The condition is tested ahead of the deadline, so one met by the last step still counts.
// The steady clock keeps wall-clock changes from altering the wait.
bool PumpUntil(const std::function<bool()>& condition)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        NET::NetworkInterfaceManager::GetInstance()->HandleEvents(ACE_Time_Value(0, 5000));
    }
    return true;
}

TEST_F(EventHandlerTest, LoopbackDatagramsAreReadAndAClosedPortEndsItsStream)
{
    TST::LogCapture capture;
    // Port 0 lets the system pick a free port. Listen writes the chosen one back into address,
    // which the peer needs for sending.
    ACE_INET_Addr address = Loopback(0);
    ASSERT_TRUE(handler.Listen(address));
    ASSERT_NE(address.get_port_number(), 0);
    ASSERT_TRUE(handler.RegisterInReactor());

    ACE_SOCK_Dgram peer(Loopback(0));
    const std::string packet = Encode("over the wire");
    ASSERT_EQ(peer.send(packet.data(), packet.size(), address), static_cast<ssize_t>(packet.size()));
    ASSERT_TRUE(PumpUntil([&] { return !owner.read.empty(); }));
    EXPECT_EQ(owner.read[0].second, "over the wire");

    // A port nobody listens on any more.
    ACE_INET_Addr closedAddress;
    {
        // Bind, note the port and close: the port now has no receiver, so a datagram sent to it is
        // answered with an ICMP port unreachable.
        ACE_SOCK_Dgram gone(Loopback(0));
        gone.get_local_addr(closedAddress);
        gone.close();
    }
    closedAddress.set(closedAddress.get_port_number(), "127.0.0.1");
    RecordingCloseHandler closeHandler;
    owner.closeHandler = &closeHandler;
    owner.streams[7] = NET::ClientIdentificationData(0, &handler, closedAddress);
    NET::Message message;
    message.GetApplicationLayer().AddMessage(0x41, NET::Data(2, "hi"));
    handler.DirectCopyToOutputBuffer(7, message);
    ASSERT_TRUE(PumpUntil([&] { return !owner.closed.empty(); }));
    EXPECT_EQ(owner.closed[0], std::make_pair(7u, true));
    EXPECT_EQ(closeHandler.closed, std::vector<std::uint32_t>{7});
    // The 7 at the end is the stream id, joined to the text without a space.
    EXPECT_TRUE(capture.Contains("[in]: ICMP Error port unreachable7", "ERROR"));
    EXPECT_EQ(handler.CountQueued(), 0u);

    // Still in service.
    ASSERT_EQ(peer.send(packet.data(), packet.size(), address), static_cast<ssize_t>(packet.size()));
    // The socket serves all peers, so an error caused by one of them must not take it out of the
    // reactor.
    ASSERT_TRUE(PumpUntil([&] { return owner.read.size() == 2; }));
}

TEST_F(EventHandlerTest, RawSendIsCopiedBeforeItIsQueued)
{
    owner.streams[3] = NET::ClientIdentificationData(0, &handler, peerA);
    std::string bytes = "raw";
    // The handler is neither listening nor registered here, so nothing drains the queue and the
    // packet can be inspected.
    handler.SendData(3, bytes.data(), 3, false);
    // Overwrites the caller's string with text of the same length; a queue that kept only the
    // pointer would not show "raw" any more.
    bytes = "XXX";
    ASSERT_EQ(handler.CountQueued(), 1u);
    EXPECT_EQ(std::string(handler.GetQueuedPacket(0).GetBytes(), 3), "raw");
}

TEST_F(EventHandlerTest, AResendRunsBothSendHooksOfEachMessagesHandlerThenQueuesThePacket)
{
    class Hooks : public NET::MessageHandler
    {
    public:
        Hooks(NET::NetworkInterface* owner_, std::uint8_t type, std::vector<std::string>& log_)
            : NET::MessageHandler(owner_, type, true)
            , log(log_)
        {
        }
        void HandleMessage(unsigned int, const NET::RefCountedMessage&) override {}
        void OnMessageSend(std::uint32_t streamId, NET::Message&) override { Note("send", streamId); }
        void OnMessageResent(unsigned int streamId, NET::Message&) override { Note("resent", streamId); }

    private:
        void Note(const char* what, std::uint32_t streamId)
        {
            // std::to_string prints the type as a number, so 0x42 appears as 66.
            log.push_back(std::string(what) + " " + std::to_string(GetType()) + " " + std::to_string(streamId));
        }
        std::vector<std::string>& log;
    };
    std::vector<std::string> log;
    // Registered as 0x41 then 0x42, while the packet lists 0x42 first: the expected log shows that
    // the packet's order decides.
    owner.AddMessageHandler(new Hooks(&owner, 0x41, log));
    owner.AddMessageHandler(new Hooks(&owner, 0x42, log));
    owner.streams[3] = NET::ClientIdentificationData(0, &handler, peerA);
    NET::Message packet;
    packet.GetApplicationLayer().AddMessage(0x42, NET::Data());
    packet.GetApplicationLayer().AddMessage(0x41, NET::Data());
    // No handler has this type. It adds no log line, and the packet is queued all the same.
    packet.GetApplicationLayer().AddMessage(0x43, NET::Data());
    handler.ResendMessage(3, packet);
    EXPECT_EQ(log, (std::vector<std::string>{"send 66 3", "resent 66 3", "send 65 3", "resent 65 3"}));
    EXPECT_EQ(handler.CountQueued(), 1u);
}

// Sends through a seam: the listed calls fail with the given error.
class FailingSendHandler : public NET::UnconnectedEventHandler
{
public:
    using NET::UnconnectedEventHandler::UnconnectedEventHandler;
    // Keyed by the zero-based number of the send call; the value is the errno to report.
    std::map<int, int> failures;
    std::vector<std::string> sent;

protected:
    ssize_t SendDatagram(const char* bytes, std::size_t size, const ACE_INET_Addr&) override
    {
        // Failed attempts are counted too, so a later pass goes on with the next number.
        const auto failure = failures.find(calls++);
        if (failure != failures.end()) {
            errno = failure->second;
            return -1;
        }
        sent.emplace_back(bytes, size);
        return static_cast<ssize_t>(size);
    }

private:
    int calls = 0;
};

TEST_F(EventHandlerTest, FailedSendDropsThatDatagramAndKeepsTheLaterOnesQueued)
{
    // The error to raise and whether an ERROR line is expected: a send that would block is passed
    // over in silence, an unreachable network is logged.
    const std::vector<std::pair<int, bool>> cases = {{EWOULDBLOCK, false}, {ENETUNREACH, true}};
    for (const auto& row : cases) {
        // Capture and sender are made anew for each case, so one case's log cannot satisfy the
        // other and call numbers start at 0 again.
        TST::LogCapture capture;
        FailingSendHandler sender(65536, &owner, protocol.get());
        sender.failures[1] = row.first;
        NET::ClientIdentificationData identity(0, &sender, peerA);
        for (const char* body : {"one", "two", "three"}) {
            NET::Data packet(static_cast<unsigned int>(std::strlen(body)), body);
            sender.SendData(1, identity, packet, false);
        }
        // Called by hand in place of the reactor. No socket is open, which works because
        // SendDatagram is replaced.
        sender.handle_output(ACE_INVALID_HANDLE);
        // Call 0 sends "one"; call 1 fails on "two" and ends the pass before "three" is tried. The
        // failed packet is removed, not retried, which leaves one in the queue.
        EXPECT_EQ(sender.sent, std::vector<std::string>{"one"}) << row.first;
        ASSERT_EQ(sender.CountQueued(), 1u);
        EXPECT_EQ(std::string(sender.GetQueuedPacket(0).GetBytes(), 5), "three");
        bool logged = false;
        // rfind with position 0 matches only at the start of the message.
        for (const auto& entry : capture.Entries())
            logged |= entry.level == "ERROR" && entry.message.rfind("[out]: Network error (", 0) == 0;
        EXPECT_EQ(logged, row.second) << row.first;

        // Call 2 is not listed as failing, so "three" goes out.
        sender.handle_output(ACE_INVALID_HANDLE);
        EXPECT_EQ(sender.sent, (std::vector<std::string>{"one", "three"}));
        EXPECT_EQ(sender.CountQueued(), 0u);
    }
}

} // namespace
