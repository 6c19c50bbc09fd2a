// The tennis score: points, games, sets and tie-breaks under the rules, the
// log lines, the wire form and the scripts' method table.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "racqel/src/common/GameRules.h"
#include "racqel/src/common/Score.h"
#include "racqel/src/common/RacqelLog.h"
#include "racqel/src/common/tests/LuaFixture.h"

namespace {

using Racqel::Score::PointResult;
using Racqel::Score::Score;
using Racqel::Score::ScoreAtom;

// The defaults make a match of two won sets, six games to a set, two games clear, with a tie-break
// to seven points. SetRules takes a pointer, so the rules built here must outlive the Score they
// are given to.
Racqel::GameRules MatchRules(std::uint32_t games = 6, std::uint32_t sets = 2, bool twoGames = true,
                             bool tieBreak = true)
{
    Racqel::GameRules rules;
    rules.SetWinningGames(games);
    rules.SetWinningSets(sets);
    rules.SetUseTwoGameDifference(twoGames);
    rules.SetUseTieBreak(tieBreak);
    rules.SetTieBreakPoints(7);
    return rules;
}

// Points of one side given as a string of '1' and '2'.
PointResult Play(Score& score, const std::string& sides)
{
    // Only the result of the last point is returned, so a test that needs an earlier result splits
    // its string over several calls. An empty string gives a default PointResult.
    PointResult last;
    for (const char side : sides)
        last = score.AddPoint(side == '1' ? 0 : 1);
    return last;
}

// A game for one side from 0-0.
PointResult Game(Score& score, char side)
{
    // Four straight points win an ordinary game only from 0-0. In a tie-break the same call just
    // adds four points, since seven are needed there.
    return Play(score, std::string(4, side));
}

PointResult Games(Score& score, const std::string& sides)
{
    // Each character stands for a whole game, so "12" is one game apiece. Again only the last
    // game's result comes back.
    PointResult last;
    for (const char side : sides)
        last = Game(score, side);
    return last;
}

std::vector<ScoreAtom> Sets(const Score& score)
{
    // This returns a copy, so each call shows the sets as they stand at that moment. While the
    // match runs, the last element is the set being played.
    return score.GetPoints().sets;
}

TEST(ScoreTest, GamesWonFromFortyAndDeuce)
{
    const Racqel::GameRules rules = MatchRules();
    Score score;
    score.SetRules(&rules);

    // At 3-0 isLoveGame is already true though nothing is won: it tells that the other side has no
    // point yet. It has to be read together with hasWonGame.
    PointResult result = Play(score, "111");
    EXPECT_FALSE(result.hasWonGame);
    EXPECT_TRUE(result.isLoveGame);
    result = Play(score, "1");
    EXPECT_TRUE(result.hasWonGame);
    EXPECT_TRUE(result.isLoveGame);
    // Winning the game clears its points and adds the game to the current set, yet the result
    // above still reports the love game.
    EXPECT_EQ(score.GetPoints().game, ScoreAtom(0, 0));
    EXPECT_EQ(Sets(score).back(), ScoreAtom(1, 0));

    // One point for the other side, here 3-1, is enough to end the love game, and the winning
    // point after it keeps the flag false.
    result = Play(score, "1112");
    EXPECT_FALSE(result.hasWonGame);
    EXPECT_FALSE(result.isLoveGame);
    result = Play(score, "1");
    EXPECT_TRUE(result.hasWonGame);
    EXPECT_FALSE(result.isLoveGame);

    // Three points each is deuce, stored as 3-3. From here a side needs two points in a row.
    Play(score, "111222");
    EXPECT_EQ(score.GetPoints().game, ScoreAtom(3, 3));
    Play(score, "1");
    EXPECT_EQ(score.PointText(0), "A");
    EXPECT_EQ(score.PointText(1), "40");
    // A lost advantage goes from 4-3 back to 3-3, not on to 4-4, so an ordinary game never stores
    // more than four points for a side however long deuce lasts.
    Play(score, "2");
    EXPECT_EQ(score.GetPoints().game, ScoreAtom(3, 3));
    EXPECT_FALSE(Play(score, "2").hasWonGame);
    EXPECT_EQ(score.GetPoints().game, ScoreAtom(3, 4));
    EXPECT_TRUE(Play(score, "2").hasWonGame);
    EXPECT_EQ(Sets(score).back(), ScoreAtom(2, 1));
}

TEST(ScoreTest, SetsTieBreaksAndTheMatch)
{
    const Racqel::GameRules rules = MatchRules();
    Score score;
    score.SetRules(&rules);

    // Ten alternating games give 5-5. The next two make 6-5, which is not two clear, and then 6-6,
    // which starts the tie-break.
    Games(score, "1212121212");
    EXPECT_EQ(Sets(score).back(), ScoreAtom(5, 5));
    EXPECT_FALSE(Game(score, '1').hasWonSet);
    EXPECT_FALSE(Game(score, '2').hasWonSet);
    EXPECT_TRUE(score.IsInTieBreak());
    EXPECT_EQ(Sets(score).back(), ScoreAtom(6, 6));

    // Points count plainly in a tie-break, to seven with two clear.
    Play(score, "111111222222");
    // Unlike deuce, 6-6 is kept as it is and shown as plain numbers. 7-6 then reaches seven
    // without being two clear, and 8-6 wins.
    EXPECT_EQ(score.GetPoints().game, ScoreAtom(6, 6));
    EXPECT_EQ(score.PointText(0), "6");
    EXPECT_FALSE(Play(score, "1").hasWonGame);
    const PointResult tieBreakWon = Play(score, "1");
    EXPECT_TRUE(tieBreakWon.hasWonGame);
    EXPECT_TRUE(tieBreakWon.hasWonSet);
    EXPECT_FALSE(tieBreakWon.hasWonMatch);
    EXPECT_FALSE(score.IsInTieBreak());
    // The tie-break counts as one game, turning 6-6 into 7-6, and winning the set opens the next
    // one at once, hence two entries.
    ASSERT_EQ(Sets(score).size(), 2u);
    EXPECT_EQ(Sets(score)[0], ScoreAtom(7, 6));
    EXPECT_EQ(score.GetPoints().wonSets, ScoreAtom(1, 0));

    // The second set goes 5-5, 6-5, 7-5 and ends without a tie-break, because 7-5 is two games
    // clear.
    Games(score, "1212121212");
    EXPECT_FALSE(Game(score, '1').hasWonSet);
    const PointResult last = Game(score, '1');
    EXPECT_TRUE(last.hasWonGame);
    EXPECT_TRUE(last.hasWonSet);
    EXPECT_TRUE(last.hasWonMatch);
    // The set that wins the match opens no further set, so the list stays at two.
    EXPECT_EQ(Sets(score).size(), 2u);
    EXPECT_EQ(Sets(score)[1], ScoreAtom(7, 5));
    EXPECT_EQ(score.GetPoints().wonSets, ScoreAtom(2, 0));
}

TEST(ScoreTest, RuleVariants)
{
    {
        SCOPED_TRACE("no two-game difference");
        const Racqel::GameRules rules = MatchRules(6, 2, false);
        Score score;
        score.SetRules(&rules);
        Games(score, "1212121212");
        // From 5-5 a single game makes 6-5, and reaching six is enough when no difference is asked
        // for.
        EXPECT_TRUE(Game(score, '1').hasWonSet);
        EXPECT_EQ(Sets(score)[0], ScoreAtom(6, 5));
    }
    {
        SCOPED_TRACE("one game a set");
        // The two-game difference is switched on here, yet 0-1 ends the set: it does not apply
        // when one game wins a set.
        const Racqel::GameRules rules = MatchRules(1, 2, true);
        Score score;
        score.SetRules(&rules);
        EXPECT_TRUE(Game(score, '2').hasWonSet);
        EXPECT_EQ(Sets(score)[0], ScoreAtom(0, 1));
    }
    {
        SCOPED_TRACE("no tie-break");
        const Racqel::GameRules rules = MatchRules(6, 2, true, false);
        Score score;
        score.SetRules(&rules);
        // Twelve games reach 6-6. With no tie-break the set goes on in ordinary games, so 7-6
        // leaves it open and 8-6 closes it.
        Games(score, "121212121212");
        EXPECT_FALSE(score.IsInTieBreak());
        EXPECT_FALSE(Game(score, '1').hasWonSet);
        EXPECT_EQ(Sets(score).back(), ScoreAtom(7, 6));
        EXPECT_FALSE(score.IsInTieBreak());
        EXPECT_TRUE(Game(score, '1').hasWonSet);
        EXPECT_EQ(Sets(score)[0], ScoreAtom(8, 6));
    }
}

TEST(ScoreTest, WithoutRulesOrSetsNothingBreaks)
{
    TST::LogCapture log;
    Score score;
    // Without rules the point is refused: the result is all false, the score stays 0-0 and an
    // error is logged.
    const PointResult result = score.AddPoint(0);
    EXPECT_FALSE(result.hasWonGame || result.hasWonSet || result.hasWonMatch || result.isLoveGame);
    EXPECT_EQ(score.GetPoints().game, ScoreAtom(0, 0));
    EXPECT_TRUE(log.Contains("AddPoint called without game rules", "ERROR", "Quarrow.Racqel"));

    // A body with no set: the point still counts, in a set of its own.
    NET::Serializer::OArchive out;
    // The order is the tie-break flag, the game 3-0, a set count of zero, then the won sets 1-0.
    // Read is called directly, so no version word goes in front.
    NET::Serializer::WriteBool(false, out);
    for (const std::uint32_t value : {3u, 0u, 0u, 1u, 0u})
        NET::Serializer::WriteU32(value, out);
    NET::Serializer::IArchive in(NET::Serializer::GetData(out));
    score.Read(in);
    EXPECT_TRUE(Sets(score).empty());
    const Racqel::GameRules rules = MatchRules();
    score.SetRules(&rules);
    // The fourth point makes 4-0 and wins the game, which needs a set to be counted in, so
    // AddPoint has to create one when the list is empty.
    EXPECT_TRUE(score.AddPoint(0).hasWonGame);
    EXPECT_EQ(Sets(score), std::vector<ScoreAtom>{ScoreAtom(1, 0)});
}

TEST(ScoreTest, ResetAndAssign)
{
    const Racqel::GameRules rules = MatchRules();
    const Racqel::GameRules other = MatchRules(3);
    Score score;
    score.SetRules(&rules);
    // The first twelve games reach 6-6, so the thirteenth "game" is four tie-break points. With
    // the two below, the tie-break stands at 5-1.
    Games(score, "1212121212121");
    Play(score, "12");
    EXPECT_TRUE(score.IsInTieBreak());

    Score copy;
    copy.SetRules(&other);
    copy.Assign(score);
    EXPECT_EQ(copy.GetPoints(), score.GetPoints());
    EXPECT_TRUE(copy.IsInTieBreak());
    // Assign takes over the points and the tie-break flag but leaves the target its own rules.
    // Assigning a score to itself must change nothing.
    EXPECT_EQ(copy.GetRules(), &other);
    copy.Assign(copy);
    EXPECT_EQ(copy.GetPoints(), score.GetPoints());

    score.ResetPoints();
    EXPECT_FALSE(score.IsInTieBreak());
    EXPECT_EQ(score.GetPoints().game, ScoreAtom(0, 0));
    EXPECT_EQ(score.GetPoints().wonSets, ScoreAtom(0, 0));
    // A reset leaves one set at 0-0 rather than an empty list, so a current set exists straight
    // away.
    EXPECT_EQ(Sets(score), std::vector<ScoreAtom>{ScoreAtom()});
}

TEST(ScoreTest, LogLines)
{
    const Racqel::GameRules rules = MatchRules();
    Score score;
    score.SetRules(&rules);
    TST::LogCapture log;
    // This runs 3-0, 3-3, 4-3. The two points below take it through 3-3 to 3-4, logged as "40 -
    // A".
    Play(score, "1112221");
    Play(score, "22");
    score.LogCurrentGame(Racqel::GetLogger());
    EXPECT_TRUE(log.Contains("Current game: 40 - A", "INFO", "Quarrow.Racqel"));

    Score sets;
    sets.SetRules(&rules);
    // Five games to nil, four back and one more make 6-4. The next set reaches 6-6, and its
    // tie-break goes from 6-6 to 8-6.
    Games(sets, "1111122221");
    Games(sets, "121212121212");
    Play(sets, "111111222222");
    EXPECT_EQ(sets.PointText(1), "6");
    EXPECT_TRUE(Play(sets, "11").hasWonMatch);
    sets.LogCurrentGame(Racqel::GetLogger());
    EXPECT_TRUE(log.Contains("Current game: 0 - 0"));
    ASSERT_EQ(Sets(sets).size(), 2u);
    sets.LogGames(Racqel::GetLogger(), "A", "B");
    EXPECT_TRUE(log.Contains("Score - A - \t6\t7", "INFO", "Quarrow.Racqel"));
    EXPECT_TRUE(log.Contains("Score - B - \t4\t6", "INFO", "Quarrow.Racqel"));

    Score odd;
    // Read takes these values unchecked: a game of 5 to 4294967295 and one set of 4294967295 to 0.
    // Five points have no name outside a tie-break, and the log must print the number unsigned,
    // not as -1.
    NET::Serializer::OArchive bad;
    NET::Serializer::WriteBool(false, bad);
    for (const std::uint32_t value : {5u, 4294967295u, 1u, 4294967295u, 0u, 0u, 0u})
        NET::Serializer::WriteU32(value, bad);
    NET::Serializer::IArchive badIn(NET::Serializer::GetData(bad));
    odd.Read(badIn);
    EXPECT_EQ(odd.PointText(0), "[error]");
    odd.LogGames(Racqel::GetLogger(), "X", "Y");
    EXPECT_TRUE(log.Contains("Score - X - \t4294967295"));
}

TEST(ScoreTest, WireForm)
{
    const Racqel::GameRules rules = MatchRules();
    Score score;
    score.SetRules(&rules);
    // The games give a finished 6-4 set and a fresh one, so two sets go on the wire. The tie-break
    // flag is forced on to show that it travels too.
    Games(score, "1111122221");
    Play(score, "12");
    score.SetTieBreak(true);

    NET::Data body;
    NET::Serializer::ToData(score, body);
    // version, tieBreak, game (8), n = 2, two sets (16), wonSets (8)
    EXPECT_EQ(body.GetSize(), 4u + 4u + 8u + 4u + 16u + 8u);
    Score back;
    NET::Serializer::FromData(body, back);
    EXPECT_EQ(back.GetPoints(), score.GetPoints());
    EXPECT_TRUE(back.IsInTieBreak());
    // The rules are not part of the wire form, so a score that was read needs SetRules before it
    // can take points.
    EXPECT_EQ(back.GetRules(), nullptr);

    struct Cut
    {
        unsigned size;
        const char* error;
    };
    // Each size stops at another field: 4 before the flag, 8 before the game, 16 before the set
    // count, 22 inside the first set, 36 before the won sets and 40 between their two numbers.
    for (const Cut cut : {Cut{4, "Read Failed: boolean"}, Cut{8, "Read Failed: U32"},
                          Cut{16, "Read Failed: std::vector"}, Cut{22, "Read Failed: U32"},
                          Cut{36, "Read Failed: U32"}, Cut{40, "Read Failed: U32"}}) {
        SCOPED_TRACE(cut.size);
        Score partial;
        try {
            NET::Serializer::FromData(NET::Data(cut.size, body.GetBytes()), partial);
            ADD_FAILURE() << "read a cut body";
        } catch (const NET::Serializer::Exception& exception) {
            EXPECT_STREQ(exception.what(), cut.error);
        }
    }

    // A count far beyond the bytes fails at the first missing set.
    std::string huge(body.GetBytes(), body.GetSize());
    // Bytes 16 to 19 hold the set count, after the version (4), the flag (4) and the game (8). All
    // ones make it 4294967295.
    huge[16] = huge[17] = huge[18] = huge[19] = '\xff';
    Score partial;
    try {
        NET::Serializer::FromData(NET::Data(static_cast<unsigned>(huge.size()), huge.data()), partial);
        ADD_FAILURE() << "read a count beyond the body";
    } catch (const NET::Serializer::Exception& exception) {
        EXPECT_STREQ(exception.what(), "Read Failed: U32");
    }
    // The 24 bytes after the count are two real sets and the won sets, which are taken for a third
    // set. The fourth finds no bytes. Sets are thus added one by one as they are read, and those
    // already read stay after the exception.
    EXPECT_EQ(partial.GetPoints().sets.size(), 3u);
}

class ScoreLuaTest : public RacqelTest::LuaFixture
{
protected:
    ScoreLuaTest()
    {
        score.SetRules(&rules);
        table = NewGlobalTable("s");
        score.RegisterLuaMethods(table);
    }

