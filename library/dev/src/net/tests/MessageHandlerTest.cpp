#include "net/MessageHandler.h"

#include <string>
#include <utility>
#include <vector>

#include <ace/INET_Addr.h>
#include <gtest/gtest.h>

#include "net/Message.h"
#include "net/MessageNameTable.h"
#include "net/NetworkInterface.h"
#include "net/PacketQueue.h"
#include "testsupport/LogCapture.h"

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
        EXPECT_EQ(row.first->IsImmediate(), row.second.second) << row.second.first;
        EXPECT_EQ(row.first->GetOwner(), &owner);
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

TEST(MessageHandlerTest, DisconnectNoticeIsLoggedAndDescriptionsComeFromTheNameTable)
{
    TST::LogCapture capture;
    RecordingInterface owner;
    NET::ServerDiscNotifMessageHandler notice(&owner);
    NET::RefCountedMessage message = Packet(90, "");
    message.GetSessionLayer().AddEntry(77);
    notice.HandleMessage(4, message);
    EXPECT_TRUE(capture.Contains("[ServerDiscNotif]: (streamId 4) peer [77] disconnected, message is discarded"));
    EXPECT_TRUE(owner.sent.empty());

    EXPECT_EQ(notice.GetDescription(), "Unknown description");
    EXPECT_EQ(NET::MessageNameTable::GetInstance()->Describe(38), "[Clock Server] ClockSyncRequest");
    class ClockHandler : public NET::MessageHandler
    {
    public:
        using NET::MessageHandler::MessageHandler;
        void HandleMessage(unsigned int, const NET::RefCountedMessage&) override {}
    } clock(&owner, 38);
    EXPECT_EQ(clock.GetDescription(), "[Clock Server] ClockSyncRequest");
}

TEST(PacketQueueTest, LowestStreamFirstInArrivalOrderAndTypedPops)
{
    NET::QuickSortedPacketQueue queue;
    queue.Push(5, Packet(1, "a"), 0);
    queue.Push(2, Packet(2, "b"), 0);
    queue.Push(5, Packet(3, "c"), 0);
    queue.Push(2, Packet(3, "d"), 9);
    EXPECT_EQ(queue.CountMessages(5), 2u);

    NET::RefCountedMessage out;
    EXPECT_TRUE(queue.PopMessageOfType(out, 5, 3));
    EXPECT_EQ(std::string(out.GetEntry()->second.GetBytes(), 1), "c");
    EXPECT_FALSE(queue.PopMessageOfType(out, 5, 2));

    std::string order;
    std::uint32_t stream = 0;
    std::vector<std::uint32_t> streams;
    while (queue.Pop(out, stream)) {
        order += std::string(out.GetEntry()->second.GetBytes(), 1);
        streams.push_back(stream);
    }
    EXPECT_EQ(order, "bda");
    EXPECT_EQ(streams, (std::vector<std::uint32_t>{2, 2, 5}));
}

TEST(PacketQueueTest, RemoveClearSwapAndCreateEmpty)
{
    NET::QuickSortedPacketQueue queue;
    queue.Push(1, Packet(1, "a"), 0);
    queue.Push(2, Packet(1, "b"), 0);
    queue.RemoveStream(1);
    EXPECT_EQ(queue.CountMessages(1), 0u);
    EXPECT_EQ(queue.CountMessages(2), 1u);

    std::unique_ptr<NET::PacketQueue> other = queue.CreateEmpty();
    ASSERT_NE(dynamic_cast<NET::QuickSortedPacketQueue*>(other.get()), nullptr);
    EXPECT_EQ(other->CountMessages(2), 0u);
    queue.Swap(*other);
    EXPECT_EQ(queue.CountMessages(2), 0u);
    EXPECT_EQ(other->CountMessages(2), 1u);
    other->Clear();
    EXPECT_EQ(other->CountMessages(2), 0u);
}

} // namespace
