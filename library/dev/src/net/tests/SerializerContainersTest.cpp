/*
 * Checks what the serializer's container functions write and read, calling most of them directly
 * on an archive instead of through a type's serialize method. Expected bodies are strings added up
 * from U32 words; Body turns such a string into NET::Data, Bytes turns one back, and Written
 * collects what a write function adds behind a version word. Reads that start at a container's
 * count leave the version word out. The last test goes through a RefCountedMessage, where the
 * index decides which body is read.
 */
#include "library/dev/src/net/Serializer.h"

#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include <gtest/gtest.h>

#include "library/dev/src/net/Message.h"

namespace {

namespace S = NET::Serializer;

std::string Bytes(const NET::Data& data)
{
    // An empty Data has a null pointer, which std::string must not be given, so an empty literal
    // takes its place; the size is then 0.
    return std::string(data.GetBytes() ? data.GetBytes() : "", data.GetSize());
}

NET::Data Body(const std::string& bytes)
{
    return NET::Data(static_cast<unsigned int>(bytes.size()), bytes.data());
}

// Little-endian words.
std::string U32(std::uint32_t value)
{
    // Each cast keeps the low eight bits: -3 as 0xFFFFFFFD becomes FD FF FF FF.
    return std::string{char(value), char(value >> 8), char(value >> 16), char(value >> 24)};
}

template <class Write>
std::string Written(Write write)
{
    S::OArchive ar;
    S::WriteVersion(0, ar);
    write(ar);
    return Bytes(S::GetData(ar));
}

TEST(SerializerContainersTest, SingleValueConvertersWriteVersionZeroThenTheValue)
{
    NET::Data body;
    S::ToData<unsigned int>(1, body);
    // The explicit length is needed because the literal starts with zeros; without it the string
    // would be empty.
    EXPECT_EQ(Bytes(body), std::string("\0\0\0\0\1\0\0\0", 8));
    // The same Data is used again: the new body replaces the old one and is not appended to it.
    S::ToData<std::string>("ab", body);
    EXPECT_EQ(Bytes(body), U32(0) + U32(2) + "ab");
}

TEST(SerializerContainersTest, MapsGoInAscendingSignedKeyOrderAndS64IsEightAligned)
{
    const std::map<std::int32_t, std::int32_t> map{{2, 7}, {1, 9}, {-3, 4}};
    EXPECT_EQ(Written([&](S::OArchive& ar) { S::WriteMap(std::map<std::int32_t, std::int32_t>{{2, 7}, {1, 9}}, ar); }),
              U32(0) + U32(2) + U32(1) + U32(9) + U32(2) + U32(7));
    // Offset 8 lies behind the version word and the count, so these four bytes are the first key.
    // Compared as unsigned, -3 would be the largest key and come last.
    EXPECT_EQ(Written([&](S::OArchive& ar) { S::WriteMap(map, ar); }).substr(8, 4), U32(std::uint32_t(-3)));

    const std::string s64 = Written([](S::OArchive& ar) {
        S::WriteU8(5, ar);
        S::WriteS64(-2, ar);
    });
    // Version 4, U8 1, padding 3 and S64 8 make 16 bytes.
    ASSERT_EQ(s64.size(), 16u);
    EXPECT_EQ(s64[4], 5);
    EXPECT_EQ(s64.substr(8), std::string(8, '\xFF').replace(0, 1, "\xFE"));
    S::IArchive in(Body(s64));
    S::ReadVersion(in);
    std::uint8_t small = 0;
    std::int64_t wide = 0;
    S::ReadU8(small, in);
    // The reader has to skip the three padding bytes behind the U8 as well, or the value would be
    // put together from the wrong bytes.
    S::ReadS64(wide, in);
    EXPECT_EQ(wide, -2);
}

TEST(SerializerContainersTest, ReadersEmptyTheTargetAndKeepTheFirstOfEqualKeys)
{
    const std::string none = U32(0);
    std::vector<std::int32_t> vector{1, 2};
    std::list<std::uint32_t> list{1};
    std::set<std::uint32_t> set{1};
    std::map<std::int32_t, std::int32_t> map{{1, 1}};
    std::unordered_map<std::int32_t, std::int32_t> hash{{1, 1}};
    // Every target starts with an element, so a reader that only adds to its target would leave it
    // non-empty after a count of 0.
    for (const auto& read : std::vector<std::function<void(S::IArchive&)>>{
             [&](S::IArchive& ar) { S::ReadVector(vector, ar); }, [&](S::IArchive& ar) { S::ReadList(list, ar); },
             [&](S::IArchive& ar) { S::Read(set, ar); }, [&](S::IArchive& ar) { S::ReadMap(map, ar); },
             [&](S::IArchive& ar) { S::ReadHashMap(hash, ar); }}) {
        S::IArchive in(Body(none));
        read(in);
    }
    EXPECT_TRUE(vector.empty());
    EXPECT_TRUE(list.empty());
    EXPECT_TRUE(set.empty());
    EXPECT_TRUE(map.empty());
    EXPECT_TRUE(hash.empty());

    // Key 5 comes with 1 and then with 2; the first entry stays, so the map ends as 5 to 1.
    S::IArchive twice(Body(U32(2) + U32(5) + U32(1) + U32(5) + U32(2)));
    S::ReadMap(map, twice);
    EXPECT_EQ(map, (std::map<std::int32_t, std::int32_t>{{5, 1}}));
    S::IArchive three(Body(U32(3) + U32(3) + U32(4) + U32(3)));
    S::Read(set, three);
    EXPECT_EQ(set, (std::set<std::uint32_t>{3, 4}));
}

// A peer may send a map's keys in any order; the map is the same. A value cut
// short leaves the entries before it and not its own key.
TEST(SerializerContainersTest, MapsReadKeysInAnyOrder)
{
    // Four entries are announced and key 7 comes twice, with 70 and then 71, so three remain and 7
    // keeps 70.
    const std::string entries = U32(4) + U32(7) + U32(70) + U32(std::uint32_t(-2)) + U32(20) + U32(9) + U32(90)
                                + U32(7) + U32(71);
    std::map<std::int32_t, std::int32_t> map;
    std::unordered_map<std::int32_t, std::int32_t> hash;
    S::IArchive forMap(Body(entries)), forHash(Body(entries));
    S::ReadMap(map, forMap);
    S::ReadHashMap(hash, forHash);
    EXPECT_EQ(map, (std::map<std::int32_t, std::int32_t>{{-2, 20}, {7, 70}, {9, 90}}));
    EXPECT_EQ(hash, (std::unordered_map<std::int32_t, std::int32_t>{{-2, 20}, {7, 70}, {9, 90}}));

    // Entries 5 to 50 and 1 to 10 are whole; key 6 has one of its value's four bytes. The map
    // still holds the three entries read above, and they must be gone afterwards too.
    S::IArchive cut(Body(U32(3) + U32(5) + U32(50) + U32(1) + U32(10) + U32(6) + "\x01"));
    EXPECT_THROW(S::ReadMap(map, cut), S::Exception);
    EXPECT_EQ(map, (std::map<std::int32_t, std::int32_t>{{1, 10}, {5, 50}}));
}

TEST(SerializerContainersTest, AShortContainerThrowsItsTextAndKeepsWhatWasRead)
{
    std::vector<std::int32_t> vector;
    // The count of 3 is read in full and the third element is missing, so the text names the
    // element type and not the vector.
    S::IArchive in(Body(U32(3) + U32(10) + U32(11)));
    try {
        S::ReadVector(vector, in);
        ADD_FAILURE() << "no exception";
    } catch (const S::Exception& error) {
        EXPECT_STREQ(error.what(), "Read Failed: S32");
    }
    EXPECT_EQ(vector, (std::vector<std::int32_t>{10, 11}));

    // A huge count reserves nothing and ends at the first missing element.
    S::IArchive huge(Body(U32(0xFFFFFFFF) + U32(1)));
    std::set<std::uint32_t> set;
    EXPECT_THROW(S::Read(set, huge), S::Exception);
    EXPECT_EQ(set, std::set<std::uint32_t>{1});

    const struct
    {
        std::function<void(S::IArchive&)> read;
        const char* text;
    } counts[] = {
        {[](S::IArchive& ar) { std::vector<std::int32_t> v; S::ReadVector(v, ar); }, "Read Failed: std::vector"},
        {[](S::IArchive& ar) { std::list<std::uint32_t> v; S::ReadList(v, ar); }, "Read Failed: std::list"},
        {[](S::IArchive& ar) { std::set<std::uint32_t> v; S::Read(v, ar); }, "Read Failed: std::set"},
        {[](S::IArchive& ar) { std::map<std::int32_t, std::int32_t> v; S::ReadMap(v, ar); }, "Read Failed: std::map"},
        {[](S::IArchive& ar) { std::unordered_map<std::int32_t, std::int32_t> v; S::ReadHashMap(v, ar); },
         "Read Failed: std::hash_map"},
        {[](S::IArchive& ar) { std::int64_t v; S::ReadS64(v, ar); }, "Read Failed: S64"},
        {[](S::IArchive& ar) { S::ReadVersion(ar); }, "Read Failed: Version not found"},
    };
    for (const auto& row : counts) {
        SCOPED_TRACE(row.text);
        // Two bytes are too few for each row: a count or a version word takes four, an S64 eight.
        // The container readers therefore fail on the count and name the container.
        S::IArchive shortBody(Body("\x01\x02"));
        try {
            row.read(shortBody);
            ADD_FAILURE() << "no exception";
        } catch (const S::Exception& error) {
            EXPECT_STREQ(error.what(), row.text);
        }
    }
}

TEST(SerializerContainersTest, MessageReadersNeedACurrentEntry)
{
    NET::Message packet;
    NET::Data body;
    S::ToData<unsigned int>(77, body);
    packet.GetApplicationLayer().AddMessage(9, body);
    // The second entry has no bytes, not even a version word. That is enough for Empty, while
    // reading a number from it throws.
    packet.GetApplicationLayer().AddMessage(10, NET::Data());

    NET::RefCountedMessage message(packet, 0);
    unsigned int value = 0;
    NET::Empty empty;
    EXPECT_TRUE(message.Read(value));
    EXPECT_EQ(value, 77u);
    EXPECT_TRUE(message.Read(empty));

    message.SetIndex(1);
    EXPECT_THROW(message.Read(value), S::Exception);
    EXPECT_TRUE(message.Read(empty));

    // There are two entries, so index 2 is past the end: Read returns false instead of throwing,
    // and the 5 shows that the target is left alone.
    message.SetIndex(2);
    value = 5;
    EXPECT_FALSE(message.Read(value));
    EXPECT_EQ(value, 5u);
    EXPECT_FALSE(message.Read(empty));
}

} // namespace
