// The tennis game rules: defaults, the Lua reader, team look-ups and the
// scripts' method table.
#include <gtest/gtest.h>

#include "racqel/src/common/GameRules.h"
#include "racqel/src/common/tests/LuaFixture.h"

namespace {

// Turns a Lua table literal into rules by the same path a script's table takes: the text runs in
// the fixture's Lua state, the result is fetched as a global and FromLua reads it. The inherited
// log lets the tests check what that reading reported.
class GameRulesTest : public RacqelTest::LuaFixture
{
protected:
    Racqel::GameRules Read(const std::string& table)
    {
        // The text is pasted behind an assignment, so it must be a single Lua expression. Every
        // call overwrites the global "rules"; the object returned earlier is a separate C++ value.
        Run("rules = " + table);
        Racqel::GameRules rules;
        rules.FromLua(Global("rules"));
        return rules;
    }
};

TEST_F(GameRulesTest, DefaultsWithoutATable)
{
    Racqel::GameRules rules;
    // A default-constructed LuaObject is no table, and FromLua must then leave every default in
    // place.
    rules.FromLua(LuaPlus::LuaObject());
    EXPECT_EQ(rules.GetGameType(), 0);
    EXPECT_EQ(rules.GetWinningGames(), 1u);
    EXPECT_EQ(rules.GetWinningSets(), 1u);
    EXPECT_FALSE(rules.UsesTwoGameDifference());
    EXPECT_TRUE(rules.UsesTieBreak());
    EXPECT_EQ(rules.GetTieBreakPoints(), 7u);
    EXPECT_EQ(rules.GetAILevel(), 1u);
    EXPECT_EQ(rules.GetMissionId(), 0u);
    EXPECT_EQ(rules.GetTimeLimit(), 0u);
    EXPECT_EQ(rules.GetGroundType(), 0);
    EXPECT_TRUE(rules.GetTeamComposition().empty());
    EXPECT_TRUE(rules.IsMatch());
}

TEST_F(GameRulesTest, FromLuaTakesKeysOfTheirTypeOnly)
{
    struct Row
    {
        const char* type;
        std::int32_t value;
        bool isMatch;
    };
    // The last two rows have the right Lua type but unknown texts. They end as game type 0 and
    // therefore count as a match; of the types tried here only "Instantiated" does not.
    for (const Row& row : {Row{"2v2", 1, true}, Row{"Instantiated", 10, false}, Row{"1v1", 0, true},
                           Row{"3v3", 0, true}, Row{"2V2", 0, true}}) {
        SCOPED_TRACE(row.type);
        const Racqel::GameRules rules = Read(std::string("{ GameType = '") + row.type + "' }");
        EXPECT_EQ(rules.GetGameType(), row.value);
        EXPECT_EQ(rules.IsMatch(), row.isMatch);
    }

    // Fractions are cut off and not rounded: 6.9 games become 6 and ground 7.5 becomes 7.
    const Racqel::GameRules read = Read("{ WinningGames = 6.9, WinningSets = 2, UseTwoGameDifference = true,"
                                        "  UseTieBreak = false, TieBreakPoints = 10, AILevel = 3, TimeLimit = 600,"
                                        "  MissionId = 42, GroundType = 7.5 }");
    EXPECT_EQ(read.GetWinningGames(), 6u);
    EXPECT_EQ(read.GetWinningSets(), 2u);
    EXPECT_TRUE(read.UsesTwoGameDifference());
    EXPECT_FALSE(read.UsesTieBreak());
    EXPECT_EQ(read.GetTieBreakPoints(), 10u);
    EXPECT_EQ(read.GetAILevel(), 3u);
    EXPECT_EQ(read.GetTimeLimit(), 600u);
    EXPECT_EQ(read.GetMissionId(), 42u);
    EXPECT_EQ(read.GetGroundType(), 7);

    // Wrong Lua types leave the defaults; a ground given as text is no number.
    const Racqel::GameRules wrong = Read("{ GameType = 1, WinningGames = '6', UseTieBreak = 0,"
                                         "  GroundType = 'Clay', TeamComposition = 5 }");
    // The number 1 would be a valid "2v2" value, but GameType is taken as text only. In the same
    // way the string '6' isn't converted for WinningGames, although Lua itself would do so in
    // arithmetic.
    EXPECT_EQ(wrong.GetGameType(), 0);
    EXPECT_EQ(wrong.GetWinningGames(), 1u);
    EXPECT_TRUE(wrong.UsesTieBreak());
    EXPECT_EQ(wrong.GetGroundType(), 0);
    EXPECT_TRUE(wrong.GetTeamComposition().empty());
}

TEST_F(GameRulesTest, TeamLookUps)
{
    const Racqel::GameRules rules = Read("{ TeamComposition = { {11, 12}, {21, 22} } }");
    ASSERT_EQ(rules.GetTeamComposition().size(), 2u);
    const Racqel::GameRules::Team& second = rules.GetTeamComposition()[1];
    ASSERT_EQ(second.members.size(), 2u);
    EXPECT_EQ(second.members[1].avatarId, 22u);
    // Positions count from 0 within the team, so avatar 22, second in its list, has position 1.
    EXPECT_EQ(second.members[1].position, 1);
    EXPECT_FALSE(second.members[1].isInFreeMode);
    EXPECT_EQ(second.clubId, 0u);
    // Log texts number teams from 1, so the team at index 1 appears as "team 2".
    EXPECT_TRUE(log.Contains("Local Avatar 21 in team 2 provided...", "DEBUG", "Quarrow.Racqel"));

    log.Clear();
    // The two look-ups differ by one: the C++ form returns the index from 0 and the Lua form
    // counts from 1, as scripts do. Avatar 21 is therefore in team 1 here and in team 2 on the
    // next line.
    EXPECT_EQ(rules.GetTeamIdForAvatarId(21), 1);
    EXPECT_EQ(rules.GetTeamIdForAvatarIdLua(21), 2);
    EXPECT_TRUE(log.Contains("Got team for avatar 21 : 2", "DEBUG", "Quarrow.Racqel"));
    // An unknown avatar gives 0 in both forms. For Lua that lies outside the team numbers, but in
    // C++ it is also the index of the first team, so there only the logged error tells the two
    // apart.
    EXPECT_EQ(rules.GetTeamIdForAvatarId(99), 0);
    EXPECT_EQ(rules.GetTeamIdForAvatarIdLua(99), 0);
    EXPECT_EQ(log.Count("No team for avatar 99", "ERROR", "Quarrow.Racqel"), 2);
}

TEST_F(GameRulesTest, BadTeamEntries)
{
    // The entry 'x' is no table, yet it keeps its place as a team without members. Dropping it
    // would shift the index of each team behind it.
    const Racqel::GameRules rules = Read("{ TeamComposition = { {11}, 'x' } }");
    ASSERT_EQ(rules.GetTeamComposition().size(), 2u);
    EXPECT_EQ(rules.GetTeamComposition()[0].members.size(), 1u);
    EXPECT_TRUE(rules.GetTeamComposition()[1].members.empty());
    EXPECT_TRUE(log.Contains("No valid team composition provided...", "ERROR"));

    // A member that is no number leaves its slot, which a later member fills
    // with id 0.
    const Racqel::GameRules gap = Read("{ TeamComposition = { {'a', 12} } }");
    ASSERT_EQ(gap.GetTeamComposition()[0].members.size(), 2u);
    EXPECT_EQ(gap.GetTeamComposition()[0].members[0].avatarId, 0u);
    EXPECT_EQ(gap.GetTeamComposition()[0].members[1].avatarId, 12u);
    EXPECT_EQ(gap.GetTeamComposition()[0].members[1].position, 1);
    EXPECT_TRUE(log.Contains("No valid avatarId in team composition provided...", "ERROR"));

    // Filling again resizes to the new table's teams.
    Racqel::GameRules refilled = rules;
    Run("three = { {1}, {2}, {3} } one = { {4} }");
    refilled.FillTeamCompositionFromLua(Global("three"));
    EXPECT_EQ(refilled.GetTeamComposition().size(), 3u);
    refilled.FillTeamCompositionFromLua(Global("one"));
    EXPECT_EQ(refilled.GetTeamComposition().size(), 1u);
}

TEST_F(GameRulesTest, TeamListsBeyondSixteenBitsStopWithOneError)
{
    // Both lists are two entries longer than the largest 16-bit value, 65535. Team i holds just
    // avatar i, so the avatar in the last team kept shows where reading stopped.
    Run("teams = {} for i = 1, 65537 do teams[i] = {i} end\n"
        "members = {} for i = 1, 65537 do members[i] = i end");
    Racqel::GameRules rules;
    log.Clear();
    rules.FillTeamCompositionFromLua(Global("teams"));
    EXPECT_EQ(rules.GetTeamComposition().size(), 65535u);
    EXPECT_EQ(rules.GetTeamComposition().back().members.at(0).avatarId, 65535u);
    // Two teams are left out but the error is logged once, so a huge table can't flood the log.
    EXPECT_EQ(log.Count("Team composition has more than 65535 teams: the rest is ignored", "ERROR"), 1);
    // The last team has index 65534, so its number for Lua is 65535, which still fits in sixteen
    // bits.
    EXPECT_EQ(rules.GetTeamIdForAvatarIdLua(65535), 65535);

    // Wrapping the long list makes it the only member list of a single team, so this part reaches
    // the member limit and not the team limit.
    Run("big = { members }");
    rules.FillTeamCompositionFromLua(Global("big"));
    ASSERT_EQ(rules.GetTeamComposition().size(), 1u);
    EXPECT_EQ(rules.GetTeamComposition()[0].members.size(), 65535u);
    EXPECT_EQ(rules.GetTeamComposition()[0].members.back().position, 65534);
    EXPECT_EQ(log.Count("Team 1 has more than 65535 members: the rest is ignored", "ERROR"), 1);
}

TEST_F(GameRulesTest, TheScriptsMethodTable)
{
    // UseTieBreak is left out here, so the true that the script reads further down is the default.
    Racqel::GameRules rules = Read("{ GameType = 'Instantiated', WinningGames = 6, WinningSets = 2,"
                                   "  UseTwoGameDifference = true, TieBreakPoints = 9, AILevel = 4, TimeLimit = 300,"
                                   "  MissionId = 8, TeamComposition = { {11, 12}, {21, 22} } }");
    LuaPlus::LuaObject table = NewGlobalTable("r");
    rules.RegisterLuaMethods(table);
    int entries = 0;
    // Thirteen entries are the twelve methods called in this test plus "__object". A method added
    // to the table has to raise this number.
    Run("n = 0 for _ in pairs(r) do n = n + 1 end");
    entries = Global("n").GetInteger();
    EXPECT_EQ(entries, 13);
    // The table holds a bare pointer to the rules and no copy, so the rules must outlive each
    // script use of the table.
    EXPECT_EQ(table["__object"].GetLightUserData(), &rules);
    EXPECT_FALSE(Boolean("r:IsMatch()"));
    EXPECT_EQ(Number("r:GetWinningGames()"), 6);
    EXPECT_EQ(Number("r:GetWinningSets()"), 2);
    EXPECT_TRUE(Boolean("r:DoesUseTwoGameDifferences()"));
    EXPECT_TRUE(Boolean("r:DoesUseTieBreak()"));
    EXPECT_EQ(Number("r:GetTieBreakPoints()"), 9);
    EXPECT_EQ(Number("r:GetAILevel()"), 4);
    EXPECT_EQ(Number("r:GetTimeLimit()"), 300);
    EXPECT_EQ(Number("r:GetMissionId()"), 8);
    // The id is cut to 21 before the look-up, and the answer is the team number counted from 1.
    EXPECT_EQ(Number("r:GetTeamIdForAvatarId(21.7)"), 2);
    EXPECT_EQ(Number("r:GetTeamIdForAvatarId(99)"), 0);
    Run("result = r:GetGameType()");
    EXPECT_EQ(Global("result").ToString(), "Instantiated");
    // The setter takes a value outside the table. The script sees the change without a new
    // registration, because its methods read the live object, and the text falls back to "1v1".
    rules.SetGameType(3);
    Run("result = r:GetGameType()");
    EXPECT_EQ(Global("result").ToString(), "1v1");
    // A numeric string raises a Lua error instead of being converted to 21.
    EXPECT_NE(Error("r:GetTeamIdForAvatarId('21')").find("bad argument"), std::string::npos);

    // The outer table is indexed by team number from 1, the inner ones by avatar id with the
    // position from 0 as value. The entries are counted with pairs because the length operator
    // doesn't count keys such as 11 and 12.
    Run("c = r:GetTeamComposition()\n"
        "n = 0 for _ in pairs(c) do n = n + 1 end\n"
        "inner = 0 for _ in pairs(c[2]) do inner = inner + 1 end");
    EXPECT_EQ(Global("n").GetInteger(), 2);
    EXPECT_EQ(Global("inner").GetInteger(), 2);
    EXPECT_EQ(Number("c[1][11]"), 0);
    EXPECT_EQ(Number("c[1][12]"), 1);
    EXPECT_EQ(Number("c[2][21]"), 0);
    EXPECT_EQ(Number("c[2][22]"), 1);
}

TEST_F(GameRulesTest, TheStartLoadFormCarriesEveryTeamValue)
{
    Racqel::GameRules rules = Read("{ GameType = '2v2', WinningGames = 6, TeamComposition = { {11, 12}, {21} } }");
    // This is a copy, so the edits below reach the rules only through SetTeamComposition. The
    // values are all non-zero or true, so that a field left out of the archive would show up as a
    // difference.
    Racqel::GameRules::TeamComposition teams = rules.GetTeamComposition();
    teams[1].clubId = 5;
    teams[1].clubTeamId = 6;
    teams[1].members[0].isInFreeMode = true;
    rules.SetTeamComposition(teams);
    NET::Serializer::OArchive out;
    // The same serialize method both writes and reads, depending on the archive it is given, which
    // keeps the two field orders alike.
    rules.serialize(out, 0);
    NET::Serializer::IArchive in(NET::Serializer::GetData(out));
    Racqel::GameRules back;
    back.serialize(in, 0);
    EXPECT_EQ(back.GetGameType(), 1);
    EXPECT_EQ(back.GetWinningGames(), 6u);
    ASSERT_EQ(back.GetTeamComposition().size(), 2u);
    EXPECT_EQ(back.GetTeamComposition()[0].members[1].avatarId, 12u);
    EXPECT_EQ(back.GetTeamComposition()[1].clubId, 5u);
    EXPECT_EQ(back.GetTeamComposition()[1].clubTeamId, 6u);
    EXPECT_TRUE(back.GetTeamComposition()[1].members[0].isInFreeMode);
    // No bytes left over means that reading consumed exactly what writing produced.
    EXPECT_EQ(in.GetBytesLeft(), 0u);
}

} // namespace
