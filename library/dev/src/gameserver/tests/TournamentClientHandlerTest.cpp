/*
 * Drives a TournamentClientHandler against a real Lua state. Each test defines callback functions
 * in the Lua table T, calls the handler from C++ with a number and a result, then reads back the
 * globals that those callbacks assigned. The fixture hands T to the handler before the test body
 * runs and takes it back before the state is destroyed. Besides the conversion of results to
 * tables, the tests check which names are looked up, what a failing callback leaves behind and
 * that the Lua stack keeps its height.
 */
#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "library/dev/src/gameserver/TournamentClientHandler.h"
#include "platform/luaplus/LuaObject.h"
#include "platform/luaplus/LuaState.h"
#include "library/dev/src/testsupport/LogCapture.h"

namespace {

namespace TS = JavaNET::TournamentService;

class TournamentClientHandlerTest : public ::testing::Test
{
protected:
    TournamentClientHandlerTest() : state(LuaPlus::LuaState::Create(true))
    {
        // T has to exist before it is fetched. The handler then refers to the same table, so
        // functions that a test adds to T later are found too.
        EXPECT_EQ(state->DoString("T = {}"), 0);
        handler.SetCallbackTable(state->GetGlobal("T"));
    }
    ~TournamentClientHandlerTest() override
    {
        // The handler gives up its table while the state still exists, because a LuaObject is only
        // usable with a live state. A test may have released it already, so a second release has
        // to be harmless.
        handler.ReleaseCallbackTable();
        LuaPlus::LuaState::Destroy(state);
    }
    // ASSERT_EQ returns from this helper only: after a failed script the test is marked as failed
    // but continues with its next line.
    void Script(const char* text) { ASSERT_EQ(state->DoString(text), 0) << text; }
    LuaPlus::LuaObject Global(const char* name) { return state->GetGlobal(name); }
    double Number(const char* expression)
    {
        // The expression becomes an assignment to one global, so "#rewards" runs as "probe =
        // #rewards"; the next call overwrites it.
        const std::string text = std::string("probe = ") + expression;
        EXPECT_EQ(state->DoString(text.c_str()), 0) << text;
        return Global("probe").ToNumber();
    }
    std::string Text(const char* expression)
    {
        const std::string text = std::string("probe = tostring(") + expression + ")";
        EXPECT_EQ(state->DoString(text.c_str()), 0) << text;
        return Global("probe").ToString();
    }

