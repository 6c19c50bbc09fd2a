// The lobby and the match host through the router, with the shipped canned
// data: request bodies written as the client's lobby and match clients write
// them, replies decoded with the client's own records.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "racqel/src/common/MatchResult.h"
#include "golara/src/common/GolaraStartLoadingMessage.h"
#include "hoopra/src/common/HoopraStartLoadingMessage.h"
#include "strida/src/common/Records.h"
#include "alpena/src/common/StartLoad.h"
#include "sledra/src/common/StartLoadMessage.h"
#include "racqel/src/common/StartLoading.h"
#include "library/dev/src/gameserver/GameServerRecords.h"
#include "library/dev/src/gameserver/RequestBody.h"
#include "library/dev/src/msg/chat/Client.h"
#include "library/dev/src/net/ClockSource.h"
#include "library/dev/src/net/testing/ManualClockSource.h"
#include "library/dev/src/net/Serializer.h"
#include "library/dev/src/nfw/AfterMatchRecords.h"
#include "library/dev/src/nfw/KeepAliveMessages.h"
#include "library/dev/src/nfw/MatchMessages.h"
#include "server/CannedData.h"
#include "server/GameHost.h"
#include "server/StartLoadWriters.h"
#include "server/Randomness.h"
#include "server/RequestRouter.h"
#include "server/Server.h"
#include "server/Session.h"
#include "server/testing/RaceFinishes.h"
#include "server/ZoneServices.h"
#include "library/dev/src/zonemanagement/ZoneMessages.h"
#include "library/dev/src/testsupport/LogCapture.h"

namespace {

namespace GS = MESSAGE::GameServerService;
using BriskServer::Replies;
using BriskServer::Reply;
using GameServer::ReadRequestBody;
using GameServer::RequestBody;

const std::uint32_t kAda = 1;
const std::uint32_t kBea = 2;
const std::uint32_t kOutsider = 3;

// A line at `level` that starts with `prefix` (the rest holds measured times).
bool HasLineStarting(const TST::LogCapture& log, const std::string& prefix, const std::string& level)
{
    for (const TST::LogEntry& entry : log.Entries())
        if (entry.level == level && entry.message.compare(0, prefix.size(), prefix) == 0)
            return true;
    return false;
}

// Lines holding `part`, at `level` when one is given.
std::size_t CountHolding(const TST::LogCapture& log, const std::string& part, const std::string& level = "")
{
    std::size_t n = 0;
    for (const TST::LogEntry& entry : log.Entries())
        n += (level.empty() || entry.level == level) && entry.message.find(part) != std::string::npos;
    return n;
}

class GameHostTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::string file, reason;
        ASSERT_TRUE(BriskServer::LoadCannedData(BRISK_SERVER_DATA_DIR, data, file, reason)) << file << ": " << reason;
        host = std::make_unique<BriskServer::GameHost>(data, sessions, 5000);
        BriskServer::AddServices(router,
                                 BriskServer::ServiceContext{data, randomness, sessions, key, *world, nullptr, host.get()});
        Open(kAda, "Ada", 1001);
        Open(kBea, "Bea", 1003);
        Open(kOutsider, "Ada", 1002);
    }
    void Open(std::uint32_t id, const std::string& account, std::uint32_t avatar)
    {
        BriskServer::Session& session = sessions.Open(id);
        session.state = BriskServer::SessionState::AvatarSelected;
        session.account = account;
        session.avatar = avatar;
        session.partition = 100 + id;
    }
    Replies Route(std::uint32_t stream, std::uint8_t type, const std::string& code, const NET::Data& body,
                  std::uint32_t correlator = 0)
    {
        BriskServer::Request request;
        request.type = type;
        request.serviceCode = code;
        request.hasCorrelator = correlator != 0;
        request.correlator = correlator;
        request.body = body;
        return router.Route(stream, *sessions.Find(stream), request);
    }
    // The replies that reach `stream` (0: the request's own).
    static std::vector<Reply> To(const Replies& replies, std::uint32_t stream, std::uint8_t type)
    {
        std::vector<Reply> found;
        for (const Reply& reply : replies)
            if (reply.streamId == stream && reply.type == type)
                found.push_back(reply);
        return found;
    }
    static std::vector<std::uint8_t> TypesTo(const Replies& replies, std::uint32_t stream)
    {
        std::vector<std::uint8_t> types;
        for (const Reply& reply : replies)
            if (reply.streamId == stream)
                types.push_back(reply.type);
        return types;
    }
    static NET::Data Create(const std::string& password)
    {
        GS::CreateGameMessage message;
        message.options.name = "Rally";
        message.options.numberOfTeams = 2;
        message.options.maxPlayers = 2;
        if (!password.empty())
            message.password = password;
        return RequestBody(GS::CreateGameMessage::kVersion, message);
    }
    static NET::Data Join(std::uint32_t game, const std::string& password)
    {
        return RequestBody(1, game, password, false, std::int32_t(1), false);
    }
    static GS::WaitingRoomEvent Event(const Reply& reply)
    {
        GS::WaitingRoomEvent event;
        ReadRequestBody(reply.body, event);
        return event;
    }
    // Both in a new room of the lobby (room 1 on a fresh host), both
    // ready, started.
    // `creator` (Ada or Bea) makes the room, the other joins.
    void StartedMatch(const std::string& lobby = "SSc", std::uint32_t room = 1, std::uint32_t creator = kAda)
    {
        const std::uint32_t joiner = creator == kAda ? kBea : kAda;
        Route(creator, 130, lobby, Create(""));
        Route(joiner, 131, lobby, Join(room, ""));
        Route(creator, 134, lobby, RequestBody(0, true));
        Route(joiner, 134, lobby, RequestBody(0, true));
        ASSERT_EQ(To(Route(creator, 135, lobby, RequestBody(0)), 0, 151).size(), 1u);
    }
    static NET::Data Entry(std::uint32_t avatar, std::uint32_t partition)
    {
        NFW::Common::EntryBody entry;
        entry.avatarId = avatar;
        entry.entryValue = partition;
        return NFW::Common::WriteEntry(entry);
    }

    BriskServer::CannedData data;
    BriskServer::Randomness randomness{true, 1};
    BriskServer::SessionTable sessions;
    BriskServer::LoginKey key;
    std::unique_ptr<BriskServer::World> world = std::make_unique<BriskServer::World>(data, randomness, sessions);
    std::unique_ptr<BriskServer::GameHost> host;
    BriskServer::RequestRouter router;
};

