// The tennis lobby and match against the stand-in over 127.0.0.1: sessions
// logged in with the client's login client, the client's lobby client
// (recording every listener) and its match client under the match code.
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "racqel/src/common/MatchResult.h"
#include "racqel/src/common/StartLoading.h"
#include "library/dev/src/net/Serializer.h"
#include "library/dev/src/nfw/MatchMessages.h"
#include "server/testing/ServerThread.h"
#include "server/tests/GamePlayer.h"
#include "library/dev/src/testsupport/LogCapture.h"
#include "library/dev/src/testsupport/TempDir.h"

namespace {

using BriskServerTest::NetworkStart;
using Player = BriskServerTest::GamePlayer;

// Holds one server and the players connected to it. Tests go through Selected for a logged-in
// player, then Connect for a lobby, and do their waiting in PumpUntil, which serves the clients
// while it waits.
class GameRoadTest : public ::testing::Test, private NetworkStart
{
protected:
    void SetUp() override
    {
        BriskServer::ServerOptions options;
        options.clientDir = folder.Path();
        options.deterministic = true;
        server = std::make_unique<BriskServer::ServerThread>(options, BriskServerTest::DataWithBasketClosed(folder.Path()));
        std::string reason;
        // A fatal failure in SetUp keeps the test body from running, so the tests can rely on a
        // started server.
        ASSERT_TRUE(server->Start(reason)) << reason;
    }
    ~GameRoadTest() override
    {
        // Players close their connections while the server still runs; left to member destruction,
        // that would happen after Stop. The server is null if SetUp did not get as far as creating
        // it.
        players.clear();
        if (server)
            server->Stop();
    }
    Player& Selected(const std::string& name, const char* password, std::uint32_t avatar)
    {
        // The vector holds pointers, so the reference returned for one player stays valid when the
        // next is added. The key file is looked up in the folder that the server got as its
        // clientDir.
        players.push_back(std::make_unique<Player>(folder.Join("key.pb"), avatar));
        Player& p = *players.back();
        p.Connect(server->GetPort());
        EXPECT_TRUE(PumpUntil([&] { return p.connection.complete; }));
        p.login.Initialize(&p.net, p.stream);
        // The request number goes into the awaited line, so only the answer to this very login
        // counts. The checks here are EXPECT because ASSERT cannot be used in a function that
        // returns a value.
        const unsigned int c = p.login.Login(name, password, "", 1, 0);
        EXPECT_TRUE(PumpUntil([&] { return p.Saw("infos " + std::to_string(c)); })) << log.Dump();
        const unsigned int s = p.login.SelectAvatar(avatar);
        EXPECT_TRUE(PumpUntil([&] { return p.Saw("reply " + std::to_string(s) + " 0"); })) << log.Dump();
        p.lobby.Initialize(&p.net, p.stream);
        return p;
    }
    bool PumpUntil(const std::function<bool()>& condition, int milliseconds = 5000)
    {
        // All players are handed over, not just the one a condition looks at, because a step by
        // one often has to be noticed by another.
        return BriskServerTest::PumpEachUntil(players, condition, milliseconds);
    }
    bool ServerSaid(const std::string& text)
    {
        // Waits instead of looking once, so a test need not assume that the server logs its line
        // before the client gets its reply.
        return PumpUntil([&] { return log.Contains(text, "", "Quarrow.Server"); });
    }
    void Connect(Player& p, const std::string& code)
    {
        // The lobby is entered only after the avatar's data has arrived, which is also what lets a
        // test read lobby.avatar after this call.
        p.lobby.ConnectToGameServer(MESSAGE::ServiceId(code), false);
        EXPECT_TRUE(PumpUntil([&] { return p.LobbySaw("OnAvatarInfo"); })) << log.Dump();
        p.lobby.Enter(code);
        EXPECT_TRUE(PumpUntil([&] { return p.LobbySaw("OnEnterReply"); }));
    }

