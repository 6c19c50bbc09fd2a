/*
 * Checks the record that starts a match in its two forms, a binary body and a Lua table. Some
 * tests write a TestStartLoad and compare its bytes or read them back; others fill a record from a
 * Lua expression and inspect its fields, the log or the table that ToLua writes. The fixture gives
 * each test a new Lua state and log capture. Unusable Lua entries are expected to be passed over
 * while the rest is read, whereas a body that is too short ends in an exception.
 */
#include "library/dev/src/nfw/MatchRecords.h"

#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "library/dev/src/nfw/MatchMessages.h"
#include "library/dev/src/nfw/testing/BodyBuilder.h"
#include "library/dev/src/nfw/testing/TestSport.h"
#include "library/dev/src/nfw/tests/support/LuaTables.h"
#include "library/dev/src/testsupport/LogCapture.h"

namespace {

using NFW::Common::HealthState;
using NFWTEST::BodyBuilder;
using NFWTEST::TestStartLoad;

// Gives the version 0 body as hex text, so a mismatch shows the differing bytes in the test
// output.
std::string Wire(const TestStartLoad& startLoad)
{
    return NFWTEST::ToHex(NFW::Common::WriteStartLoad(startLoad, 0));
}

// The record belongs to the caller, so a test can look at what was filled in before the exception.
// An empty result means that no serializer exception came.
std::string ReadFailure(const NET::Data& body, TestStartLoad& startLoad)
{
    try {
        NFW::Common::ReadStartLoad(NFWTEST::Packet({{NFW::Client::kStartLoadMessage, body}}), 0, startLoad);
    } catch (const NET::Serializer::Exception& exception) {
        return exception.what();
    }
    return "";
}

class StartLoadTest : public ::testing::Test
{
protected:
    TestStartLoad FromLua(const std::string& expression)
    {
        TestStartLoad startLoad;
        LuaPlus::LuaObject table = lua.Eval(expression);
        startLoad.CreateFromLua(table);
        return startLoad;
    }