TEST_F(GameHostTest, EnterConnectCreateListJoinReadyAndStart)
{
    TST::LogCapture log;
    Replies replies = Route(kAda, 239, "SSc", RequestBody(0, std::uint32_t(1001)), 4);
    ASSERT_EQ(To(replies, 0, 239).size(), 1u);
    GS::EnterReply entered;
    ReadRequestBody(To(replies, 0, 239)[0].body, entered);
    EXPECT_EQ(entered.numberOfUsers, 1u);
    EXPECT_EQ(entered.avatar.name, "Ada Quill");
    EXPECT_EQ(entered.avatar.id, 1001u);

    replies = Route(kAda, 129, "SSc", RequestBody(0, std::uint32_t(1001)), 5);
    ASSERT_EQ(replies.size(), 3u);
    EXPECT_EQ(replies[0].type, 154);
    EXPECT_FALSE(replies[0].uncorrelated);
    EXPECT_EQ(replies[1].type, 157);
    EXPECT_EQ(replies[2].type, 152);

    replies = Route(kAda, 130, "SSc", Create("s3cret"));
    ASSERT_EQ(TypesTo(replies, 0), (std::vector<std::uint8_t>{145}));
    std::int32_t result = -1;
    std::uint32_t game = 0;
    std::uint16_t team = 0, position = 9;
    ReadRequestBody(replies[0].body, result, game, team, position);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(game, 1u);
    EXPECT_EQ(team, 1);
    EXPECT_EQ(position, 0);
    ASSERT_EQ(To(replies, kAda, 150).size(), 1u);
    EXPECT_EQ(Event(To(replies, kAda, 150)[0]).kind, 4);
    EXPECT_EQ(Event(To(replies, kAda, 150)[0]).waitingRoomId, 1u);
    EXPECT_TRUE(log.Contains("game 1 created for Tennis", "INFO"));
    // A second room of the session.
    replies = Route(kAda, 130, "SSc", Create(""));
    ReadRequestBody(replies.at(0).body, result);
    EXPECT_EQ(result, 35);

    replies = Route(kBea, 132, "SSc", RequestBody(0, std::int32_t(1)));
    std::vector<GS::GameDescription> games;
    ReadRequestBody(replies.at(0).body, games);
    ASSERT_EQ(games.size(), 1u);
    EXPECT_EQ(games[0].id, 1u);
    EXPECT_TRUE(games[0].state.passwordRequired);

    struct JoinCase
    {
        std::uint32_t game;
        std::string password;
        std::int32_t result;
    };
    for (const JoinCase& c : {JoinCase{1, "x", 66}, JoinCase{1, "", 66}, JoinCase{7, "s3cret", 70}}) {
        replies = Route(kBea, 131, "SSc", Join(c.game, c.password));
        ReadRequestBody(replies.at(0).body, result);
        EXPECT_EQ(result, c.result) << c.password;
        EXPECT_EQ(replies.size(), 1u);
    }
    replies = Route(kBea, 131, "SSc", Join(1, "s3cret"));
    GS::GameDescription joined;
    std::vector<GS::WaitingRoomPlayer> players;
    ReadRequestBody(To(replies, 0, 147).at(0).body, result, joined, players);
    EXPECT_EQ(result, 0);
    ASSERT_EQ(players.size(), 2u);
    EXPECT_EQ(players[1].id, 1003u);
    EXPECT_EQ(players[1].team, 2);
    EXPECT_EQ(Event(To(replies, kAda, 150).at(0)).player.id, 1003u);
    // Full now.
    replies = Route(kOutsider, 131, "SSc", Join(1, "s3cret"));
    ReadRequestBody(replies.at(0).body, result);
    EXPECT_EQ(result, 67);

    // Not the master; a player not ready.
    ReadRequestBody(Route(kBea, 135, "SSc", RequestBody(0)).at(0).body, result);
    EXPECT_EQ(result, 97);
    ReadRequestBody(Route(kAda, 135, "SSc", RequestBody(0)).at(0).body, result);
    EXPECT_EQ(result, 98);
    replies = Route(kAda, 134, "SSc", RequestBody(0, true));
    EXPECT_EQ(Event(To(replies, kBea, 150).at(0)).kind, 3);
    EXPECT_EQ(To(replies, kAda, 150).size(), 1u);
    Route(kBea, 134, "SSc", RequestBody(0, true));

    replies = Route(kAda, 135, "SSc", RequestBody(0));
    ReadRequestBody(To(replies, 0, 151).at(0).body, result);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(Event(To(replies, kBea, 150).at(0)).kind, 1);
    for (const std::uint32_t stream : {kAda, kBea}) {
        ASSERT_EQ(To(replies, stream, 146).size(), 1u);
        char code[3] = {};
        std::uint32_t number = 0;
        ReadRequestBody(To(replies, stream, 146)[0].body, code[0], code[1], code[2], number);
        EXPECT_EQ(std::string(code, 3), "MSc");
        EXPECT_EQ(number, 1u);
    }
    EXPECT_TRUE(log.Contains("game 1 started on MSc", "INFO"));
    // A started game is no longer listed, nor joined.
    ReadRequestBody(Route(kOutsider, 132, "SSc", RequestBody(0, std::int32_t(1))).at(0).body, games);
    EXPECT_TRUE(games.empty());

    for (const TST::LogEntry& entry : log.Entries())
        EXPECT_EQ(entry.message.find("s3cret"), std::string::npos) << entry.message;
}

