/*
 * Checks how the ranking message sent after a match is decoded from a versioned body, written back
 * and turned into Lua tables. Ranking builds a body for a chosen version, Read decodes it, and
 * ToLua publishes the result as the Lua global t, which the tests query with Lua expressions.
 * Later versions append fields, so an older body must leave those at their defaults. The bimap
 * that supplies names for the Lua tables is static, and the fixture clears it after each test.
 */
#include "library/dev/src/nfw/AfterMatchRecords.h"

#include <functional>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "library/dev/src/msg/AvatarCharacteristicsMessage.h"
#include "library/dev/src/nfw/MatchMessages.h"
#include "library/dev/src/nfw/testing/BodyBuilder.h"
#include "library/dev/src/nfw/tests/support/LuaTables.h"
#include "library/dev/src/testsupport/LogCapture.h"

namespace {

using NFW::Common::HealthState;
using NFW::Common::RankingAndAttributeMessage;
using NFWTEST::BodyBuilder;

// Appends eight consecutive numbers from base, then a technique table that is empty or holds one
// entry under id 1. With base 20 the numbers are 20 to 27, and of the entry's values 4, 5, 6, 7
// the reader returns 5 as progression.
void Details(BodyBuilder& body, std::uint32_t base, bool withTechnique)
{
    for (std::uint32_t i = 0; i < 8; ++i)
        body.U32(base + i);
    if (withTechnique)
        body.U32(1).U32(1).U32(4).U32(5).U32(6).U32(7);
    else
        body.U32(0);
}

// A learn map with one entry: id, three values, one bonus, one XP level.
void LearnMap(BodyBuilder& body, std::int32_t id, std::int32_t bonusType)
{
    body.U32(1).S32(id).S32(2).S32(30).S32(40).U32(1).S32(bonusType).S32(5).Bool(true).U32(1).S32(3).S32(300);
}

void Health(BodyBuilder& body, std::int32_t current, std::int32_t state)
{
    body.S32(current).S32(100).F64(1.5).S32(state).F64(0.25);
}

// A body of the given version as the server writes it: one reward of type
// `rewardType`, the learn results and, as the version allows, the rest.
BodyBuilder Ranking(std::uint32_t version, std::int32_t rewardType = 2, std::int32_t healthState = 3)
{
    BodyBuilder body;
    body.U32(version);
    body.S32(-10).U32(1).S32(20).U32(2).S32(30).U32(3).S32(40).U32(4);
    body.U32(100).U32(11).U32(12).U32(13).U32(14).U32(15);
    body.U32(1).String("match").U32(1);
    // The id needs more than 32 bits: 0x100000002 is 4294967298, and a reader that cut it short
    // would return 2.
    body.S32(rewardType).String("HAT").S32(2).S64(0x100000002LL).S32(9);
    body.U32(0).U32(0);
    body.U32(77);
    Details(body, 10, false);
    Details(body, 20, true);
    // A version keeps the fields of the one before and appends its own, so version 3 has the two
    // learn maps, the gain of -5 and both health blocks.
    if (version >= 1) {
        LearnMap(body, 1, 1);
        LearnMap(body, 3, 4);
    }
    if (version >= 2)
        body.S32(-5);
    if (version >= 3) {
        Health(body, 80, 0);
        Health(body, 60, healthState);
    }
    return body;
}

RankingAndAttributeMessage Read(const NET::Data& body)
{
    RankingAndAttributeMessage ranking;
    EXPECT_TRUE(NFW::Common::ReadRankingAndAttribute(NFWTEST::Packet({{217, body}}), 0, ranking));
    return ranking;
}

// Returns the text of the serializer exception, or an empty string when the read ends without one,
// so a test that expects a text fails if the body is accepted.
std::string ReadFailure(const NET::Data& body)
{
    try {
        RankingAndAttributeMessage ranking;
        NFW::Common::ReadRankingAndAttribute(NFWTEST::Packet({{217, body}}), 0, ranking);
    } catch (const NET::Serializer::Exception& exception) {
        return exception.what();
    }
    return "";
}

class RankingAndAttributeTest : public ::testing::Test
{
protected:
    // The bimap outlives the fixture. Without this step, a test that expects it to be missing
    // would depend on which tests ran before.
    void TearDown() override { MESSAGE::AvatarCharacteristicsMessage::ClearBimap(); }