    // Members are destroyed in reverse order, so the table goes before the score and the score
    // before the rules it points to. The Lua state belongs to the base class and outlives all
    // three.
    Racqel::GameRules rules = MatchRules();
    Score score;
    LuaPlus::LuaObject table;
};

TEST_F(ScoreLuaTest, TheScriptsMethodTable)
{
    // The table holds the bare address of the score and does not own it, so scripts may call its
    // methods only while the score lives.
    EXPECT_EQ(table["__object"].GetLightUserData(), &score);
    Run("r = s:AddPointFromId(1)");
    EXPECT_EQ(score.GetPoints().game, ScoreAtom(1, 0));
    EXPECT_FALSE(Global("r")["hasWonGame"].GetBoolean());
    EXPECT_FALSE(Global("r")["hasWonSet"].GetBoolean());
    EXPECT_FALSE(Global("r")["hasWonMatch"].GetBoolean());
    EXPECT_TRUE(Global("r")["isLoveGame"].GetBoolean());
    // Fractions are cut off, so 1.9 counts as 1, and an id other than 1 counts for the second
    // side. From 1-0 the score runs 1-1, 1-2, 2-2, 2-3.
    Run("s:AddPointFromId(2) s:AddPointFromId(0) s:AddPointFromId(1.9) s:AddPointFromId(-3)");
    EXPECT_EQ(score.GetPoints().game, ScoreAtom(2, 3));
    EXPECT_EQ(Number("s:GetOpponentId(1)"), 2);
    EXPECT_EQ(Number("s:GetOpponentId(2)"), 1);
    EXPECT_EQ(Number("s:GetOpponentId(0)"), 1);
    EXPECT_EQ(Number("s:GetOpponentId(1.5)"), 2);

    // The first of these four points turns 2-3 into a won game, and the other three leave the new
    // game at 0-3. Lua sees the sets and sides counted from 1.
    Run("for i = 1, 4 do s:AddPointFromId(2) end");
    Run("g = s:GetScore()");
    EXPECT_EQ(Number("g.sets[1][2]"), 1);
    EXPECT_EQ(Number("g.sets[1][1]"), 0);
    EXPECT_EQ(Number("#g.sets"), 1);
    EXPECT_EQ(Number("g.game[2]"), 3);
    EXPECT_EQ(Number("g.wonSets[2]"), 0);

    EXPECT_FALSE(Boolean("s:IsInTieBreak()"));
    Run("s:SetTieBreak(true)");
    EXPECT_TRUE(score.IsInTieBreak());
    EXPECT_TRUE(Boolean("s:IsInTieBreak()"));
    Run("s:ResetPoints()");
    EXPECT_FALSE(score.IsInTieBreak());
    EXPECT_EQ(score.GetPoints().game, ScoreAtom(0, 0));

    // The arguments are checked by strict type: a number is no boolean, and '1' is refused
    // although Lua itself would convert it to a number.
    for (const char* call : {"s:SetTieBreak(1)", "s:GetOpponentId('1')", "s:AddPointFromId('1')",
                             "s:AddPointFromId()"}) {
        SCOPED_TRACE(call);
        EXPECT_NE(Error(call).find("bad argument"), std::string::npos);
    }
    // A refused call raises its error before a point is added.
    EXPECT_EQ(score.GetPoints().game, ScoreAtom(0, 0));
}

} // namespace
