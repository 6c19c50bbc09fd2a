/*
 * Checks how a bound lobby decodes tournament, search, game list and game watch replies. The path
 * is the same throughout: Reply builds a body at a chosen version, Receive runs the handler for a
 * code, Take drains the recorded listener calls, and the lobby's members hold the last decoded
 * records for closer checks. Much of the work is on versions, since the same code carries
 * different layouts for players, teams and options. The last test cuts a body for nearly every
 * code at each length to show that a listener is called only after the whole message has been
 * decoded.
 */
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "library/dev/src/gameserver/tests/LobbyTestSupport.h"
#include "library/dev/src/net/MessageHandler.h"
#include "library/dev/src/net/NetworkInterface.h"
#include "library/dev/src/testsupport/LogCapture.h"

namespace {

using namespace MESSAGE::GameServerService;
using GSTEST::BoundLobby;
using GSTEST::Reply;

using Calls = std::vector<std::string>;

// Logged when teams are read in the old layout. Writing that layout does not log it: a capture
// that spans both the write and the read counts one line.
const char kOldFormatLine[] = "Receive Team composition in Old format";

// The fixed sport level of 12 lets a test see that more than id and name survives the reading.
AvatarInfo NamedAvatar(std::uint32_t id, const std::string& name)
{
    AvatarInfo avatar;
    avatar.id = id;
    avatar.name = name;
    avatar.sportLevel = 12;
    return avatar;
}

// Ids encode team and place: team 0 holds 10 and 11, team 1 holds 20 and 21, and each name is m
// plus the id. Level and rank are non-zero so that a layout which drops them can be told from one
// which carries them.
TeamComposition TwoTeamsOfTwo()
{
    TeamComposition teams(2);
    for (std::uint32_t team = 0; team < 2; ++team)
        for (std::uint32_t member = 0; member < 2; ++member) {
            TeamMember entry;
            entry.id = 10 * (team + 1) + member;
            entry.name = "m" + std::to_string(entry.id);
            entry.level = 30;
            entry.rank = 4;
            teams[team].push_back(entry);
        }
    return teams;
}

// The launching date needs more than 32 bits, so a narrowed read would change it. Progression 77
// is kept apart from the 99 that a test puts in the separate trailing status. No owner is set
// here; a test that wants one adds it.
GameListedAdvancedInformation AdvancedSample()
{
    GameListedAdvancedInformation information;
    information.numberOfTeams = 2;
    information.options = {3, 4};
    information.dynamic.spectatorsCount = 5;
    information.dynamic.launchingDate = 1234567890123ull;
    information.dynamic.teams = TwoTeamsOfTwo();
    information.status.progression = 77;
    return information;
}

using MonitoringAndTournamentRepliesTest = GSTEST::LobbyRepliesFixture;

TEST_F(MonitoringAndTournamentRepliesTest, HandlersJoinWithTheirQueueFlagsAndDescriptions)
{
    // Pairs of message code and expected queue flag, compared by ExpectRegistered.
    const std::pair<int, int> table[] = {{73, 1},  {169, 1}, {95, 0},  {120, 1}, {115, 1}, {175, 1}, {119, 1},
                                         {41, 0},  {42, 0},  {39, 0},  {48, 0},  {49, 0},  {51, 0},  {105, 0},
                                         {158, 0}, {163, 1}, {164, 0}, {187, 0}, {228, 0}, {229, 0}};
    GSTEST::ExpectRegistered(lobby, table);
    // The descriptions are compared exactly, including the space at the end of the two for opening
    // and closing a game.
    const std::pair<int, const char*> descriptions[] = {{41, "[GS] Monitoring Reply"},
                                                        {42, "[GS] Game Watch Configuration"},
                                                        {39, "[GS] Game Watch Event Player Join"},
                                                        {48, "[GS] Game Watch Event Player Leave"},
                                                        {49, "[GS] Game Watch Event Game Open "},
                                                        {51, "[GS] Game Watch Event Game Close "},
                                                        {105, "[GS] GameOptions Updated"}};
    for (const auto& entry : descriptions)
        EXPECT_EQ(lobby.recording.GetMessageHandler(static_cast<std::uint8_t>(entry.first))->GetDescription(),
                  entry.second);
}

TEST_F(MonitoringAndTournamentRepliesTest, JoinTournamentResultsByVersion)
{
    // Version 2 lists bare avatars: team 0, position 0, not ready, no team name.
    lobby.SetCurrentGameId(9);
    // The value after the list is a signed 64-bit number; -6 would not survive an unsigned
    // reading.
    lobby.Receive(158, Reply(2, std::int32_t(0),
                             std::vector<AvatarInfo>{NamedAvatar(3, "Ann"), NamedAvatar(4, "Bo")}, std::int64_t(-6)));
    EXPECT_EQ(Take(), Calls{"OnJoinTournamentSucceeded(2,-6)"});
    // A successful join also leaves the current game, which was 9 before.
    EXPECT_EQ(lobby.GetCurrentGameId(), 0u);
    // The element checks below index into the list, so a wrong size has to stop the test here.
    ASSERT_EQ(lobby.players.size(), 2u);
    EXPECT_EQ(lobby.players[0].id, 3u);
    EXPECT_EQ(lobby.players[1].name, "Bo");
    EXPECT_EQ(lobby.players[1].sportLevel, 12u);
    for (const WaitingRoomPlayer& player : lobby.players) {
        EXPECT_EQ(player.team, 0);
        EXPECT_EQ(player.position, 0);
        EXPECT_FALSE(player.ready);
        EXPECT_TRUE(player.teamName.empty());
    }
    // Version 4: the waiting-room players as they are, team names too.
    std::vector<WaitingRoomPlayer> players(1);
    players[0].id = 5;
    players[0].team = 1;
    players[0].ready = true;
    players[0].teamName = "Reds";
    // Players replace bare avatars from version 3 on, and their team names need version 4, so this
    // version shows both.
    lobby.Receive(158, Reply(4, std::int32_t(0), players, std::int64_t(8)));
    EXPECT_EQ(Take(), Calls{"OnJoinTournamentSucceeded(1,8)"});
    EXPECT_EQ(lobby.players[0].teamName, "Reds");
    EXPECT_TRUE(lobby.players[0].ready);

    // The access record needs both version 2 and result 132. The same bytes give {0,0} at version
    // 1, {3,2} at version 2, and {0,0} again for result 133.
    lobby.Receive(158, Reply(1, std::int32_t(132), std::uint32_t(3), std::int32_t(2)));
    lobby.Receive(158, Reply(2, std::int32_t(132), std::uint32_t(3), std::int32_t(2)));
    lobby.Receive(158, Reply(2, std::int32_t(133), std::uint32_t(3), std::int32_t(2)));
    // From version 2 a refused access without its record is a cut body.
    lobby.Receive(158, Reply(2, std::int32_t(132)));
    EXPECT_EQ(Take(), (Calls{"OnJoinTournamentFailed(132){0,0}", "OnJoinTournamentFailed(132){3,2}",
                             "OnJoinTournamentFailed(133){0,0}"}));

    // Out of the game even when nothing, not even the version, decodes.
    lobby.SetCurrentGameId(9);
    // The length is passed because the second byte is zero and would otherwise end the string.
    lobby.Receive(158, std::string("\x01\x00", 2));
    EXPECT_EQ(lobby.GetCurrentGameId(), 0u);
    lobby.SetCurrentGameId(9);
    // The list announces two players and holds none, so decoding stops after the result.
    lobby.Receive(158, Reply(3, std::int32_t(0), std::uint32_t(2)));
    EXPECT_EQ(lobby.GetCurrentGameId(), 0u);
    EXPECT_TRUE(Take().empty());
}

TEST_F(MonitoringAndTournamentRepliesTest, TournamentStatusAndEnd)
{
    // Status 1 is read without a listener call, and so is the unknown status 7 below, whose extra
    // numbers are ignored. Only 2, 3 and 4 produce calls.
    lobby.Receive(164, Reply(0, std::int32_t(1), std::uint16_t(9)));
    lobby.Receive(164, Reply(0, std::int32_t(7), std::uint16_t(9), std::uint16_t(1), std::uint16_t(2)));
    lobby.Receive(164, Reply(0, std::int32_t(2), std::uint16_t(9), std::uint16_t(1), std::uint16_t(2)));
    // 1 shifted by 40 is 1099511627776, which shows that the timer is carried in 64 bits.
    lobby.Receive(164, Reply(0, std::int32_t(3), std::uint16_t(9), std::uint64_t(1ull << 40)));
    lobby.Receive(164, Reply(0, std::int32_t(4), std::uint16_t(9), std::uint64_t(5)));
    // The common value is carried by every status.
    lobby.Receive(164, Reply(0, std::int32_t(1)));
    EXPECT_EQ(Take(), (Calls{"OnTournamentUnterminatedMatches(1,2)", "OnTournamentNextRoundTimer(1099511627776)",
                             "OnTournamentStartRoundTimer(5)"}));

    // A record with empty reward lists must decode as well as a full one.
    TournamentEndedInformation empty;
    empty.avatarRank = 3;
    lobby.Receive(163, Reply(0, empty));
    EXPECT_EQ(Take(), Calls{"OnTournamentEnded(3)"});

    TournamentEndedInformation won;
    won.avatarRank = 1;
    won.participantsCount = 16;
    won.goldWon = 500;
    // Negative numbers here and in the title reward check that these fields keep their sign.
    won.extraValue = -1;
    // Two entries in one list and one in each of the others: a wrong count or entry size would
    // shift everything behind it, down to pointsWon at the end.
    won.itemTypeRewards = {{7, 2}, {8, 1}};
    won.vehicleTypeRewards = {{9, 1, "bob"}};
    won.titleTypeRewards = {{-4, "CHAMP", "Champion"}};
    won.pointsWon = 40;
    lobby.Receive(163, Reply(0, won));
    EXPECT_EQ(Take(), Calls{"OnTournamentEnded(1)"});
    // Take swaps out just the list of calls, so the decoded record is still there to inspect.
    const TournamentEndedInformation& got = lobby.tournamentEnded;
    EXPECT_EQ(got.participantsCount, 16u);
    ASSERT_EQ(got.itemTypeRewards.size(), 2u);
    EXPECT_EQ(got.itemTypeRewards[1].itemTypeId, 8);
    ASSERT_EQ(got.vehicleTypeRewards.size(), 1u);
    EXPECT_EQ(got.vehicleTypeRewards[0].text, "bob");
    ASSERT_EQ(got.titleTypeRewards.size(), 1u);
    EXPECT_EQ(got.titleTypeRewards[0].value, -4);
    EXPECT_EQ(got.titleTypeRewards[0].titleTypeCode, "CHAMP");
    EXPECT_EQ(got.pointsWon, 40);
}

TEST_F(MonitoringAndTournamentRepliesTest, SearchRepliesAndChangedOptions)
{
    // The body holds six numbers. The recorded call shows the correlator 14 and the first five of
    // them.
    lobby.Receive(228, Reply(0, std::uint32_t(1), std::uint32_t(2), std::uint32_t(3), std::uint32_t(4),
                             std::uint32_t(5), std::uint32_t(6)),
                  14);
    // No body at all, no correlator.
    lobby.Receive(229, std::string());
    // This code needs no version word: an empty body is a complete message, and the correlator
    // comes from outside the body.
    lobby.Receive(229, std::string(), 15);
    lobby.Receive(187, Reply(0, std::uint32_t(33)));
    EXPECT_EQ(Take(), (Calls{"OnSearchReply(14,1,2,3,4,5)", "OnNoResult(0)", "OnNoResult(15)",
                             "OnSearchInfoUpdated(33)"}));

    GameOptions options;
    options.name = "Open court";
    options.options = {1, 2};
    options.stakeInRealMoney = 4;
    // The number after the options is read from version 6 on. At version 5 the 44 is left over as
    // trailing bytes and the listener gets 0.
    lobby.Receive(105, Reply(5, options, std::uint32_t(44)));
    lobby.Receive(105, Reply(6, options, std::uint32_t(44)));
    // At version 6 that number is required, so this body is cut and adds no third call.
    lobby.Receive(105, Reply(6, options));
    EXPECT_EQ(Take(), (Calls{"OnGameOptionsUpdated(0)", "OnGameOptionsUpdated(44)"}));
    EXPECT_EQ(lobby.gameOptions.name, "Open court");
    EXPECT_EQ(lobby.gameOptions.stakeInRealMoney, 4u);
}

TEST_F(MonitoringAndTournamentRepliesTest, ListedGamesMainInformation)
{
    lobby.Receive(73, Reply(0, std::uint32_t(12)));
    lobby.Receive(169, Reply(0, std::uint32_t(3), true));
    // A list with a count of zero is still reported, so a listener can tell an empty result from
    // no answer.
    lobby.Receive(95, Reply(6, std::uint32_t(0)));
    EXPECT_EQ(Take(), (Calls{"OnGamesCounted(12)", "OnGameAddedOrRemoved(3,1)", "OnGamesMainInformationReceived(0)"}));
    EXPECT_TRUE(lobby.mainInformation.empty());

    std::vector<GameListedMainInformation> games(2);
    games[0].id = 4;
    games[0].position = 1;
    games[0].passwordRequired = true;
    games[0].dynamic.state = GameStateKind::Playing;
    games[0].dynamic.options.name = "Hall";
    // The options inside a listed game follow the version of the whole message, so the fixed level
    // arrives only because the list is sent at version 6.
    games[0].dynamic.options.fixedLevel = 9;
    games[0].dynamic.numberOfPlayers = 3;
    games[0].dynamic.averageLevel = 20;
    games[1].id = 5;
    lobby.Receive(95, Reply(6, games));
    EXPECT_EQ(Take(), Calls{"OnGamesMainInformationReceived(2)"});
    ASSERT_EQ(lobby.mainInformation.size(), 2u);
    EXPECT_EQ(lobby.mainInformation[0].position, 1u);
    EXPECT_TRUE(lobby.mainInformation[0].passwordRequired);
    EXPECT_EQ(lobby.mainInformation[0].dynamic.state, GameStateKind::Playing);
    EXPECT_EQ(lobby.mainInformation[0].dynamic.options.fixedLevel, 9u);
    EXPECT_EQ(lobby.mainInformation[0].dynamic.averageLevel, 20u);
    EXPECT_EQ(lobby.mainInformation[1].id, 5u);

    // An update carries the game id and the dynamic part alone. It is kept in mainDynamic, apart
    // from the list received before.
    lobby.Receive(120, Reply(6, std::uint32_t(4), games[0].dynamic));
    EXPECT_EQ(Take(), Calls{"OnGameMainInformationUpdated(4)"});
    EXPECT_EQ(lobby.mainDynamic.numberOfPlayers, 3u);
}

TEST_F(MonitoringAndTournamentRepliesTest, AdvancedInformationOldAndNewTeams)
{
    TST::LogCapture log;
    GameListedAdvancedInformation information = AdvancedSample();
    MatchStatus trailing;
    // 99 against the 77 inside the sample tells the trailing status from the one in the advanced
    // record.
    trailing.progression = 99;
    // One message makes two calls: first the advanced information, then the monitoring information
    // from the trailing status.
    lobby.Receive(115, Reply(5, std::uint32_t(8), information, trailing));
    EXPECT_EQ(Take(), (Calls{"OnGameAdvancedInformationReceived(8)", "OnGameMonitoringInformationReceived(8)"}));
    // One line for the whole message, not one for each team or member.
    EXPECT_EQ(log.Count(kOldFormatLine, "WARN", "Quarrow.NET"), 1) << log.Dump();
    const TeamComposition& old = lobby.advanced.dynamic.teams;
    ASSERT_EQ(old.size(), 2u);
    std::vector<std::uint32_t> ids;
    for (const std::vector<TeamMember>& team : old)
        for (const TeamMember& member : team) {
            ids.push_back(member.id);
            // Version 5 carries only id and name for a member. The sample's 30 and 4 are not on
            // the wire, so level and rank read as 0.
            EXPECT_EQ(member.level, 0u);
            EXPECT_EQ(member.rank, 0u);
            EXPECT_EQ(member.name, "m" + std::to_string(member.id));
        }
    // Flattened in reading order, the ids show that members keep both their team and their place.
    EXPECT_EQ(ids, (std::vector<std::uint32_t>{10, 11, 20, 21}));
    EXPECT_FALSE(lobby.advanced.dynamic.owner.has_value());
    // The fields behind the old team layout still line up, so skipping level and rank does not
    // shift the rest of the body.
    EXPECT_EQ(lobby.advanced.status.progression, 77);
    EXPECT_EQ(lobby.matchStatus.progression, 99);
    EXPECT_EQ(lobby.advanced.dynamic.launchingDate, 1234567890123ull);

    log.Clear();
    // Set only now, so the same record covers the case without an owner at version 5 and the case
    // with one at version 6.
    information.dynamic.owner = NamedAvatar(6, "Owner");
    lobby.Receive(115, Reply(6, std::uint32_t(8), information, trailing));
    EXPECT_EQ(Take().size(), 2u);
    EXPECT_EQ(log.Count(kOldFormatLine), 0);
    ASSERT_TRUE(lobby.advanced.dynamic.owner.has_value());
    EXPECT_EQ(lobby.advanced.dynamic.owner->name, "Owner");
    // Version 6 carries level and rank, so the last member of the last team has the sample values
    // again.
    EXPECT_EQ(lobby.advanced.dynamic.teams[1][1].level, 30u);
    EXPECT_EQ(lobby.advanced.dynamic.teams[1][1].rank, 4u);
    EXPECT_EQ(lobby.advanced.numberOfTeams, 2);
    EXPECT_EQ(lobby.advanced.options, (std::vector<std::int32_t>{3, 4}));

    // A listener failing on the first call prevents the second.
    lobby.throwing = true;
    // The body is complete and decodes; the single recorded call below is the one that threw.
    lobby.Receive(115, Reply(6, std::uint32_t(8), information, trailing));
    lobby.throwing = false;
    EXPECT_EQ(Take(), Calls{"OnGameAdvancedInformationReceived(8)"});

    // The dynamic part also travels alone as an update and lands in advancedDynamic.
    lobby.Receive(175, Reply(6, std::uint32_t(8), information.dynamic));
    EXPECT_EQ(Take(), Calls{"OnGameAdvancedInformationUpdated(8)"});
    EXPECT_EQ(lobby.advancedDynamic.spectatorsCount, 5);
}

TEST_F(MonitoringAndTournamentRepliesTest, MatchStatusKeepsTheFirstEntryOfATeam)
{
    // Written by hand: a map cannot hold team 2 twice.
    NET::Serializer::OArchive ar;
    // The version word must be written first, as Reply does for the other bodies.
    NET::Serializer::WriteVersion(0, ar);
    // Appends one entry in wire order: team number, position, then the score list.
    const auto team = [&](std::int32_t number, std::uint32_t position, std::vector<std::int32_t> score) {
        ar & number & position & score;
    };
    std::uint32_t gameId = 3;
    std::int64_t progression = -2;
    // Must equal the number of team calls below, since the reader takes its entry count from here.
    std::uint32_t count = 3;
    ar & gameId & progression & count;
    // Team 2 comes first with position 20 and score 5, then again with 21 and 9. The second entry
    // is read but not stored, so two teams remain with the first values of team 2.
    team(2, 20, {5});
    team(1, 10, {1, 2});
    team(2, 21, {9});
    lobby.Receive(119, GSTEST::Bytes(NET::Serializer::GetData(ar)));
    EXPECT_EQ(Take(), Calls{"OnGameMonitoringInformationReceived(3)"});
    ASSERT_EQ(lobby.matchStatus.scores.size(), 2u);
    // The map orders by team number, so team 1 leads although it was written second.
    EXPECT_EQ(lobby.matchStatus.scores.begin()->first, 1);
    EXPECT_EQ(lobby.matchStatus.scores.at(2).position, 20u);
    EXPECT_EQ(lobby.matchStatus.scores.at(2).score, std::vector<std::int32_t>{5});
    EXPECT_EQ(lobby.matchStatus.progression, -2);
}

TEST_F(MonitoringAndTournamentRepliesTest, GameWatchRepliesAndEvents)
{
    TST::LogCapture log;
    lobby.Receive(41, Reply(0, std::uint32_t(6)));
    lobby.Receive(41, Reply(0, std::uint32_t(6)), 21);
    // Only the flags and an empty set: the flags read, not the defaults.
    lobby.Receive(42, Reply(0, false, true, false, std::uint32_t(0)), 22);
    EXPECT_EQ(Take(), (Calls{"OnGameWatchReply(0,6)", "OnGameWatchReply(21,6)", "OnGameWatchConfiguration(22)"}));
    EXPECT_FALSE(lobby.watchConfiguration.topGames);
    EXPECT_TRUE(lobby.watchConfiguration.topPlayers);
    EXPECT_FALSE(lobby.watchConfiguration.monitoredPlayers);
    EXPECT_TRUE(lobby.watchConfiguration.players.empty());
    // A vector is written in the same layout as the set, which allows a duplicate on the wire.
    // Reading collapses 7, 7 to a single entry.
    lobby.Receive(42, Reply(0, true, true, true, std::vector<std::uint32_t>{7, 7}));
    EXPECT_EQ(Take(), Calls{"OnGameWatchConfiguration(0)"});
    EXPECT_EQ(lobby.watchConfiguration.players, (std::set<std::uint32_t>{7}));

    // Version 0: the event ends after its flag.
    lobby.Receive(39, Reply(0, std::string("MSc"), std::uint32_t(4), std::uint32_t(8), std::string("hi"), true));
    EXPECT_EQ(Take(), Calls{"OnGameWatchEventPlayerJoin(4)"});
    EXPECT_EQ(lobby.playerJoin.serviceCode, "MSc");
    EXPECT_EQ(lobby.playerJoin.avatarId, 8u);
    EXPECT_TRUE(lobby.playerJoin.flag);
    // The details are not in a version 0 body and keep their defaults: a waiting room, one team
    // and no options.
    EXPECT_EQ(lobby.playerJoin.details.main.dynamic.state, GameStateKind::WaitingRoom);
    EXPECT_EQ(lobby.playerJoin.details.advanced.numberOfTeams, 1);
    EXPECT_TRUE(lobby.playerJoin.details.main.dynamic.options.options.empty());
    // No teams were read at version 0, so the old-format warning must not appear either.
    EXPECT_EQ(log.Count(kOldFormatLine), 0);

    GameWatchGameDetails details;
    details.main.id = 4;
    details.main.dynamic.options.name = "Rink";
    details.advanced = AdvancedSample();
    details.detailFlag = true;
    details.detailValue1 = 1;
    details.detailValue2 = 2;
    details.detailText = "t";
    // Version 5 adds the game details and still uses the old team layout, so the warning comes
    // once and the level of 30 in the sample reads as 0.
    lobby.Receive(39, Reply(5, std::string("MSc"), std::uint32_t(4), std::uint32_t(8), std::string(), false,
                            details));
    EXPECT_EQ(Take(), Calls{"OnGameWatchEventPlayerJoin(4)"});
    EXPECT_EQ(log.Count(kOldFormatLine, "WARN", "Quarrow.NET"), 1);
    EXPECT_EQ(lobby.playerJoin.details.main.dynamic.options.name, "Rink");
    EXPECT_EQ(lobby.playerJoin.details.advanced.dynamic.teams[0][1].level, 0u);
    EXPECT_EQ(lobby.playerJoin.details.detailText, "t");
    // The fields after the nested advanced record prove that it was consumed to its exact end.
    EXPECT_EQ(lobby.playerJoin.details.detailValue2, 2u);

    // A separate service code and game id keep this event distinct from the leave event sent just
    // before it.
    GameWatchEventGameOpen open;
    open.serviceCode = "MSd";
    open.gameId = 12;
    open.tournamentName = "Cup";
    open.spectatorFee = 3;
    open.passwordRequired = true;
    lobby.Receive(48, Reply(0, std::string("MSc"), std::uint32_t(4), std::uint32_t(8)));
    lobby.Receive(49, Reply(0, open));
    lobby.Receive(51, Reply(0, std::string("MSc"), std::uint32_t(12)));
    EXPECT_EQ(Take(), (Calls{"OnGameWatchEventPlayerLeave(4)", "OnGameWatchEventGameOpen(12)",
                             "OnGameWatchEventGameClose(12)"}));
    EXPECT_EQ(lobby.gameOpen.tournamentName, "Cup");
    EXPECT_TRUE(lobby.gameOpen.passwordRequired);
}

TEST_F(MonitoringAndTournamentRepliesTest, CutBodiesAreDropped)
{
    GameWatchEventGameOpen open;
    GameWatchGameDetails details;
    details.advanced = AdvancedSample();
    std::vector<GameListedMainInformation> games(1);
    // Codes whose layout changes are listed once for each form: 158 with avatars, with players and
    // with an access record, and 115 with old and new teams. 229 is absent because its empty body
    // is already a complete message.
    const std::pair<int, std::string> replies[] = {
        {158, Reply(2, std::int32_t(0), std::vector<AvatarInfo>(1), std::int64_t(1))},
        {158, Reply(3, std::int32_t(0), std::vector<WaitingRoomPlayer>(1), std::int64_t(1))},
        {158, Reply(2, std::int32_t(132), std::uint32_t(3), std::int32_t(2))},
        {163, Reply(0, TournamentEndedInformation())},
        {164, Reply(0, std::int32_t(2), std::uint16_t(9), std::uint16_t(1), std::uint16_t(2))},
        {164, Reply(0, std::int32_t(3), std::uint16_t(9), std::uint64_t(1))},
        {228, Reply(0, SearchReplyInformation())},
        {187, Reply(0, std::uint32_t(1))},
        {105, Reply(6, GameOptions(), std::uint32_t(2))},
        {73, Reply(0, std::uint32_t(1))},
        {169, Reply(0, std::uint32_t(1), true)},
        {95, Reply(6, games)},
        {120, Reply(6, std::uint32_t(1), GameListedMainDynamicInformation())},
        {115, Reply(5, std::uint32_t(1), AdvancedSample(), MatchStatus())},
        {115, Reply(6, std::uint32_t(1), AdvancedSample(), MatchStatus())},
        {175, Reply(6, std::uint32_t(1), AdvancedSample().dynamic)},
        {119, Reply(0, std::uint32_t(1), MatchStatus())},
        {41, Reply(0, std::uint32_t(1))},
        {42, Reply(0, GameWatchConfiguration())},
        {39, Reply(5, std::string("MSc"), std::uint32_t(4), std::uint32_t(8), std::string("x"), false, details)},
        {48, Reply(0, GameWatchEventPlayerLeave())},
        {49, Reply(0, open)},
        {51, Reply(0, GameWatchEventGameClose())},
    };
    for (const auto& reply : replies) {
        SCOPED_TRACE(reply.first);
        for (std::size_t length = 0; length < reply.second.size(); ++length) {
            // For 115 some cuts fall after the advanced information but inside the trailing
            // status. The absence of calls there shows that both parts are decoded before the
            // first listener call.
            lobby.Receive(static_cast<std::uint8_t>(reply.first), reply.second.substr(0, length));
            ASSERT_TRUE(lobby.calls.empty()) << "cut at " << length << ": " << lobby.calls.front();
        }
        // The whole body must still be accepted with extra bytes behind it, which also proves that
        // the cuts above failed for their length and not for their content.
        lobby.Receive(static_cast<std::uint8_t>(reply.first), reply.second + "trailing");
        EXPECT_FALSE(Take().empty());
    }
}

} // namespace
