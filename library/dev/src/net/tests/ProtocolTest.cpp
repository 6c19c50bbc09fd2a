#include "library/dev/src/net/Protocol.h"

#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gc/gc.h>
#include <gtest/gtest.h>

#include "library/dev/src/net/Message.h"
#include "library/dev/src/sys/GarbageCollector.h"
#include "library/dev/src/testsupport/LogCapture.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

struct FiveBody
{
    std::uint32_t five = 5;
    template <class Archive>
    void serialize(Archive& ar, const unsigned int)
    {
        ar & five;
    }
};

struct VersionOnly
{
    template <class Archive>
    void serialize(Archive&, const unsigned int)
    {
    }
};

const Bytes kWorkedPacket = {0xC2, 0xB7, 0x1C, 0x00, 0x00, 0x40, 0x00, 0x01, 0x00, 0x07, 0x00,
                             0x00, 0x00, 0x02, 0x08, 0x00, 0x41, 0x00, 0x00, 0x00, 0x00, 0x05,
                             0x00, 0x00, 0x00, 0x04, 0x00, 0x42, 0x00, 0x00, 0x00, 0x00};

template <class T>
NET::Data Encode(const T& value)
{
    NET::Data data;
    NET::Serializer::ToData(value, data);
    return data;
}

NET::Message WorkedMessage()
{
    NET::Message message;
    message.GetSessionLayer().SetSequenceNumber(1);
    message.GetSessionLayer().SetCorrelator(7);
    message.GetApplicationLayer().AddMessage(0x41, Encode(FiveBody()));
    message.GetApplicationLayer().AddMessage(0x42, Encode(VersionOnly()));
    return message;
}

class ProtocolTest : public ::testing::Test
{
protected:
    Bytes Frame(const NET::Message& message)
    {
        Bytes out(protocol->GetPacketSize(message));
        EXPECT_TRUE(protocol->WritePacket(message, reinterpret_cast<char*>(out.data()), unsigned(out.size())));
        return out;
    }

    int Read(const Bytes& bytes, NET::Message& out)
    {
        return protocol->ReadPacket(reinterpret_cast<const char*>(bytes.data()), unsigned(bytes.size()), out);
    }

    const NET::TransportProtocol& Transport() const { return protocol->GetTransportProtocol(); }

    std::unique_ptr<NET::Protocol> protocol = NET::Protocol::CreateDefault();
};

const char* Chars(const Bytes& bytes)
{
    return reinterpret_cast<const char*>(bytes.data());
}

} // namespace

TEST_F(ProtocolTest, WorkedPacketFramesAndParsesByteForByte)
{
    const NET::Message message = WorkedMessage();
    EXPECT_EQ(protocol->GetPacketSize(message), 32u);
    EXPECT_EQ(Frame(message), kWorkedPacket);

    NET::Message read;
    ASSERT_EQ(Read(kWorkedPacket, read), 32);
    EXPECT_EQ(read.GetRefCount(), 1);
    EXPECT_EQ(read.GetTransportLayer().GetLength(), 28u);
    EXPECT_TRUE(read.GetSessionLayer() == message.GetSessionLayer());
    EXPECT_TRUE(read.GetApplicationLayer() == message.GetApplicationLayer());
    EXPECT_EQ(read.GetSessionLayer().GetFlags(), 0x0040);
    EXPECT_EQ(read.GetSessionLayer().GetCorrelator(), 7u);

    const NET::RefCountedMessage first(read, 0);
    FiveBody five;
    five.five = 0;
    ASSERT_TRUE(first.Read(five));
    EXPECT_EQ(five.five, 5u);
    EXPECT_EQ(first.GetEntry()->first, 0x41);
    // Each received body has a buffer of its own, aligned for decoding.
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(first.GetEntry()->second.GetBytes()) % 8, 0u);
    NET::Empty empty;
    EXPECT_TRUE(NET::RefCountedMessage(read, 1).Read(empty));
    EXPECT_FALSE(NET::RefCountedMessage(read, 2).Read(five));
    EXPECT_FALSE(NET::RefCountedMessage(read, 2).Read(empty));
}