    NFWTEST::LuaTables lua;
    TST::LogCapture log;
};

TEST_F(StartLoadTest, TheTestSportRecordRoundTripsWithItsPartBetweenAvatarsAndScore)
{
    const TestStartLoad written = NFWTEST::TwoAvatarStartLoad();
    const NET::Data body = NFW::Common::WriteStartLoad(written, 3);
    TestStartLoad read;
    ASSERT_TRUE(NFW::Common::ReadStartLoad(NFWTEST::Packet({{230, body}}), 0, read));
    // Equal bytes alone would not reveal two fields swapped in both reader and writer, hence the
    // checks by name below.
    EXPECT_EQ(NFWTEST::ToHex(NFW::Common::WriteStartLoad(read, 3)), NFWTEST::ToHex(body));
    EXPECT_EQ(read.sportValue, 99u);
    EXPECT_EQ(read.sportName, "test");
    ASSERT_EQ(read.avatars.size(), 2u);
    const NFW::Common::AvatarCharacteristics& avatar = read.avatars.at(42);
    EXPECT_EQ(avatar.highScore, 1000u);
    ASSERT_EQ(avatar.inventory.size(), 1u);
    EXPECT_EQ(avatar.inventory[0].equippedItem.bonuses.at(2), -3);
    EXPECT_EQ(avatar.inventory[0].equippedItem.bindingBehaviour, JavaNET::InventoryService::BindingBehaviour::NEVER);
    ASSERT_EQ(avatar.buffs.size(), 1u);
    // This value does not fit in 32 bits, so a narrowed field would show here.
    EXPECT_EQ(avatar.buffs[0].extra, 1234567890123LL);
    EXPECT_EQ(avatar.healthState, HealthState::TIRED_1);
    EXPECT_EQ(read.healthStatesUpperStep.at(0).extra, 2.0);
    EXPECT_EQ(read.fixedTournamentTeam.at(0).overrideItemTypeIds, (std::vector<std::int64_t>{-1, 5}));
    EXPECT_EQ(read.buffsMaxPercentageGain.Characteristics, 30);
}

TEST_F(StartLoadTest, BasePartFollowsTheWireOrderWithItsPadding)
{
    TestStartLoad startLoad;
    startLoad.sportValue = 99;
    startLoad.sportName = "abc";
    startLoad.gameScore = 5000;
    startLoad.gameScoreOwner = "Cy";
    NFW::Common::ClubTeam team;
    // The member values are avatar id, position and free-mode flag. On the wire the members come
    // ahead of the two club ids.
    team.members = {{42, 3, true}};
    team.clubId = 7;
    team.clubTeamId = 8;
    startLoad.teamComposition = {team};
    NFW::Common::FixedTournamentTeam fixed;
    fixed.extra = -2;
    fixed.teamName = "R";
    fixed.overrideItemTypeIds = {-1};
    startLoad.fixedTournamentTeam = {fixed};
    NFW::Common::HealthStateStep step;
    step.state = HealthState::TIRED_2;
    step.upperStep = 0.5;
    step.extra = 4;
    startLoad.healthStatesUpperStep = {step};
    startLoad.buffsMaxPercentageGain = {1, 2, 3};

    // After the version comes an avatar count of 0, then the sport's own 99 and "abc" ahead of the
    // score. A position takes two bytes, an override id eight, and TIRED_2 goes out as 3.
    const std::string expected = NFWTEST::ToHex(BodyBuilder()
                                                    .U32(0)
                                                    .U32(0)
                                                    .U32(99).String("abc")
                                                    .U32(5000).String("Cy")
                                                    .U32(1).U32(1).U32(42).U16(3).Bool(true).U32(7).U32(8)
                                                    .U32(1).S32(-2).String("R").U32(1).S64(-1)
                                                    .U32(1).S32(3).F64(0.5).F64(4)
                                                    .S32(1).S32(2).S32(3)
                                                    .Build());
    EXPECT_EQ(Wire(startLoad), expected);
}

TEST_F(StartLoadTest, ACountBeyondTheAvatarsPresentRaisesTheFirstMissingField)
{
    // A count of two, then one whole avatar and nothing more.
    NET::Serializer::OArchive ar;
    NET::Serializer::WriteVersion(0, ar);
    NET::Serializer::WriteCount(2, ar);
    NFW::Common::AvatarCharacteristics avatar;
    avatar.id = 7;
    // A map entry is its key followed by its value, so the id goes out ahead of the avatar.
    ar & avatar.id & avatar;
    TestStartLoad read;
    // The key of the second entry is the first thing missing, and a key is read as a U32.
    EXPECT_EQ(ReadFailure(NET::Serializer::GetData(ar), read), "Read Failed: U32");
    // The avatar read before the failure stays, so a caught exception leaves the record partly
    // filled.
    EXPECT_EQ(read.avatars.size(), 1u);

    // Two bytes of a four-byte count make the map itself fail; an empty body fails earlier, at the
    // version.
    EXPECT_EQ(ReadFailure(BodyBuilder().U32(0).U16(1).Build(), read), "Read Failed: std::map");
    EXPECT_EQ(ReadFailure(NET::Data(), read), "Read Failed: Version not found");
}

TEST_F(StartLoadTest, AvatarsAreKeptByIdTheLastOfAnIdWinning)
{
    // The first two entries share id 42 and the later one replaces the earlier; x holds no avatar
    // table and is passed over, which leaves 42 and 7.
    const TestStartLoad startLoad = FromLua("{ avatars = { { id = 42, Name = 'first' }, { id = 42, Name = 'last' }, "
                                            "x = 5, { id = 7 } } }");
    ASSERT_EQ(startLoad.avatars.size(), 2u);
    EXPECT_EQ(startLoad.avatars.at(42).name, "last");
}

TEST_F(StartLoadTest, PlayersHighScoreNeedsTheAvatar)
{
    // A score is stored in the avatar it belongs to. With no avatar 42 the score is dropped and no
    // avatar is created for it; below, the 5 for avatar 7 is dropped the same way.
    TestStartLoad without = FromLua("{ avatars = {}, playersHighScore = { [42] = 1000 } }");
    EXPECT_TRUE(without.avatars.empty());

    TestStartLoad with = FromLua("{ avatars = { { id = 42 } }, playersHighScore = { [42] = 1000, [7] = 5 } }");
    EXPECT_EQ(with.avatars.at(42).highScore, 1000u);
    LuaPlus::LuaObject table = lua.NewTable();
    with.ToLua(table);
    lua.Publish("t", table);
    EXPECT_EQ(lua.Eval("t.playersHighScore[42]").GetNumber(), 1000);
    EXPECT_TRUE(lua.Eval("t.playersHighScore[7]").IsNil());
}

TEST_F(StartLoadTest, TeamsAreTakenUnderKeysOneToTheirCount)
{
    const TestStartLoad startLoad = FromLua(
        "{ teamComposition = { [1] = { clubId = 7, avatars = { [42] = { position = 3, isInFreeMode = true } } } } }");
    ASSERT_EQ(startLoad.teamComposition.size(), 1u);
    const NFW::Common::ClubTeam& team = startLoad.teamComposition[0];
    EXPECT_EQ(team.clubId, 7u);
    EXPECT_EQ(team.clubTeamId, 0u);
    ASSERT_EQ(team.members.size(), 1u);
    EXPECT_EQ(team.members[0].avatarId, 42u);
    EXPECT_EQ(team.members[0].position, 3u);
    EXPECT_TRUE(team.members[0].isInFreeMode);

    // The table has one entry, so one team is made, but it is looked up under key 1. An entry
    // under 0, 2 or 1.5 is therefore counted yet not read, and the team keeps its defaults.
    for (const char* key : {"0", "2", "1.5"}) {
        SCOPED_TRACE(key);
        const TestStartLoad ignored =
            FromLua(std::string("{ teamComposition = { [") + key + "] = { clubId = 7, avatars = { [42] = {} } } } }");
        ASSERT_EQ(ignored.teamComposition.size(), 1u);
        EXPECT_EQ(ignored.teamComposition[0].clubId, 0u);
        EXPECT_TRUE(ignored.teamComposition[0].members.empty());
    }

    // The fraction and the string are left out without a gap, so 9 moves up to second place.
    const TestStartLoad fixed =
        FromLua("{ fixedTournamentTeam = { { TeamName = 'Reds', overrideItemTypeIds = { -1, 2.5, 'x', 9 } } } }");
    ASSERT_EQ(fixed.fixedTournamentTeam.size(), 1u);
    EXPECT_EQ(fixed.fixedTournamentTeam[0].teamName, "Reds");
    EXPECT_EQ(fixed.fixedTournamentTeam[0].overrideItemTypeIds, (std::vector<std::int64_t>{-1, 9}));
}

TEST_F(StartLoadTest, HealthStepsTakeKnownStateNamesOnly)
{
    // WEARY names no state and the value of HEALTHY is no number, which leaves TIRED_2. The table
    // has no place for extra, so that stays 0.
    const TestStartLoad startLoad = FromLua("{ healthStatesUpperStep = { TIRED_2 = 0.5, WEARY = 1, HEALTHY = 'x' } }");
    ASSERT_EQ(startLoad.healthStatesUpperStep.size(), 1u);
    EXPECT_EQ(startLoad.healthStatesUpperStep[0].state, HealthState::TIRED_2);
    EXPECT_EQ(static_cast<int>(startLoad.healthStatesUpperStep[0].state), 3);
    EXPECT_EQ(startLoad.healthStatesUpperStep[0].upperStep, 0.5);
    EXPECT_EQ(startLoad.healthStatesUpperStep[0].extra, 0.0);
}

TEST_F(StartLoadTest, MissingTablesAreLoggedAndTheRestIsStillRead)
{
    // Missing avatars are logged as an error and the other missing tables as warnings. The score
    // is still read, with 12.9 cut to 12.
    const TestStartLoad startLoad = FromLua("{ gameHighScore = { GameScore = 12.9, GameScoreOwner = 'Cy' } }");
    EXPECT_TRUE(log.Contains("No avatars table found", "ERROR", "Quarrow.NFW"));
    EXPECT_TRUE(log.Contains("No teamComposition table found", "WARN", "Quarrow.NFW"));
    EXPECT_TRUE(log.Contains("No fixedTournamentTeam table found", "WARN"));
    EXPECT_TRUE(log.Contains("No healthStatesUpperStep table found", "WARN"));
    EXPECT_TRUE(log.Contains("No playersHighScore table found", "WARN"));
    EXPECT_FALSE(log.Contains("No gameHighScore table found"));
    EXPECT_EQ(startLoad.gameScore, 12u);
    EXPECT_EQ(startLoad.gameScoreOwner, "Cy");
}

TEST_F(StartLoadTest, KeysOfTheWrongTypeChangeNothing)
{
    // The record starts out filled, so a list cleared because of a wrong type would change the
    // bytes.
    const std::string untouched = Wire(NFWTEST::TwoAvatarStartLoad());
    TestStartLoad startLoad = NFWTEST::TwoAvatarStartLoad();
    LuaPlus::LuaObject table =
        lua.Eval("{ avatars = 1, fixedTournamentTeam = 'x', teamComposition = true, healthStatesUpperStep = 2, "
                 "playersHighScore = 'y', gameHighScore = { GameScore = 'z', GameScoreOwner = 5 }, "
                 "sportValue = 'v', sportName = 3 }");
    // The numbers 5 and 3 must not be taken as strings, although Lua itself converts numbers to
    // strings freely.
    startLoad.CreateFromLua(table);
    EXPECT_EQ(Wire(startLoad), untouched);
}

TEST_F(StartLoadTest, ToLuaPlacesAvatarsByTheRankOfTheirId)
{
    // Avatars become a list in ascending id order, so 7 is at 1 and 42 at 2, while team members
    // stay keyed by avatar id.
    const TestStartLoad startLoad = NFWTEST::TwoAvatarStartLoad();
    LuaPlus::LuaObject table = lua.NewTable();
    startLoad.ToLua(table);
    lua.Publish("t", table);
    EXPECT_EQ(lua.Eval("t.avatars[1].id").GetNumber(), 7);
    EXPECT_EQ(lua.Eval("t.avatars[2].id").GetNumber(), 42);
    EXPECT_TRUE(lua.Eval("t.avatars[42]").IsNil());
    EXPECT_EQ(lua.Eval("t.teamComposition[1].avatars[42].position").GetNumber(), 3);
    EXPECT_TRUE(lua.Eval("t.teamComposition[1].avatars[42].isInFreeMode").GetBoolean());
    EXPECT_EQ(lua.Eval("t.teamComposition[1].clubId").GetNumber(), 7);
    EXPECT_EQ(lua.Eval("t.fixedTournamentTeam[1].TeamName").ToString(), "Reds");
    EXPECT_EQ(lua.Eval("t.fixedTournamentTeam[1].overrideItemTypeIds[1]").GetNumber(), -1);
    EXPECT_EQ(lua.Eval("t.healthStatesUpperStep.TIRED_2").GetNumber(), 0.5);
    EXPECT_EQ(lua.Eval("t.gameHighScore.GameScore").GetNumber(), 5000);
    EXPECT_EQ(lua.Eval("t.gameHighScore.GameScoreOwner").ToString(), "Cy");
    EXPECT_EQ(lua.Eval("t.buffsMaxPercentageGain.Silver").GetNumber(), 20);
    EXPECT_EQ(lua.Eval("t.sportValue").GetNumber(), 99);

    // What ToLua writes, CreateFromLua reads back.
    TestStartLoad again;
    // ToLua puts the high scores in a table of their own, so finding 1000 shows that they were
    // joined to their avatars again.
    again.CreateFromLua(table);
    EXPECT_EQ(again.avatars.at(42).highScore, 1000u);
    EXPECT_EQ(again.teamComposition.at(0).members.size(), 2u);
    EXPECT_EQ(again.sportName, "test");
}

} // namespace