    LuaPlus::LuaState* state;
    GameServer::TournamentClientHandler handler;
};

TEST_F(TournamentClientHandlerTest, ResultsBecomeTablesWithEmptyArrays)
{
    Script("function T.getResultForAvatarCallback(c, r) corr = c result = r end "
           "function T.getTournamentRewardsCallback(c, r) rewards = r end "
           "function T.getTournamentCallback(c, r) tour = r end");
    TS::TournamentResultForAvatar result;
    result.avatarRank = 2;
    result.goldWon = 30;
    handler.GetResultForAvatar(5, result);
    EXPECT_EQ(Number("corr"), 5);
    EXPECT_EQ(Number("result.avatarRank"), 2);
    // The item rewards were never filled, yet the script must get an empty table instead of nil,
    // so that it can index or measure it without a check.
    EXPECT_EQ(Text("type(result.itemRewardsWon)"), "table");
    EXPECT_EQ(Number("#result.vehicleRewardsWon"), 0);

    TS::FullTournamentReward reward;
    reward.minPosition = 1;
    reward.maxPosition = 3;
    handler.GetTournamentRewards(6, {reward, reward});
    EXPECT_EQ(Number("#rewards"), 2);
    EXPECT_EQ(Number("rewards[2].maxPosition"), 3);
    EXPECT_EQ(Text("type(rewards[1].itemTypeRewards)"), "table");
    EXPECT_EQ(Text("type(rewards[1].vehicleTypeRewards)"), "table");
    EXPECT_EQ(Number("#rewards[1].titleTypeRewards"), 0);

    TS::Tournament tournament;
    tournament.name = "Cup";
    tournament.gameOptions = {4, 5};
    // 2^40 does not fit in 32 bits, but a double holds integers exactly up to 2^53, so the
    // comparison below can be exact.
    tournament.tournamentStartTime = std::int64_t(1) << 40;
    tournament.withFixedTeams = true;
    handler.GetTournament(7, tournament);
    EXPECT_EQ(Text("tour.name"), "Cup");
    // Lua arrays start at 1: the second element of {4, 5} is read at index 2.
    EXPECT_EQ(Number("tour.gameOptions[2]"), 5);
    EXPECT_EQ(Number("tour.tournamentStartTime"), static_cast<double>(std::int64_t(1) << 40));
    EXPECT_EQ(Text("tour.withFixedTeams"), "true");
}

TEST_F(TournamentClientHandlerTest, RequirementsNameTheirCodesAndMapTheirGoods)
{
    Script("function T.getRequirementsForAvatarCallback(c, r) req = r end");
    TS::RequirementsForAvatar requirements;
    requirements.accessErrorCodes = {static_cast<TS::AccessErrorCode>(5), static_cast<TS::AccessErrorCode>(0),
                                     static_cast<TS::AccessErrorCode>(16), static_cast<TS::AccessErrorCode>(77)};
    // The fees turn into a table keyed by the first number of each pair, not by position: {9, 1}
    // is read as goodFees[9] == 1. The forbidden goods, in contrast, form a plain array from index
    // 1.
    requirements.goodFees = {{std::int64_t(1) << 33, 2}, {9, 1}};
    requirements.requiredGoods = {{4, 3}};
    requirements.forbiddenGoods = {std::int64_t(1) << 34};
    requirements.participating = true;
    handler.GetRequirementsForAvatar(1, requirements);
    EXPECT_EQ(Text("req.accessErrorCodes[1]"), "HAS_FORBIDEN_ITEM");
    EXPECT_EQ(Text("req.accessErrorCodes[2]"), "NO_ACCESS_ERROR");
    EXPECT_EQ(Text("req.accessErrorCodes[3]"), "EVENT_PHASE_NOT_AVAILABLE");
    // A code without a name keeps its place as its number.
    EXPECT_EQ(Number("req.accessErrorCodes[4]"), 77);
    EXPECT_EQ(Number("req.goodFees[2^33]"), 2);
    EXPECT_EQ(Number("req.goodFees[9]"), 1);
    EXPECT_EQ(Number("req.requiredGoods[4]"), 3);
    EXPECT_EQ(Number("req.forbiddenGoods[1]"), static_cast<double>(std::int64_t(1) << 34));
    EXPECT_EQ(Text("req.participating"), "true");
}

TEST_F(TournamentClientHandlerTest, CallbacksByNameErrorsLoggedAndTheStackKept)
{
    // This callback is looked up without the "Callback" ending. The longer name is a decoy that
    // would set "wrong", which therefore has to stay nil.
    Script("function T.getTournamentPointTranslation(c, s) point = s end "
           "function T.tournamentError(c, a, b, t) err = {c, a, b, t} end "
           "function T.tournamentTimeout(c) late = c end "
           "T.getTournamentPointTranslationCallback = function() wrong = true end");
    const int top = state->GetTop();
    handler.GetTournamentPointTranslation(3, "10:20");
    handler.HandleError(4, 1, 2, "broken");
    handler.HandleTimeout(5);
    EXPECT_EQ(Text("point"), "10:20");
    EXPECT_TRUE(Global("wrong").IsNil());
    EXPECT_EQ(Text("err[4]"), "broken");
    EXPECT_EQ(Number("err[3]"), 2);
    EXPECT_EQ(Number("late"), 5);
    EXPECT_EQ(state->GetTop(), top);

    // A raising callback: its prefix and text on "Quarrow.NET", then the next result.
    TST::LogCapture log;
    // Three cases in a row: a callback that raises, a value that is no function, and a working one
    // that shows the handler still delivers after both.
    Script("function T.getTournamentCallback() error('no such cup') end "
           "T.getResultForAvatarCallback = 5 "
           "function T.tournamentTimeout(c) late = c end");
    handler.GetTournament(8, TS::Tournament());
    handler.GetResultForAvatar(9, TS::TournamentResultForAvatar());
    handler.HandleTimeout(10);
    int failures = 0;
    // rfind with position 0 matches only at the very start of the message, so the prefix must open
    // it, while the error text may stand anywhere after.
    for (const TST::LogEntry& entry : log.Entries())
        if (entry.level == "ERROR" && entry.logger == "Quarrow.NET" &&
            entry.message.rfind("GetTournamentCallback: ", 0) == 0 && entry.message.find("no such cup") != std::string::npos)
            ++failures;
    EXPECT_EQ(failures, 1) << log.Dump();
    EXPECT_EQ(Number("late"), 10);
    EXPECT_EQ(state->GetTop(), top);

    // No table at all: nothing is called, nothing breaks.
    handler.ReleaseCallbackTable();
    // A call would set "late" to 11; the 10 from the earlier timeout proves that none was made.
    handler.HandleTimeout(11);
    handler.GetTournament(12, TS::Tournament());
    EXPECT_EQ(Number("late"), 10);
}

} // namespace
