// The match of the in-game state and its global Lua table "Match": rules set
// by the scripts or the server, the score it plays, forced scores.
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "racqel/src/client/Match.h"
#include "racqel/src/common/IngameStatus.h"
#include "racqel/src/common/tests/LuaFixture.h"

namespace {

// Holds one match whose global table is registered before each test body runs. The tests act on
// one side, Lua or C++, and check the other: a script resets the rules and the C++ object is read,
// or SetRules is called and the script reads the table.
class MatchTest : public RacqelTest::LuaFixture
{
protected:
    MatchTest() { match->RegisterLua(lua); }
    // The match has registered a table in the fixture's Lua state, so it goes while the base class
    // still exists. When a test has already dropped it, this does nothing.
    ~MatchTest() override { match.reset(); }

    std::unique_ptr<Racqel::Match> match = std::make_unique<Racqel::Match>();
};

TEST_F(MatchTest, TheGlobalTable)
{
    const LuaPlus::LuaObject table = Global("Match");
    ASSERT_TRUE(table.IsTable());
    // A native table carries the address of its C++ object as light userdata in "__object".
    // Comparing addresses shows that the table, and below its GameRules and Score, stand for the
    // match's own objects and not for copies.
    EXPECT_EQ(table["__object"].GetLightUserData(), match.get());
    EXPECT_TRUE(table["Reset"].IsFunction());
    EXPECT_TRUE(table["ForceScore"].IsFunction());
    EXPECT_EQ(table["GameRules"]["__object"].GetLightUserData(), &match->GetRules());
    EXPECT_EQ(table["Score"]["__object"].GetLightUserData(), &match->GetScore());
    // No rules change yet: the score plays by none.
    EXPECT_EQ(match->GetScore().GetRules(), nullptr);
    Run("n = Match.GameRules:GetWinningGames()");
    EXPECT_EQ(Global("n").GetNumber(), 1.0);
}

TEST_F(MatchTest, ResetGivesNewRulesAndKeepsThePoints)
{
    // Script ids count from 1: two points for id 1 give ScoreAtom(2, 0). The C++ AddPoint counts
    // from 0.
    Run("Match:Reset({ WinningGames = 6, WinningSets = 2, TeamComposition = { {11}, {21} } })\n"
        "Match.Score:AddPointFromId(1) Match.Score:AddPointFromId(1)\n"
        "oldRules = Match.GameRules oldScore = Match.Score");
    EXPECT_EQ(match->GetRules().GetWinningGames(), 6u);
    EXPECT_EQ(match->GetScore().GetRules(), &match->GetRules());
    EXPECT_EQ(match->GetScore().GetPoints().game, Racqel::Score::ScoreAtom(2, 0));

    // The second reset replaces the GameRules table, so one a script saved earlier is no longer
    // the current one, while the two points stay on the score.
    Run("Match:Reset({ WinningGames = 4 })\n"
        "same = rawequal(oldRules, Match.GameRules)\n"
        "games = Match.GameRules:GetWinningGames()\n"
        "points = Match.Score:GetScore().game[1]\n"
        "team = Match.GameRules:GetTeamIdForAvatarId(21)");
    EXPECT_FALSE(Global("same").GetBoolean());
    EXPECT_EQ(Global("games").GetNumber(), 4.0);
    EXPECT_EQ(Global("points").GetNumber(), 2.0);
    // A reset starts from the defaults: the earlier teams are gone.
    EXPECT_EQ(Global("team").GetNumber(), 0.0);
    EXPECT_EQ(match->GetRules().GetWinningSets(), 1u);

    // A rules table of another kind reads as the defaults.
    Run("Match:Reset(5)");
    EXPECT_EQ(match->GetRules().GetWinningGames(), 1u);
}

TEST_F(MatchTest, SetRulesRefreshesTheTable)
{
    Racqel::GameRules rules;
    rules.SetWinningSets(3);
    Racqel::GameRules::TeamComposition teams(1);
    teams[0].members = {{8, 0, false}};
    teams[0].clubTeamId = 2;
    rules.SetTeamComposition(teams);
    Run("before = Match.GameRules");
    match->SetRules(rules);
    EXPECT_EQ(match->GetRules().GetTeamComposition()[0].clubTeamId, 2u);
    Run("changed = not rawequal(before, Match.GameRules) sets = Match.GameRules:GetWinningSets()");
    EXPECT_TRUE(Global("changed").GetBoolean());
    EXPECT_EQ(Global("sets").GetNumber(), 3.0);
    // The score must point at the rules inside the match, not at the local object passed in, which
    // ends with this test.
    EXPECT_EQ(match->GetScore().GetRules(), &match->GetRules());
}

TEST_F(MatchTest, ForceScore)
{
    // Source and target are the same score here, so forcing must not clear the target before
    // reading it: 0:1 has to survive.
    Run("Match:Reset({ WinningGames = 6 })\n"
        "Match.Score:AddPointFromId(2)\n"
        "Match:ForceScore(Match.Score)");
    EXPECT_EQ(match->GetScore().GetPoints().game, Racqel::Score::ScoreAtom(0, 1));

    Racqel::IngameStatus status;
    Racqel::GameRules statusRules;
    // The status plays to 1 game and the match to 6, so the two sets of rules can be told apart
    // after the score is forced.
    statusRules.SetWinningGames(1);
    status.GetScore().SetRules(&statusRules);
    status.GetScore().AddPoint(0);
    status.GetScore().SetTieBreak(true);
    status.GetScore().AddPoint(0);
    LuaPlus::LuaObject statusTable;
    statusTable.AssignNewTable(lua);
    status.ToLua(statusTable);
    lua->GetGlobals().SetObject("status", statusTable);

    Run("Match:ForceScore(status.score)");
    EXPECT_EQ(match->GetScore().GetPoints(), status.GetScore().GetPoints());
    EXPECT_TRUE(match->GetScore().IsInTieBreak());
    // Points and the tie-break flag are taken over, but the rules are not: the match goes on with
    // its own.
    EXPECT_EQ(match->GetScore().GetRules(), &match->GetRules());

    // Anything without a score object changes nothing.
    Run("Match:ForceScore(status) Match:ForceScore(nil) Match:ForceScore(3) Match:ForceScore({})");
    EXPECT_EQ(match->GetScore().GetPoints(), status.GetScore().GetPoints());
    // Native tables of another kind: the rules and the match itself.
    Run("Match:ForceScore(Match.GameRules) Match:ForceScore(Match)");
    // Both of these tables have an "__object" too, so finding that field is not enough to accept
    // an argument as a score.
    EXPECT_EQ(match->GetScore().GetPoints(), status.GetScore().GetPoints());
    EXPECT_TRUE(match->GetScore().IsInTieBreak());
}

TEST_F(MatchTest, TablesKeptBeyondTheMatchFindNoObject)
{
    // The globals keep the Lua tables alive after the C++ objects they stand for are destroyed.
    Run("Match:Reset({}) kept = Match.Score keptRules = Match.GameRules keptMatch = Match");
    match.reset();
    // A method called on a kept table raises a Lua error instead of using a dead pointer, and the
    // match's own table has its "__object" cleared.
    EXPECT_NE(Error("kept:GetScore()"), "");
    EXPECT_NE(Error("keptRules:GetWinningGames()"), "");
    EXPECT_TRUE(Global("keptMatch")["__object"].IsNil());
}

} // namespace
