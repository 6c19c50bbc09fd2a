// The basketball in-game status: its defaults as the scripts see them, the
// wire form read back, a repeated avatar, cut bodies, and the host's setters
// with the basketball game-begin state.
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "hoopra/src/common/IngameStatus.h"
#include "library/dev/src/lua/ScriptValues.h"
#include "platform/luaplus/LuaObject.h"
#include "platform/luaplus/LuaState.h"
#include "library/dev/src/net/Serializer.h"
#include "library/dev/src/testsupport/LogCapture.h"
#include "library/dev/src/testsupport/LuaChunk.h"

namespace {

// Exports go through a real Lua state, so the tests check what a script would see rather than the
// C++ fields.
class BasketballStatusTest : public ::testing::Test
{
protected:
    // Each test gets its own state, so the globals "s" and "v" of one test cannot reach the next.
    void SetUp() override { lua = LuaPlus::LuaState::Create(true, false); }
    void TearDown() override { LuaPlus::LuaState::Destroy(lua); }

    // The record's table as the global "s".
    void Export(const Hoopra::IngameStatus& status)
    {
        LuaPlus::LuaObject table;
        table.AssignNewTable(lua);
        status.ToLua(table);
        lua->GetGlobals().SetObject("s", table);
    }
    double Number(const std::string& expression)
    {
        // A chunk that fails to run is reported with its expression. EXPECT is used because ASSERT
        // returns without a value and so cannot stand in a function that returns one.
        EXPECT_EQ(TST::LuaChunkError(lua, "v = " + expression), "") << expression;
        return lua->GetGlobal("v").GetNumber();
    }
    bool True(const std::string& expression)
    {
        // Comparing with true inside Lua makes the result a real boolean: a nil or a number gives
        // false instead of counting as truthy.
        EXPECT_EQ(TST::LuaChunkError(lua, "v = (" + expression + ") == true"), "") << expression;
        return lua->GetGlobal("v").GetBoolean();
    }

    static NET::Data Body(const Hoopra::IngameStatus& status)
    {
        NET::Data body;
        NET::Serializer::ToData(status, body);
        return body;
    }

