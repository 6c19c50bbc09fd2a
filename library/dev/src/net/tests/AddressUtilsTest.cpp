/*
 * Checks the address helpers: host name lookup, TXT record parsing, matching an address against a
 * list, and finding an adapter's hardware address. The parser is fed DNS answers assembled byte by
 * byte in memory, so those cases need no name server. The hardware address case compares the
 * helper with what the running system reports, and is skipped on a machine that has just a
 * loopback adapter.
 */
#include "library/dev/src/net/AddressUtils.h"

#include <fstream>
#include <string>
#include <vector>

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>

#include <gtest/gtest.h>

#include "library/dev/src/testsupport/LogCapture.h"

namespace {

// A DNS answer: header, one question, then the given resource records.
class AnswerBuilder
{
public:
    // Starts with the 12-byte DNS header, which announces one question and no answers yet,
    // followed by that question: a name, type 16 (TXT) and class 1 (internet).
    AnswerBuilder()
    {
        bytes = {0x12, 0x34, 0x81, 0x80, 0, 1, 0, 0, 0, 0, 0, 0};
        Name();
        Short(16);
        Short(1);
    }

    AnswerBuilder& Record(std::uint16_t type, const std::vector<std::uint8_t>& data)
    {
        // Low byte of the header's answer count, which has to match the records appended. The high
        // byte stays 0, so up to 255 records fit.
        ++bytes[7];
        Name();
        Short(type);
        Short(1);
        // The record's time to live, 60 seconds in four bytes.
        bytes.insert(bytes.end(), {0, 0, 0, 60});
        Short(std::uint16_t(data.size()));
        bytes.insert(bytes.end(), data.begin(), data.end());
        return *this;
    }

    // Encodes TXT data, where a length byte precedes each string: "first" becomes 5 and then its
    // five letters. A string can therefore hold at most 255 bytes.
    static std::vector<std::uint8_t> Strings(const std::vector<std::string>& texts)
    {
        std::vector<std::uint8_t> data;
        for (const std::string& text : texts) {
            data.push_back(std::uint8_t(text.size()));
            data.insert(data.end(), text.begin(), text.end());
        }
        return data;
    }

    std::vector<std::uint8_t> bytes;

private:
    // A DNS name is a run of labels, each after its length, closed by a zero byte. It is written
    // out in full each time, without compression pointers.
    void Name() { bytes.insert(bytes.end(), {3, 'l', 'u', 'm', 4, 't', 'e', 's', 't', 0}); }
    // DNS numbers are big-endian: 16 is written as 0, 16.
    void Short(std::uint16_t value)
    {
        bytes.push_back(std::uint8_t(value >> 8));
        bytes.push_back(std::uint8_t(value));
    }
};

} // namespace

TEST(AddressUtilsTest, HostNamesResolveToEveryAddressWithThePort)
{
    const std::vector<ACE_INET_Addr> local = NET::ResolveHostAddresses("localhost", 4242);
    ASSERT_FALSE(local.empty());
    bool loopback = false;
    for (const ACE_INET_Addr& address : local) {
        EXPECT_EQ(address.get_port_number(), 4242);
        // The name may resolve to several addresses, so it is enough that one of them is the IPv4
        // loopback.
        loopback |= address.get_ip_address() == INADDR_LOOPBACK;
    }
    EXPECT_TRUE(loopback);

    const std::vector<ACE_INET_Addr> numeric = NET::ResolveHostAddresses("127.0.0.1", 80);
    ASSERT_EQ(numeric.size(), 1u);
    EXPECT_EQ(numeric[0].get_ip_address(), ACE_UINT32(INADDR_LOOPBACK));

    // Refused by the resolver itself, without a query leaving the machine.
    EXPECT_TRUE(NET::ResolveHostAddresses("no such host..invalid", 80).empty());
}