// Soccer and basketball open rooms as tennis does; the entry gets the
// sport's own start-load record with both players, the match starts, and the
// result after the start date ends it for both with the winning team.
TEST_F(GameHostTest, TheBallSportsPlayFromTheirRoomsToTheResult)
{
    data.lobby.startDelayMs = 100;
    struct Case
    {
        const char* lobby;
        const char* match;
        const char* sport;
    };
    for (const Case c : {Case{"SSr", "MSr", "Soccer"}, Case{"SSd", "MSd", "Basket"}}) {
        SCOPED_TRACE(c.sport);
        std::int32_t created = -1;
        ReadRequestBody(Route(kAda, 130, c.lobby, Create("")).at(0).body, created);
        ASSERT_EQ(created, 0);
        Route(kBea, 131, c.lobby, Join(host->RoomOf(kAda), ""));
        Route(kAda, 134, c.lobby, RequestBody(0, true));
        Route(kBea, 134, c.lobby, RequestBody(0, true));
        ASSERT_EQ(To(Route(kAda, 135, c.lobby, RequestBody(0)), 0, 151).size(), 1u);

        const Replies entry = Route(kAda, 69, c.match, Entry(1001, 101));
        ASSERT_EQ(To(entry, kAda, 230).size(), 1u);
        NET::Serializer::IArchive ar(To(entry, kAda, 230)[0].body);
        NET::Serializer::ReadVersion(ar);
        std::uint32_t nbrPlayer = 0, period = 0;
        std::map<std::uint32_t, std::int32_t> humans;
        std::size_t teams = 0;
        std::string name;
        if (std::string(c.sport) == "Soccer") {
            Golara::StartLoadingMessage record;
            record.serialize(ar, ar.version);
            nbrPlayer = record.nbrPlayer, period = record.periodDuration, humans = record.positionHumanAvatars_;
            teams = record.teamComposition.size(), name = record.avatars[1003].name;
        } else {
            Hoopra::StartLoadingMessage record;
            record.serialize(ar, ar.version);
            nbrPlayer = record.nbrPlayer, period = record.quarterDuration, humans = record.positionHumanAvatars_;
            teams = record.teamComposition.size(), name = record.avatars[1003].name;
        }
        EXPECT_EQ(nbrPlayer, 2u);
        EXPECT_EQ(humans.size(), 2u);
        EXPECT_EQ(humans.count(1001), 1u);
        EXPECT_EQ(teams, 2u);
        EXPECT_EQ(name, "Bea Strand");
        EXPECT_GT(period, 0u);

        Route(kBea, 69, c.match, Entry(1003, 102));
        Route(kAda, 89, c.match, NFW::Common::WriteReady(1001));
        const Replies started = Route(kBea, 89, c.match, NFW::Common::WriteReady(1003));
        std::uint64_t startDate = 0;
        ASSERT_EQ(To(started, kAda, 83).size(), 1u);
        std::uint32_t avatar = 0;
        ReadRequestBody(To(started, kAda, 83)[0].body, avatar, startDate);
        const auto waitFrom = std::chrono::steady_clock::now();
        while (host->ServerClock() < startDate) {
            ASSERT_LT(std::chrono::steady_clock::now() - waitFrom, std::chrono::seconds(200)) << "the match start date";
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        Racqel::MatchResult result(1001);
        result.SetEndReason(Racqel::MatchResult::kWin);
        result.SetWinningTeamId(1);
        NET::Data body;
        NET::Serializer::ToData(result, body);
        const Replies end = Route(kAda, 21, c.match, body);
        for (const std::uint32_t stream : {kAda, kBea}) {
            EXPECT_EQ(TypesTo(end, stream), (std::vector<std::uint8_t>{21, 33, 212, 217, 130}));
            Racqel::MatchResult received(0);
            NET::Serializer::FromData(To(end, stream, 21).at(0).body, received);
            EXPECT_EQ(received.GetWinningTeamId(), 1u);
        }
        EXPECT_EQ(host->RoomOf(kAda), 0u);
    }
}

TEST_F(GameHostTest, ASportWithoutWriterLeaveMasterHandOverAndSmallAnswers)
{
    // Every shipped sport opens rooms: basketball is closed here.
    for (auto& entry : data.lobby.sports)
        if (entry.second.name == "Basket")
            entry.second.writer.clear();
    std::int32_t result = -1;
    ReadRequestBody(Route(kAda, 130, "SSd", Create("")).at(0).body, result);
    EXPECT_EQ(result, 39);

    Route(kAda, 130, "SSc", Create(""));
    Route(kBea, 131, "SSc", Join(1, ""));
    Replies replies = Route(kAda, 133, "SSc", RequestBody(0));
    ASSERT_EQ(To(replies, kBea, 150).size(), 2u);
    EXPECT_EQ(Event(To(replies, kBea, 150)[0]).kind, 5);
    EXPECT_EQ(Event(To(replies, kBea, 150)[1]).kind, 2);
    EXPECT_EQ(Event(To(replies, kBea, 150)[1]).avatarId, 1003u);
    EXPECT_EQ(host->RoomOf(kAda), 0u);
    Route(kBea, 133, "SSc", RequestBody(0));
    EXPECT_EQ(host->RoomOf(kBea), 0u);
    std::vector<GS::GameDescription> games;
    ReadRequestBody(Route(kBea, 132, "SSc", RequestBody(0, std::int32_t(1))).at(0).body, games);
    EXPECT_TRUE(games.empty());

    // A team change to every player; a dropped room master hands the room over.
    Route(kAda, 130, "SSc", Create(""));
    Route(kBea, 131, "SSc", Join(2, ""));
    replies = Route(kBea, 137, "SSc", RequestBody(0, std::int32_t(0), std::uint8_t(1), std::uint8_t(0)));
    EXPECT_EQ(Event(To(replies, kAda, 150).at(0)).kind, 6);
    EXPECT_EQ(Event(To(replies, kAda, 150).at(0)).team, 1);
    replies = host->Forget(kAda);
    ASSERT_EQ(To(replies, kBea, 150).size(), 2u);
    EXPECT_EQ(Event(To(replies, kBea, 150)[0]).kind, 5);
    EXPECT_EQ(Event(To(replies, kBea, 150)[1]).kind, 2);
    EXPECT_TRUE(To(replies, kAda, 150).empty());
    std::int32_t started = -1;
    ReadRequestBody(Route(kBea, 135, "SSc", RequestBody(0)).at(0).body, started);
    EXPECT_EQ(started, 98);

    std::uint32_t value = 9;
    ReadRequestBody(Route(kAda, 165, "SSc", RequestBody(0, std::uint32_t(4)), 3).at(0).body, value);
    EXPECT_EQ(value, 0u);
    EXPECT_EQ(Route(kAda, 16, "SSc", RequestBody(1, std::uint32_t(1), false, std::set<std::uint32_t>()), 6).at(0).type,
              229);
    EXPECT_EQ(Route(kAda, 227, "SSc", NET::Data(), 7).at(0).type, 227);
    EXPECT_TRUE(Route(kAda, 143, "SSc", RequestBody(0)).empty());
}

TEST_F(GameHostTest, TheMatchFromEntryToItsEnd)
{
    TST::LogCapture log;
    // A short wait for the start, which the result must not precede.
    data.lobby.startDelayMs = 300;
    // Every round trip counts as too much lag; lags are reported at every tick.
    data.lobby.maxAuthorizedPingMs = 10;
    data.lobby.lagReportPeriodMs = 0;
    StartedMatch();
    // Not a player; another avatar; another partition; ready before the start-load.
    EXPECT_TRUE(Route(kOutsider, 69, "MSc", Entry(1002, 103)).empty());
    EXPECT_TRUE(log.Contains("refused from stream 3: not in match", "WARN"));
    EXPECT_TRUE(Route(kAda, 69, "MSc", Entry(1003, 101)).empty());
    EXPECT_TRUE(Route(kAda, 69, "MSc", Entry(1001, 102)).empty());
    EXPECT_TRUE(Route(kAda, 89, "MSc", NFW::Common::WriteReady(1001)).empty());
    // Other match-code traffic of a session in no match is monitoring, not served.
    EXPECT_TRUE(Route(kOutsider, 73, "MSc", RequestBody(0)).empty());

    Replies replies = Route(kAda, 69, "MSc", Entry(1001, 101));
    ASSERT_EQ(To(replies, kAda, 230).size(), 1u);
    Racqel::StartLoading startLoad;
    NET::Serializer::FromData(To(replies, kAda, 230)[0].body, startLoad);
    EXPECT_EQ(startLoad.GetDictionaryVersion(), 1u);
    EXPECT_EQ(startLoad.GetRules().GetWinningSets(), data.tennis.rules.GetWinningSets());
    EXPECT_EQ(startLoad.GetRules().GetTieBreakPoints(), 7u);
    EXPECT_EQ(startLoad.GetRules().GetTeamIdForAvatarIdLua(1001), 1);
    EXPECT_EQ(startLoad.GetRules().GetTeamIdForAvatarIdLua(1003), 2);
    ASSERT_EQ(startLoad.avatars.size(), 2u);
    EXPECT_EQ(startLoad.avatars.at(1001).name, "Ada Quill");
    EXPECT_EQ(startLoad.teamComposition.size(), 2u);
    EXPECT_EQ(startLoad.healthStatesUpperStep.size(), data.tennis.healthSteps.size());
    EXPECT_EQ(To(replies, kBea, 69).size(), 1u);
    Route(kBea, 69, "MSc", Entry(1003, 102));

    EXPECT_TRUE(Route(kAda, 89, "MSc", NFW::Common::WriteReady(1001)).empty());
    const std::uint64_t before = host->ServerClock();
    std::uint64_t startDate = 0;
    replies = Route(kBea, 89, "MSc", NFW::Common::WriteReady(1003));
    for (const std::uint32_t stream : {kAda, kBea}) {
        ASSERT_EQ(TypesTo(replies, stream), (std::vector<std::uint8_t>{58, 83}));
        NFW::Common::StartingStatus status;
        ReadRequestBody(To(replies, stream, 58)[0].body, status);
        EXPECT_EQ(status.numPlayers, 2u);
        EXPECT_GE(status.timeoutDate, before + 10000);
        std::uint32_t avatar = 0;
        std::uint64_t date = 0;
        ReadRequestBody(To(replies, stream, 83)[0].body, avatar, date);
        EXPECT_EQ(avatar, stream == kAda ? 1001u : 1003u);
        EXPECT_GE(date, before + 300);
        EXPECT_LE(date, host->ServerClock() + 300);
        startDate = date;
    }

    const std::uint64_t beforeKeepAlive = NET::GetTime();
    replies = host->Tick(NET::GetTime());
    const std::uint64_t afterKeepAlive = NET::GetTime();
    ASSERT_EQ(To(replies, kAda, 16).size(), 1u);
    NFW::Common::KeepAliveMessage keepAlive;
    NFW::Common::ReadKeepAlive(To(replies, kAda, 16)[0].body, keepAlive);
    EXPECT_EQ(keepAlive.lagMap.size(), 2u);
    EXPECT_TRUE(host->Tick(NET::GetTime()).empty());
    // The answer carries the client's clock, here one far behind the
    // server's: the lag is half the round trip on the server's clock.
    NFW::Common::KeepAliveMessage answer;
    answer.sentDate = keepAlive.sentDate - 5000;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const std::uint64_t beforeAnswers = NET::GetTime();
    EXPECT_TRUE(Route(kAda, 16, "MSc", NFW::Common::WriteKeepAlive(answer)).empty());
    EXPECT_TRUE(Route(kBea, 16, "MSc", NFW::Common::WriteKeepAlive(answer)).empty());
    const std::uint64_t afterAnswers = NET::GetTime();
    EXPECT_TRUE(HasLineStarting(log, "match 1: lag of avatar 1001 is", "WARN"));
    EXPECT_TRUE(HasLineStarting(log, "match 1: lag of avatar 1003 is", "WARN"));
    replies = host->Tick(NET::GetTime() + 1000);
    EXPECT_TRUE(HasLineStarting(log, "match 1 lag: 1001 ", "INFO"));
    NFW::Common::ReadKeepAlive(To(replies, kAda, 16).at(0).body, keepAlive);
    EXPECT_GE(keepAlive.lagEstimation, 50);
    // Each lag lies within the round trips the clock read around the
    // keep-alive and the answers allow, however slow the machine.
    const std::uint64_t shortest = (beforeAnswers - afterKeepAlive) / 2;
    const std::uint64_t longest = (afterAnswers - beforeKeepAlive) / 2;
    EXPECT_GE(keepAlive.lagEstimation, shortest);
    EXPECT_LE(keepAlive.lagEstimation, longest);
    for (const std::uint32_t avatar : {1001u, 1003u}) {
        EXPECT_GE(keepAlive.lagMap.at(avatar), shortest) << avatar;
        EXPECT_LE(keepAlive.lagMap.at(avatar), longest) << avatar;
    }

    // Actions go to the other player only, in the order sent, and are
    // counted per sender.
    const NET::Data action = NFW::Common::WriteAction(3, "\x01\x02\x03", 3);
    replies = Route(kBea, 65, "MSc", action);
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(replies[0].streamId, kAda);
    EXPECT_EQ(std::string(replies[0].body.GetBytes(), replies[0].body.GetSize()), std::string("\x03\x01\x02\x03", 4));
    for (char n = 1; n <= 3; ++n) {
        replies = Route(kAda, 65, "MSc", NFW::Common::WriteAction(7, &n, 1));
        ASSERT_EQ(replies.size(), 1u);
        EXPECT_EQ(replies[0].streamId, kBea);
        EXPECT_EQ(std::string(replies[0].body.GetBytes(), replies[0].body.GetSize()), (std::string{'\x07', n}));
    }

    NFW::Common::GameStatistics statistics;
    statistics.values.assign(65, 1.0f);
    EXPECT_TRUE(Route(kAda, 212, "MSc", NFW::Common::WriteGameStatistics(statistics)).empty());
    statistics.values.assign(3, 2.0f);
    Route(kAda, 212, "MSc", NFW::Common::WriteGameStatistics(statistics));

    Racqel::MatchResult foreign(1003);
    NET::Data body;
    NET::Serializer::ToData(foreign, body);
    EXPECT_TRUE(Route(kAda, 21, "MSc", body).empty());
    Racqel::MatchResult result(1001);
    result.SetEndReason(Racqel::MatchResult::kMissionEnd);
    NET::Serializer::ToData(result, body);
    // Before the start date the result is refused, the match goes on.
    if (host->ServerClock() < startDate) {
        EXPECT_TRUE(Route(kAda, 21, "MSc", body).empty());
        EXPECT_TRUE(HasLineStarting(log, "result of avatar 1001 refused: match 1 starts in", "WARN"));
        EXPECT_EQ(host->RoomOf(kAda), 1u);
    }
    const auto waitFrom = std::chrono::steady_clock::now();
    while (host->ServerClock() < startDate) {
        ASSERT_LT(std::chrono::steady_clock::now() - waitFrom, std::chrono::seconds(200)) << "the match start date";
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // The room master's result waits for the other player's report.
    EXPECT_TRUE(Route(kAda, 21, "MSc", body).empty());
    Racqel::MatchResult report(1003);
    report.SetEndReason(Racqel::MatchResult::kMissionEnd);
    NET::Data reportBody;
    NET::Serializer::ToData(report, reportBody);
    replies = Route(kBea, 21, "MSc", reportBody);
    for (const std::uint32_t stream : {kAda, kBea}) {
        EXPECT_EQ(TypesTo(replies, stream), (std::vector<std::uint8_t>{21, 33, 212, 217, 130}));
        Racqel::MatchResult received(0);
        NET::Serializer::FromData(To(replies, stream, 21).at(0).body, received);
        EXPECT_EQ(received.GetEndReason(), 3);
        NFW::Common::AfterMatchGameStatistics after;
        ReadRequestBody(To(replies, stream, 212).at(0).body, after);
        ASSERT_EQ(after.statistics.size(), 1u);
        EXPECT_EQ(after.statistics.at(1001).values.size(), 3u);
        NFW::Common::RankingAndAttributeMessage ranking;
        NET::Serializer::IArchive ar(To(replies, stream, 217).at(0).body);
        NET::Serializer::ReadVersion(ar);
        EXPECT_EQ(ar.version, 3u);
        ranking.serialize(ar, ar.version);
        EXPECT_EQ(ranking.gold, 0u);
        EXPECT_EQ(ranking.rankInfo.oldSport.rankingPoints, ranking.rankInfo.newSport.rankingPoints);
    }
    EXPECT_TRUE(HasLineStarting(log, "match 1 result from avatar 1001: end reason 3", "INFO"));
    EXPECT_TRUE(log.Contains("match 1: avatar 1001 sent 3 actions", "INFO"));
    EXPECT_TRUE(log.Contains("match 1: avatar 1003 sent 1 actions", "INFO"));
    EXPECT_TRUE(log.Contains("match 1 ended", "INFO"));
    // A second result and an action already on their way: dropped quietly,
    // since whether they come depends on timing alone. Another sport's match
    // code is still refused aloud.
    const auto refusals = [&] {
        std::size_t n = 0;
        for (const TST::LogEntry& entry : log.Entries())
            n += entry.level == "WARN" && entry.message.rfind("refused from stream ", 0) == 0;
        return n;
    };
    const std::size_t refusedBefore = refusals();
    EXPECT_TRUE(Route(kAda, 21, "MSc", body).empty());
    EXPECT_TRUE(Route(kAda, 65, "MSc", NET::Data()).empty());
    EXPECT_EQ(host->RoomOf(kAda), 0u);
    EXPECT_EQ(refusals(), refusedBefore);
    EXPECT_TRUE(Route(kAda, 65, "MSw", NET::Data()).empty());
    EXPECT_EQ(refusals(), refusedBefore + 1);
}

// The race sports open rooms too: each player's entry gets its sport's own
// start-load record, with the room's avatars.
TEST_F(GameHostTest, TheRaceSportsOpenRoomsAndSendTheirStartLoads)
{
    TST::LogCapture log;
    const struct
    {
        const char* lobby;
        const char* match;
        const char* name;
    } races[] = {{"SSw", "MSw", "Ski"}, {"SSj", "MSj", "Bobsleigh"}, {"SSl", "MSl", "Athletics"}};
    std::uint32_t room = 1;
    for (const auto& race : races) {
        SCOPED_TRACE(race.name);
        StartedMatch(race.lobby, room);
        EXPECT_TRUE(log.Contains("game " + std::to_string(room) + " created for " + race.name, "INFO"));
        EXPECT_TRUE(log.Contains("game " + std::to_string(room) + " started on " + race.match, "INFO"));
        Replies replies = Route(kAda, 69, race.match, Entry(1001, 101));
        ASSERT_EQ(To(replies, kAda, 230).size(), 1u);
        const NET::Data body = To(replies, kAda, 230)[0].body;
        const auto avatarsRead = [&](const NFW::Common::StartLoadBase& record) {
            ASSERT_EQ(record.avatars.size(), 2u);
            EXPECT_EQ(record.avatars.at(1001).name, "Ada Quill");
            EXPECT_EQ(record.avatars.count(1003), 1u);
        };
        if (std::string(race.lobby) == "SSw") {
            Alpena::StartLoad startLoad;
            NET::Serializer::FromData(body, startLoad);
            avatarsRead(startLoad);
            EXPECT_EQ(startLoad.raceTimeOutInSecs, 300);
        } else if (std::string(race.lobby) == "SSj") {
            Sledra::StartLoadMessage startLoad;
            NET::Serializer::FromData(body, startLoad);
            avatarsRead(startLoad);
            ASSERT_EQ(startLoad.teams.size(), 2u);
            for (std::size_t i = 0; i < 2; ++i) {
                ASSERT_EQ(startLoad.teams[i].members.size(), 1u);
                EXPECT_EQ(startLoad.teams[i].members[0].avatarId, i == 0 ? 1001u : 1003u);
                EXPECT_EQ(startLoad.teams[i].members[0].position, 1u);
            }
            EXPECT_TRUE(startLoad.aiList.empty());
        } else {
            Strida::StartLoading startLoad;
            NET::Serializer::FromData(body, startLoad);
            avatarsRead(startLoad);
        }
        Route(kBea, 69, race.match, Entry(1003, 102));
        // Both leave: the room goes, the next race gets a room of its own.
        host->Forget(kAda);
        host->Forget(kBea);
        ++room;
    }
}

using BriskServer::SkiFinish;
using BriskServer::SledFinish;

NET::Data SkiBody(std::uint32_t avatar, double seconds)
{
    NET::Data body;
    NET::Serializer::ToData(SkiFinish{avatar, seconds, 2, 0}, body);
    return body;
}

std::string BytesOf(const NET::Data& body)
{
    return std::string(body.GetBytes(), body.GetSize());
}

// The races on a clock of the test's own: a result comes as many
// milliseconds after the start as the case says.
class RaceHostTest : public GameHostTest
{
protected:
    // Both in room `room` of the lobby, entered and ready; the clock at the
    // start date.
    void StartedAtStartDate(const std::string& lobby, const std::string& match, std::uint32_t room,
                            std::uint32_t creator = kAda)
    {
        StartedMatch(lobby, room, creator);
        Route(kAda, 69, match, Entry(1001, 101));
        Route(kBea, 69, match, Entry(1003, 102));
        Route(kAda, 89, match, NFW::Common::WriteReady(1001));
        const Replies started = Route(kBea, 89, match, NFW::Common::WriteReady(1003));
        ASSERT_EQ(To(started, kAda, 83).size(), 1u);
        std::uint32_t avatar = 0;
        std::uint64_t startDate = 0;
        ReadRequestBody(To(started, kAda, 83)[0].body, avatar, startDate);
        ASSERT_GE(startDate, host->ServerClock());
        clock.Advance(startDate - host->ServerClock());
    }
    // A keep-alive of the host answered by `stream` after `roundTripMs`.
    void Answered(std::uint32_t stream, const std::string& match, std::uint64_t roundTripMs)
    {
        ASSERT_FALSE(host->Tick(NET::GetTime() + data.lobby.keepAlivePeriodMs).empty());
        clock.Advance(roundTripMs);
        Route(stream, 16, match, NFW::Common::WriteKeepAlive(NFW::Common::KeepAliveMessage()));
    }
    // The time of a race result body the host sent.
    static double SecondsOf(const Reply& reply)
    {
        BriskServer::RaceFinish finish;
        std::string error;
        EXPECT_TRUE(BriskServer::ReadRaceFinish("ski", reply.body, finish, error)) << error;
        return finish.seconds;
    }

    NETTEST::ManualClockSource clock;
};

// A race ends when every racer has finished: each finish goes to the
// others as it comes, the host ranks the times, and a result that is not
// its sender's, comes twice or holds no time is refused.
TEST_F(RaceHostTest, ARaceEndsOnceEveryRacerHasFinished)
{
    TST::LogCapture log;
    const struct
    {
        const char* lobby;
        const char* match;
        bool ski;
    } races[] = {{"SSw", "MSw", true}, {"SSl", "MSl", false}};
    std::uint32_t room = 1;
    for (const auto& race : races) {
        SCOPED_TRACE(race.match);
        auto finish = [&race](std::uint32_t avatar, double seconds) {
            NET::Data body;
            if (race.ski)
                NET::Serializer::ToData(SkiFinish{avatar, seconds, 2, 0}, body);
            else
                NET::Serializer::ToData(Strida::Common::GameResult(avatar, seconds), body);
            return body;
        };
        StartedAtStartDate(race.lobby, race.match, room);
        EXPECT_TRUE(Route(kAda, 21, race.match, finish(1003, 9.0)).empty());
        EXPECT_TRUE(Route(kAda, 21, race.match, finish(1001, std::nan(""))).empty());
        EXPECT_TRUE(Route(kAda, 21, race.match, NET::Data()).empty());
        // Ada's finish goes to Bea only, as it came; the race goes on.
        clock.Advance(12300);
        const NET::Data ada = finish(1001, 12.25);
        Replies replies = Route(kAda, 21, race.match, ada);
        EXPECT_TRUE(TypesTo(replies, kAda).empty());
        ASSERT_EQ(TypesTo(replies, kBea), (std::vector<std::uint8_t>{21}));
        EXPECT_EQ(BytesOf(To(replies, kBea, 21)[0].body), BytesOf(ada));
        EXPECT_EQ(host->RoomOf(kAda), room);
        EXPECT_TRUE(Route(kAda, 21, race.match, finish(1001, 11.0)).empty());
        EXPECT_TRUE(log.Contains("second result of avatar 1001 in match " + std::to_string(room) + " refused", "WARN"));
        // Bea's, faster though it came later, ends it: Ada gets it before the end.
        clock.Advance(100);
        replies = Route(kBea, 21, race.match, finish(1003, 12.125));
        EXPECT_EQ(TypesTo(replies, kAda), (std::vector<std::uint8_t>{21, 33, 212, 217, 130}));
        EXPECT_EQ(TypesTo(replies, kBea), (std::vector<std::uint8_t>{33, 212, 217, 130}));
        const std::string id = std::to_string(room);
        EXPECT_TRUE(log.Contains("match " + id + " result from avatar 1001: finish in 12.250000 s, 12300 ms after the start",
                                 "INFO"));
        EXPECT_TRUE(log.Contains("match " + id + " rank 1: avatar 1003 in 12.125000 s", "INFO"));
        EXPECT_TRUE(log.Contains("match " + id + " rank 2: avatar 1001 in 12.250000 s", "INFO"));
        EXPECT_TRUE(log.Contains("match " + id + " ended", "INFO"));
        EXPECT_EQ(host->RoomOf(kAda), 0u);
        ++room;
    }
    EXPECT_FALSE(HasLineStarting(log, "match 1: finish of avatar", "WARN"));

    // Bea leaves after Ada has finished: Ada is the only racer left, and
    // done, so the race ends with her exit's news.
    StartedAtStartDate("SSl", "MSl", room);
    clock.Advance(9500);
    NET::Data body;
    NET::Serializer::ToData(Strida::Common::GameResult(1001, 9.5), body);
    EXPECT_EQ(TypesTo(Route(kAda, 21, "MSl", body), kBea), (std::vector<std::uint8_t>{21}));
    NFW::Common::AbortBody abort;
    abort.avatarId = 1003;
    abort.exitReason = 1;
    const Replies replies = Route(kBea, 219, "MSl", NFW::Common::WriteAbort(abort));
    EXPECT_EQ(TypesTo(replies, kAda), (std::vector<std::uint8_t>{219, 33, 212, 217, 130}));
    EXPECT_TRUE(log.Contains("match " + std::to_string(room) + " rank 1: avatar 1001 in 9.500000 s", "INFO"));
    EXPECT_EQ(host->RoomOf(kAda), 0u);

    // Bea's stream goes before Ada has finished: Ada races on, and her
    // finish ends the race with her alone ranked.
    ++room;
    StartedAtStartDate("SSl", "MSl", room);
    clock.Advance(4000);
    const Replies dropped = host->Forget(kBea);
    EXPECT_EQ(TypesTo(dropped, kAda), (std::vector<std::uint8_t>{219}));
    EXPECT_EQ(host->RoomOf(kAda), room);
    clock.Advance(5500);
    EXPECT_EQ(TypesTo(Route(kAda, 21, "MSl", body), kAda), (std::vector<std::uint8_t>{33, 212, 217, 130}));
    EXPECT_TRUE(log.Contains("match " + std::to_string(room) + " rank 1: avatar 1001 in 9.500000 s", "INFO"));
    EXPECT_FALSE(HasLineStarting(log, "match " + std::to_string(room) + " rank 2:", "INFO"));
    EXPECT_EQ(host->RoomOf(kAda), 0u);

    // A tie shares the place, as both clients show it, the lower avatar id
    // listed first, whoever made the room and whoever finished first.
    ++room;
    StartedAtStartDate("SSl", "MSl", room, kBea);
    clock.Advance(9500);
    NET::Data bea;
    NET::Serializer::ToData(Strida::Common::GameResult(1003, 9.5), bea);
    Route(kBea, 21, "MSl", bea);
    Route(kAda, 21, "MSl", body);
    EXPECT_TRUE(log.Contains("match " + std::to_string(room) + " rank 1: avatar 1001 in 9.500000 s", "INFO"))
        << log.Dump();
    EXPECT_TRUE(log.Contains("match " + std::to_string(room) + " rank 1: avatar 1003 in 9.500000 s", "INFO"));
    EXPECT_FALSE(HasLineStarting(log, "match " + std::to_string(room) + " rank 2:", "INFO"));
}

// A claimed time is held against the time its result took to come after the
// start, less the racer's lag as the keep-alives measured it (at most the
// authorised ping, 400 ms), with the margin (500 ms): a shorter claim is
// replaced by that measure, named in a warning, and the judged result goes to
// both racers; one within or longer (a ski time with its penalties) stands
// and goes to the other only.
TEST_F(RaceHostTest, AClaimedTimeIsJudgedByWhenItsResultCame)
{
    TST::LogCapture log;
    const struct Case
    {
        const char* what;
        std::uint64_t roundTripMs;
        std::uint64_t cameMs;
        double claimed;
        double judged;
        const char* warning;
    } cases[] = {
        {"honest, a frame late", 0, 3499, 3.433, 3.433, nullptr},
        {"stalled 1.6 s", 0, 5039, 3.433, 5.039, "shorter than"},
        {"at the margin below", 0, 3000, 2.5, 2.5, nullptr},
        {"just past the margin below", 0, 3000, 2.499, 3.0, "shorter than"},
        {"at the margin below its lag", 600, 5039, 4.239, 4.239, nullptr},
        {"shorter than its lag allows", 600, 5039, 3.9, 4.739, "shorter than"},
        {"a slow answer credited no more than the authorised ping", 2000, 5039, 4.0, 4.639, "shorter than"},
        {"at the margin above", 0, 2000, 2.5, 2.5, nullptr},
        {"longer than the race has lasted: its penalties", 0, 2000, 9.0, 9.0, nullptr},
        {"longer than the race, its lag credited", 600, 600, 1.5, 1.5, nullptr},
    };
    std::uint32_t room = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string id = std::to_string(room);
        StartedAtStartDate("SSw", "MSw", room);
        if (c.roundTripMs != 0)
            Answered(kAda, "MSw", c.roundTripMs);
        clock.Advance(c.cameMs - c.roundTripMs);
        const NET::Data claim = SkiBody(1001, c.claimed);
        const Replies replies = Route(kAda, 21, "MSw", claim);
        ASSERT_EQ(To(replies, kBea, 21).size(), 1u);
        EXPECT_DOUBLE_EQ(SecondsOf(To(replies, kBea, 21)[0]), c.judged);
        const std::string prefix = "match " + id + ": finish of avatar 1001 claimed in ";
        if (c.warning) {
            char warning[256];
            std::snprintf(warning, sizeof(warning),
                          "%s%.6f s, %s its result allows (%llu ms after the start, lag %llu ms): judged %.6f s",
                          prefix.c_str(), c.claimed, c.warning, static_cast<unsigned long long>(c.cameMs),
                          static_cast<unsigned long long>(std::min<std::uint64_t>(c.roundTripMs / 2, 400)), c.judged);
            EXPECT_TRUE(log.Contains(warning, "WARN")) << warning << "\n" << log.Dump();
            ASSERT_EQ(To(replies, kAda, 21).size(), 1u);
            EXPECT_DOUBLE_EQ(SecondsOf(To(replies, kAda, 21)[0]), c.judged);
        } else {
            EXPECT_FALSE(HasLineStarting(log, prefix, "WARN"));
            EXPECT_TRUE(To(replies, kAda, 21).empty());
            EXPECT_EQ(BytesOf(To(replies, kBea, 21)[0].body), BytesOf(claim));
        }
        // Bea's, 10 s later, ends the race; the ranking holds Ada's judged time.
        char rank[64];
        std::snprintf(rank, sizeof(rank), "avatar 1001 in %.6f s", c.judged);
        clock.Advance(10000);
        Route(kBea, 21, "MSw", SkiBody(1003, (c.cameMs + 10000) / 1000.0));
        EXPECT_TRUE(HasLineStarting(log, "match " + id + " rank 1: " + rank, "INFO")) << rank;
        EXPECT_EQ(host->RoomOf(kAda), 0u);
        ++room;
    }
}

// The stall of the report: Bea crossed first, 3499 ms after the start; Ada,
// stopped for 2 s after the start, came 5039 ms after it claiming the same
// 3.433 s, which on a tie would rank her first (her lane). She is second,
// on the host's ranking and in the results both clients get.
TEST_F(RaceHostTest, AStalledRacerRanksAfterTheOneWhoCrossedFirst)
{
    TST::LogCapture log;
    StartedAtStartDate("SSw", "MSw", 1);
    clock.Advance(3499);
    const Replies bea = Route(kBea, 21, "MSw", SkiBody(1003, 3.433));
    ASSERT_EQ(To(bea, kAda, 21).size(), 1u);
    EXPECT_DOUBLE_EQ(SecondsOf(To(bea, kAda, 21)[0]), 3.433);
    clock.Advance(5039 - 3499);
    const Replies ada = Route(kAda, 21, "MSw", SkiBody(1001, 3.433));
    for (const std::uint32_t stream : {kAda, kBea}) {
        ASSERT_EQ(To(ada, stream, 21).size(), 1u) << stream;
        EXPECT_DOUBLE_EQ(SecondsOf(To(ada, stream, 21)[0]), 5.039) << stream;
        EXPECT_EQ(To(ada, stream, 33).size(), 1u) << stream;
    }
    EXPECT_TRUE(log.Contains("match 1: finish of avatar 1001 claimed in 3.433000 s, shorter than its result allows "
                             "(5039 ms after the start, lag 0 ms): judged 5.039000 s",
                             "WARN"));
    EXPECT_TRUE(log.Contains("match 1 rank 1: avatar 1003 in 3.433000 s", "INFO"));
    EXPECT_TRUE(log.Contains("match 1 rank 2: avatar 1001 in 5.039000 s", "INFO"));
}

// The same start, for the match host's distrust of tennis and ball matches.
class MatchTrustTest : public RaceHostTest
{
protected:
    static NET::Data ResultBody(std::uint32_t avatar, std::int32_t endReason, std::uint32_t winningTeam)
    {
        Racqel::MatchResult result(avatar);
        result.SetEndReason(endReason);
        result.SetWinningTeamId(winningTeam);
        NET::Data body;
        NET::Serializer::ToData(result, body);
        return body;
    }
    static Racqel::MatchResult ResultOf(const Reply& reply)
    {
        Racqel::MatchResult result(0);
        NET::Serializer::FromData(reply.body, result);
        return result;
    }
};

// Tennis: the room master's result is taken only once the other player's
// report agrees with it. Bea's early claim at 15-30 ends nothing; Ada's true
// result is refused while Bea's claim stands, and taken once Bea reports
// the same end. A player sending results without end is cut off.
TEST_F(MatchTrustTest, ATennisResultIsTheRoomMastersOnceTheReportsAgree)
{
    TST::LogCapture log;
    StartedAtStartDate("SSc", "MSc", 1);
    EXPECT_TRUE(Route(kBea, 21, "MSc", ResultBody(1003, Racqel::MatchResult::kWin, 2)).empty());
    EXPECT_EQ(host->RoomOf(kAda), 1u);
    EXPECT_TRUE(log.Contains("match 1: avatar 1003, not the room master, reports end reason 1, winning team 2", "INFO"));

    EXPECT_TRUE(Route(kAda, 21, "MSc", ResultBody(1001, Racqel::MatchResult::kWin, 1)).empty());
    EXPECT_TRUE(log.Contains("match 1: result of avatar 1001 (end reason 1, winning team 1) refused: avatar 1003 "
                             "reports end reason 1, winning team 2",
                             "WARN"));
    EXPECT_EQ(host->RoomOf(kBea), 1u);
    // A report of another end reason does not agree either.
    EXPECT_TRUE(Route(kBea, 21, "MSc", ResultBody(1003, Racqel::MatchResult::kMissionEnd, 1)).empty());
    EXPECT_EQ(host->RoomOf(kBea), 1u);

    const Replies end = Route(kBea, 21, "MSc", ResultBody(1003, Racqel::MatchResult::kWin, 1));
    for (const std::uint32_t stream : {kAda, kBea}) {
        EXPECT_EQ(TypesTo(end, stream), (std::vector<std::uint8_t>{21, 33, 212, 217, 130}));
        const Racqel::MatchResult taken = ResultOf(To(end, stream, 21).at(0));
        EXPECT_EQ(taken.GetAvatarId(), 1001u);
        EXPECT_EQ(taken.GetWinningTeamId(), 1u);
        EXPECT_EQ(taken.GetEndReason(), Racqel::MatchResult::kWin);
    }
    EXPECT_TRUE(HasLineStarting(log, "match 1 result from avatar 1001: end reason 1, winning team 1,", "INFO"));
    EXPECT_FALSE(HasLineStarting(log, "match 1 result from avatar 1003", "INFO"));

    // The master's result before the report waits for it; a player that
    // keeps sending results is refused after four, with one line.
    host->Clear();
    StartedAtStartDate("SSc", "MSc", 1);
    EXPECT_TRUE(Route(kAda, 21, "MSc", ResultBody(1001, Racqel::MatchResult::kWin, 2)).empty());
    const std::size_t warningsBefore = CountHolding(log, "", "WARN");
    for (int i = 0; i < 50; ++i)
        EXPECT_TRUE(Route(kBea, 21, "MSc", ResultBody(1003, Racqel::MatchResult::kTimeUp, 2)).empty());
    // Even one that agrees now.
    EXPECT_TRUE(Route(kBea, 21, "MSc", ResultBody(1003, Racqel::MatchResult::kWin, 2)).empty());
    EXPECT_EQ(host->RoomOf(kAda), 1u);
    EXPECT_EQ(CountHolding(log, "", "WARN") - warningsBefore, BriskServer::GameHost::kMostResults + 1);
    EXPECT_EQ(CountHolding(log, "further results of avatar 1003 refused"), 1u);
    // The one still disagreeing leaves: the master's result stands alone.
    NFW::Common::AbortBody abort;
    abort.avatarId = 1003;
    abort.exitReason = 1;
    const Replies left = Route(kBea, 219, "MSc", NFW::Common::WriteAbort(abort));
    ASSERT_EQ(To(left, kAda, 21).size(), 1u);
    EXPECT_EQ(ResultOf(To(left, kAda, 21)[0]).GetWinningTeamId(), 2u);
    EXPECT_EQ(host->RoomOf(kAda), 0u);
}

// Where the clients do not all report (the ball sports), the room master's
// result is the match's, and anyone else's is refused.
TEST_F(MatchTrustTest, ABallMatchTakesTheResultOfTheRoomMasterAlone)
{
    TST::LogCapture log;
    StartedAtStartDate("SSr", "MSr", 1);
    EXPECT_TRUE(Route(kBea, 21, "MSr", ResultBody(1003, Racqel::MatchResult::kWin, 2)).empty());
    EXPECT_TRUE(log.Contains("match 1: result of avatar 1003 refused: not the room master (end reason 1, winning team 2)",
                             "WARN"));
    EXPECT_EQ(host->RoomOf(kAda), 1u);
    const Replies end = Route(kAda, 21, "MSr", ResultBody(1001, Racqel::MatchResult::kWin, 1));
    ASSERT_EQ(To(end, kBea, 21).size(), 1u);
    EXPECT_EQ(ResultOf(To(end, kBea, 21)[0]).GetWinningTeamId(), 1u);
    EXPECT_EQ(host->RoomOf(kBea), 0u);
}

// A burst of 3000 Actions: no more than a budget's worth reaches the other
// player, the sender's stream is closed with one line, what it sends until
// then does nothing, and its drop gives the match to the one still in. A
// steady player far beyond a burst in all is never cut.
TEST_F(MatchTrustTest, AFloodingSenderIsClosedAndTheOtherWins)
{
    TST::LogCapture log;
    StartedAtStartDate("SSc", "MSc", 1);
    const std::string payload(40, 'm');
    const NET::Data action = NFW::Common::WriteAction(7, payload.data(), static_cast<std::uint32_t>(payload.size()));
    for (int i = 0; i < 600; ++i) {
        clock.Advance(100);
        const Replies relayed = Route(kAda, 65, "MSc", action);
        ASSERT_EQ(To(relayed, kBea, 65).size(), 1u) << "action " << i;
    }
    std::uint64_t toAda = 0;
    std::size_t closes = 0;
    for (int i = 0; i < 3000; ++i) {
        for (const Reply& reply : Route(kBea, 65, "MSc", action)) {
            if (reply.streamId == kAda && reply.type == 65)
                toAda += reply.body.GetSize() + BriskServer::GameHost::kRelayOverhead;
            if (reply.closeStream) {
                EXPECT_EQ(reply.streamId, kBea);
                ++closes;
            }
        }
    }
    EXPECT_GT(toAda, 0u);
    EXPECT_LE(toAda, BriskServer::RelayBudget::kBurstBytes);
    EXPECT_EQ(closes, 1u);
    EXPECT_EQ(CountHolding(log, "session 2 closed: it sent more than its relay budget", "WARN"), 1u);
    EXPECT_EQ(CountHolding(log, "relay budget"), 1u);
    // Still queued from the flooder before its close: nothing.
    EXPECT_TRUE(Route(kBea, 21, "MSc", ResultBody(1003, Racqel::MatchResult::kWin, 2)).empty());
    Chat::Message line;
    line.type = Chat::Game;
    line.message = "still here";
    NET::Data chat;
    NET::Serializer::ToData(line, chat);
    EXPECT_TRUE(Route(kBea, 99, "MSc", chat).empty());
    // The other plays on meanwhile.
    EXPECT_EQ(To(Route(kAda, 65, "MSc", action), kBea, 65).size(), 1u);

    // The close reaches the host as the stream's end.
    const Replies dropped = host->Forget(kBea);
    EXPECT_EQ(TypesTo(dropped, kAda), (std::vector<std::uint8_t>{219, 21, 33, 212, 217, 130}));
    const Racqel::MatchResult forfeit = ResultOf(To(dropped, kAda, 21).at(0));
    EXPECT_EQ(forfeit.GetEndReason(), Racqel::MatchResult::kPlayerExit);
    EXPECT_EQ(forfeit.GetWinningTeamId(), 1u);
    EXPECT_TRUE(log.Contains("match 1: avatar 1003 dropped, team 1 wins by its exit", "INFO"));
    EXPECT_EQ(host->RoomOf(kAda), 0u);
}

// A judged result keeps what each race's record holds after the time.
TEST(RaceFinishTest, ARewrittenResultKeepsTheSportsOwnFields)
{
    auto body = [](const auto& value) {
        NET::Data data;
        NET::Serializer::ToData(value, data);
        return data;
    };
    NET::Data out;
    std::string error;
    ASSERT_TRUE(BriskServer::RewriteRaceFinish("ski", body(SkiFinish{1001, 3.433, 7, 9}), 5.039, out, error)) << error;
    SkiFinish ski;
    NET::Serializer::FromData(out, ski);
    EXPECT_EQ(ski.avatarId, 1001u);
    EXPECT_EQ(ski.timeInSecs, 5.039);
    EXPECT_EQ(ski.nbGatesPassed, 7u);
    EXPECT_EQ(ski.finishExtra, 9u);
    ASSERT_TRUE(BriskServer::RewriteRaceFinish("bobsleigh", body(SledFinish{1003, 1.0, 1003}), 2.0, out, error));
    SledFinish sled;
    NET::Serializer::FromData(out, sled);
    EXPECT_EQ(sled.avatarId, 1003u);
    EXPECT_EQ(sled.endTime, 2.0);
    EXPECT_EQ(sled.pilotId, 1003u);
    ASSERT_TRUE(BriskServer::RewriteRaceFinish("athletics", body(Strida::Common::GameResult(1003, 9.0)), 9.5, out, error));
    Strida::Common::GameResult run;
    NET::Serializer::FromData(out, run);
    EXPECT_EQ(run.GetAvatarId(), 1003u);
    EXPECT_EQ(run.GetResult(), 9.5);
    EXPECT_EQ(out.GetSize(), body(Strida::Common::GameResult(1003, 9.0)).GetSize());
    // What does not read, or no new time, writes nothing.
    const std::string cut = BytesOf(SkiBody(1001, 3.0)).substr(0, 10);
    EXPECT_FALSE(BriskServer::RewriteRaceFinish("ski", NET::Data(unsigned(cut.size()), cut.data()), 1.0, out, error));
    EXPECT_FALSE(BriskServer::RewriteRaceFinish("ski", SkiBody(1001, 3.0), std::nan(""), out, error));
    EXPECT_FALSE(BriskServer::RewriteRaceFinish("tennis", SkiBody(1001, 3.0), 1.0, out, error));
}

// A player in its match does not stand in the city: its entry takes it out
// of the zone (the others there hear of its exit), a refused one does not;
// back from the sport it spawns again.
TEST_F(GameHostTest, APlayerWhoEntersItsMatchLeavesTheCityZone)
{
    const SPM::V3d at(0, 0, 0), facing(0, 0, 1);
    world->Spawn(*sessions.Find(kAda), 1, at, facing);
    world->Spawn(*sessions.Find(kBea), 1, at, facing);
    ASSERT_NE(world->Find(kBea), nullptr);
    StartedMatch();

    EXPECT_TRUE(Route(kBea, 69, "MSc", Entry(1003, 101)).empty());
    EXPECT_NE(world->Find(kBea), nullptr);

    Replies replies = Route(kBea, 69, "MSc", Entry(1003, 102));
    EXPECT_EQ(world->Find(kBea), nullptr);
    EXPECT_NE(world->Find(kAda), nullptr);
    EXPECT_EQ(To(replies, kAda, ZoneMessages::kExit).size(), 1u);
    EXPECT_EQ(To(replies, kBea, 230).size(), 1u);

    // Ada back in the city first: the zone shows her one record fewer than
    // once Bea is back too (the residents and her own are in both).
    const std::size_t alone = To(world->Spawn(*sessions.Find(kAda), 1, at, facing), kAda, ZoneMessages::kSpawnReply).size();
    world->Spawn(*sessions.Find(kBea), 1, at, facing);
    EXPECT_EQ(To(world->Spawn(*sessions.Find(kAda), 1, at, facing), kAda, ZoneMessages::kSpawnReply).size(), alone + 1);
    EXPECT_NE(world->Find(kBea), nullptr);
}

TEST_F(GameHostTest, ExitsAndDroppedSessionsEndTheMatch)
{
    StartedMatch();
    NFW::Common::AbortBody abort;
    abort.avatarId = 1001;
    abort.exitReason = 1;
    Replies replies = Route(kAda, 219, "MSc", NFW::Common::WriteAbort(abort));
    ASSERT_EQ(TypesTo(replies, kBea), (std::vector<std::uint8_t>{219}));
    EXPECT_TRUE(TypesTo(replies, kAda).empty());
    // Gone from the match: its actions are refused.
    EXPECT_TRUE(Route(kAda, 65, "MSc", NFW::Common::WriteAction(1, "", 0)).empty());
    // The last player's exit ends it, with no one left to tell.
    replies = Route(kBea, 219, "MSc", NFW::Common::WriteAbort(abort));
    EXPECT_TRUE(replies.empty());
    EXPECT_EQ(host->RoomOf(kBea), 0u);
    EXPECT_TRUE(host->Tick(NET::GetTime() + 5000).empty());

    host->Clear();
    StartedMatch();
    replies = host->Forget(kBea);
    ASSERT_FALSE(To(replies, kAda, 219).empty());
    NET::Serializer::IArchive ar(To(replies, kAda, 219)[0].body);
    NET::Serializer::ReadVersion(ar);
    std::uint32_t avatar = 0;
    std::int32_t reason = 0;
    ar & avatar & reason;
    EXPECT_EQ(avatar, 1003u);
    EXPECT_EQ(reason, 2);
    EXPECT_EQ(To(replies, kAda, 33).size(), 1u);
    EXPECT_TRUE(To(replies, kBea, 219).empty());
    EXPECT_EQ(host->RoomOf(kAda), 0u);

    // Left by the sport's menu: the client says "[GS] Disconnect" on the
    // match's service. The other is told and wins; once both have gone the
    // match and its room end, so that each may make a new room.
    host->Clear();
    StartedMatch();
    replies = Route(kBea, 136, "MSc", RequestBody(0));
    ASSERT_EQ(To(replies, kAda, 219).size(), 1u);
    EXPECT_EQ(To(replies, kAda, 33).size(), 1u);
    EXPECT_EQ(host->RoomOf(kAda), 0u);
    EXPECT_EQ(host->RoomOf(kBea), 0u);
    EXPECT_TRUE(Route(kAda, 136, "MSc", RequestBody(0)).empty());
    // A new room: created (0), not "already in a waiting room" (35).
    replies = Route(kAda, 130, "SSc", Create(""));
    std::int32_t created = -1;
    ReadRequestBody(replies.at(0).body, created);
    EXPECT_EQ(created, 0);
}

TEST_F(GameHostTest, LobbyRoomAndGameChat)
{
    Route(kAda, 239, "SSc", RequestBody(0, std::uint32_t(1001)));
    Route(kBea, 239, "SSc", RequestBody(0, std::uint32_t(1003)));
    Route(kOutsider, 239, "SSw", RequestBody(0, std::uint32_t(1002)));
    auto line = [](Chat::ChannelType type, const std::string& text) {
        Chat::Message message;
        message.type = type;
        message.avatarId = 42;
        message.message = text;
        NET::Data body;
        NET::Serializer::ToData(message, body);
        return body;
    };
    Replies replies = Route(kAda, 99, "SSc", line(Chat::Arenex, "hello lobby"));
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(replies[0].streamId, kBea);
    Chat::Message received;
    NET::Serializer::FromData(replies[0].body, received);
    EXPECT_EQ(received.avatarId, 1001u);
    EXPECT_EQ(received.message, "hello lobby");
    EXPECT_TRUE(Route(kAda, 99, "SSc", line(Chat::Arenex, std::string(1025, 'x'))).empty());
    // Room chat before any room reaches no one.
    EXPECT_TRUE(Route(kAda, 99, "SSc", line(Chat::WaitingRoom, "room")).empty());

    StartedMatch();
    replies = Route(kBea, 99, "SSc", line(Chat::WaitingRoom, "room"));
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(replies[0].streamId, kAda);
    replies = Route(kBea, 99, "MSc", line(Chat::Game, "game"));
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(replies[0].streamId, kAda);
    EXPECT_EQ(replies[0].serviceCode, "MSc");
    EXPECT_TRUE(Route(kOutsider, 99, "MSc", line(Chat::Game, "not mine")).empty());
    EXPECT_TRUE(Route(kBea, 99, "MSc", line(Chat::City, "city")).empty());
}

TEST(GameDataTest, TheLobbyAndTennisFilesAreChecked)
{
    BriskServer::LobbySettings lobby;
    std::string reason;
    EXPECT_TRUE(BriskServer::ParseLobby(R"({"sports": []})", lobby, reason)) << reason;
    EXPECT_EQ(lobby.startDelayMs, 3000u);
    EXPECT_EQ(lobby.maxAuthorizedPingMs, 400u);
    EXPECT_EQ(lobby.finishMarginMs, 500u);
    EXPECT_TRUE(BriskServer::ParseLobby(R"({"sports": [{"name": "T", "code": "SSc", "match": "MSc", "writer": "tennis"}],
        "lagManager": {"maxAuthorizedPingMs": 250, "reportPeriodMs": 1000, "finishMarginMs": 200}})",
                           lobby, reason))
        << reason;
    EXPECT_EQ(lobby.maxAuthorizedPingMs, 250u);
    EXPECT_EQ(lobby.lagReportPeriodMs, 1000u);
    EXPECT_EQ(lobby.finishMarginMs, 200u);
    EXPECT_NE(BriskServer::FindStartLoadWriter(lobby.FindByCode("SSc")->writer), nullptr);
    struct Case
    {
        const char* text;
        const char* reason;
    };
    for (const Case& c : {
             Case{R"({"sports": [{"name": "T", "code": "XSc", "match": "MSc"}]})", "codes are"},
             Case{R"({"sports": [{"name": "T", "code": "SSc", "match": "MSc", "writer": "golf"}]})", "no start-load writer"},
             Case{R"({"sports": [{"name": "T", "code": "SSc", "match": "MSc"}, {"name": "U", "code": "SSd", "match": "MSc"}]})",
                  "repeats a code"},
             Case{R"({"sports": [], "keepAlivePeriodMs": 0})", "keepAlivePeriodMs"},
             Case{R"({"sports": [], "startDelayMs": -1})", "startDelayMs"},
             Case{R"({})", "sports"},
             Case{R"({"sports": [], "lagManager": 3})", "lagManager"},
             Case{R"({"sports": [], "lagManager": {"maxAuthorizedPingMs": -5}})", "maxAuthorizedPingMs"},
             Case{R"({"sports": [], "lagManager": {"finishMarginMs": 60001}})", "finishMarginMs"},
         }) {
        reason.clear();
        EXPECT_FALSE(BriskServer::ParseLobby(c.text, lobby, reason)) << c.text;
        EXPECT_NE(reason.find(c.reason), std::string::npos) << reason;
    }
    BriskServer::TennisMatchData tennis;
    EXPECT_TRUE(BriskServer::ParseTennisMatch(R"({"rules": {"winningSets": 2}, "aiList": {"1": 3}})", tennis, reason));
    EXPECT_EQ(tennis.rules.GetWinningSets(), 2u);
    EXPECT_EQ(tennis.aiList.at(1), 3u);
    EXPECT_FALSE(BriskServer::ParseTennisMatch(R"({"rules": {"useTieBreak": 1}})", tennis, reason));
    EXPECT_FALSE(BriskServer::ParseTennisMatch(R"({"dictionaryVersion": 1})", tennis, reason));
    EXPECT_FALSE(BriskServer::ParseTennisMatch(R"({"rules": {}, "healthSteps": [{"state": 99}]})", tennis, reason));
}

} // namespace
