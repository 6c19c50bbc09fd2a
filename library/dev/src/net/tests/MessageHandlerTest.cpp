#include "library/dev/src/net/MessageHandler.h"

#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <ace/INET_Addr.h>
#include <gtest/gtest.h>

#include "library/dev/src/net/Message.h"
#include "library/dev/src/net/MessageDescriptions.h"
#include "library/dev/src/net/NetworkInterface.h"
#include "library/dev/src/net/PacketQueue.h"
#include "library/dev/src/net/testing/RecordingClientInterface.h"
#include "library/dev/src/testsupport/LogCapture.h"

namespace {

class RecordingInterface : public NET::NetworkInterface
{
public:
    void PushMessageToStream(std::uint32_t streamId, NET::Message& message) override
    {
        sent.emplace_back(streamId, message);
    }
    void RemoveMsgFromAcknowledgeQueue(std::uint32_t streamId, std::uint32_t sequenceNumber) override
    {
        calls.push_back("ack " + std::to_string(streamId) + " " + std::to_string(sequenceNumber));
    }
    void RecordReceivedSequenceNumbers(std::uint32_t streamId, const NET::Message& message) override
    {
        calls.push_back("record " + std::to_string(streamId) + " " +
                        std::to_string(message.GetSessionLayer().GetSequenceNumber()));
    }
    void StoreRemoteAddressForStreamId(std::uint32_t streamId, const ACE_INET_Addr& address) override
    {
        char text[64] = {};
        address.addr_to_string(text, sizeof text);
        calls.push_back("address " + std::to_string(streamId) + " " + text);
    }
    void LagResponseReceived(std::uint32_t streamId) override { calls.push_back("lag " + std::to_string(streamId)); }

    std::vector<std::pair<std::uint32_t, NET::Message>> sent;
    std::vector<std::string> calls;
};

NET::RefCountedMessage Packet(std::uint8_t type, const std::string& body)
{
    NET::Message message;
    message.GetApplicationLayer().AddMessage(type, NET::Data(static_cast<unsigned int>(body.size()), body.data()));
    return NET::RefCountedMessage(message, 0);
}

TEST(MessageHandlerTest, BuiltInsServeTheirTypesImmediatelyOrQueued)
{
    RecordingInterface owner;
    const std::vector<std::pair<std::unique_ptr<NET::MessageHandler>, std::pair<int, bool>>> table = [&] {
        std::vector<std::pair<std::unique_ptr<NET::MessageHandler>, std::pair<int, bool>>> handlers;
        handlers.emplace_back(std::make_unique<NET::AckMessageHandler>(&owner), std::make_pair(64, true));
        handlers.emplace_back(std::make_unique<NET::AddressForwardingHandler>(&owner), std::make_pair(62, true));
        handlers.emplace_back(std::make_unique<NET::LagEstimationMessageHandler>(&owner), std::make_pair(206, false));
        handlers.emplace_back(std::make_unique<NET::LagResponseMessageHandler>(&owner), std::make_pair(207, false));
        handlers.emplace_back(std::make_unique<NET::ServerDiscNotifMessageHandler>(&owner), std::make_pair(90, true));
        handlers.emplace_back(std::make_unique<NET::InactivityProbeMessageHandler>(&owner), std::make_pair(204, true));
        return handlers;
    }();
    for (const auto& row : table) {
        EXPECT_EQ(row.first->GetType(), row.second.first);
        EXPECT_EQ(row.first->GetHandleAtOnce(), row.second.second) << row.second.first;
        EXPECT_EQ(row.first->GetOwner(), &owner);
        EXPECT_EQ(row.first->GetQueueFlag(), 0);
    }
}

TEST(MessageHandlerTest, AckRemovesTheNumberThenRecordsTheAckPacketAndShortBodiesAreRefused)
{
    TST::LogCapture capture;
    RecordingInterface owner;
    NET::AckMessageHandler handler(&owner);
    NET::RefCountedMessage ack = Packet(64, std::string("\x2A\x01\x00\x00", 4));
    ack.GetSessionLayer().SetSequenceNumber(9);
    handler.HandleMessage(3, ack);
    EXPECT_EQ(owner.calls, (std::vector<std::string>{"ack 3 298", "record 3 9"}));

    owner.calls.clear();
    handler.HandleMessage(3, Packet(64, "ab"));
    EXPECT_TRUE(owner.calls.empty());
    EXPECT_EQ(capture.Count("[AckMessageHandler]: acknowledgement without sequence number from streamId 3, ignored",
                            "WARN"),
              1);
}

TEST(MessageHandlerTest, AddressForwardingReadsAddressAndPortAndNeedsSixBytes)
{
    RecordingInterface owner;
    NET::AddressForwardingHandler handler(&owner);
    // 127.0.0.1 as a little-endian word, port 4660.
    handler.HandleMessage(5, Packet(62, std::string("\x01\x00\x00\x7F\x34\x12", 6)));
    handler.HandleMessage(5, Packet(62, std::string("\x01\x00\x00\x7F\x34", 5)));
    EXPECT_EQ(owner.calls, std::vector<std::string>{"address 5 127.0.0.1:4660"});
}

TEST(MessageHandlerTest, LagProbeIsAnsweredWithItsBodyAndTheAnswerReportsTheLag)
{
    RecordingInterface owner;
    NET::LagEstimationMessageHandler probe(&owner);
    NET::LagResponseMessageHandler response(&owner);
    probe.HandleMessage(2, Packet(206, "xyz"));
    ASSERT_EQ(owner.sent.size(), 1u);
    EXPECT_EQ(owner.sent[0].first, 2u);
    const auto& messages = owner.sent[0].second.GetApplicationLayer().GetMessages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].first, 207);
    EXPECT_EQ(std::string(messages[0].second.GetBytes(), messages[0].second.GetSize()), "xyz");
    response.HandleMessage(2, Packet(207, "xyz"));
    EXPECT_EQ(owner.calls, std::vector<std::string>{"lag 2"});
}

