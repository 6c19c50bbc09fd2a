// The tennis lobby and match through the client's online hub against the
// stand-in program: the lobby driven by the scripts' "Arenex" table of the
// hub logged in through its Lua login, the match by the sport network client
// on the hub's main connection (no engine: the test plays its part), and a
// second player on an interface of its own with the message-layer clients.
#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "arbor/src/client/SessionInfo.h"
#include "arbor/src/client/SportClient.h"
#include "arbor/src/client/SportInfos.h"
#include "racqel/src/common/MatchResult.h"
#include "platform/luaplus/LuaState.h"
#include "library/dev/src/msg/chat/Client.h"
#include "library/dev/src/net/Serializer.h"
#include "library/dev/src/net/Synchronizer.h"
#include "library/dev/src/nfw/MatchMessages.h"
#include "library/dev/src/onlineframework/OnlineClient.h"
#include "server/CannedData.h"
#include "server/testing/HubHarness.h"
#include "server/testing/ServerProcess.h"
#include "server/tests/GamePlayer.h"
#include "library/dev/src/sys/Option.h"
#include "server/tests/RoadSupport.h"
#include "library/dev/src/testsupport/LogCapture.h"
#include "library/dev/src/testsupport/TempDir.h"

namespace {

using BriskServerTest::Events;
using BriskServerTest::GamePlayer;

const char* const kAdaPassword = "ada-offline-1";
const char* const kBeaPassword = "bea-offline-2";

// The city script's lobby callbacks: each writes one line into "heard".
const char* const kLobbyScript = R"(
    heard = {}
    local function note(...)
        local words = {}
        for i = 1, select('#', ...) do words[i] = tostring(select(i, ...)) end
        table.insert(heard, table.concat(words, ' '))
    end
    local A = GameEngine.Network.Arenex
    A.connected = function() note('connected') end
    A.nbUsersUpdated = function(n) note('nbUsersUpdated', n) end
    A.onAvatarInfo = function(t) note('onAvatarInfo', t.name) end
    A.gameCreated = function(result, id) note('gameCreated', result, id) end
    A.onAvatarJoined = function(t) note('onAvatarJoined', t.id) end
    A.onAvatarReady = function(id, ready) note('onAvatarReady', id, ready) end
    A.onStartGameSuccessed = function() note('onStartGameSuccessed') end
    A.onStartGameFailed = function(code) note('onStartGameFailed', code) end
    A.gameStarted = function(number) note('gameStarted', number) end
    function GameEngine.Network.OnStartingStatusReceived(self, t) note('OnStartingStatusReceived', t._numPlayers) end
)";

class HubGameRoadTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.Start()) << server.GetStandardError();
        harness = std::make_unique<BriskServer::HubHarness>(server);
        ASSERT_TRUE(harness->Connect());
        ASSERT_EQ(harness->LogIn("Ada", kAdaPassword, 1001), "") << server.GetStandardError();
        Arbor::Client::RegisterSportInfos();
        ASSERT_EQ(Lua().DoString(kLobbyScript, "city"), 0);
        // What the login screen leaves in the session for the sport.
        Arbor::Client::SessionInfo* const session = Arbor::Client::SessionInfo::GetInstance();
        session->SetAvatarId(1001);
        session->SetLoginPartition(harness->GetLoginResult().GetByName("loginInfos").GetByName("partition").GetInteger());
    }
    void TearDown() override
    {
        sport.reset();
        // The clock engine's thread is gone before the next test's hub.
        const std::shared_ptr<NET::SynchronizerEngine> engine = synchronizer->GetEngine();
        synchronizer.reset();
        for (int i = 0; i < 3000 && engine && !engine->HasThreadEnded(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        bea.reset();
        harness.reset();
        Arbor::Client::SessionInfo::ReleaseInstance();
        EXPECT_EQ(server.Stop(), 0);
    }

    LuaPlus::LuaState& Lua() { return harness->GetLuaState(); }
    void Run(const std::string& code) { ASSERT_EQ(Lua().DoString(code.c_str(), "city"), 0) << code; }
    // A script's list of texts.
    std::vector<std::string> Strings(const char* global)
    {
        std::vector<std::string> lines;
        const LuaPlus::LuaObject list = Lua().GetGlobal(global);
        for (int i = 1; list.IsTable() && !list.GetByIndex(i).IsNil(); ++i)
            lines.push_back(list.GetByIndex(i).GetString());
        return lines;
    }
    std::vector<std::string> Heard() { return Strings("heard"); }
    // The hub and Bea pumped until the condition holds.
    bool Until(const std::function<bool()>& condition, int milliseconds = 5000)
    {
        return harness->UpdateUntil([&] {
            if (bea)
                bea->Pump();
            return condition();
        }, milliseconds);
    }
    bool HubHeard(const std::string& line)
    {
        return Until([&] { return BriskServerTest::Holds(Heard(), line); });
    }
    bool ServerSaid(const std::string& text)
    {
        return Until([&] { return server.GetStandardError().find(text) != std::string::npos; });
    }

    // Bea logged in and selected on her own interface, her lobby client in
    // the tennis lobby.
    void BeaInTheLobby()
    {
        bea = std::make_unique<GamePlayer>(server.GetClientDir() + "/key.pb", 1003);
        bea->Connect(server.GetPort());
        ASSERT_TRUE(Until([&] { return bea->connection.complete; }));
        bea->login.Initialize(&bea->net, bea->stream);
        const unsigned int login = bea->login.Login("Bea", kBeaPassword, "", 1, 0);
        ASSERT_TRUE(Until([&] { return bea->Saw("infos " + std::to_string(login)); })) << server.GetStandardError();
        const unsigned int select = bea->login.SelectAvatar(1003);
        ASSERT_TRUE(Until([&] { return bea->Saw("reply " + std::to_string(select) + " 0"); }));
        bea->lobby.Initialize(&bea->net, bea->stream);
        bea->lobby.ConnectToGameServer(MESSAGE::ServiceId("SSc"), false);
        ASSERT_TRUE(Until([&] { return bea->LobbySaw("OnAvatarInfo"); }));
        bea->lobby.Enter("SSc");
        ASSERT_TRUE(Until([&] { return bea->LobbySaw("OnEnterReply"); }));
        bea->StartMatchClient(1003);
    }
    // Both ready, the hub's start taken: the room is started on "MSc".
    void StartTheGame()
    {
        Run("GameEngine.Network.Arenex:SendReady(true)");
        bea->lobby.SendReady(true);
        ASSERT_TRUE(HubHeard("onAvatarReady 1001 true"));
        ASSERT_TRUE(HubHeard("onAvatarReady 1003 true"));
        Run("GameEngine.Network.Arenex:StartGame()");
        ASSERT_TRUE(HubHeard("onStartGameSuccessed"));
        ASSERT_TRUE(HubHeard("gameStarted 1"));
        ASSERT_TRUE(Until([&] { return bea->LobbySaw("OnGameStarted(MSc"); }));
    }
    // The sport network client on the hub's connection, as the tennis module
    // starts it, with a recording handler and the clock server's synchroniser.
    void StartTheSportClient()
    {
        sport = std::make_unique<Arbor::Client::SportClient>("Tennis");
        synchronizer->Initialize("127.0.0.1", server.GetClockPort());
        SYS_Option options;
        sport->Initialize(1, synchronizer.get(), &Lua(), options);
        events = new Events;
        sport->SetActionHandler(events);
    }
    // Both Entries sent: both have the start-load.
    void EnterTheMatch()
    {
        sport->SendEntry();
        bea->match->SendEntry();
        ASSERT_TRUE(Until([&] { return events->Saw("start-load") && bea->events->Saw("start-load"); }))
            << server.GetStandardError();
    }

    TST::LogCapture log;
    // A clock server ahead of this machine's clock, as a real one would be.
    TST::TempDir dataFolder;
    BriskServer::ServerProcess server{{"--clock-offset", "5000"}, BriskServerTest::DataWithBasketClosed(dataFolder.Path())};
    std::unique_ptr<BriskServer::HubHarness> harness;
    std::unique_ptr<GamePlayer> bea;
    std::unique_ptr<NET::Synchronizer> synchronizer = std::make_unique<NET::Synchronizer>();
    std::unique_ptr<Arbor::Client::SportClient> sport;
    Events* events = nullptr;
};

TEST_F(HubGameRoadTest, TheHubsLobbyScriptStartsATennisMatchThatItsSportClientPlaysToTheEnd)
{
    Run("GameEngine.Network.Arenex:Enter('Tennis')");
    ASSERT_TRUE(HubHeard("onAvatarInfo Ada Quill")) << ::testing::PrintToString(Heard()) << server.GetStandardError();
    EXPECT_TRUE(HubHeard("connected"));
    EXPECT_TRUE(HubHeard("nbUsersUpdated 1"));

    BeaInTheLobby();
    Run("GameEngine.Network.Arenex:CreateGame({})");
    ASSERT_TRUE(HubHeard("gameCreated 0 1")) << ::testing::PrintToString(Heard());
    EXPECT_TRUE(ServerSaid("game 1 created for Tennis"));
    bea->lobby.JoinGame(1, false, "", false);
    ASSERT_TRUE(Until([&] { return bea->LobbySaw("OnGameJoined"); }));
    ASSERT_TRUE(HubHeard("onAvatarJoined 1003"));

    Run("GameEngine.Network.Arenex:StartGame()");
    ASSERT_TRUE(HubHeard("onStartGameFailed 98"));
    StartTheGame();
    EXPECT_TRUE(ServerSaid("game 1 started on MSc"));
    // The match code is the hub's game service code from now on.
    EXPECT_EQ(harness->GetHub().GetGameServerClient().GetSessionFlags(),
              (std::array<std::uint8_t, 3>{'M', 'S', 'c'}));

    StartTheSportClient();
    EXPECT_EQ(sport->GetHeaderExtension(), "MSc");
    EnterTheMatch();
    BriskServer::CannedData data;
    std::string file, reason;
    ASSERT_TRUE(BriskServer::LoadCannedData(BRISK_SERVER_DATA_DIR, data, file, reason)) << file << ": " << reason;
    const Racqel::StartLoading& startLoad = events->startLoad;
    EXPECT_EQ(startLoad.GetDictionaryVersion(), 1u);
    EXPECT_EQ(startLoad.GetRules().GetWinningSets(), data.tennis.rules.GetWinningSets());
    EXPECT_EQ(startLoad.GetRules().GetWinningGames(), data.tennis.rules.GetWinningGames());
    EXPECT_EQ(startLoad.GetRules().GetTieBreakPoints(), data.tennis.rules.GetTieBreakPoints());
    EXPECT_EQ(startLoad.GetRules().GetTeamIdForAvatarIdLua(1001), 1);
    EXPECT_EQ(startLoad.avatars.size(), 2u);
    EXPECT_EQ(bea->events->startLoad.avatars.size(), 2u);

    // The engine would synchronise the clock at connection; the test does.
    synchronizer->StartSynchronization();
    ASSERT_TRUE(Until([&] { return log.Contains("Sync done", "INFO", "Quarrow.NET.Sync"); }, 15000)) << log.Dump();
    sport->SendReady();
    bea->match->SendReady();
    ASSERT_TRUE(Until([&] { return events->start != 0; })) << server.GetStandardError();
    const std::uint64_t arrived = sport->GetTime();
    ASSERT_TRUE(HubHeard("OnStartingStatusReceived 2")) << ::testing::PrintToString(Heard());
    EXPECT_EQ(log.Count("StartingStatus message received to late (not considered)"), 0);
    EXPECT_TRUE(events->Saw("start 1001"));
    EXPECT_NEAR(static_cast<double>(events->start) - static_cast<double>(arrived), 3000.0, 100.0);

    // Keep-alives come every second and both answer them; the lag is the
    // loopback's, whatever clock the answering client keeps.
    for (const char* avatar : {"1001", "1003"}) {
        const std::string line = std::string("match 1 keep-alive answered by ") + avatar + ", lag ";
        ASSERT_TRUE(ServerSaid(line)) << server.GetStandardError();
        const std::string text = server.GetStandardError();
        EXPECT_LT(std::stoi(text.substr(text.find(line) + line.size())), 100) << avatar;
    }

    bea->match->SendAction(4, "abc", 3);
    ASSERT_TRUE(Until([&] { return events->Saw("action 4:abc"); }));
    EXPECT_FALSE(bea->events->Saw("action 4:abc"));

    // The result counts only from the match's start date on; the margin
    // covers the synchronised clock's error.
    ASSERT_TRUE(Until([&] { return sport->GetTime() >= events->start + 250; }, 200000)) << "the match start date";
    Racqel::MatchResult result(1001);
    result.SetEndReason(Racqel::MatchResult::kMissionEnd);
    NET::Data body;
    NET::Serializer::ToData(result, body);
    sport->SendMessage(NFW::Client::kResultMessage, body);
    // A tennis result is taken once the other player reports the same end.
    Racqel::MatchResult report(1003);
    report.SetEndReason(Racqel::MatchResult::kMissionEnd);
    NET::Data reportBody;
    NET::Serializer::ToData(report, reportBody);
    bea->match->SendMessage(NFW::Client::kResultMessage, reportBody);
    ASSERT_TRUE(Until([&] { return events->Saw("ranking") && bea->events->Saw("ranking"); })) << server.GetStandardError();
    EXPECT_EQ(events->EndLines(), (std::vector<std::string>{"result 3", "finished", "statistics", "ranking"}));
    EXPECT_TRUE(ServerSaid("match 1 ended"));
}

TEST_F(HubGameRoadTest, RefusalsThenTheHubPlayersExitReachesTheOtherPlayer)
{
    // No start-load writer for basket.
    Run("GameEngine.Network.Arenex:Enter('Basket')");
    ASSERT_TRUE(HubHeard("connected"));
    Run("GameEngine.Network.Arenex:CreateGame({})");
    ASSERT_TRUE(HubHeard("gameCreated 39 0")) << ::testing::PrintToString(Heard());

    Run("GameEngine.Network.Arenex:Enter('Tennis')");
    ASSERT_TRUE(Until([&] { return BriskServerTest::Holds(Heard(), "onAvatarInfo Ada Quill"); }));
    // The password goes in as a value, never as script text.
    Lua().GetGlobals().SetString("roomPassword", "s3cret");
    Run("GameEngine.Network.Arenex:CreateGame({}, roomPassword)\nroomPassword = nil");
    ASSERT_TRUE(HubHeard("gameCreated 0 1")) << ::testing::PrintToString(Heard());

    // Bea is in no game: her Entry under the match code is refused.
    BeaInTheLobby();
    bea->match->SendEntry();
    ASSERT_TRUE(ServerSaid("refused from stream ")) << server.GetStandardError();
    EXPECT_FALSE(bea->events->Saw("start-load"));

    bea->lobby.JoinGame(1, false, "x", false);
    ASSERT_TRUE(Until([&] { return bea->LobbySaw("OnGameJoinFailed(66"); }));
    bea->lobby.JoinGame(1, false, "s3cret", false);
    ASSERT_TRUE(Until([&] { return bea->LobbySaw("OnGameJoined"); }));

    // The hub's lobby and room chat reach Bea through the lobby's code.
    BriskServerTest::ChatLines beaLines;
    Chat::Client beaChat(nullptr, &beaLines);
    beaChat.Initialize(&bea->net, bea->stream);
    beaChat.SetAvatarId(1003);
    Run("GameEngine.Network.Chat:Arenex('anyone for tennis')\n"
        "GameEngine.Network.Chat:WaitingRoom('see you on court')");
    EXPECT_TRUE(Until([&] { return beaLines.Heard(Chat::Arenex, 1001, "anyone for tennis"); }));
    EXPECT_TRUE(Until([&] { return beaLines.Heard(Chat::WaitingRoom, 1001, "see you on court"); }));
    StartTheGame();

    StartTheSportClient();
    EnterTheMatch();
    // Game chat goes under the match code, both ways.
    Run("hubLines = {}\n"
        "Meridel = {Chat = {HandleMessage = function(t) table.insert(hubLines, t.avatarId .. ':' .. t.message) end}}\n"
        "GameEngine.Network.Chat:Game('good luck')");
    EXPECT_TRUE(Until([&] { return beaLines.Heard(Chat::Game, 1001, "good luck"); }));
    Chat::Message line;
    line.type = Chat::Game;
    line.message = "you too";
    beaChat.SetDestinationCode("MSc");
    beaChat.SendMessage(line, false);
    EXPECT_TRUE(Until([&] { return BriskServerTest::Holds(Strings("hubLines"), "1003:you too"); }))
        << server.GetStandardError();
    ASSERT_TRUE(Until([&] { return bea->events->Saw("entry 1001") || events->Saw("entry 1003"); }));
    sport->SendExit();
    ASSERT_TRUE(Until([&] { return bea->events->Saw("exit 1001 1"); })) << server.GetStandardError();
    EXPECT_FALSE(events->Saw("exit 1001 1"));
    Until([] { return false; }, 200);
    EXPECT_FALSE(events->Saw("exit 1001 1")) << "the exit goes to the others only";

    EXPECT_EQ(server.GetStandardError().find("s3cret"), std::string::npos);
    for (const TST::LogEntry& entry : log.Entries())
        EXPECT_EQ(entry.message.find("s3cret"), std::string::npos) << entry.message;
}

} // namespace
