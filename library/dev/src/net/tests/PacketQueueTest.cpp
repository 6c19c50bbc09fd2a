#include "library/dev/src/net/PacketQueue.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "library/dev/src/net/Message.h"
#include "library/dev/src/net/testing/ManualClockSource.h"
#include "library/dev/src/testsupport/LogCapture.h"

namespace {

// A packet of one entry whose body names it.
NET::RefCountedMessage Entry(std::uint8_t type, const std::string& name)
{
    NET::Message message;
    message.GetApplicationLayer().AddMessage(type, NET::Data(static_cast<unsigned int>(name.size()), name.data()));
    return NET::RefCountedMessage(message, 0);
}

std::string Name(const NET::RefCountedMessage& message)
{
    const auto* const entry = message.GetEntry();
    return entry ? std::string(entry->second.GetBytes(), entry->second.GetSize()) : "?";
}

// Every entry, popped: "stream:name" each.
std::vector<std::string> Drain(NET::PacketQueue& queue)
{
    std::vector<std::string> popped;
    NET::RefCountedMessage out;
    unsigned int streamId = 0;
    while (queue.PopFront(out, streamId))
        popped.push_back(std::to_string(streamId) + ":" + Name(out));
    return popped;
}

TEST(PacketQueueTest, LowestStreamFirstAndArrivalOrderWithinAStream)
{
    NET::QuickSortedPacketQueue queue;
    queue.Push(7, Entry(1, "A"), 0);
    queue.Push(3, Entry(1, "B"), 0);
    queue.Push(7, Entry(1, "C"), 1);
    queue.Push(3, Entry(1, "D"), 0);
    EXPECT_EQ(Drain(queue), (std::vector<std::string>{"3:B", "3:D", "7:A", "7:C"}));

    NET::RefCountedMessage out;
    unsigned int streamId = 99;
    EXPECT_FALSE(queue.PopFront(out, streamId));
    EXPECT_EQ(streamId, 99u);
}

TEST(PacketQueueTest, TakeMessageFindsTheFirstOfThatTypeOnThatStreamOnly)
{
    NET::QuickSortedPacketQueue queue;
    queue.Push(5, Entry(1, "a"), 0);
    queue.Push(5, Entry(3, "b"), 0);
    queue.Push(5, Entry(3, "c"), 0);
    queue.Push(6, Entry(2, "d"), 0);
    // An entry whose index is past its packet's last message never matches.
    NET::RefCountedMessage past = Entry(3, "e");
    past.SetIndex(1);
    queue.Push(5, past, 0);

    NET::RefCountedMessage out;
    EXPECT_FALSE(queue.TakeMessage(out, 5, 2));
    EXPECT_FALSE(queue.TakeMessage(out, 9, 1));
    EXPECT_EQ(queue.Count(5), 4);
    EXPECT_EQ(queue.Count(6), 1);

    ASSERT_TRUE(queue.TakeMessage(out, 5, 3));
    EXPECT_EQ(Name(out), "b");
    EXPECT_EQ(Drain(queue), (std::vector<std::string>{"5:a", "5:c", "5:?", "6:d"}));
}

TEST(PacketQueueTest, CountEraseClearSwapAndCreateEmpty)
{
    NET::QuickSortedPacketQueue queue;
    EXPECT_EQ(queue.Count(1), 0);
    queue.Push(1, Entry(1, "a"), 0);
    queue.Push(2, Entry(1, "b"), 0);
    queue.Push(2, Entry(1, "c"), 0);
    queue.Push(1, Entry(1, "d"), 0);
    queue.EraseStream(1);
    EXPECT_EQ(queue.Count(1), 0);
    EXPECT_EQ(queue.Count(2), 2);

    std::unique_ptr<NET::PacketQueue> other = queue.CreateEmpty();
    ASSERT_NE(dynamic_cast<NET::QuickSortedPacketQueue*>(other.get()), nullptr);
    EXPECT_EQ(other->Count(2), 0);
    queue.Swap(*other);
    EXPECT_EQ(queue.Count(2), 0);
    EXPECT_EQ(Drain(*other), (std::vector<std::string>{"2:b", "2:c"}));

    queue.Push(4, Entry(1, "e"), 0);
    queue.Clear();
    EXPECT_EQ(queue.Count(4), 0);
}

TEST(PacketQueueTest, SwapWithAnotherKindIsRefused)
{
    class OtherQueue : public NET::PacketQueue
    {
    public:
        bool Push(unsigned int, const NET::RefCountedMessage&, std::uint8_t) override { return false; }
        bool TakeMessage(NET::RefCountedMessage&, unsigned int, std::uint8_t) override { return false; }
        bool PopFront(NET::RefCountedMessage&, unsigned int&) override { return false; }
        int Count(unsigned int) override { return 0; }
        std::uint64_t CountBytes(unsigned int) override { return 0; }
        void EraseStream(unsigned int) override {}
        void Clear() override {}
        void Swap(NET::PacketQueue&) override {}
        std::unique_ptr<NET::PacketQueue> CreateEmpty() const override { return nullptr; }
    } other;
    TST::LogCapture capture;
    NET::QuickSortedPacketQueue queue;
    queue.Push(1, Entry(1, "a"), 0);
    queue.Swap(other);
    EXPECT_EQ(queue.Count(1), 1);
    EXPECT_EQ(capture.Count("[PacketQueue]: cannot swap with a queue of another kind", "ERROR"), 1);
}

// A stream is held to its count of entries and to its count of bytes,
// whichever comes first; another stream is not held by it.
TEST(PacketQueueTest, AFloodedStreamIsHeldToItsEntryAndByteLimits)
{
    const std::uint64_t overhead = NET::PacketQueue::kEntryOverhead;
    struct Case
    {
        const char* name;
        std::uint32_t entries;
        std::uint64_t bytes;
        unsigned int bodySize;
        int taken;
    } cases[] = {
        {"entries first", 3, 1 << 20, 10, 3},
        {"bytes first", 100, 3 * (overhead + 1000), 1000, 3},
        {"a body beyond the byte limit still goes to an empty stream", 100, 10, 1000, 1},
        {"empty bodies cost their overhead", 100, 5 * overhead, 0, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TST::LogCapture capture;
        NET::QuickSortedPacketQueue queue;
        queue.SetStreamLimit(c.entries);
        queue.SetStreamByteLimit(c.bytes);
        const std::string body(c.bodySize, 'x');
        int taken = 0;
        for (int i = 0; i < 20; ++i) {
            if (queue.Push(1, Entry(1, body), 0))
                ++taken;
            queue.Push(2, Entry(1, ""), 0);
        }
        EXPECT_EQ(taken, c.taken);
        EXPECT_EQ(queue.Count(1), c.taken);
        EXPECT_EQ(queue.CountBytes(1), c.taken * (overhead + c.bodySize));
        EXPECT_GT(queue.Count(2), 0);
        // The queue itself stays quiet: its owner says what it does of a refusal.
        EXPECT_TRUE(capture.Entries().empty());

        // Room again once handled; its bytes go with its entries.
        NET::RefCountedMessage out;
        EXPECT_TRUE(queue.TakeMessage(out, 1, 1));
        EXPECT_EQ(queue.CountBytes(1), (c.taken - 1) * (overhead + c.bodySize));
        EXPECT_TRUE(queue.Push(1, Entry(1, body), 0));
        queue.EraseStream(1);
        EXPECT_EQ(queue.CountBytes(1), 0u);
        EXPECT_TRUE(queue.Push(1, Entry(1, body), 0));
        Drain(queue);
        EXPECT_EQ(queue.CountBytes(1), 0u);
        EXPECT_EQ(queue.CountBytes(2), 0u);
    }
}

TEST(PacketQueueTest, DefaultLimitsAndAQueueMadeFromAnotherKeepsThem)
{
    NET::QuickSortedPacketQueue queue;
    EXPECT_EQ(queue.GetStreamLimit(), 16384u);
    EXPECT_EQ(queue.GetStreamByteLimit(), 8u << 20);
    queue.SetStreamLimit(3);
    queue.SetStreamByteLimit(5000);
    EXPECT_EQ(queue.CreateEmpty()->GetStreamLimit(), 3u);
    EXPECT_EQ(queue.CreateEmpty()->GetStreamByteLimit(), 5000u);
}

} // namespace