TEST(MessageHandlerTest, InactivityProbeIsAnsweredBy205WithTheProbesLastEntry)
{
    RecordingInterface owner;
    NET::InactivityProbeMessageHandler handler(&owner);
    NET::RefCountedMessage probe = Packet(204, "");
    probe.GetSessionLayer().AddEntry(11);
    probe.GetSessionLayer().AddEntry(22);
    handler.HandleMessage(1, probe);
    ASSERT_EQ(owner.sent.size(), 1u);
    const NET::Message& answer = owner.sent[0].second;
    ASSERT_EQ(answer.GetApplicationLayer().GetMessageCount(), 1u);
    EXPECT_EQ(answer.GetApplicationLayer().GetMessages()[0].first, 205);
    EXPECT_EQ(answer.GetApplicationLayer().GetMessages()[0].second.GetSize(), 0u);
    EXPECT_EQ(answer.GetSessionLayer().GetEntries(), std::vector<std::uint32_t>{22});
}

TEST(MessageHandlerTest, DisconnectNoticeLogsThePrintableDumpOfTheServerCappedAt256Bytes)
{
    TST::LogCapture capture;
    RecordingInterface owner;
    NET::ServerDiscNotifMessageHandler notice(&owner);
    notice.HandleMessage(4, Packet(90, std::string("ZS1\x00\x7f", 5)));
    EXPECT_EQ(capture.Count("Server [ZS1.. (0x5A5331007F)] disconnected, message is discarded", "ERROR"), 1);
    EXPECT_TRUE(owner.sent.empty());
    EXPECT_TRUE(owner.calls.empty());

    capture.Clear();
    notice.HandleMessage(4, Packet(90, std::string(300, 'A')));
    const std::string dump = std::string(256, 'A') + " (0x" + [] {
        std::string hex;
        for (int i = 0; i < 256; ++i)
            hex += "41";
        return hex;
    }() + ")...";
    EXPECT_EQ(capture.Count("Server [" + dump + "] disconnected, message is discarded", "ERROR"), 1);

    // Without a body, or past the last entry: nothing.
    capture.Clear();
    notice.HandleMessage(4, Packet(90, ""));
    NET::RefCountedMessage past = Packet(90, "X");
    past.SetIndex(1);
    notice.HandleMessage(4, past);
    EXPECT_TRUE(capture.Entries().empty());
}