TEST_F(ProtocolTest, SessionFieldsFollowTheirFlags)
{
    NET::Message message;
    message.GetApplicationLayer().AddMessage(5, NET::Data());
    EXPECT_EQ(Frame(message), (Bytes{0xC2, 0xB7, 0x09, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x05}));

    NET::SessionLayer& session = message.GetSessionLayer();
    session.SetServiceCode("CLK");
    session.SetSequenceNumber(0x0102);
    session.AddEntry(0xAABBCCDD);
    session.SetCorrelator(9);
    session.SetExtraWord(0x11223344);
    const Bytes framed = Frame(message);
    EXPECT_EQ(framed, (Bytes{0xC2, 0xB7, 0x19, 0x00, 0x00, 0x70, 0x10, 'C',  'L',  'K',  0x02, 0x01, 0x01,
                             0xDD, 0xCC, 0xBB, 0xAA, 0x09, 0x00, 0x00, 0x00, 0x44, 0x33, 0x22, 0x11, 0x01,
                             0x00, 0x00, 0x05}));
    NET::Message read;
    ASSERT_EQ(Read(framed, read), int(framed.size()));
    EXPECT_TRUE(read.GetSessionLayer() == session);
    EXPECT_STREQ(read.GetSessionLayer().GetServiceCode(), "CLK");
    // The empty body is an empty message, and no typed one.
    const NET::RefCountedMessage handle(read, 0);
    NET::Empty empty;
    EXPECT_TRUE(handle.Read(empty));
    FiveBody five;
    EXPECT_THROW(
        {
            try {
                handle.Read(five);
            } catch (const NET::Serializer::Exception& e) {
                EXPECT_STREQ(e.what(), "Read Failed: Version not found");
                throw;
            }
        },
        NET::Serializer::Exception);
    EXPECT_EQ(read.GetSessionLayer().GetExtraWord(), 0x11223344u);
}

TEST_F(ProtocolTest, The256thEntrySwitchesToATwoByteCount)
{
    NET::Message message;
    message.GetApplicationLayer().AddMessage(5, NET::Data());
    NET::SessionLayer& session = message.GetSessionLayer();
    for (std::uint32_t i = 0; i < 255; ++i)
        session.AddEntry(i);
    EXPECT_FALSE(session.HasFlag(NET::SessionLayer::kWideCountFlag));
    EXPECT_EQ(session.GetCountWidth(), 1);
    session.AddEntry(255);
    EXPECT_TRUE(session.HasFlag(NET::SessionLayer::kWideCountFlag));
    EXPECT_EQ(session.GetCountWidth(), 2);
    EXPECT_EQ(protocol->GetSessionProtocol().GetSize(session), 4u + 2 + 4 * 256);

    const Bytes framed = Frame(message);
    EXPECT_EQ(framed[5] | (framed[6] << 8), 0x820);
    EXPECT_EQ(framed[9] | (framed[10] << 8), 256);
    NET::Message read;
    ASSERT_EQ(Read(framed, read), int(framed.size()));
    EXPECT_TRUE(read.GetSessionLayer() == session);
    EXPECT_EQ(read.GetSessionLayer().GetEntries().back(), 255u);
}

TEST_F(ProtocolTest, APayloadBeyondTheLengthFieldIsDiscarded)
{
    TST::LogCapture capture;
    // Payload = body + 9 (session 4, count 1, length 2, type 1, zero byte 1).
    NET::Message largest;
    largest.GetApplicationLayer().AddMessage(1, NET::Data(65535 - 9, std::string(65535 - 9, 'x').data()));
    const Bytes framed = Frame(largest);
    EXPECT_EQ(framed.size(), 65539u);
    EXPECT_EQ(framed[2] | (framed[3] << 8), 65535);
    EXPECT_FALSE(largest.GetDiscardFlag());

    NET::Message tooLarge;
    tooLarge.GetApplicationLayer().AddMessage(1, NET::Data(65536 - 9, std::string(65536 - 9, 'x').data()));
    Bytes out(protocol->GetPacketSize(tooLarge));
    EXPECT_FALSE(protocol->WritePacket(tooLarge, reinterpret_cast<char*>(out.data()), unsigned(out.size())));
    EXPECT_TRUE(tooLarge.GetDiscardFlag());
    EXPECT_EQ(capture.Count("[Send]: Msg too large, discarding msg", "ERROR", "Quarrow.NET"), 1);
}

