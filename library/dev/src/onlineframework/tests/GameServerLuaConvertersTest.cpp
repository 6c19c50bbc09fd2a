/*
 * Checks the converters that carry game-server data between C++ structs and Lua tables, in both
 * directions. For the writing direction a test fills a struct, lets a converter put it into the
 * table that scripts see as `t`, and reads the fields back as one concatenated string. For the
 * reading direction a table constructor runs in the same state and the resulting global goes to
 * the converter. The state lives as long as one test, so `t`, `source` and `evaluated` carry over
 * from step to step within it.
 */
#include "library/dev/src/onlineframework/GameServerLuaConverters.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "library/dev/src/avatar/ExperienceRecords.h"
#include "library/dev/src/avatar/LearnResultToLua.h"
#include "platform/luaplus/LuaState.h"
#include "library/dev/src/msg/AvatarCharacteristicsMessage.h"
#include "library/dev/src/testsupport/LogCapture.h"

namespace {

using MESSAGE::GameServerService::AvatarInfo;
using MESSAGE::GameServerService::GameDescription;
using MESSAGE::GameServerService::GameOptions;
using MESSAGE::GameServerService::WaitingRoomPlayer;

// A fresh state, its global "t" the table under test.
class LuaConverters : public ::testing::Test
{
protected:
    LuaConverters() : state(LuaPlus::LuaState::Create(true))
    {
        table.AssignNewTable(state);
        // The global and the member refer to the same Lua table, so what a converter writes
        // through `table` is visible to expressions on `t`.
        state->GetGlobals().SetObject("t", table);
    }
    ~LuaConverters() override { LuaPlus::LuaState::Destroy(state); }

    // tostring of a Lua expression over the globals.
    std::string Eval(const std::string& expression)
    {
        // Lua's `..` accepts strings and numbers but raises an error on nil and booleans, so
        // expressions wrap those parts in their own tostring; the outer one covers only the final
        // value.
        const std::string chunk = "evaluated = tostring(" + expression + ")";
        // A failing chunk is recorded but does not stop the test, and the text returned is then
        // whatever an earlier call left in `evaluated`.
        EXPECT_EQ(state->DoString(chunk.c_str()), 0) << expression;
        return state->GetGlobal("evaluated").ToString();
    }

    // The options read from the Lua table constructor `source` over `options`.
    GameOptions ReadOptions(const std::string& source, GameOptions options = GameOptions())
    {
        EXPECT_EQ(state->DoString(("source = " + source).c_str()), 0) << source;
        // `options` is a by-value copy, so the caller's struct stays as it was and can serve as
        // the starting point of several reads.
        OnlineFramework::GameOptionsFromLua(options, state->GetGlobal("source"));
        return options;
    }

