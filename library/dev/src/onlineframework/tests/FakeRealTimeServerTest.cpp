/*
 * Checks that the fake server's packet decoder understands what the client's default protocol
 * stack writes. A packet with two messages is framed by the real protocol and decoded by the fake,
 * then cut short or altered. This pins three kinds of result: the number of bytes consumed, 0 for
 * a packet still incomplete and -1 for bytes that cannot be one.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "library/dev/src/net/Message.h"
#include "library/dev/src/net/Protocol.h"
#include "library/dev/src/onlineframework/testing/FakeRealTimeServer.h"

namespace {

using OnlineFramework::Testing::FakeRealTimeServer;
using OnlineFramework::Testing::RealTimePacket;

// A packet as the client's default stack frames it.
std::string Framed(NET::Message& packet)
{
    const std::unique_ptr<NET::Protocol> protocol = NET::Protocol::CreateDefault();
    std::string bytes(protocol->GetPacketSize(packet), '\0');
    EXPECT_TRUE(protocol->WritePacket(packet, &bytes[0], static_cast<unsigned int>(bytes.size())));
    return bytes;
}

TEST(FakeRealTimeServerTest, ItsDecoderReadsTheClientsFraming)
{
    NET::Message packet;
    packet.GetSessionLayer().SetServiceCode("LIS");
    packet.GetSessionLayer().SetCorrelator(9);
    packet.GetApplicationLayer().AddMessage(113, NET::Data(3, "abc"));
    packet.GetApplicationLayer().AddMessage(206, NET::Data());
    const std::string bytes = Framed(packet);

    // The two messages come out as two entries in the order they were added, and the empty body
    // still gives an entry.
    std::vector<RealTimePacket> out;
    ASSERT_EQ(FakeRealTimeServer::DecodePacket(bytes.data(), bytes.size(), out), static_cast<int>(bytes.size()));
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].serviceCode, "LIS");
    EXPECT_EQ(out[0].correlator, 9u);
    EXPECT_EQ(out[0].type, 113);
    EXPECT_EQ(out[0].body, "abc");
    EXPECT_EQ(out[1].type, 206);
    EXPECT_EQ(out[1].body, "");

    // Cut anywhere: not yet a packet; another magic: not one at all.
    for (std::size_t size = 0; size < bytes.size(); ++size) {
        SCOPED_TRACE(size);
        std::vector<RealTimePacket> none;
        EXPECT_EQ(FakeRealTimeServer::DecodePacket(bytes.data(), size, none), 0);
        EXPECT_TRUE(none.empty());
    }
    std::string other = bytes;
    other[0] = 0;
    std::vector<RealTimePacket> none;
    EXPECT_EQ(FakeRealTimeServer::DecodePacket(other.data(), other.size(), none), -1);
    // A length that ends inside a message.
    std::string shorter = bytes;
    // Lowering the length and passing one byte less keeps the two in step: the packet looks
    // complete but its last message is cut, hence -1 and not 0.
    shorter[2] = static_cast<char>(shorter[2] - 1);
    EXPECT_EQ(FakeRealTimeServer::DecodePacket(shorter.data(), shorter.size() - 1, none), -1);
    EXPECT_TRUE(none.empty());
}

} // namespace