TEST_F(ProtocolTest, PacketsTheCountFieldsCannotDescribeAreRefused)
{
    TST::LogCapture capture;
    NET::Message manyMessages;
    for (int i = 0; i < 256; ++i)
        manyMessages.GetApplicationLayer().AddMessage(1, NET::Data());
    Bytes out(protocol->GetPacketSize(manyMessages));
    EXPECT_FALSE(protocol->WritePacket(manyMessages, reinterpret_cast<char*>(out.data()), unsigned(out.size())));
    EXPECT_TRUE(manyMessages.GetDiscardFlag());
    EXPECT_TRUE(capture.Contains("[Send]: Too many messages in one packet (256 > 255), discarding msg", "ERROR"));

    NET::Message manyEntries;
    manyEntries.GetApplicationLayer().AddMessage(1, NET::Data());
    for (std::uint32_t i = 0; i < 65536; ++i)
        manyEntries.GetSessionLayer().AddEntry(i);
    out.resize(protocol->GetPacketSize(manyEntries));
    EXPECT_FALSE(protocol->WritePacket(manyEntries, reinterpret_cast<char*>(out.data()), unsigned(out.size())));
    EXPECT_TRUE(manyEntries.GetDiscardFlag());
    EXPECT_TRUE(capture.Contains("[Send]: Too many session entries in one packet (65536 > 65535), discarding msg"));

    // A one-byte count forced back on 300 entries.
    NET::Message narrowed;
    narrowed.GetApplicationLayer().AddMessage(1, NET::Data());
    for (std::uint32_t i = 0; i < 300; ++i)
        narrowed.GetSessionLayer().AddEntry(i);
    narrowed.GetSessionLayer().SetWideCount(false);
    out.resize(protocol->GetPacketSize(narrowed));
    EXPECT_FALSE(protocol->WritePacket(narrowed, reinterpret_cast<char*>(out.data()), unsigned(out.size())));
    EXPECT_TRUE(narrowed.GetDiscardFlag());

    // 255 messages still go.
    NET::Message fullest;
    for (int i = 0; i < 255; ++i)
        fullest.GetApplicationLayer().AddMessage(1, NET::Data());
    const Bytes framed = Frame(fullest);
    EXPECT_EQ(framed[9], 255);
}