TEST(MessageHandlerTest, DescriptionsComeFromTheCatalogue)
{
    RecordingInterface owner;
    class Handler : public NET::MessageHandler
    {
    public:
        using NET::MessageHandler::MessageHandler;
        void HandleMessage(unsigned int, const NET::RefCountedMessage&) override {}
    };
    EXPECT_EQ(Handler(&owner, 0).GetDescription(), "Unknown description");
    EXPECT_EQ(Handler(&owner, 38).GetDescription(), "[Clock Server] ClockSyncRequest");
    EXPECT_EQ(NET::ServerDiscNotifMessageHandler(&owner).GetDescription(), "[NET] ServerDiscNotif");

    // The three-argument form keeps queueFlag 0; the four-argument one sets both.
    const Handler atOnce(&owner, 38, true);
    EXPECT_TRUE(atOnce.GetHandleAtOnce());
    EXPECT_EQ(atOnce.GetQueueFlag(), 0);
    const Handler flagged(&owner, 38, 1, false);
    EXPECT_FALSE(flagged.GetHandleAtOnce());
    EXPECT_EQ(flagged.GetQueueFlag(), 1);
}

TEST(MessageHandlerTest, BuiltInsIgnoreAnIndexPastTheLastEntry)
{
    RecordingInterface owner;
    std::vector<std::unique_ptr<NET::MessageHandler>> handlers;
    handlers.push_back(std::make_unique<NET::AckMessageHandler>(&owner));
    handlers.push_back(std::make_unique<NET::AddressForwardingHandler>(&owner));
    handlers.push_back(std::make_unique<NET::LagEstimationMessageHandler>(&owner));
    handlers.push_back(std::make_unique<NET::LagResponseMessageHandler>(&owner));
    handlers.push_back(std::make_unique<NET::InactivityProbeMessageHandler>(&owner));
    for (const auto& handler : handlers) {
        NET::RefCountedMessage message = Packet(handler->GetType(), std::string("\x01\x00\x00\x7F\x34\x12", 6));
        message.SetIndex(1);
        handler->HandleMessage(1, message);
    }
    EXPECT_TRUE(owner.calls.empty());
    EXPECT_TRUE(owner.sent.empty());
}

// Through the receive path of a client interface.
class ReceivePathTest : public ::testing::Test
{
protected:
    NETTEST::RecordingClientInterface owner;
    const ACE_INET_Addr peer = NETTEST::LoopbackAddress(4000);
};

TEST_F(ReceivePathTest, AddressForwardingNeedsSixBytesAndTheFirstAddressHolds)
{
    TST::LogCapture capture;
    ACE_INET_Addr stored;
    ASSERT_TRUE(owner.Inject(7, peer, 62, std::string("\x02\x00\x00\x0A\x50\x00", 5)));
    EXPECT_FALSE(owner.GetStoredRemoteAddress(7, stored));

    ASSERT_TRUE(owner.Inject(7, peer, 62, std::string("\x02\x00\x00\x0A\x50\x00\xFF", 7)));
    ASSERT_TRUE(owner.GetStoredRemoteAddress(7, stored));
    EXPECT_EQ(stored, ACE_INET_Addr(80, "10.0.0.2"));

    ASSERT_TRUE(owner.Inject(7, peer, 62, std::string("\x03\x00\x00\x0A\x51\x00", 6)));
    ASSERT_TRUE(owner.GetStoredRemoteAddress(7, stored));
    EXPECT_EQ(stored, ACE_INET_Addr(80, "10.0.0.2"));
    EXPECT_EQ(capture.Count("[StoreRemoteAddressForStreamId] Changing again remote address (10.0.0.3:81) for streamId (7)",
                            "ERROR"),
              1);
}

