/*
 * Checks the byte layout of zone messages and how they read back. Bodies come from the fixtures'
 * writers, either at a message's own version or under an older version word; ReadAt looks at raw
 * offsets and Decode runs the real reader. Together the tests fix three things: where fields lie,
 * which fields an older version leaves at their defaults, and that a short or lying body throws.
 */
#include "library/dev/src/zonemanagement/ZoneMessages.h"

#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "library/dev/src/net/Serializer.h"
#include "library/dev/src/zonemanagement/tests/support/ZoneFixtures.h"

namespace {

using ZONETEST::BodyAtVersion;
using ZONETEST::BodyOf;

// Copies the bytes out because an offset need not be aligned for T. The value is taken in the
// host's byte order and the offset is not checked, so the tests assert a body's size before
// reading deep into it.
template <class T>
T ReadAt(const std::string& bytes, std::size_t offset)
{
    T value;
    std::memcpy(&value, bytes.data() + offset, sizeof value);
    return value;
}

// The reader fills a default-made value, so fields that a version does not bring keep their
// defaults. A body that ends early throws NET::Serializer::Exception.
template <class T>
T Decode(const std::string& bytes)
{
    T value;
    NET::Serializer::FromData(NET::Data(static_cast<unsigned int>(bytes.size()), bytes.data()), value);
    return value;
}

TEST(ZoneMessagesTest, WritersLayTheirVersionAndFieldsWhereThePeersReadThem)
{
    ZoneMessages::SpawnMessage spawn;
    spawn.partition = 9;
    spawn.position = SPM::V3d(1, 2, 3);
    const std::string spawnBytes = BodyOf(spawn);
    // Version, partition, six floats, seven empty lists, an empty string, false.
    ASSERT_EQ(spawnBytes.size(), 65u);
    EXPECT_EQ(ReadAt<std::uint32_t>(spawnBytes, 0), 3u);
    EXPECT_EQ(ReadAt<std::uint32_t>(spawnBytes, 4), 9u);
    EXPECT_EQ(ReadAt<float>(spawnBytes, 8), 1.0f);
    EXPECT_EQ(ReadAt<float>(spawnBytes, 16), 3.0f);
    EXPECT_EQ(spawnBytes.back(), '\0');

    ZoneMessages::ExitMessage exit;
    exit.avatarId = 5;
    // Eight different bytes, so that a shifted or swapped one cannot go unnoticed. The value is
    // the last field: 32 + 8 = 40.
    exit.value = 0x0102030405060708ull;
    const std::string exitBytes = BodyOf(exit);
    ASSERT_EQ(exitBytes.size(), 40u);
    EXPECT_EQ(ReadAt<std::uint32_t>(exitBytes, 0), 2u);
    EXPECT_EQ(ReadAt<std::uint32_t>(exitBytes, 4), 5u);
    EXPECT_EQ(ReadAt<std::uint64_t>(exitBytes, 32), 0x0102030405060708ull);

    ZoneMessages::ChangeInstanceMessage change;
    change.instanceId = 77;
    change.targetInstanceId = 78;
    const std::string changeBytes = BodyOf(change);
    // Two eight-byte ids at 8 and 16 close the body; the first word, the version, is 0 for this
    // message.
    ASSERT_EQ(changeBytes.size(), 24u);
    EXPECT_EQ(ReadAt<std::uint32_t>(changeBytes, 0), 0u);
    EXPECT_EQ(ReadAt<std::uint64_t>(changeBytes, 8), 77u);
    EXPECT_EQ(ReadAt<std::uint64_t>(changeBytes, 16), 78u);

    EXPECT_EQ(ReadAt<std::uint32_t>(BodyOf(ZoneMessages::AvatarSpawnMessage()), 0), 13u);
    EXPECT_EQ(ReadAt<std::uint32_t>(BodyOf(ZoneMessages::ChangeZoneMessage()), 0), 3u);
    EXPECT_EQ(ReadAt<std::uint32_t>(BodyOf(ZoneMessages::EmoteMessage()), 0), 2u);
}

TEST(ZoneMessagesTest, ReadersTakeLaterFieldsOnlyFromTheVersionThatBroughtThem)
{
    ZoneMessages::AvatarSpawnMessage record;
    record.avatarId = 7;
    record.characteristics.name = "Ada";
    record.characteristics.titleCode = "T";
    record.characteristics.nationality = "FR";
    record.instanceCode = "ABC";
    record.items = {3, 1};
    // Set against its default of true, so that the round trip shows the flag was really read and
    // not just left alone.
    record.peerSpawn = false;
    record.club.id = 4;
    record.club.texts.shapeColor = "red";

    const auto current = Decode<ZoneMessages::AvatarSpawnMessage>(BodyOf(record));
    EXPECT_EQ(current.avatarId, 7u);
    EXPECT_EQ(current.characteristics.name, "Ada");
    EXPECT_EQ(current.characteristics.nationality, "FR");
    EXPECT_EQ(current.instanceCode, "ABC");
    EXPECT_EQ(current.items, (std::set<std::uint32_t>{1, 3}));
    EXPECT_EQ(current.club.texts.shapeColor, "red");
    EXPECT_FALSE(current.peerSpawn);

    // Version 9: no peer-spawn flag, characteristics without the version-12 fields.
    const auto older = Decode<ZoneMessages::AvatarSpawnMessage>(BodyAtVersion(record, 9));
    EXPECT_EQ(older.characteristics.titleCode, "T");
    EXPECT_EQ(older.characteristics.nationality, "");
    // The record said false, but version 9 does not bring the flag, so the default of true
    // remains. The items still come out right, so the reader has kept its place in the body.
    EXPECT_TRUE(older.peerSpawn);
    EXPECT_EQ(older.items, (std::set<std::uint32_t>{1, 3}));

    ZoneMessages::SpawnAckMessage ack;
    ack.instanceId = 12;
    ack.instanceCode = "ABC";
    // 256 does not fit one byte: a zone id narrowed on the way would come back as 0.
    ack.zoneId = 256;
    ack.spawnAckValue = 99;
    EXPECT_EQ(Decode<ZoneMessages::SpawnAckMessage>(BodyAtVersion(ack, 2)).spawnAckValue, 99u);
    const auto firstAck = Decode<ZoneMessages::SpawnAckMessage>(BodyAtVersion(ack, 1));
    // The value 99 belongs to version 2. Under version 1 it stays 0 while the earlier fields are
    // still read.
    EXPECT_EQ(firstAck.spawnAckValue, 0u);
    EXPECT_EQ(firstAck.zoneId, 256);

    ZoneMessages::EmoteMessage emote;
    emote.emoteId = 3;
    emote.looping = true;
    EXPECT_TRUE(Decode<ZoneMessages::EmoteMessage>(BodyOf(emote)).looping);
    EXPECT_FALSE(Decode<ZoneMessages::EmoteMessage>(BodyAtVersion(emote, 1)).looping);
}

TEST(ZoneMessagesTest, ACutBodyFailsOnTheFirstMissingValue)
{
    ZoneMessages::ChangeDataMessage data;
    const std::string bytes = BodyOf(data);
    try {
        // Ten bytes are two whole words and half of a third, so the third read is the one that
        // fails.
        Decode<ZoneMessages::ChangeDataMessage>(bytes.substr(0, 10));
        FAIL() << "no exception";
    } catch (const NET::Serializer::Exception& error) {
        EXPECT_STREQ(error.what(), "Read Failed: U32");
    }
    // A count far beyond the bytes present fails without allocating for it.
    std::string exitBytes = BodyOf(ZoneMessages::ExitMessage());
    // Offset 24 of an empty exit body holds a list count. Four 0xff bytes make it 4294967295 in
    // either byte order, while only 12 bytes follow it.
    exitBytes.replace(24, 4, std::string(4, '\xff'));
    EXPECT_THROW(Decode<ZoneMessages::ExitMessage>(exitBytes), NET::Serializer::Exception);
}

} // namespace