TEST_F(ProtocolTest, TheTransportJudgesBeginningsSizesAndLengths)
{
    const Bytes three = {0x00, 0x01, 0x02};
    EXPECT_TRUE(Transport().IsValid(Chars(three), 3));
    const Bytes noMagic = {0xB7, 0xC2, 0x01, 0x00};
    EXPECT_FALSE(Transport().IsValid(Chars(noMagic), 4));
    EXPECT_TRUE(Transport().IsValid(Chars(kWorkedPacket), 4));

    Bytes incomplete = {0xC2, 0xB7, 100, 0x00};
    incomplete.resize(4 + 50);
    EXPECT_EQ(Transport().GetPacketSize(Chars(incomplete), unsigned(incomplete.size())), 0u);
    incomplete.resize(4 + 100);
    EXPECT_EQ(Transport().GetPacketSize(Chars(incomplete), unsigned(incomplete.size())), 104u);
    EXPECT_EQ(Transport().GetPacketSize(Chars(incomplete), 3), 0u);

    const Bytes zeroLength = {0xC2, 0xB7, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
    std::unique_ptr<NET::TransportLayer> layer;
    EXPECT_EQ(Transport().Read(Chars(zeroLength), unsigned(zeroLength.size()), layer), -1);
    EXPECT_NE(layer, nullptr);
    NET::Message read;
    EXPECT_EQ(Read(zeroLength, read), -1);
    EXPECT_EQ(Read(noMagic, read), -1);
    EXPECT_EQ(Read(three, read), 0);
    EXPECT_FALSE(read.IsCreated());

    EXPECT_EQ(Transport().Read(Chars(kWorkedPacket), 5, layer), 5);
    EXPECT_EQ(layer->GetLength(), 28u);
    EXPECT_EQ(Transport().Read(Chars(kWorkedPacket), 4, layer), 4);
}

TEST_F(ProtocolTest, LayersBeyondTheirBytesFail)
{
    const NET::SessionProtocol& session = protocol->GetSessionProtocol();
    std::unique_ptr<NET::SessionLayer> sessionLayer;
    // Flags 0x20, sequence number, count 3, then 8 bytes.
    const Bytes threeEntries = {0x20, 0x00, 0x00, 0x00, 0x03, 1, 0, 0, 0, 2, 0, 0, 0};
    EXPECT_EQ(session.Parse(Chars(threeEntries), unsigned(threeEntries.size()), sessionLayer), -1);
    EXPECT_NE(sessionLayer, nullptr);
    const Bytes shortCode = {0x10, 0x00, 'C', 'L'};
    EXPECT_EQ(session.Parse(Chars(shortCode), unsigned(shortCode.size()), sessionLayer), -1);
    const Bytes shortCorrelator = {0x40, 0x00, 0x00, 0x00, 7, 0, 0};
    EXPECT_EQ(session.Parse(Chars(shortCorrelator), unsigned(shortCorrelator.size()), sessionLayer), -1);
    EXPECT_EQ(session.Parse(Chars(shortCorrelator), 1, sessionLayer), -1);

    const NET::ApplicationProtocol& application = protocol->GetApplicationProtocol();
    std::unique_ptr<NET::ApplicationLayer> applicationLayer;
    // Two announced, one present.
    const Bytes oneOfTwo = {0x02, 0x01, 0x00, 0x41, 'x'};
    EXPECT_EQ(application.Parse(Chars(oneOfTwo), unsigned(oneOfTwo.size()), applicationLayer), -1);
    EXPECT_NE(applicationLayer, nullptr);
    EXPECT_EQ(application.Parse(Chars(oneOfTwo), 0, applicationLayer), -1);
    const Bytes bodyCut = {0x01, 0x05, 0x00, 0x41, 'x'};
    EXPECT_EQ(application.Parse(Chars(bodyCut), unsigned(bodyCut.size()), applicationLayer), -1);

    // Four-byte lengths near 2^32 do not wrap the bounds check.
    NET::Brisk_ApplicationProtocolT<unsigned int> wide;
    const Bytes hugeLength = {0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0x41, 'x'};
    EXPECT_EQ(wide.Parse(Chars(hugeLength), unsigned(hugeLength.size()), applicationLayer), -1);
    const Bytes wideOne = {0x01, 0x01, 0x00, 0x00, 0x00, 0x41, 'x'};
    ASSERT_EQ(wide.Parse(Chars(wideOne), unsigned(wideOne.size()), applicationLayer), 7);
    EXPECT_EQ(applicationLayer->GetMessages()[0].first, 0x41);
}

TEST_F(ProtocolTest, AMessageClaimedBeyondItsPacketIsBadDataNotTheNextPacket)
{
    // L = 9: session 4, count 1, a message claiming a 6-byte body of which
    // the packet holds none; the next packet's bytes follow.
    Bytes stream = {0xC2, 0xB7, 0x09, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x06, 0x00, 0x05};
    NET::Message next;
    next.GetApplicationLayer().AddMessage(5, NET::Data());
    const Bytes nextPacket = Frame(next);
    stream.insert(stream.end(), nextPacket.begin(), nextPacket.end());
    NET::Message read;
    EXPECT_EQ(Read(stream, read), -1);
    EXPECT_FALSE(read.IsCreated());

    // Layers ending before the packet's end are bad data too.
    Bytes longer = {0xC2, 0xB7, 0x0A, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x05, 0xEE};
    EXPECT_EQ(Read(longer, read), -1);
    // Two packets back to back read one at a time.
    Bytes two = nextPacket;
    two.insert(two.end(), kWorkedPacket.begin(), kWorkedPacket.end());
    ASSERT_EQ(Read(two, read), 13);
    const Bytes rest(two.begin() + 13, two.end());
    EXPECT_EQ(Read(rest, read), 32);
}

TEST_F(ProtocolTest, FramingRefusesARoomTooShort)
{
    const NET::Message message = WorkedMessage();
    for (unsigned int room = 0; room < 32; ++room) {
        SCOPED_TRACE(room);
        Bytes out(room + 1, 0xAA);
        EXPECT_FALSE(protocol->WritePacket(message, reinterpret_cast<char*>(out.data()), room));
        EXPECT_EQ(out[room], 0xAA);
    }
}

// The bodies of a received packet share one block: each must still start on
// its own 16-byte boundary, and bodies taken out of the packet must keep
// their own bytes once the packet, and its block, are gone.
TEST_F(ProtocolTest, ReceivedBodiesAreAlignedAndOutliveTheirPacket)
{
    const std::vector<std::string> texts = {"", "hello", std::string(300, 'x'), std::string(9000, 'y')};
    NET::Message sent;
    for (std::size_t i = 0; i < texts.size(); ++i)
        sent.GetApplicationLayer().AddMessage(
            static_cast<unsigned char>(0x50 + i), NET::Data(static_cast<unsigned int>(texts[i].size()), texts[i].data()));
    const Bytes packet = Frame(sent);

    NET::Data copied, moved, assigned;
    {
        NET::Message received;
        ASSERT_EQ(Read(packet, received), int(packet.size()));
        NET::ApplicationLayer& layer = received.GetApplicationLayer();
        ASSERT_EQ(layer.GetMessageCount(), texts.size());
        for (std::size_t i = 0; i < texts.size(); ++i) {
            SCOPED_TRACE(i);
            const NET::ApplicationLayer::Entry& entry = layer.GetMessages()[i];
            EXPECT_EQ(entry.first, 0x50 + i);
            EXPECT_TRUE(std::string(entry.second.GetBytes(), entry.second.GetSize()) == texts[i]);
            EXPECT_EQ(reinterpret_cast<std::uintptr_t>(entry.second.GetBytes()) % 16, 0u);
        }
        EXPECT_TRUE(layer == sent.GetApplicationLayer());
        copied = layer.GetMessages()[1].second;
        moved = std::move(*layer.GetMutableBody(2));
        EXPECT_EQ(layer.GetMessages()[2].second.GetSize(), 0u);
        // Two bodies of one packet are two bodies, whatever they share.
        assigned = layer.GetMessages()[1].second;
        assigned = layer.GetMessages()[3].second;
    }
    // Blocks of the sizes the packet had, written over, in case its block
    // went to another body.
    std::vector<NET::Data> others;
    for (unsigned int size : {16u, 512u, 1024u, 9200u}) {
        others.push_back(NET::Data::Allocate(size));
        std::memset(others.back().GetWritableBytes(), 'z', size);
    }
    // Compared as truth values: the texts are too long to show.
    EXPECT_TRUE(std::string(copied.GetBytes(), copied.GetSize()) == texts[1]);
    EXPECT_TRUE(std::string(moved.GetBytes(), moved.GetSize()) == texts[2]);
    EXPECT_TRUE(std::string(assigned.GetBytes(), assigned.GetSize()) == texts[3]);
}

TEST_F(ProtocolTest, ALayerParsedTwiceKeepsTheBodiesOfBoth)
{
    const Bytes packet = Frame(WorkedMessage());
    const unsigned int applicationStart = 5 + 2 + 2 + 4;
    NET::ApplicationLayer layer;
    const NET::TransportLayer transport;
    const NET::ApplicationProtocol& codec = protocol->GetApplicationProtocol();
    for (int round = 0; round < 2; ++round)
        ASSERT_EQ(codec.ParseFromHandlerInto(Chars(packet) + applicationStart,
                                             unsigned(packet.size()) - applicationStart, layer, transport, 0),
                  int(packet.size() - applicationStart));
    ASSERT_EQ(layer.GetMessageCount(), 4u);
    const NET::ApplicationLayer worked = WorkedMessage().GetApplicationLayer();
    for (std::size_t i = 0; i < 4; ++i) {
        const NET::Data& body = layer.GetMessages()[i].second;
        const NET::Data& expected = worked.GetMessages()[i % 2].second;
        EXPECT_EQ(std::string(body.GetBytes(), body.GetSize()), std::string(expected.GetBytes(), expected.GetSize()));
    }
}

TEST(MessageTest, HandlesShareTheLayersThatTheLastReleaseDeletes)
{
    NET::Message original;
    EXPECT_FALSE(original.IsCreated());
    EXPECT_EQ(original.GetRefCount(), 0);
    original.GetSessionLayer().SetCorrelator(3);
    EXPECT_EQ(original.GetRefCount(), 1);
    original.SetDiscardFlag(true);
    {
        const NET::Message copy(original);
        EXPECT_EQ(original.GetRefCount(), 2);
        EXPECT_FALSE(copy.GetDiscardFlag());
        EXPECT_EQ(&copy.GetSessionLayer(), &original.GetSessionLayer());
        NET::Message assigned;
        assigned = original;
        EXPECT_TRUE(assigned.GetDiscardFlag());
        EXPECT_EQ(original.GetRefCount(), 3);
        NET::Message& alias = assigned;
        assigned = alias;
        EXPECT_EQ(original.GetRefCount(), 3);
    }
    EXPECT_EQ(original.GetRefCount(), 1);

    NET::RefCountedMessage handle(original, 4);
    const NET::RefCountedMessage copied = handle;
    EXPECT_EQ(copied.GetIndex(), 4u);
    EXPECT_EQ(original.GetRefCount(), 3);
}

TEST(MessageTest, AReleasedPacketComesBackAsANewOneAndAQueuesWorthOfThemIsKept)
{
    // On a thread of its own, whose cache starts empty.
    std::thread([] {
        const NET::TransportLayer freshTransport;
        const NET::SessionLayer freshSession;
        const void* used = nullptr;
        {
            NET::Message packet;
            packet.GetTransportLayer().GetOptions()["Host"] = "example";
            packet.GetTransportLayer().SetLength(40);
            NET::SessionLayer& session = packet.GetSessionLayer();
            session.SetServiceCode("MSd");
            session.SetSequenceNumber(9);
            session.SetCorrelator(7);
            session.SetExtraWord(5);
            for (std::uint32_t entry = 1; entry <= 300; ++entry)
                session.AddEntry(entry);
            session.SetFlag(NET::SessionLayer::kReliableFlag, true);
            packet.GetApplicationLayer().AddMessage(65, NET::Data(3, "abc"));
            used = &packet.GetSessionLayer();
        }
        NET::Message next;
        ASSERT_EQ(&next.GetSessionLayer(), used) << "the block is the released one";
        EXPECT_TRUE(next.GetTransportLayer().GetOptions().empty());
        EXPECT_EQ(next.GetTransportLayer().GetLength(), freshTransport.GetLength());
        EXPECT_TRUE(next.GetSessionLayer() == freshSession);
        EXPECT_EQ(next.GetSessionLayer().GetCountWidth(), 1);
        EXPECT_TRUE(next.GetSessionLayer().GetEntries().empty());
        EXPECT_EQ(next.GetApplicationLayer().GetMessageCount(), 0u);
        EXPECT_TRUE(next.GetApplicationLayer().GetMessages().empty());
        next = NET::Message();

        // Counted on the collector's heap, which a tree built without the
        // collector does not have.
        if (!SYS::GarbageCollector::IsBuiltIn())
            return;
        // A frame's queue of a thousand packets: released, their blocks make
        // the next thousand, with nothing more from the collector.
        std::vector<NET::Message> packets(1000);
        const auto allocatedMaking = [&packets] {
            const std::size_t before = GC_get_total_bytes();
            for (NET::Message& packet : packets)
                packet.Create();
            return GC_get_total_bytes() - before;
        };
        EXPECT_GE(allocatedMaking(), 999 * sizeof(NET::SessionLayer));
        packets.assign(packets.size(), NET::Message());
        EXPECT_LT(allocatedMaking(), 10 * sizeof(NET::SessionLayer));
    }).join();
}

TEST(MessageTest, ClonesCopyTheLayersAndShareBodiesUnlessAskedNotTo)
{
    NET::Message original;
    original.GetSessionLayer().AddEntry(1);
    original.GetSessionLayer().AddEntry(2);
    original.GetApplicationLayer().AddMessage(9, NET::Data(3, "abc"));
    const NET::Data& body = original.GetApplicationLayer().GetMessages()[0].second;

    const NET::Message shallow = original.Clone(false);
    EXPECT_EQ(shallow.GetRefCount(), 1);
    EXPECT_NE(&shallow.GetSessionLayer(), &original.GetSessionLayer());
    EXPECT_TRUE(shallow.GetSessionLayer() == original.GetSessionLayer());
    EXPECT_EQ(shallow.GetApplicationLayer().GetMessages()[0].second.GetBytes(), body.GetBytes());
    EXPECT_EQ(body.GetRefCount(), 2);

    const NET::Message deep = original.Clone(true);
    EXPECT_NE(deep.GetApplicationLayer().GetMessages()[0].second.GetBytes(), body.GetBytes());
    EXPECT_TRUE(deep.GetApplicationLayer() == original.GetApplicationLayer());
    EXPECT_EQ(body.GetRefCount(), 2);
}

TEST(MessageTest, SessionEntryOperationsKeepTheListFlag)
{
    NET::SessionLayer layer;
    std::uint32_t value = 0;
    EXPECT_FALSE(layer.GetFirstEntry(value));
    EXPECT_FALSE(layer.PopLastEntry(value));
    EXPECT_FALSE(layer.PopFirstEntry(value));
    EXPECT_EQ(layer.GetExtraWord(), 0xFFFFFFFFu);

    for (std::uint32_t i = 1; i <= 4; ++i)
        layer.AddEntry(i * 10);
    EXPECT_TRUE(layer.HasFlag(NET::SessionLayer::kListFlag));
    ASSERT_TRUE(layer.GetFirstEntry(value));
    EXPECT_EQ(value, 10u);
    ASSERT_TRUE(layer.PopLastEntry(value));
    EXPECT_EQ(value, 40u);
    ASSERT_TRUE(layer.PopFirstEntry(value));
    EXPECT_EQ(value, 10u);
    EXPECT_EQ(layer.GetEntries(), (std::vector<std::uint32_t>{20, 30}));

    std::list<std::uint32_t> taken{99};
    layer.TakeEntries(taken);
    EXPECT_EQ(taken, (std::list<std::uint32_t>{20, 30}));
    EXPECT_EQ(layer.GetEntryCount(), 0u);
    EXPECT_FALSE(layer.HasFlag(NET::SessionLayer::kListFlag));

    layer.AddEntry(5);
    ASSERT_TRUE(layer.PopLastEntry(value));
    EXPECT_EQ(value, 5u);
    EXPECT_FALSE(layer.HasFlag(NET::SessionLayer::kListFlag));

    layer.SetExtraWord(1);
    EXPECT_TRUE(layer.HasFlag(NET::SessionLayer::kExtraWordFlag));
    layer.ClearExtraWord();
    EXPECT_FALSE(layer.HasFlag(NET::SessionLayer::kExtraWordFlag));
    EXPECT_EQ(NET::SessionLayer::GetNarrowCountLimit(), 255u);
}

TEST(MessageTest, TypesAndServiceCodesAreDescribedForTheLogs)
{
    EXPECT_EQ(NET::DescribeMessageType(0x41), "0x41(\"A\")");
    EXPECT_EQ(NET::DescribeMessageType(0x05), "0x05");
    EXPECT_EQ(NET::DescribeMessageType(0xCE), "0xce");
    EXPECT_EQ(NET::DescribeServiceCode("CLK"), "CLK (0x434C4B)");
    EXPECT_EQ(NET::DescribeServiceCode("A\x01\xFF"), "A.. (0x4101FF)");
    EXPECT_EQ(NET::DescribeServiceCode("\0\0\0"), "");
    NET::SessionLayer layer;
    EXPECT_EQ(NET::DescribeServiceCode(layer.GetServiceCode()), "");
}