TEST_F(ReceivePathTest, LagEstimationIsQueuedThenAnsweredWithTheSameBody)
{
    for (const std::string& body : {std::string(), std::string("t=1234")}) {
        SCOPED_TRACE(body);
        owner.ClearSent();
        ASSERT_TRUE(owner.Inject(3, peer, 206, body));
        EXPECT_EQ(owner.CountSent(), 0u);
        EXPECT_TRUE(owner.HandleQueuedMessages());
        const auto sent = owner.GetSent();
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].streamId, 3u);
        EXPECT_EQ(sent[0].messages, (std::vector<std::pair<std::uint8_t, std::string>>{{207, body}}));
    }
}

TEST_F(ReceivePathTest, ProbeAnswerRetracesTheLastForwardingHop)
{
    NET::Message direct;
    direct.GetApplicationLayer().AddMessage(204, NET::Data());
    ASSERT_TRUE(owner.Inject(2, peer, direct));
    NET::Message relayed;
    relayed.GetApplicationLayer().AddMessage(204, NET::Data());
    relayed.GetSessionLayer().AddEntry(0x51);
    ASSERT_TRUE(owner.Inject(2, peer, relayed));

    const auto sent = owner.GetSent();
    ASSERT_EQ(sent.size(), 2u);
    for (const auto& answer : sent)
        EXPECT_EQ(answer.messages, (std::vector<std::pair<std::uint8_t, std::string>>{{205, ""}}));
    EXPECT_TRUE(sent[0].entries.empty());
    EXPECT_FALSE(sent[0].flags & NET::SessionLayer::kListFlag);
    EXPECT_EQ(sent[1].entries, std::vector<std::uint32_t>{0x51});
    EXPECT_TRUE(sent[1].flags & NET::SessionLayer::kListFlag);
    EXPECT_EQ(relayed.GetSessionLayer().GetEntryCount(), 0u);
    EXPECT_FALSE(relayed.GetSessionLayer().HasFlag(NET::SessionLayer::kListFlag));
}

class ThreadRecorder : public NET::MessageHandler
{
public:
    ThreadRecorder(NET::NetworkInterface* owner_, std::uint8_t type, bool atOnce, std::vector<std::string>& log_,
                   const std::string& name_)
        : NET::MessageHandler(owner_, type, atOnce)
        , log(log_)
        , name(name_)
    {
    }
    void HandleMessage(unsigned int, const NET::RefCountedMessage&) override
    {
        log.push_back(name + (std::this_thread::get_id() == reader ? " reader" : " loop"));
    }

    static std::thread::id reader;

private:
    std::vector<std::string>& log;
    std::string name;
};
std::thread::id ThreadRecorder::reader;

TEST_F(ReceivePathTest, AtOnceHandlersRunOnTheReadingThreadOthersOnlyWhenDrained)
{
    std::vector<std::string> log;
    owner.AddMessageHandler(new ThreadRecorder(&owner, 0x41, true, log, "at once"));
    owner.AddMessageHandler(new ThreadRecorder(&owner, 0x42, false, log, "queued"));
    std::thread reading([&] {
        ThreadRecorder::reader = std::this_thread::get_id();
        NET::Message packet;
        packet.GetApplicationLayer().AddMessage(0x42, NET::Data());
        packet.GetApplicationLayer().AddMessage(0x41, NET::Data());
        owner.Inject(5, peer, packet);
    });
    reading.join();
    EXPECT_EQ(log, std::vector<std::string>{"at once reader"});
    EXPECT_EQ(owner.GetPacketQueue()->Count(5), 1);
    EXPECT_TRUE(owner.HandleQueuedMessages());
    EXPECT_EQ(log, (std::vector<std::string>{"at once reader", "queued loop"}));
    EXPECT_FALSE(owner.HandleQueuedMessages());
}