    static void InstallBimap()
    {
        // Id 3 becomes Tennis for domains and id 1 becomes Speed for characteristics and
        // techniques, matching the ids that Ranking writes.
        MESSAGE::AvatarCharacteristicsMessage::SetBimap(std::make_unique<MESSAGE::AvatarBiMap>(
            MESSAGE::AvatarBiMap::NameToId{}, MESSAGE::AvatarBiMap::NameToId{{"Tennis", 3}},
            MESSAGE::AvatarBiMap::NameToId{{"Speed", 1}}));
    }

    void ToLua(const RankingAndAttributeMessage& ranking)
    {
        LuaPlus::LuaObject table = lua.NewTable();
        ranking.ToLua(table);
        lua.Publish("t", table);
    }

    NFWTEST::LuaTables lua;
    TST::LogCapture log;
};

TEST_F(RankingAndAttributeTest, EachVersionReadsItsFields)
{
    const RankingAndAttributeMessage v0 = Read(Ranking(0).Build());
    EXPECT_EQ(v0.rankInfo.oldSport.rankingPoints, -10);
    EXPECT_EQ(v0.rankInfo.newMultisport.rank, 4u);
    EXPECT_EQ(v0.gold, 100u);
    EXPECT_EQ(v0.contributionPoints, 15u);
    ASSERT_EQ(v0.rewards.at("match").size(), 1u);
    EXPECT_EQ(v0.rewards.at("match")[0].id, 0x100000002LL);
    EXPECT_EQ(v0.rewards.at("match")[0].extra, 9);
    EXPECT_EQ(v0.learnResults.id, 77u);
    EXPECT_EQ(v0.learnResults.newDetails.techniques.at(1).progression, 5u);
    EXPECT_TRUE(v0.learnResults.characteristics.empty());
    EXPECT_TRUE(v0.learnResults.domains.empty());
    EXPECT_EQ(v0.xpGain, 0);
    EXPECT_EQ(v0.healthAfter.healthState, HealthState::HEALTHY);
    EXPECT_EQ(v0.healthAfter.maxHealth, 0);

    const RankingAndAttributeMessage v2 = Read(Ranking(2).Build());
    EXPECT_EQ(v2.learnResults.characteristics.at(1).givenXP, 40);
    EXPECT_EQ(v2.learnResults.domains.at(3).bonuses.at(0).type, MESSAGE::SCHEDULED);
    EXPECT_EQ(v2.xpGain, -5);
    EXPECT_EQ(v2.healthBefore.currentHealth, 0);

    const NET::Data body3 = Ranking(3).Build();
    const RankingAndAttributeMessage v3 = Read(body3);
    EXPECT_EQ(v3.healthBefore.currentHealth, 80);
    EXPECT_EQ(v3.healthAfter.currentHealth, 60);
    EXPECT_EQ(v3.healthAfter.healthState, HealthState::TIRED_2);
    EXPECT_EQ(v3.healthAfter.healthMalus, 0.25);
    // Writing version 3 back must give the same bytes, which also covers fields that have no check
    // of their own here.
    EXPECT_EQ(NFWTEST::ToHex(NFW::Common::WriteRankingAndAttribute(v3, 3)), NFWTEST::ToHex(body3));
}

TEST_F(RankingAndAttributeTest, BodiesCutShortFailWithTheTextOfTheFieldTheyEndIn)
{
    const BodyBuilder full = Ranking(3);
    // The body ends two bytes into the new health state.
    BodyBuilder state = Ranking(2);
    // Version 2 stops right before the health blocks, so the first can be added whole and the
    // second cut by hand.
    Health(state, 80, 0);
    state.S32(60).S32(100).F64(1.5).U16(3);
    std::string bytes = state.Bytes();
    // The version word is raised from 2 to 3, low byte first, or the reader would not look for
    // health. The explicit length is needed because the literal contains zero bytes.
    bytes.replace(0, 4, std::string("\3\0\0\0", 4));
    EXPECT_EQ(ReadFailure(NET::Data(static_cast<unsigned int>(bytes.size()), bytes.data())), "Read Failed: S32");
    // ... and two bytes into the reward type.
    EXPECT_EQ(ReadFailure(BodyBuilder().Hex(NFWTEST::ToHex(full.BuildCut(80))).U16(2).Build()), "Read Failed: S32");
    EXPECT_EQ(ReadFailure(full.BuildCut(2)), "Read Failed: Version not found");
    // Byte 60 starts the rewards count: 4 bytes for the version, 32 for the rank pairs and 24 for
    // the six values. Cutting at 62 leaves half of that count.
    EXPECT_EQ(ReadFailure(full.BuildCut(62)), "Read Failed: std::map");
    // A learn details' technique table whose count is cut.
    BodyBuilder hashMap;
    hashMap.Hex(NFWTEST::ToHex(full.BuildCut(80)));
    // The first 80 bytes end where the reward type is due, so a blank reward is completed before
    // the learn id 1. Eight detail values follow, then two of the four bytes of the technique
    // count.
    hashMap.U32(0).String("").S32(0).S64(0).S32(0).U32(0).U32(0).U32(1);
    for (int i = 0; i < 8; ++i)
        hashMap.U32(0);
    hashMap.U16(0);
    EXPECT_EQ(ReadFailure(hashMap.Build()), "Read Failed: std::hash_map");
}

TEST_F(RankingAndAttributeTest, AVersionZeroRankingReachesLuaWithDefaults)
{
    InstallBimap();
    ToLua(Read(Ranking(0).Build()));
    EXPECT_EQ(lua.Eval("t.rankInfo.oldSportRankingPoints").GetNumber(), -10);
    EXPECT_EQ(lua.Eval("t.rankInfo.newMultisportRank").GetNumber(), 4);
    EXPECT_EQ(lua.Eval("t.gold").GetNumber(), 100);
    EXPECT_EQ(lua.Eval("t.spectatorGain").GetNumber(), 13);
    EXPECT_TRUE(lua.Eval("type(t.items) == 'table' and next(t.items) == nil").GetBoolean());
    EXPECT_EQ(lua.Eval("t.rewards.match[1].type").ToString(), "GOOD");
    EXPECT_EQ(lua.Eval("t.rewards.match[1].code").ToString(), "HAT");
    EXPECT_EQ(lua.Eval("t.rewards.match[1].quantity").GetNumber(), 2);
    EXPECT_EQ(lua.Eval("t.health.old.healthState").ToString(), "HEALTHY");
    EXPECT_EQ(lua.Eval("t.health.new.healthState").ToString(), "HEALTHY");
    EXPECT_EQ(lua.Eval("t.learnResults.xpGain").GetNumber(), 0);
    EXPECT_EQ(lua.Eval("t.learnResults.id").GetNumber(), 77);
    EXPECT_EQ(lua.Eval("t.learnResults.newDetails.techniques.Speed.progression").GetNumber(), 5);
    EXPECT_TRUE(lua.Eval("next(t.learnResults.characteristics) == nil").GetBoolean());
    EXPECT_TRUE(lua.Eval("next(t.learnResults.domains) == nil").GetBoolean());
}

TEST_F(RankingAndAttributeTest, ValuesWithoutANameAreNilAndTheLearnResultsNeedTheBimap)
{
    // Reward type 3 and health state 8 have no name, so those fields are nil while the numbers
    // beside them still arrive. No bimap is installed yet, which drops learnResults as a whole and
    // logs an error.
    ToLua(Read(Ranking(3, 3, 8).Build()));
    EXPECT_TRUE(lua.Eval("t.health.new.healthState").IsNil());
    EXPECT_EQ(lua.Eval("t.health.new.currentHealth").GetNumber(), 60);
    EXPECT_TRUE(lua.Eval("t.rewards.match[1].type").IsNil());
    EXPECT_EQ(lua.Eval("t.rewards.match[1].id").GetNumber(), 4294967298.0);
    EXPECT_TRUE(lua.Eval("t.learnResults").IsNil());
    EXPECT_TRUE(log.Contains("No avatar bimap found", "ERROR", "Quarrow.NFW"));

    InstallBimap();
    ToLua(Read(Ranking(3).Build()));
    EXPECT_EQ(lua.Eval("t.learnResults.xpGain").GetNumber(), -5);
    EXPECT_EQ(lua.Eval("t.learnResults.characteristics.Speed.givenXP").GetNumber(), 40);
    EXPECT_EQ(lua.Eval("t.learnResults.domains.Tennis.bonus[1].type").ToString(), "SCHEDULED");
    EXPECT_EQ(lua.Eval("t.health.new.healthState").ToString(), "TIRED_2");
}

TEST_F(RankingAndAttributeTest, AnEmptyRewardsMapIsACountOfZero)
{
    RankingAndAttributeMessage ranking;
    // The hex text takes three characters a byte, so offset 3 * 60 is byte 60, and four bytes
    // without the trailing space are 11 characters.
    const NET::Data body = NFW::Common::WriteRankingAndAttribute(ranking, 0);
    // version, rank pairs, six values, then the rewards count.
    EXPECT_EQ(NFWTEST::ToHex(body).substr(3 * 60, 11), "00 00 00 00");
    ToLua(Read(body));
    EXPECT_TRUE(lua.Eval("next(t.rewards) == nil").GetBoolean());
}

} // namespace