// The second string of the first record, the address record of type 1 and the empty TXT record
// must all leave no trace in the result.
TEST(AddressUtilsTest, TxtRecordsJoinTheFirstStringOfEach)
{
    const AnswerBuilder answer = AnswerBuilder()
                                     .Record(16, AnswerBuilder::Strings({"first", "ignored"}))
                                     .Record(1, {127, 0, 0, 1})
                                     .Record(16, {})
                                     .Record(16, AnswerBuilder::Strings({"-second"}));
    std::string text;
    ASSERT_TRUE(NET::ParseTXTRecords(answer.bytes.data(), int(answer.bytes.size()), text));
    EXPECT_EQ(text, "first-second");

    // A string length beyond its record keeps to the record.
    const AnswerBuilder overlong = AnswerBuilder().Record(16, {9, 'a', 'b'});
    text.clear();
    ASSERT_TRUE(NET::ParseTXTRecords(overlong.bytes.data(), int(overlong.bytes.size()), text));
    EXPECT_EQ(text, "ab");

    // The last record announces 8 bytes, a length byte and "-second", and the cut leaves 5 of
    // them. The 5-byte input after it is shorter than the DNS header.
    std::vector<std::uint8_t> truncated = answer.bytes;
    truncated.resize(truncated.size() - 3);
    EXPECT_FALSE(NET::ParseTXTRecords(truncated.data(), int(truncated.size()), text));
    EXPECT_FALSE(NET::ParseTXTRecords(answer.bytes.data(), 5, text));
}

TEST(AddressUtilsTest, AFailedTxtQueryIsLoggedAndEmpty)
{
    // The capture has to exist before the query runs, or the error line would be missed.
    TST::LogCapture capture;
    // A label longer than 63 bytes: the query cannot even be built.
    const std::string domain = std::string(70, 'a') + ".invalid";
    EXPECT_EQ(NET::GetTXTRecordFromDNS(domain), "");
    EXPECT_TRUE(capture.Contains("GetTXTRecordFromDNS: DNS query for domain" + domain + " failed with errorCode :3",
                                 "ERROR", "Quarrow.NET"))
        << capture.Dump();
}

TEST(AddressUtilsTest, AnAddressMatchesWithoutItsPort)
{
    const ACE_INET_Addr address(static_cast<u_short>(8080), "10.1.2.3");
    EXPECT_TRUE(NET::ContainIp(address, {"192.168.0.1", "10.1.2.3"}));
    EXPECT_FALSE(NET::ContainIp(address, {"10.1.2.30", "10.1.2.3:8080"}));
    EXPECT_FALSE(NET::ContainIp(address, {}));
}

TEST(AddressUtilsTest, HardwareAddressesBelongToTheAdapterHoldingTheAddress)
{
    // This address comes from a block reserved for documentation, so no adapter is expected to
    // hold it, and the result is 0.
    EXPECT_EQ(NET::GetMacAddressForIp(ACE_INET_Addr(static_cast<u_short>(0), "192.0.2.77")), 0u);
    // The loopback adapter has an all-zero hardware address.
    EXPECT_EQ(NET::GetMacAddressForIp(ACE_INET_Addr(static_cast<u_short>(0), "127.0.0.1")), 0u);

    // Compared with what the system shows of the first other adapter, if any.
    ifaddrs* list = nullptr;
    ASSERT_EQ(getifaddrs(&list), 0);
    std::string name;
    std::string ip;
    for (const ifaddrs* entry = list; entry; entry = entry->ifa_next) {
        // An adapter without an address has a null ifa_addr, so that is tested before the family
        // is read.
        if (entry->ifa_addr && entry->ifa_addr->sa_family == AF_INET && !(entry->ifa_flags & IFF_LOOPBACK)) {
            char text[INET_ADDRSTRLEN];
            inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(entry->ifa_addr)->sin_addr, text, sizeof text);
            name = entry->ifa_name;
            ip = text;
            break;
        }
    }
    // The name and address were copied into strings above, because the entries are gone after this
    // call.
    freeifaddrs(list);
    if (name.empty())
        GTEST_SKIP() << "no adapter but the loopback";
    std::ifstream file("/sys/class/net/" + name + "/address");
    std::string shown;
    std::getline(file, shown);
    std::uint64_t expected = 0;
    // Takes two hex digits, skips the colon and shifts them in from the right: "00:1b:2c" gives
    // 0x1b, then 0x1b2c.
    for (std::size_t i = 0; i + 1 < shown.size(); i += 3)
        expected = (expected << 8) | std::stoul(shown.substr(i, 2), nullptr, 16);
    EXPECT_EQ(NET::GetMacAddressForIp(ACE_INET_Addr(static_cast<u_short>(0), ip.c_str())), expected) << name;
}