    TST::LogCapture log;
    TST::TempDir folder;
    std::unique_ptr<BriskServer::ServerThread> server;
    std::vector<std::unique_ptr<Player>> players;
};

// Takes one match from creation to ranking, trying a wrong password and a start that comes too
// early on the way. Each wait makes sure that the state needed by the next request has been
// reached.
TEST_F(GameRoadTest, TwoPlayersCreateJoinStartPlayAndEndATennisMatch)
{
    Player& ada = Selected("ada", "ada-offline-1", 1001);
    Player& bea = Selected("bea", "bea-offline-2", 1003);
    Connect(ada, "SSc");
    EXPECT_EQ(ada.lobby.avatar.name, "Ada Quill");
    Connect(bea, "SSc");

    MESSAGE::GameServerService::GameOptions options;
    options.numberOfTeams = 2;
    options.maxPlayers = 2;
    ASSERT_TRUE(ada.lobby.CreateGame(options, std::string("s3cret"), false, true));
    ASSERT_TRUE(PumpUntil([&] { return ada.LobbySaw("OnGameCreated(1,1,0"); })) << log.Dump();
    EXPECT_TRUE(ServerSaid("game 1 created for Tennis"));

    ASSERT_TRUE(bea.lobby.ListAllGames());
    ASSERT_TRUE(PumpUntil([&] { return bea.LobbySaw("OnGameListed(1"); })) << log.Dump();
    // Bea did not create the game, so the number of teams she reads here has travelled from Ada's
    // options through the server's list.
    EXPECT_EQ(bea.lobby.games.at(0).options.numberOfTeams, 2);
    // The wrong password is refused with 66 and leaves the game open to her second try with the
    // right one.
    bea.lobby.JoinGame(1, false, "x", false);
    ASSERT_TRUE(PumpUntil([&] { return bea.LobbySaw("OnGameJoinFailed(66"); }));
    bea.lobby.JoinGame(1, false, "s3cret", false);
    ASSERT_TRUE(PumpUntil([&] { return bea.LobbySaw("OnGameJoined"); }));
    ASSERT_TRUE(PumpUntil([&] { return ada.LobbySaw("OnAvatarJoined"); }));

    // Nobody is ready yet, so the start is refused with 98; the same call succeeds below once both
    // are.
    ada.lobby.StartGame();
    ASSERT_TRUE(PumpUntil([&] { return ada.LobbySaw("OnStartGameFailed(98"); }));
    ada.lobby.SendReady(true);
    bea.lobby.SendReady(true);
    // Bea's ready travels on another stream than Ada's start. Without this wait the start could
    // arrive first and be refused again.
    ASSERT_TRUE(PumpUntil([&] { return ada.LobbySaw("OnAvatarReady(1003"); }));
    ada.lobby.StartGame();
    ASSERT_TRUE(PumpUntil([&] { return ada.LobbySaw("OnStartGameSucceeded"); }));
    ASSERT_TRUE(PumpUntil([&] { return ada.LobbySaw("OnGameStarted(MSc/3,1") && bea.LobbySaw("OnGameStarted(MSc/3,1"); }));
    EXPECT_TRUE(ServerSaid("game 1 started on MSc"));

    ada.StartMatchClient(1001);
    bea.StartMatchClient(1003);
    ada.match->SendEntry();
    bea.match->SendEntry();
    ASSERT_TRUE(PumpUntil([&] { return ada.events->Saw("start-load") && bea.events->Saw("start-load"); }));
    const Racqel::StartLoading& startLoad = ada.events->startLoad;
    EXPECT_EQ(startLoad.GetDictionaryVersion(), 1u);
    EXPECT_EQ(startLoad.avatars.size(), 2u);
    EXPECT_EQ(startLoad.GetRules().GetTeamIdForAvatarIdLua(1001), 1);
    EXPECT_EQ(bea.events->startLoad.avatars.size(), 2u);

    // Read before either ready is sent, so it is a true lower bound. With a clock of 10000 the
    // start must lie from 13000 to 14000: 3000 of lead and up to 1000 for the messages to get
    // through.
    const std::uint64_t before = server->GetServer().GetGameHost().ServerClock();
    ada.match->SendReady();
    bea.match->SendReady();
    ASSERT_TRUE(PumpUntil([&] { return ada.events->start != 0 && bea.events->start != 0; }));
    EXPECT_GE(ada.events->start, before + 3000);
    EXPECT_LE(ada.events->start, before + 3000 + 1000);
    EXPECT_TRUE(ada.events->Saw("start 1001"));
    EXPECT_EQ(log.Count("StartingStatus message received to late (not considered)"), 0);

    // Keep-alives come every second and are answered.
    ASSERT_TRUE(PumpUntil([&] {
        // The lag at the end of the message varies, so only its beginning is compared. Three
        // seconds leave room for more than one keep-alive.
        for (const TST::LogEntry& entry : log.Entries())
            if (entry.message.rfind("match 1 keep-alive answered by 1001, lag ", 0) == 0)
                return true;
        return false;
    }, 3000)) << log.Dump();

    bea.match->SendAction(4, "abc", 3);
    ASSERT_TRUE(PumpUntil([&] { return ada.events->Saw("action 4:abc"); }));
    // An action goes to the other player and is not echoed to its sender.
    EXPECT_FALSE(bea.events->Saw("action 4:abc"));

    // The result counts only from the match's start date on.
    ASSERT_TRUE(PumpUntil([&] { return server->GetServer().GetGameHost().ServerClock() >= ada.events->start; }, 200000))
        << "the match start date";
    Racqel::MatchResult result(1001);
    // This end reason is the one expected back as "result 3" in EndLines.
    result.SetEndReason(Racqel::MatchResult::kMissionEnd);
    NET::Data body;
    NET::Serializer::ToData(result, body);
    ada.match->SendMessage(NFW::Client::kResultMessage, body);
    // A tennis result is taken once the other player reports the same end.
    Racqel::MatchResult report(1003);
    report.SetEndReason(Racqel::MatchResult::kMissionEnd);
    NET::Data reportBody;
    NET::Serializer::ToData(report, reportBody);
    bea.match->SendMessage(NFW::Client::kResultMessage, reportBody);
    // Ranking is the last of the four closing lines, so once it is there the whole list can be
    // compared for content and order.
    ASSERT_TRUE(PumpUntil([&] { return ada.events->Saw("ranking") && bea.events->Saw("ranking"); }));
    EXPECT_EQ(ada.events->EndLines(), (std::vector<std::string>{"result 3", "finished", "statistics", "ranking"}));
    EXPECT_TRUE(ServerSaid("match 1 ended"));
    // Runs at the end so that it covers the log of the whole match, including the creation and
    // both join attempts, where the password could have been written out.
    for (const TST::LogEntry& entry : log.Entries()) {
        EXPECT_EQ(entry.message.find("s3cret"), std::string::npos) << entry.message;
        // The list and the join carry every field of the options.
        EXPECT_EQ(entry.message.find("Deserialization version"), std::string::npos) << entry.message;
    }
}

// Covers a refused game creation, a match entry without a game, and a player leaving once loading
// has begun.
TEST_F(GameRoadTest, RefusalsAndAnExitReachTheOtherPlayer)
{
    Player& ada = Selected("ada", "ada-offline-1", 1001);
    Player& bea = Selected("bea", "bea-offline-2", 1003);
    Connect(ada, "SSd");
    MESSAGE::GameServerService::GameOptions options;
    options.maxPlayers = 2;
    options.numberOfTeams = 2;
    ada.lobby.CreateGame(options, boost::none, false, true);
    // This lobby refuses the game with 39; the same options are accepted in the other lobby
    // further down.
    ASSERT_TRUE(PumpUntil([&] { return ada.LobbySaw("OnGameCreationFailed(39"); }));

    // Ada changes lobby on the same stream and login, without connecting anew.
    Connect(ada, "SSc");
    Connect(bea, "SSc");
    // Not in any game yet: the match code refuses it.
    bea.StartMatchClient(1003);
    // The refusal is looked for in the log. Bea keeps this match client and sends her entry again
    // after the game has started, when it is accepted.
    bea.match->SendEntry();
    ASSERT_TRUE(PumpUntil([&] {
        for (const TST::LogEntry& entry : log.Entries())
            if (entry.message.rfind("refused from stream ", 0) == 0 && entry.message.find("not in match") != std::string::npos)
                return true;
        return false;
    }));

    ada.lobby.CreateGame(options, boost::none, false, true);
    ASSERT_TRUE(PumpUntil([&] { return ada.LobbySaw("OnGameCreated(1"); }));
    bea.lobby.JoinGame(1, false, "", false);
    ASSERT_TRUE(PumpUntil([&] { return ada.LobbySaw("OnAvatarJoined"); }));
    ada.lobby.SendReady(true);
    bea.lobby.SendReady(true);
    ASSERT_TRUE(PumpUntil([&] { return ada.LobbySaw("OnAvatarReady(1003"); }));
    ada.lobby.StartGame();
    ASSERT_TRUE(PumpUntil([&] { return bea.LobbySaw("OnGameStarted(MSc"); }));
    ada.StartMatchClient(1001);
    ada.match->SendEntry();
    bea.match->SendEntry();
    ASSERT_TRUE(PumpUntil([&] { return ada.events->Saw("start-load") && bea.events->Saw("start-load"); }));
    // Ada must know of Bea's entry before Bea leaves, so that the exit concerns a player she has
    // already seen.
    ASSERT_TRUE(PumpUntil([&] { return ada.events->Saw("entry 1003"); }));
    bea.match->SendExit();
    // The line holds the avatar and then the reason, here 1003 leaving with reason 1.
    ASSERT_TRUE(PumpUntil([&] { return ada.events->Saw("exit 1003 1"); }));
}

} // namespace
