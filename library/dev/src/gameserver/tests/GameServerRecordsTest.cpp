/*
 * Writes game server records to message bodies with RequestBody at a chosen version and reads them
 * back with ReadRequestBody, to fix which fields a version carries. Differences in body size show
 * what a version adds, while preset or reused target records show whether a missing field is left
 * alone, defaulted or rejected. Log captures count the lines that old versions cause on both the
 * writing and the reading side. The name tables for match types, states and results are checked as
 * plain lookups.
 */
#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "library/dev/src/gameserver/GameServerRecords.h"
#include "library/dev/src/gameserver/RequestBody.h"
#include "library/dev/src/testsupport/LogCapture.h"

namespace {

using namespace MESSAGE::GameServerService;
using GameServer::ReadRequestBody;
using GameServer::RequestBody;

// Matched as whole text, so rewording the logged message breaks the counts below.
const char* const kOldOptionsLine =
    "GameOptions Deserialization version is 4. Should be at least 5 to correctly handle stakeInRealMoney attributes!";

// The two version-gated fields get different non-zero values, 11 and 12, so a swapped or skipped
// field shows up after reading.
GameOptions SampleOptions()
{
    GameOptions options;
    options.name = "Court";
    options.numberOfTeams = 2;
    options.gameType = 3;
    options.options = {4, -5, 6};
    options.stakeInRealMoney = 11;
    options.fixedLevel = 12;
    return options;
}

TEST(GameServerRecordsTest, GameOptionsGatesItsLaterFieldsByTheMessageVersion)
{
    TST::LogCapture log;
    const GameOptions sent = SampleOptions();
    const NET::Data v4 = RequestBody(4, sent);
    // Writing at version 4 already logs the line once; reading the same body later brings the
    // count to 2.
    EXPECT_EQ(log.Count(kOldOptionsLine, "ERROR", "Quarrow.NET"), 1) << log.Dump();
    const NET::Data v5 = RequestBody(5, sent);
    const NET::Data v6 = RequestBody(6, sent);
    // Each gate brings one u32.
    EXPECT_EQ(v5.GetSize(), v4.GetSize() + 4);
    EXPECT_EQ(v6.GetSize(), v5.GetSize() + 4);

    GameOptions read;
    // Presets that differ from both the sent values and the defaults prove that a version 4 read
    // leaves the two fields untouched instead of zeroing them.
    read.stakeInRealMoney = 99;
    read.fixedLevel = 98;
    // ReadRequestBody returns the version word it found in the body.
    EXPECT_EQ(ReadRequestBody(v4, read), 4u);
    EXPECT_EQ(log.Count(kOldOptionsLine, "ERROR", "Quarrow.NET"), 2);
    EXPECT_EQ(read.stakeInRealMoney, 99u);
    EXPECT_EQ(read.fixedLevel, 98u);
    EXPECT_EQ(read.options, sent.options);
    EXPECT_EQ(read.gameType, 3);

    // Cleared so that the final emptiness check covers just the version 5 and 6 reads.
    log.Clear();
    GameOptions five;
    ReadRequestBody(v5, five);
    EXPECT_EQ(five.stakeInRealMoney, 11u);
    EXPECT_EQ(five.fixedLevel, 0u);
    GameOptions six;
    ReadRequestBody(v6, six);
    EXPECT_EQ(six.fixedLevel, 12u);
    EXPECT_TRUE(log.Entries().empty()) << log.Dump();
}

TEST(GameServerRecordsTest, DescriptionRanksPlayerTeamNameAndOwnerFollowTheirRules)
{
    GameDescription game;
    game.id = 5;
    game.lowRank = 3;
    game.highRank = 9;
    // Version 0 and 1 differ by the two ranks only (options at 0 and 1 alike).
    const NET::Data zero = RequestBody(0, game);
    const NET::Data one = RequestBody(1, game);
    EXPECT_EQ(one.GetSize(), zero.GetSize() + 8);
    GameDescription read;
    ReadRequestBody(zero, read);
    EXPECT_EQ(read.id, 5u);
    EXPECT_EQ(read.lowRank, 0u);
    EXPECT_EQ(read.highRank, 0u);
    ReadRequestBody(one, read);
    EXPECT_EQ(read.highRank, 9u);

    WaitingRoomPlayer player;
    player.id = 8;
    player.teamName = "Reds";
    const NET::Data three = RequestBody(3, player);
    const NET::Data four = RequestBody(4, player);
    // A lower bound: the body grows by at least eight bytes, four of which are the letters of
    // Reds.
    EXPECT_GE(four.GetSize(), three.GetSize() + 4 + 4);
    WaitingRoomPlayer back;
    ReadRequestBody(three, back);
    EXPECT_EQ(back.teamName, "");
    ReadRequestBody(four, back);
    EXPECT_EQ(back.teamName, "Reds");
    EXPECT_EQ(back.id, 8u);

    // No owner on the wire: a fresh record has none, a reused one keeps its own.
    GameState without;
    without.numberOfPlayers = 4;
    const NET::Data state = RequestBody(1, without);
    GameState fresh;
    ReadRequestBody(state, fresh);
    EXPECT_FALSE(fresh.owner.has_value());
    EXPECT_EQ(fresh.numberOfPlayers, 4u);
    GameState reused;
    reused.owner = AvatarInfo();
    reused.owner->id = 77;
    ReadRequestBody(state, reused);
    // ASSERT rather than EXPECT, because the next line dereferences the optional.
    ASSERT_TRUE(reused.owner.has_value());
    EXPECT_EQ(reused.owner->id, 77u);
    GameState with = without;
    with.owner = AvatarInfo();
    with.owner->id = 3;
    // An owner on the wire does replace the kept one: 77 becomes 3.
    ReadRequestBody(RequestBody(1, with), reused);
    EXPECT_EQ(reused.owner->id, 3u);
}

TEST(GameServerRecordsTest, CreateGameCarriesItsFlagsAndOldVersionsDefaultTheResourcesCheck)
{
    CreateGameMessage sent;
    sent.options = SampleOptions();
    sent.password = std::string("pw");
    sent.flag = true;
    sent.checkResources = false;
    CreateGameMessage read;
    // The returned 8 also pins the value of kVersion.
    EXPECT_EQ(ReadRequestBody(RequestBody(CreateGameMessage::kVersion, sent), read), 8u);
    EXPECT_EQ(read.options.stakeInRealMoney, 11u);
    EXPECT_EQ(read.options.fixedLevel, 12u);
    EXPECT_TRUE(read.password == sent.password);
    EXPECT_TRUE(read.flag);
    EXPECT_FALSE(read.checkResources);

    TST::LogCapture log;
    CreateGameMessage old;
    // False is the opposite of what a version 6 read must give, so the true below can come only
    // from the reader. Unlike the gated game options, this missing field is overwritten with a
    // default.
    old.checkResources = false;
    sent.password.reset();
    ReadRequestBody(RequestBody(6, sent), old);
    EXPECT_TRUE(old.checkResources);
    EXPECT_FALSE(old.password.has_value());
    // The capture starts after the current-version round trip, so the two warnings belong to the
    // version 6 write and read.
    EXPECT_EQ(log.Count("Old version [6] Parameter checkResources not found", "WARN", "Quarrow.NET"), 2)
        << log.Dump();
}

TEST(GameServerRecordsTest, NamesOfMatchTypesStatesAndResults)
{
    const std::pair<const char*, std::int32_t> matchTypes[] = {
        {"Friendly", 1}, {"Official", 2}, {"Tournament", 3}, {"Tutorial", 17},
        {"Mission", 18}, {"Practice", 19}, {"All", 255}};
    for (const auto& entry : matchTypes) {
        EXPECT_EQ(MatchTypeFromName(entry.first), entry.second);
        EXPECT_EQ(MatchTypeName(entry.second), entry.first);
    }
    // Unknown and empty names fall back to 1, the number of Friendly, so a result of 1 does not
    // prove that the name was known.
    EXPECT_EQ(MatchTypeFromName("x"), 1);
    EXPECT_EQ(MatchTypeFromName(""), 1);
    EXPECT_EQ(GameStateName(1), "WaitingRoom");
    EXPECT_EQ(GameStateName(255), "Error");
    // Numbers without a name give an empty string; 255 is a named state of its own.
    EXPECT_EQ(GameStateName(5), "");
    EXPECT_EQ(CreationResultName(38), "AccessDeniedToGroupMember");
    EXPECT_EQ(JoinResultName(76), "InMatching");
    EXPECT_EQ(JoinResultName(77), "");
}

TEST(GameServerRecordsTest, WaitingRoomEventsReadTheirKindsFieldsAndRoom)
{
    WaitingRoomEvent event;
    // The body is built from bare fields because an unknown kind has no record to write. After
    // kind 42 the reader takes just the room id, 6.
    const NET::Data unknown = RequestBody(1, std::int32_t(42), std::uint32_t(6));
    ReadRequestBody(unknown, event);
    EXPECT_EQ(event.kind, WaitingRoomEvent::kUnknownKind);
    EXPECT_EQ(event.waitingRoomId, 6u);

    WaitingRoomEvent team;
    // Version 0 ends after the event's own fields, so the room id stays 0.
    ReadRequestBody(RequestBody(0, std::int32_t(6), std::uint32_t(12), std::uint8_t(2)), team);
    EXPECT_EQ(team.kind, 6);
    EXPECT_EQ(team.avatarId, 12u);
    EXPECT_EQ(team.team, 2);
    EXPECT_EQ(team.waitingRoomId, 0u);
    // A room id the body does not carry is a short body.
    WaitingRoomEvent cut;
    EXPECT_THROW(ReadRequestBody(RequestBody(1, std::int32_t(2), std::uint32_t(12)), cut),
                 NET::Serializer::Exception);
}

} // namespace