class ThrowingHandler : public NET::MessageHandler
{
public:
    ThrowingHandler(NET::NetworkInterface* owner_, std::uint8_t type, std::vector<std::string>& log_)
        : NET::MessageHandler(owner_, type, false)
        , log(log_)
    {
    }
    void HandleMessage(unsigned int, const NET::RefCountedMessage& message) override
    {
        const std::string body(message.GetEntry()->second.GetBytes(), message.GetEntry()->second.GetSize());
        if (body == "throw")
            throw std::runtime_error("handler refused " + body);
        if (body == "int")
            throw 7;
        log.push_back(body);
    }

private:
    std::vector<std::string>& log;
};

TEST_F(ReceivePathTest, AThrowingHandlerCostsOnlyItsOwnMessage)
{
    std::vector<std::string> log;
    owner.AddMessageHandler(new ThrowingHandler(&owner, 0x43, log));
    TST::LogCapture capture;
    for (const char* body : {"a", "throw", "b", "int", "c"})
        ASSERT_TRUE(owner.Inject(5, peer, 0x43, body));
    EXPECT_TRUE(owner.HandleQueuedMessages());
    EXPECT_EQ(log, (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_TRUE(capture.Contains("Handler of message type 67 (streamId 5) failed: handler refused throw", "ERROR"))
        << capture.Dump();
    EXPECT_TRUE(capture.Contains("Handler of message type 67 (streamId 5) failed: unknown exception", "ERROR"));

    log.clear();
    for (const char* body : {"throw", "d"})
        ASSERT_TRUE(owner.Inject(5, peer, 0x43, body));
    EXPECT_TRUE(owner.HandleQueuedMessagesOfType(0x43));
    EXPECT_EQ(log, std::vector<std::string>{"d"});
}

TEST_F(ReceivePathTest, AQueuedMessageGoesToTheHandlerInstalledWhenDrained)
{
    std::vector<std::string> log;
    owner.AddMessageHandler(new ThreadRecorder(&owner, 0x42, false, log, "first"));
    ASSERT_TRUE(owner.Inject(5, peer, 0x42, "x"));
    owner.AddMessageHandler(new ThreadRecorder(&owner, 0x42, false, log, "second"));
    EXPECT_TRUE(owner.HandleQueuedMessages());
    EXPECT_EQ(log, std::vector<std::string>{"second loop"});

    // A slot emptied meanwhile drops the message.
    ASSERT_TRUE(owner.Inject(5, peer, 0x42, "x"));
    owner.RemoveMessageHandler(0x42);
    EXPECT_FALSE(owner.HandleQueuedMessages());
    EXPECT_EQ(owner.GetPacketQueue()->Count(5), 0);
}

TEST_F(ReceivePathTest, HandlersSeeEverySendAndResendThroughTheirHooks)
{
    class Hooks : public NET::MessageHandler
    {
    public:
        Hooks(NET::NetworkInterface* owner_, std::vector<std::string>& log_)
            : NET::MessageHandler(owner_, 0x43, true)
            , log(log_)
        {
        }
        void HandleMessage(unsigned int, const NET::RefCountedMessage&) override {}
        void OnMessageSend(std::uint32_t streamId, NET::Message&) override
        {
            log.push_back("send " + std::to_string(streamId));
        }

    private:
        std::vector<std::string>& log;
    };
    std::vector<std::string> log;
    owner.AddMessageHandler(new Hooks(&owner, log));
    ASSERT_TRUE(owner.AddStream(6, peer));
    NET::Message message;
    message.GetApplicationLayer().AddMessage(0x43, NET::Data());
    owner.PushMessageToStream(6, message);
    EXPECT_EQ(log, std::vector<std::string>{"send 6"});
    // The base hook for resends does nothing.
    NET::MessageHandler* const handler = owner.GetMessageHandler(0x43);
    handler->OnMessageResent(6, message);
    EXPECT_EQ(log.size(), 1u);
}

} // namespace