    LuaPlus::LuaState* state;
    LuaPlus::LuaObject table;
};

// The name is built from the id, 5 giving "a5", so avatars can be told apart by either field; the
// remaining fields are the same for all of them.
AvatarInfo MakeAvatar(std::uint32_t id, std::int32_t level)
{
    AvatarInfo avatar;
    avatar.id = id;
    avatar.name = "a" + std::to_string(id);
    avatar.sportLevel = level;
    avatar.grade = "g";
    avatar.clubId = 3;
    avatar.clubName = "club";
    return avatar;
}

TEST_F(LuaConverters, AvatarsWriteEveryKeyAndAtLeastLevelOne)
{
    OnlineFramework::AvatarInfoToLua(MakeAvatar(5, 0), table);
    EXPECT_EQ(Eval("t.sportLevel"), "1");
    EXPECT_EQ(Eval("t.id .. t.name .. t.grade .. t.clubId .. t.clubName"), "5a5g3club");
    // Writing into the same table again replaces the level: 0 was raised to 1 above, while 7
    // passes through unchanged.
    OnlineFramework::AvatarInfoToLua(MakeAvatar(5, 7), table);
    EXPECT_EQ(Eval("t.sportLevel"), "7");

    WaitingRoomPlayer player;
    // Assigning through the base reference fills only the AvatarInfo part; the player's own fields
    // are set one by one below.
    static_cast<AvatarInfo&>(player) = MakeAvatar(9, 2);
    player.team = 2;
    player.position = 0xFFFF;
    player.ready = true;
    player.teamName = "blue";
    OnlineFramework::WaitingRoomAvatarToLua(player, table);
    EXPECT_EQ(Eval("t.id .. ',' .. t.team .. ',' .. t.position .. ',' .. tostring(t.ready) .. ',' .. t.teamName"),
              "9,2,-1,true,blue")
        << "the position is signed";

    // The elements are plain avatars, so they have no team. The team 2 that the player wrote
    // directly into `t` does not appear in them either, which the trailing nil shows.
    OnlineFramework::AvatarListToLua(table, std::vector<AvatarInfo>{MakeAvatar(1, 1), MakeAvatar(2, 1)});
    EXPECT_EQ(Eval("#t.avatars .. t.avatars[1].name .. t.avatars[2].name .. tostring(t.avatars[2].team)"),
              "2a1a2nil");
}

TEST_F(LuaConverters, WaitingRoomTeamsByTeamAndPosition)
{
    std::vector<WaitingRoomPlayer> players(3);
    const std::uint32_t ids[] = {11, 12, 21};
    const std::uint16_t teams[] = {1, 1, 2};
    const std::uint16_t positions[] = {0, 1, 0};
    for (int i = 0; i < 3; ++i) {
        players[i].id = ids[i];
        players[i].team = teams[i];
        players[i].position = positions[i];
    }
    OnlineFramework::TeamsToLua(table, players);
    // The first key is the team and the second the position, with the avatar id as value.
    // Positions are used as they come, so they start at 0, unlike ordinary Lua lists.
    EXPECT_EQ(Eval("t.teams[1][0] .. ',' .. t.teams[1][1] .. ',' .. t.teams[2][0]"), "11,12,21");
    // The flat list keeps the input order and counts from 1, so the third player is id 21 of team
    // 2.
    EXPECT_EQ(Eval("#t.players .. ',' .. t.players[3].id .. ',' .. t.players[3].team"), "3,21,2");
    EXPECT_EQ(Eval("t.avatars"), "nil");
}

TEST_F(LuaConverters, ListedGamesWithAndWithoutOwner)
{
    GameDescription game;
    game.options.name = "cup";
    game.options.matchType = 3;
    game.options.options = {4, 8};
    game.id = 77;
    game.tournamentCurrentRound = 2;
    game.tournamentTotalRounds = 5;
    game.lowRank = 10;
    game.highRank = 20;
    game.state.state = MESSAGE::GameServerService::GameStateKind::Playing;
    game.state.numberOfPlayers = 4;
    game.state.passwordRequired = true;
    game.state.numberOfSpectators = 6;
    OnlineFramework::ListedGameToLua(table, game);
    // The game's options are flattened into the table itself, while the option numbers become a
    // list from 1: 4 and 8 fill two places and the third is nil.
    EXPECT_EQ(Eval("t.name .. t.matchType .. t.options[1] .. t.options[2] .. tostring(t.options[3])"),
              "cupTournament48nil");
    EXPECT_EQ(Eval("t.id .. t.tournamentCurrentRound .. t.tournamentTotalRounds .. t.lowRank .. t.highRank"),
              "77251020");
    EXPECT_EQ(Eval("t.state .. t.numberOfPlayers .. tostring(t.passwordRequired) .. t.numberOfSpectators"),
              "Playing4true6");
    // Without an owner the sub-table still exists with id 0, so scripts can index `t.owner`
    // directly; only its name is missing, and the creator is 0 as well.
    EXPECT_EQ(Eval("t.owner.id .. tostring(t.owner.name) .. t.creator"), "0nil0");

    game.state.owner = MakeAvatar(31, 4);
    game.state.state = static_cast<MESSAGE::GameServerService::GameStateKind>(9);
    game.options.matchType = 4;
    OnlineFramework::ListedGameToLua(table, game);
    // The creator repeats the owner's id, so the text splits into "31", "a31" and "31".
    EXPECT_EQ(Eval("t.owner.id .. t.owner.name .. t.creator"), "31a3131");
    // The brackets make the empty names visible. A nil in either field would make the
    // concatenation fail, so this also shows that the keys are present.
    EXPECT_EQ(Eval("'[' .. t.state .. t.matchType .. ']'"), "[]") << "unknown codes have empty names";
}

TEST_F(LuaConverters, ListedAndAdvancedInformation)
{
    MESSAGE::GameServerService::GameListedMainInformation main;
    main.id = 4;
    main.position = 2;
    main.passwordRequired = true;
    main.dynamic.state = MESSAGE::GameServerService::GameStateKind::Ended;
    main.dynamic.numberOfPlayers = 8;
    main.dynamic.averageLevel = 12;
    main.dynamic.options.map = "park";
    OnlineFramework::GameMainInformationToLua(table, main);
    // The options nested in the dynamic part end up beside the other keys, as `map` does. The
    // match type was left unset here and reads as "Friendly".
    EXPECT_EQ(Eval("t.id .. t.position .. tostring(t.passwordRequired) .. t.state .. t.numberOfPlayers .. "
                   "t.averageLevel .. t.map .. t.matchType"),
              "42trueEnded812parkFriendly");

    MESSAGE::GameServerService::GameListedAdvancedDynamicInformation advanced;
    advanced.launchingDate = 1234567890123ULL;
    advanced.spectatorsCount = 3;
    MESSAGE::GameServerService::TeamMember member;
    // As a signed 32-bit number this id would turn into -294967296, and the lookups below would
    // find nothing.
    member.id = 4000000000u;
    member.name = "far";
    member.level = 9;
    member.rank = 2;
    // The second team is empty but must still get its own table, since `next(t.teams[2])` would
    // fail on nil.
    advanced.teams = {{member}, {}};
    OnlineFramework::GameAdvancedDynamicInformationToLua(table, advanced);
    EXPECT_EQ(Eval("string.format('%d', t.launchingDate) .. ',' .. t.spectatorsCount .. ',' .. t.owner.id"),
              "1234567890123,3,0");
    // Both tables are keyed by team and then by member id; `teams` holds just the name, `newTeams`
    // a record with Name, Level and Rank.
    EXPECT_EQ(Eval("#t.teams .. t.teams[1][4000000000] .. t.newTeams[1][4000000000].Name .. "
                   "t.newTeams[1][4000000000].Level .. t.newTeams[1][4000000000].Rank .. tostring(next(t.teams[2]))"),
              "2farfar92nil")
        << "ids above 2^31 stay positive keys";
}

TEST_F(LuaConverters, CodeTablesAndNames)
{
    OnlineFramework::AddGameServerResultTables(table);
    // Each table is indexed by code and gives a name. Names can repeat between tables:
    // "InMatching" is 40 for a creation but 76 for a join.
    EXPECT_EQ(Eval("t.creationResult[40] .. t.joinResult[76] .. t.startFailedResult[102] .. t.matchType[255] .. "
                   "t.instantMatchResult[153] .. t.tournamentResult[133] .. t.kickReason[10]"),
              "InMatchingInMatchingInsufficientResourcesAllSportClosedTournamentIsFullSportClosed");
    struct Row
    {
        const char* name;
        std::int32_t code;
    };
    // A name that is unknown, empty or differs in case gives 1, the same code as "Friendly", so a
    // caller cannot tell the fallback from a real match.
    const Row rows[] = {{"Friendly", 1}, {"Practice", 19}, {"All", 255}, {"all", 1}, {"", 1}, {"Nope", 1}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(OnlineFramework::MatchTypeFromString(row.name), row.code);
    }
    EXPECT_EQ(OnlineFramework::MatchTypeToString(17), "Tutorial");
    // The other direction has no fallback: an unknown code gives an empty name. A round trip is
    // therefore not exact, since 4 becomes "" and "" becomes 1.
    EXPECT_EQ(OnlineFramework::MatchTypeToString(4), "");
}

TEST_F(LuaConverters, GameOptionsFromLuaInFiveSteps)
{
    // Without `maxPlayers` the product 2 * 3 = 6 is used. The option list ends at the first entry
    // that is not a number, so 'x' also drops the 7 behind it.
    GameOptions options = ReadOptions("{ numberOfTeams = 2, playersPerTeam = 3, options = {3, 5, 'x', 7} }");
    EXPECT_EQ(options.maxPlayers, 6u);
    EXPECT_EQ(options.options, (std::vector<std::int32_t>{3, 5}));
    EXPECT_EQ(options.matchType, 1);
    EXPECT_EQ(options.maxSportLevel, 5000) << "absent keys keep the defaults";

    options = ReadOptions("{ numberOfTeams = 2, playersPerTeam = 3, maxPlayers = 4, matchType = 'All', name = 'n', "
                          "map = 'm', gameType = 2, minSportLevel = 3.9, maxSportLevel = 40, stake = 5, "
                          "stakeInRealMoney = 6, spectatorFee = 7, fixedLevel = 8 }");
    // An explicit limit wins over the product of teams and players, which would be 6.
    EXPECT_EQ(options.maxPlayers, 4u);
    EXPECT_EQ(options.matchType, 255);
    EXPECT_EQ(options.name + options.map, "nm");
    EXPECT_EQ(options.gameType, 2);
    EXPECT_EQ(options.minSportLevel, 3) << "truncated toward zero";
    EXPECT_EQ(options.maxSportLevel, 40);
    // Each field is weighted to its own decimal digit, 5 + 60 + 700 + 8000, so two swapped fields
    // would change the sum.
    EXPECT_EQ(options.stake + options.stakeInRealMoney * 10 + options.spectatorFee * 100 + options.fixedLevel * 1000,
              8765);

    GameOptions official;
    official.matchType = 2;
    official.options = {1, 2};
    // An unknown name gives 1 even though the options passed in hold 2; the current type serves
    // only when the key is absent or of the wrong kind. 70000 - 65536 leaves 4464.
    options = ReadOptions("{ matchType = 'all', numberOfTeams = 70000 }", official);
    EXPECT_EQ(options.matchType, 1) << "names are case-sensitive";
    EXPECT_EQ(options.numberOfTeams, 4464) << "cut to 16 bits";
    options = ReadOptions("{}", official);
    EXPECT_EQ(options.matchType, 2) << "the current match type is the default";
    EXPECT_TRUE(options.options.empty()) << "options are always emptied";
}

TEST_F(LuaConverters, WrongKindsAreReportedAndKeepTheField)
{
    TST::LogCapture log;
    GameOptions sport;
    sport.name = "keep";
    sport.stake = 9;
    sport.matchType = 3;
    // Each of the four values has a kind its field does not accept. The number 5 is refused for
    // the name although Lua itself would turn it into a string.
    const GameOptions options = ReadOptions("{ name = 5, stake = 'lots', matchType = {}, numberOfTeams = true }", sport);
    EXPECT_EQ(options.name, "keep");
    EXPECT_EQ(options.stake, 9);
    EXPECT_EQ(options.matchType, 3);
    EXPECT_EQ(options.numberOfTeams, 1);
    // One error entry for each refused key, so a bad value does not stop the keys after it from
    // being read.
    EXPECT_EQ(log.Count("Exception stack trace:", "ERROR"), 4) << log.Dump();

    std::uint8_t small = 7;
    OnlineFramework::ValueFromLua(LuaPlus::LuaObject(), small);
    EXPECT_EQ(small, 7) << "nil leaves the value";
    LuaPlus::LuaObject number;
    number.AssignNumber(state, 300);
    OnlineFramework::ValueFromLua(number, small);
    // 300 does not fit into 8 bits and is cut rather than refused: 300 - 256 = 44.
    EXPECT_EQ(small, 44);
}

TEST_F(LuaConverters, DescriptionsReadTheTournamentToo)
{
    ASSERT_EQ(state->DoString("source = { id = 12, tournamentCurrentRound = 2, tournamentTotalRounds = 65537, "
                              "map = 'm' }"),
              0);
    GameDescription description;
    description.lowRank = 5;
    OnlineFramework::GameDescriptionFromLua(description, state->GetGlobal("source"));
    EXPECT_EQ(description.id, 12u);
    EXPECT_EQ(description.tournamentCurrentRound, 2);
    // 65537 is cut to 16 bits, leaving 1.
    EXPECT_EQ(description.tournamentTotalRounds, 1);
    // The source has no `lowRank`, so the value set beforehand survives the read.
    EXPECT_EQ(description.lowRank, 5u);
    EXPECT_EQ(description.options.map, "m");

    // Not a table: read as one without keys.
    OnlineFramework::GameDescriptionFromLua(description, LuaPlus::LuaObject());
    EXPECT_EQ(description.id, 12u);
    EXPECT_EQ(description.options.map, "m");
}

TEST_F(LuaConverters, ScoresAndRequirements)
{
    MESSAGE::GameServerService::TeamScore score;
    score.position = 2;
    score.score = {3, 4};
    // The scores go straight into the given table under the team number, without a key of their
    // own around them; the points inside count from 1.
    OnlineFramework::TeamScoresToLua(table, {{1, score}});
    EXPECT_EQ(Eval("t[1].position .. t[1].score[1] .. t[1].score[2]"), "234");
    MESSAGE::GameServerService::AccessDeniedInfo denied;
    denied.avatarId = 8;
    denied.verificationType = 3;
    OnlineFramework::RequirementFailureToLua(table, denied);
    EXPECT_EQ(Eval("t.avatarId .. t.verificationType"), "83");
}

TEST_F(LuaConverters, ExperienceBonusesAreNamedWhenTheirTypeHasAName)
{
    MESSAGE::CharacteristicExperience gain;
    gain.initialLevel = 2;
    gain.xpTable = {{3, 300}};
    MESSAGE::ExperienceBonus known;
    known.type = MESSAGE::PREMIUM;
    known.xpBoost = 4;
    MESSAGE::ExperienceBonus unknown;
    // The value 9 has no name, so the bonus is still written with its other fields but its `type`
    // stays nil.
    unknown.type = static_cast<MESSAGE::ExperienceBonusType>(9);
    unknown.hasBeenGiven = true;
    gain.bonuses = {known, unknown};
    Avatar::CharacteristicExperienceToLua(table, gain);
    EXPECT_EQ(Eval("t.initialLevel .. t.XPTable[3] .. t.bonus[1].type .. t.bonus[1].xpBoost"), "2300PREMIUM4");
    EXPECT_EQ(Eval("tostring(t.bonus[2].type) .. tostring(t.bonus[2].hasBeenGiven)"), "niltrue");

    // A reward's gains: named by the bimap, numbered where it has no name.
    MESSAGE::AvatarCharacteristicsMessage::SetBimap(std::make_unique<MESSAGE::AvatarBiMap>(
        MESSAGE::AvatarBiMap::NameToId{}, MESSAGE::AvatarBiMap::NameToId{{"Tennis", 1}},
        MESSAGE::AvatarBiMap::NameToId{{"Speed", 7}}));
    JavaNET::QuestService::UnifiedReward reward;
    // Only 7 is in the bimap, as "Speed"; 8 is left out so that its gain has to appear under the
    // number instead.
    reward.characteristics[7].givenXP = 25;
    reward.characteristics[8].givenXP = 26;
    reward.domains[1].bonus.resize(1);
    reward.domains[1].bonus[0].type = static_cast<JavaNET::ExperienceService::ExperienceBonusType>(1);
    LuaPlus::LuaObject rewardTable;
    rewardTable.AssignNewTable(state);
    state->GetGlobals().SetObject("r", rewardTable);
    OnlineFramework::ExperienceDetailsToLua(rewardTable, reward);
    // The bimap is set through the class and not through the fixture, so it is taken back here to
    // keep it out of later tests. The names are already in the table by now.
    MESSAGE::AvatarCharacteristicsMessage::SetBimap(nullptr);
    EXPECT_EQ(Eval("r.characteristics.Speed.givenXP .. r.characteristics[8].givenXP .. r.domains.Tennis.bonus[1].type"),
              "2526BOOST_ITEM");
}

} // namespace