    LuaPlus::LuaState* lua = nullptr;
};

TEST_F(BasketballStatusTest, ADefaultRecordExportsTheGameBeginState)
{
    Export(Hoopra::IngameStatus());
    EXPECT_EQ(Number("s.state"), 1.0);
    EXPECT_EQ(Number("s.quarterCount"), 1.0);
    EXPECT_EQ(Number("s.extendMatchQuarterCount"), -1.0);
    EXPECT_TRUE(True("s.isGamePaused"));
    EXPECT_TRUE(True("s.isInAftermatch == false"));
    EXPECT_TRUE(True("#s.score == 2 and s.score[1] == 0 and s.score[2] == 0"));
    // Period keys start at 0 and team keys at 1, and the default list holds one period, so key 1
    // is nil.
    EXPECT_TRUE(True("s.scoresByPeriod[0][1] == 0 and s.scoresByPeriod[0][2] == 0 and s.scoresByPeriod[1] == nil"));
    EXPECT_TRUE(True("next(s.avatars) == nil"));
    EXPECT_TRUE(True("getmetatable(s.ballPos) == Vector_metatable and s.ballPos[3] == 0"));
}

TEST_F(BasketballStatusTest, EachFieldLiesAlignedToItsOwnSize)
{
    const NET::Data body = Body(Hoopra::IngameStatus());
    // Traced to the end: the transition takes 64 to 71, the ball position 72 to 83, the two
    // shooter ids 84 to 91 and the 16-bit team id 92 to 93. The next vector starts at 96 after two
    // bytes of padding. The last field, again 16 bits wide, takes 200 and 201, which gives 202
    // with no padding at the end.
    ASSERT_EQ(body.GetSize(), 202u);
    const auto word = [&body](unsigned offset) {
        std::int32_t value = 0;
        std::memcpy(&value, body.GetBytes() + offset, 4);
        return value;
    };
    // State, no avatars, the score pair, one period pair.
    EXPECT_EQ(word(8), 1);
    EXPECT_EQ(word(12), 0);
    EXPECT_EQ(word(16), 2);
    EXPECT_EQ(word(28), 1);
    EXPECT_EQ(word(32), 2);
    EXPECT_EQ(word(44), 1);
    EXPECT_EQ(word(48), -1);
    EXPECT_EQ(body.GetBytes()[56], 1);
    // The double after the ghost id is aligned to 8.
    double transition = 1.0;
    std::memcpy(&transition, body.GetBytes() + 64, 8);
    EXPECT_EQ(transition, 0.0);
}

TEST_F(BasketballStatusTest, TheWireFormReadsBackWithEveryKind)
{
    Hoopra::IngameStatus sent;
    sent.SetInAftermatch(true);
    sent.state = -3;
    // The values sit where a wrong type would show: this id does not fit a signed 32-bit integer,
    // the state is negative, and 65535 is the largest 16-bit team id.
    sent.AddAvatar(4000000000u);
    sent.SetAvatarPosAndDir(4000000000u, SPM::V3d(1.0f, 2.0f, 3.0f), SPM::V3d(0.0f, 0.0f, -1.0f));
    sent.avatars[4000000000u].nbrPointsOnShoot = 3;
    sent.score = {12, 9};
    sent.scoresByPeriod = {{4, 2}, {8, 7}};
    sent.extendMatchQuarterCount = 2;
    sent.timeOutTransition = 0.25;
    sent.ballPos = SPM::V3d(5.0f, 6.0f, 7.0f);
    sent.teamBasketBallEnteredId = 2;
    sent.isStolenGhostShooting = true;
    sent.throwInStartingDirection = SPM::V3d(0.0f, 1.0f, 0.0f);
    sent.teamBShotAttempt = 17;
    sent.winningTeamId = 65535;

    const NET::Data body = Body(sent);
    // Version, the flag padded to four, then the state.
    std::int32_t state = 0;
    ASSERT_GT(body.GetSize(), 12u);
    std::memcpy(&state, body.GetBytes() + 8, 4);
    EXPECT_EQ(state, -3);
    // The version takes bytes 0 to 3, so the aftermatch flag is byte 4.
    EXPECT_EQ(body.GetBytes()[4], 1);

    Hoopra::IngameStatus read;
    NET::Serializer::FromData(body, read);
    Export(read);
    EXPECT_TRUE(True("s.isInAftermatch"));
    EXPECT_EQ(Number("s.state"), -3.0);
    EXPECT_TRUE(True("s.score[1] == 12 and s.score[2] == 9"));
    // Key 1 is the second period, {8, 7}, because periods are keyed from 0.
    EXPECT_TRUE(True("s.scoresByPeriod[1][1] == 8 and s.scoresByPeriod[1][2] == 7"));
    EXPECT_EQ(Number("s.extendMatchQuarterCount"), 2.0);
    EXPECT_EQ(Number("s.timeOutTransition"), 0.25);
    EXPECT_TRUE(True("s.ballPos[1] == 5 and s.ballPos[2] == 6 and s.ballPos[3] == 7"));
    EXPECT_EQ(Number("s.teamBasketBallEnteredId"), 2.0);
    EXPECT_TRUE(True("s.isStolenGhostShooting"));
    EXPECT_TRUE(True("s.throwInStartingDirection[2] == 1"));
    EXPECT_EQ(Number("s.teamBShotAttempt"), 17.0);
    EXPECT_EQ(Number("s.winningTeamId"), 65535.0);
    // This field was not set above, so it shows that the default true also survives the trip.
    EXPECT_TRUE(True("s.isGamePaused"));
    const std::string avatar = "s.avatars[4000000000]";
    EXPECT_TRUE(True(avatar + ".pos[1] == 1 and " + avatar + ".pos[3] == 3 and " + avatar + ".dir[3] == -1"));
    EXPECT_EQ(Number(avatar + ".nbrPointsOnShoot"), 3.0);
    EXPECT_TRUE(True(avatar + ".hasBeenPlaced and " + avatar + ".isAskingForBall == false"));
}

TEST_F(BasketballStatusTest, AnAvatarIdSentTwiceKeepsTheFirstStatus)
{
    Hoopra::IngameStatus sent;
    sent.AddAvatar(5);
    sent.AddAvatar(6);
    sent.avatars[5].nbrPointsOnShoot = 2;
    sent.avatars[6].nbrPointsOnShoot = 3;
    // The bytes are patched in place below, so the test works on a copy with a buffer of its own.
    NET::Data body = Body(sent).DeepCopy();
    // Version, flag, state, count, id 5 and a 30-byte status padded to 32.
    std::uint32_t second = 0;
    // The first id lies at 16 and its status at 20 to 49; the next id is aligned to 4 and so
    // starts at 52.
    std::memcpy(&second, body.GetBytes() + 52, 4);
    // This stops the test before the patch if the layout has moved, so that no other field is
    // overwritten by mistake.
    ASSERT_EQ(second, 6u);
    const std::uint32_t five = 5;
    std::memcpy(const_cast<char*>(body.GetBytes()) + 52, &five, 4);

    Hoopra::IngameStatus read;
    // An avatar that is not in the body shows that reading replaces the map instead of merging
    // into it.
    read.AddAvatar(99);
    NET::Serializer::FromData(body, read);
    // Id 99 is gone and the repeated 5 adds no second entry. The points stay 2, not the 3 of the
    // repeated entry, whose status must still be read past for the later fields to line up.
    ASSERT_EQ(read.avatars.size(), 1u);
    EXPECT_EQ(read.avatars.at(5).nbrPointsOnShoot, 2u);
}

TEST_F(BasketballStatusTest, EveryCutBodyFailsWithTheFieldItStoppedAt)
{
    Hoopra::IngameStatus sent;
    sent.AddAvatar(1);
    const NET::Data body = Body(sent);
    // Each length from 0 to one byte short of the full body must throw, so no field at the end may
    // be silently optional.
    for (unsigned size = 0; size < body.GetSize(); ++size) {
        // A new record for each length keeps a partial read from affecting the next one.
        Hoopra::IngameStatus read;
        try {
            NET::Serializer::FromData(NET::Data(size, body.GetBytes()), read);
            ADD_FAILURE() << "a body of " << size << " bytes was taken";
        } catch (const NET::Serializer::Exception& failure) {
            const std::string text = failure.what();
            // A search that starts at position 0 and may not go further makes this a prefix test.
            EXPECT_EQ(text.rfind("Read Failed: ", 0), 0u) << text;
            // With fewer than four bytes not even the version can be read, so the message is known
            // exactly.
            if (size < 4)
                EXPECT_EQ(text, "Read Failed: Version not found");
        }
    }
}

TEST_F(BasketballStatusTest, TheScoreSettersWaitForTheGameToBegin)
{
    // A new record is in the game-begin state, so all four guarded setters below must refuse.
    Hoopra::IngameStatus status;
    status.AddAvatar(3);
    {
        // The capture is confined to this block, so the calls after it run without it.
        TST::LogCapture log;
        status.SetScore(4, 5);
        status.UpdatePeriodScore(1, 1, 2);
        status.SetAvatarNbrPointsOnShoot(3, 2);
        status.SetAvatarIsAskingForBall(3, true);
        EXPECT_TRUE(log.Contains("SetScore called on game begin state", "ERROR", "Quarrow.NFW")) << log.Dump();
        EXPECT_TRUE(log.Contains("UpdatePeriodScore called on game begin state", "ERROR", "Quarrow.NFW"));
        EXPECT_TRUE(log.Contains("SetAvatarNbrPointsOnShoot called on game begin state", "ERROR", "Quarrow.NFW"));
        EXPECT_TRUE(log.Contains("SetAvatarIsAskingForBall called on game begin state", "ERROR", "Quarrow.NFW"));
    }
    // The refused calls must leave the defaults, not merely log.
    EXPECT_EQ(status.score, (Zandor::ScorePair{0, 0}));
    EXPECT_EQ(status.scoresByPeriod, (Zandor::PeriodScores{{0, 0}}));
    EXPECT_EQ(status.avatars.at(3).nbrPointsOnShoot, 0u);
    EXPECT_FALSE(status.avatars.at(3).isAskingForBall);
    // No test of the state: placing works in the game begin.
    status.SetAvatarPosAndDir(3, SPM::V3d(1.0f, 0.0f, 0.0f), SPM::V3d(0.0f, 0.0f, 1.0f));
    EXPECT_TRUE(status.avatars.at(3).hasBeenPlaced);

    // Any state other than 1 lets the setters through; 2 stands for a match under way.
    status.SetState(2);
    status.SetScore(4, 5);
    EXPECT_EQ(status.score, (Zandor::ScorePair{4, 5}));
    // 0, the soccer game begin, is a playing state here.
    status.SetState(0);
    status.SetScore(6, 7);
    status.SetAvatarNbrPointsOnShoot(3, 2);
    status.SetAvatarIsAskingForBall(3, true);
    EXPECT_EQ(status.score, (Zandor::ScorePair{6, 7}));
    EXPECT_EQ(status.avatars.at(3).nbrPointsOnShoot, 2u);
    EXPECT_TRUE(status.avatars.at(3).isAskingForBall);
}

TEST_F(BasketballStatusTest, PeriodScoresGrowFromTheLastPeriodOnly)
{
    Hoopra::IngameStatus status;
    status.SetState(2);
    // Team 2 in period 1 fills the second number of the first pair.
    status.UpdatePeriodScore(1, 2, 3);
    EXPECT_EQ(status.scoresByPeriod, (Zandor::PeriodScores{{0, 3}}));
    // Period 3 on a list of one adds an empty entry for the skipped period 2, then a new pair for
    // period 3.
    status.UpdatePeriodScore(3, 1, 1);
    EXPECT_EQ(status.scoresByPeriod, (Zandor::PeriodScores{{0, 3}, {}, {1, 0}}));
    // Updating the last period again changes the named team's number and keeps the other's 1.
    status.UpdatePeriodScore(3, 2, 4);
    EXPECT_EQ(status.scoresByPeriod, (Zandor::PeriodScores{{0, 3}, {}, {1, 4}}));
    // An earlier period truncates the list and restarts it.
    status.UpdatePeriodScore(2, 1, 5);
    EXPECT_EQ(status.scoresByPeriod, (Zandor::PeriodScores{{0, 3}, {5, 0}}));
    {
        TST::LogCapture log;
        // Period 0, team 3 and team 0 each break one limit, and each must log exactly one line.
        status.UpdatePeriodScore(0, 1, 1);
        status.UpdatePeriodScore(2, 3, 1);
        status.UpdatePeriodScore(2, 0, 1);
        EXPECT_EQ(log.Count("UpdatePeriodScore: period 0 or team 1 out of range", "ERROR", "Quarrow.NFW"), 1)
            << log.Dump();
        EXPECT_EQ(log.Count("UpdatePeriodScore: period 2 or team 3 out of range", "ERROR", "Quarrow.NFW"), 1);
        EXPECT_EQ(log.Count("UpdatePeriodScore: period 2 or team 0 out of range", "ERROR", "Quarrow.NFW"), 1);
    }
    // A refused update must not truncate the list either, although period 2 is the last one here.
    EXPECT_EQ(status.scoresByPeriod, (Zandor::PeriodScores{{0, 3}, {5, 0}}));

    // Short vectors export two numbers, the missing ones as 0.
    status.scoresByPeriod = {{0, 3}, {}, {7}};
    status.score = {9};
    Export(status);
    EXPECT_TRUE(True("s.scoresByPeriod[1][1] == 0 and s.scoresByPeriod[1][2] == 0"));
    EXPECT_TRUE(True("s.scoresByPeriod[2][1] == 7 and s.scoresByPeriod[2][2] == 0"));
    EXPECT_TRUE(True("s.score[1] == 9 and s.score[2] == 0"));
    // A short last period grows to a pair when it is updated.
    status.UpdatePeriodScore(3, 2, 1);
    EXPECT_EQ(status.scoresByPeriod.back(), (Zandor::ScorePair{7, 1}));
    // Points beyond the 32 bits wrap, as on the host.
    status.UpdatePeriodScore(3, 1, 0x7FFFFFFFu);
    EXPECT_EQ(status.scoresByPeriod.back(), (Zandor::ScorePair{INT32_MIN + 6, 1}));
}

TEST_F(BasketballStatusTest, AnUnknownAvatarIsLoggedAndLeftAlone)
{
    Hoopra::IngameStatus status;
    // Outside the game begin the points setter reaches the lookup. In the begin state it would
    // refuse earlier and log two missing avatars instead of three.
    status.SetState(2);
    TST::LogCapture log;
    EXPECT_EQ(status.GetAvatarStatus(9), nullptr);
    status.SetAvatarPosAndDir(9, SPM::V3d(1.0f, 1.0f, 1.0f), SPM::V3d(1.0f, 0.0f, 0.0f));
    status.SetAvatarNbrPointsOnShoot(9, 3);
    // One line comes from the direct lookup and one from each of the two setters.
    EXPECT_EQ(log.Count("No ingame avatar status found with avatarId 9", "ERROR", "Quarrow.NFW"), 3) << log.Dump();
    // Looking up an unknown id must not insert it, as the map's own index operator would.
    EXPECT_TRUE(status.avatars.empty());
    status.AddAvatar(9);
    status.avatars[9].nbrPointsOnShoot = 3;
    // Adding an id that is already there resets its points from 3 to 0.
    status.AddAvatar(9);
    EXPECT_EQ(status.avatars.at(9).nbrPointsOnShoot, 0u);
}

} // namespace
