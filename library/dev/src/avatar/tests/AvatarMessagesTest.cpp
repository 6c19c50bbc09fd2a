/*
 * Pins the byte layout of the avatar messages and what their readers do with short, repeated or
 * oversized input. Messages are encoded with BodyOf and read back with Decode, while BodyWriter
 * builds bodies by hand, version first. ReadFailure turns a failed read into its text, which names
 * the kind of value that ran out, so a test can tell a missing count from a missing element.
 */
#include "library/dev/src/avatar/AvatarMessages.h"

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "library/dev/src/avatar/tests/support/AvatarHub.h"
#include "library/dev/src/net/Serializer.h"

namespace {

using AVATARTEST::BodyOf;
using AVATARTEST::Decode;

// A body written field by field, for readers fed what a peer could send.
class BodyWriter
{
public:
    explicit BodyWriter(unsigned int version) { NET::Serializer::WriteVersion(version, ar); }
    template <class T>
    BodyWriter& operator<<(const T& value)
    {
        // The C++ type picks the width on the wire, so callers spell out the type of a number, as
        // in std::uint32_t{3}.
        NET::Serializer::Write(value, ar);
        return *this;
    }
    std::string Bytes()
    {
        const NET::Data data = NET::Serializer::GetData(ar);
        return std::string(data.GetBytes(), data.GetSize());
    }

private:
    NET::Serializer::OArchive ar;
};

// Returns "" when the read succeeds; exceptions of other types pass through and fail the test.
std::string ReadFailure(const std::string& bytes, void (*read)(const std::string&))
{
    try {
        read(bytes);
    } catch (const NET::Serializer::Exception& error) {
        return error.what();
    }
    return "";
}

TEST(AvatarMessagesTest, RequestBodiesHaveTheirWireSizes)
{
    // Version, correlator, value, two empty maps, empty name, flag, 3 bytes of padding, extra.
    EXPECT_EQ(BodyOf(MESSAGE::ExperienceMessage()).size(), 32u);

    MESSAGE::DeleteAvatarRecord deletion;
    deletion.avatarId = 7;
    deletion.correlator = 9;
    // Two little-endian U32 follow the version, avatarId before correlator. The length 12 is given
    // because the literal would otherwise end at its first zero byte.
    EXPECT_EQ(BodyOf(deletion), std::string("\x01\0\0\0\x07\0\0\0\x09\0\0\0", 12));

    MESSAGE::ChangeLookMessage look;
    look.avatarId = 2;
    look.hair = "H";
    look.head = "";
    const auto decoded = Decode<MESSAGE::ChangeLookMessage>(BodyOf(look));
    EXPECT_EQ(decoded.hair, "H");
    // Version, id, "H" (length and one byte, padded to 8), "" (its length), two U32 and a float.
    EXPECT_EQ(BodyOf(look).size(), 4u + 4u + 8u + 4u + 4u + 4u + 4u);
}

TEST(AvatarMessagesTest, TreeStatesPackLeastSignificantBitFirst)
{
    // Character i maps to bit i % 8 of byte i / 8: "10100000" sets bits 0 and 2, 1 + 4 = 0x05, and
    // a ninth character starts a second byte. The x counts as a 0 but still takes its place.
    const struct
    {
        const char* bits;
        std::vector<std::uint8_t> bytes;
    } rows[] = {
        {"", {}},
        {"1", {0x01}},
        {"000000001", {0x00, 0x01}},
        {"10100000", {0x05}},
        {"111111111", {0xFF, 0x01}},
        {"0000000x1", {0x00, 0x01}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.bits);
        EXPECT_EQ(MESSAGE::PackTreeState(row.bits), row.bytes);
    }
}

TEST(AvatarMessagesTest, ActivityStatisticsEndingAfterTheTalentPointsFailOnTheVector)
{
    MESSAGE::ActivityStatisticsMessage fresh;
    EXPECT_EQ(fresh.level, 1u);
    BodyWriter body(0);
    body << std::uint32_t{5} << std::uint32_t{3} << std::uint32_t{40} << std::uint32_t{0} << std::uint32_t{0}
         << std::uint16_t{0} << std::uint16_t{0} << std::uint16_t{0} << std::uint32_t{12};
    // The body stops where the vector's count is due, so the error names the vector and not a U32.
    EXPECT_EQ(ReadFailure(body.Bytes(), [](const std::string& b) { Decode<MESSAGE::ActivityStatisticsMessage>(b); }),
              "Read Failed: std::vector");

    MESSAGE::ActivityStatisticsMessage full;
    full.correlator = 5;
    full.level = 3;
    full.talentTreeState = {1, 2};
    full.numberOfTrickSlots = 4;
    const auto read = Decode<MESSAGE::ActivityStatisticsMessage>(BodyOf(full));
    EXPECT_EQ(read.talentTreeState, (std::vector<std::uint8_t>{1, 2}));
    EXPECT_EQ(read.numberOfTrickSlots, 4u);
}

TEST(AvatarMessagesTest, SetsCollapseRepeatedIdsAndSequencesKeepThem)
{
    BodyWriter set(0);
    // A leading U32, a count of 3, then the ids 3, 1, 3. Both messages read these same bytes.
    set << std::uint32_t{8} << std::uint32_t{3} << std::uint32_t{3} << std::uint32_t{1} << std::uint32_t{3};
    const std::string bytes = set.Bytes();
    EXPECT_EQ(Decode<MESSAGE::AvatarIdListMessage>(bytes).avatarIds, (std::set<std::uint32_t>{1, 3}));
    EXPECT_EQ(Decode<MESSAGE::AvatarListReply>(bytes).avatarIds, (std::vector<std::uint32_t>{3, 1, 3}));

    // A count far beyond the bytes fails on the first missing element.
    BodyWriter huge(0);
    huge << std::uint32_t{8} << std::uint32_t{0xFFFFFFF0};
    EXPECT_EQ(ReadFailure(huge.Bytes(), [](const std::string& b) { Decode<MESSAGE::AvatarListReply>(b); }),
              "Read Failed: U32");
}

TEST(AvatarMessagesTest, LearnResultsReadTheirGainsFromVersionOne)
{
    MESSAGE::ExperienceDetails details;
    details.techniques[7].level = 4;
    BodyWriter v0(0);
    // The last U32 would be the count of characteristics in version 1. A version 0 read stops
    // before it, so the maps stay empty and the unread bytes raise no error.
    v0 << std::uint32_t{3} << details << details << std::uint32_t{1};
    const auto old = Decode<MESSAGE::LearnResultMessage>(v0.Bytes());
    EXPECT_EQ(old.id, 3u);
    EXPECT_EQ(old.newDetails.techniques.at(7).level, 4u);
    EXPECT_TRUE(old.characteristics.empty());
    EXPECT_TRUE(old.domains.empty());

    // The gain: three S32, the bonuses, then the experience table.
    BodyWriter v1(1);
    // After the two details: one characteristic with key 7, level 2, XP 10 and given XP 25; one
    // bonus of type 1 and boost 5; one table entry, 3 to 300; and a count of 0 domains.
    v1 << std::uint32_t{3} << details << details << std::uint32_t{1} << std::int32_t{7} << std::int32_t{2}
       << std::int32_t{10} << std::int32_t{25} << std::uint32_t{1} << std::int32_t{1} << std::int32_t{5} << true
       << std::uint32_t{1} << std::int32_t{3} << std::int32_t{300} << std::uint32_t{0};
    const auto result = Decode<MESSAGE::LearnResultMessage>(v1.Bytes());
    ASSERT_EQ(result.characteristics.count(7), 1u);
    const MESSAGE::CharacteristicExperience& gain = result.characteristics.at(7);
    EXPECT_EQ(gain.initialLevel, 2);
    EXPECT_EQ(gain.initialXP, 10);
    EXPECT_EQ(gain.givenXP, 25);
    ASSERT_EQ(gain.bonuses.size(), 1u);
    EXPECT_EQ(gain.bonuses[0].type, MESSAGE::BOOST_ITEM);
    EXPECT_EQ(gain.bonuses[0].xpBoost, 5);
    EXPECT_TRUE(gain.bonuses[0].hasBeenGiven);
    EXPECT_EQ(gain.xpTable, (std::map<std::int32_t, std::int32_t>{{3, 300}}));
    EXPECT_TRUE(result.domains.empty());

    BodyWriter noTechniques(0);
    noTechniques << std::uint32_t{3} << std::uint32_t{1} << std::uint32_t{0} << std::uint32_t{0} << std::uint32_t{0}
                 << std::uint32_t{1} << std::uint32_t{0} << std::uint32_t{0} << std::uint32_t{0};
    // The bytes run out where a map's count is due, so the error names the map.
    EXPECT_EQ(ReadFailure(noTechniques.Bytes(), [](const std::string& b) { Decode<MESSAGE::LearnResultMessage>(b); }),
              "Read Failed: std::hash_map");
}

TEST(AvatarMessagesTest, AFailureCodeMissingFromItsBodyReadsAsZero)
{
    BodyWriter idOnly(0);
    // Unlike the short bodies above, one that ends before the code is accepted without an
    // exception.
    idOnly << std::uint32_t{3};
    const auto failure = Decode<MESSAGE::ExperienceFailedMessage>(idOnly.Bytes());
    EXPECT_EQ(failure.id, 3u);
    EXPECT_EQ(failure.code, 0);

    MESSAGE::ExperienceFailedMessage written;
    written.id = 4;
    written.code = -2;
    EXPECT_EQ(Decode<MESSAGE::ExperienceFailedMessage>(BodyOf(written)).code, -2);
}

} // namespace
