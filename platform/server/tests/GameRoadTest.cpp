// The tennis lobby and match against the stand-in over 127.0.0.1: sessions
// logged in with the client's login client, the client's lobby client
// (recording every listener) and its match client under the match code.
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <ace/INET_Addr.h>
#include <ace/Reactor.h>
#include <ace/Select_Reactor.h>
#include <gtest/gtest.h>

#include "common/MatchResult.h"
#include "common/StartLoading.h"
#include "gameserver/testing/RecordingLobby.h"
#include "luaplus/LuaState.h"
#include "msg/login/LoginClient.h"
#include "net/ClientNetworkInterface.h"
#include "net/ClockSource.h"
#include "net/ConnectionHandler.h"
#include "net/Network.h"
#include "net/Serializer.h"
#include "nfw/ActionHandler.h"
#include "nfw/Client.h"
#include "nfw/MatchMessages.h"
#include "server/testing/ServerThread.h"
#include "server/tests/RoadSupport.h"
#include "sys/Option.h"
#include "testsupport/LogCapture.h"
#include "testsupport/TempDir.h"

namespace {

using BriskServerTest::Completion;
using BriskServerTest::NetworkStart;

// What reaches the sport: one line a call, in order.
struct Events : NFW::Client::ActionHandler
{
    // The date is kept beside the line; the tests take a start other than 0 as the sign that the
    // call has come.
    void HandleGameStart(std::uint32_t avatarId, std::uint64_t date) override
    {
        start = date;
        Add("start " + std::to_string(avatarId));
    }
    void HandlePlayerEntry(std::uint32_t avatarId) override { Add("entry " + std::to_string(avatarId)); }
    void HandlePlayerExit(std::uint32_t& avatarId, std::int32_t reason, bool, std::uint32_t) override
    {
        Add("exit " + std::to_string(avatarId) + " " + std::to_string(reason));
    }
    void HandlePlayerAction(NFW::Common::ActionBase::Type type, const NET::Data& body, std::uint32_t) override
    {
        // The text is built from pointer and size, so the body needs no closing zero: type 4 with
        // the bytes abc gives "action 4:abc".
        Add("action " + std::to_string(type) + ":" + std::string(body.GetBytes(), body.GetSize()));
    }
    void HandleGameResult(const NET::Data& body, std::uint32_t) override
    {
        // Decoding the body here also checks that it survived the way through the server as a
        // MatchResult.
        Racqel::MatchResult result(0);
        NET::Serializer::FromData(body, result);
        Add("result " + std::to_string(result.GetEndReason()));
    }
    void HandleGameFinished() override { Add("finished"); }
    void HandleStartLoadGame(const NET::Data& body) override
    {
        NET::Serializer::FromData(body, startLoad);
        Add("start-load");
    }
    void HandleAfterMatchStats(const NFW::Common::AfterMatchGameStatistics&) override { Add("statistics"); }
    void HandleRankingAndAttribute(const NFW::Common::RankingAndAttributeMessage&) override { Add("ranking"); }
    void Add(const std::string& line) { lines.push_back(line); }
    // Compares whole lines, unlike LobbySaw, which accepts the start of one.
    bool Saw(const std::string& line) const
    {
        for (const std::string& l : lines)
            if (l == line)
                return true;
        return false;
    }
    std::vector<std::string> lines;
    Racqel::StartLoading startLoad;
    std::uint64_t start = 0;
};

// The match client on the session's own stream, under the match code.
class MatchClient : public NFW::Client::Client
{
public:
    // The stream is held by reference, so InitializeConnection uses the number the player has at
    // that moment.
    MatchClient(NET::ClientNetworkInterface& net, std::uint32_t& stream) : net(net), stream(stream) {}
    // Needs the interface to be alive still, which is why Player drops its match client before
    // anything else.
    ~MatchClient() override { UnregisterMessageHandlers(); }
    bool HasHeaderExtension() override { return true; }
    // The same code the lobby announces in OnGameStarted, so the messages go to the match and not
    // to the lobby on the shared stream.
    std::string GetHeaderExtension() override { return "MSc"; }
    void InitializeConnection() override { SetConnection(&net, stream); }

private:
    NET::ClientNetworkInterface& net;
    std::uint32_t& stream;
};

// One client program: login, lobby and match on one stream.
class Player : public LoginService::RequestHandler
{
public:
    Player(const std::string& keyPath, std::uint32_t avatar)
        : login(this, keyPath)
        , lobby(avatar)
    {
        net.SetCloseHandler(&connection);
    }
    ~Player() override
    {
        // The order matters: the match client unregisters while the interface is still whole, the
        // close handler is removed so that CloseAll reports nothing to connection, and the Lua
        // state goes after the match client that was given it.
        match.reset();
        net.SetCloseHandler(nullptr);
        net.CloseAll();
        LuaPlus::LuaState::Destroy(lua);
    }
    void Pump()
    {
        // Waits at most one millisecond for the network, then handles what was queued. The value
        // is made anew each time because the reactor takes the time spent off it.
        ACE_Time_Value wait(0, 1000);
        reactor.handle_events(&wait);
        net.HandleQueuedMessages();
        net.Tick(NET::GetTime());
    }
    void RequestError(unsigned int c, unsigned int code) override
    {
        // The correlator comes first and the code second, so success for request 7 reads "reply 7
        // 0".
        calls.push_back("reply " + std::to_string(c) + " " + std::to_string(code));
    }
    // Not recorded: a request that times out shows up as a PumpUntil that runs out.
    void RequestTimeout(unsigned int) override {}
    void HandleLoginInfos(unsigned int c, const MESSAGE::LoginService::LoginInfos& infos) override
    {
        // Kept for StartMatchClient, which passes it on as the entry value; the login therefore
        // has to come first.
        partition = infos.partition;
        calls.push_back("infos " + std::to_string(c));
    }
    bool Saw(const std::string& call) const
    {
        return BriskServerTest::Holds(calls, call);
    }
    bool LobbySaw(const std::string& start) const
    {
        // Matches only at the start of a call, so "OnGameCreated(1" also finds a call with more
        // arguments after it.
        for (const std::string& c : lobby.calls)
            if (c.rfind(start, 0) == 0)
                return true;
        return false;
    }
    void StartMatchClient(std::uint32_t avatar)
    {
        // Called once the stream is connected and logged in, since both the stream number and the
        // partition come from there.
        match = std::make_unique<MatchClient>(net, stream);
        SYS_Option options;
        match->Initialize(nullptr, avatar, lua, options);
        match->SetEntryValue(partition);
        events = new Events;
        match->SetActionHandler(events);
    }

    // The reactor owns the select implementation (the true) and is declared before the interface,
    // which takes its address; members are destroyed in reverse, so it also outlives the
    // interface.
    ACE_Reactor reactor{new ACE_Select_Reactor, true};
    NET::ClientNetworkInterface net{&reactor};
    Completion connection;
    std::uint32_t stream = 0;
    std::uint32_t partition = 0;
    LoginService::LoginClient login;
    GSTEST::RecordingLobby lobby;
    LuaPlus::LuaState* lua = LuaPlus::LuaState::Create(true, false);
    std::unique_ptr<MatchClient> match;
    Events* events = nullptr;
    std::vector<std::string> calls;
};

// NetworkStart is a base and not a member, so the network layer is up before any member is built.
class GameRoadTest : public ::testing::Test, private NetworkStart
{
protected:
    void SetUp() override
    {
        BriskServer::ServerOptions options;
        // Selected gives the login client key.pb out of this same folder.
        options.clientDir = folder.Path();
        options.deterministic = true;
        server = std::make_unique<BriskServer::ServerThread>(options);
        std::string reason;
        // A fatal failure here keeps the test body from running without a server.
        ASSERT_TRUE(server->Start(reason)) << reason;
    }
    ~GameRoadTest() override
    {
        // The clients close their streams while the server is still running. The pointer is tested
        // because SetUp may have failed before it was set.
        players.clear();
        if (server)
            server->Stop();
    }
    // Brings a player to the point where the lobby can be used. Each step waits for the answer to
    // the one before: connection, login, avatar, and only then the lobby client on the same
    // stream.
    Player& Selected(const std::string& name, const char* password, std::uint32_t avatar)
    {
        players.push_back(std::make_unique<Player>(folder.Join("key.pb"), avatar));
        Player& p = *players.back();
        p.stream = p.net.ConnectNonBlocking(ACE_INET_Addr(server->GetPort(), "127.0.0.1"), 0x20000, 0x20000,
                                            &p.connection, false);
        EXPECT_TRUE(PumpUntil([&] { return p.connection.complete; }));
        p.login.Initialize(&p.net, p.stream);
        // The returned correlator ties the wait to this very request, so a reply to another one
        // cannot end it.
        const unsigned int c = p.login.Login(name, password, "", 1, 0);
        EXPECT_TRUE(PumpUntil([&] { return p.Saw("infos " + std::to_string(c)); })) << log.Dump();
        const unsigned int s = p.login.SelectAvatar(avatar);
        EXPECT_TRUE(PumpUntil([&] { return p.Saw("reply " + std::to_string(s) + " 0"); })) << log.Dump();
        p.lobby.Initialize(&p.net, p.stream);
        return p;
    }
    // Pumps all players and not only the one awaited, because one player's event often depends on
    // messages of the other.
    bool PumpUntil(const std::function<bool()>& condition, int milliseconds = 5000)
    {
        return BriskServerTest::PumpEachUntil(players, condition, milliseconds);
    }
    // The server logs on its own thread, so its line may come after the client has seen the
    // result; hence a wait and not a single look.
    bool ServerSaid(const std::string& text)
    {
        return PumpUntil([&] { return log.Contains(text, "", "Quarrow.Server"); });
    }
    void Connect(Player& p, const std::string& code)
    {
        // The avatar's information has to arrive before the lobby is entered.
        p.lobby.ConnectToGameServer(MESSAGE::ServiceId(code), false);
        EXPECT_TRUE(PumpUntil([&] { return p.LobbySaw("OnAvatarInfo"); })) << log.Dump();
        p.lobby.Enter(code);
        EXPECT_TRUE(PumpUntil([&] { return p.LobbySaw("OnEnterReply"); }));
    }

    // Declared first and so destroyed last: it still records what the server logs while it stops.
    TST::LogCapture log;
    TST::TempDir folder;
    std::unique_ptr<BriskServer::ServerThread> server;
    std::vector<std::unique_ptr<Player>> players;
};

// The whole road of a match: create, refused and accepted join, refused and accepted start,
// loading, play and result. The steps build on each other, so the waits are assertions that end
// the test at the first one missed.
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
    // The password is an unusual word so that the end of the test can search the log for it.
    ASSERT_TRUE(ada.lobby.CreateGame(options, std::string("s3cret"), false, true));
    ASSERT_TRUE(PumpUntil([&] { return ada.LobbySaw("OnGameCreated(1,1,0"); })) << log.Dump();
    EXPECT_TRUE(ServerSaid("game 1 created for Tennis"));

    // A wrong password gets code 66 and leaves the game open, so the same player can then join
    // with the right one.
    bea.lobby.JoinGame(1, false, "x", false);
    ASSERT_TRUE(PumpUntil([&] { return bea.LobbySaw("OnGameJoinFailed(66"); }));
    bea.lobby.JoinGame(1, false, "s3cret", false);
    ASSERT_TRUE(PumpUntil([&] { return bea.LobbySaw("OnGameJoined"); }));
    ASSERT_TRUE(PumpUntil([&] { return ada.LobbySaw("OnAvatarJoined"); }));

    // Starting before the players are ready is refused with code 98. The second try waits until
    // Ada has heard that 1003 is ready.
    ada.lobby.StartGame();
    ASSERT_TRUE(PumpUntil([&] { return ada.LobbySaw("OnStartGameFailed(98"); }));
    ada.lobby.SendReady(true);
    bea.lobby.SendReady(true);
    ASSERT_TRUE(PumpUntil([&] { return ada.LobbySaw("OnAvatarReady(1003"); }));
    ada.lobby.StartGame();
    ASSERT_TRUE(PumpUntil([&] { return ada.LobbySaw("OnStartGameSucceeded"); }));
    // Both players must be told the same match code and number before either builds a match
    // client.
    ASSERT_TRUE(PumpUntil([&] { return ada.LobbySaw("OnGameStarted(MSc/3,1") && bea.LobbySaw("OnGameStarted(MSc/3,1"); }));
    EXPECT_TRUE(ServerSaid("game 1 started on MSc"));

    ada.StartMatchClient(1001);
    bea.StartMatchClient(1003);
    ada.match->SendEntry();
    bea.match->SendEntry();
    // Ready is sent only after both sides have the loading data, which is also what the checks
    // below read.
    ASSERT_TRUE(PumpUntil([&] { return ada.events->Saw("start-load") && bea.events->Saw("start-load"); }));
    const Racqel::StartLoading& startLoad = ada.events->startLoad;
    EXPECT_EQ(startLoad.GetDictionaryVersion(), 1u);
    EXPECT_EQ(startLoad.avatars.size(), 2u);
    EXPECT_EQ(startLoad.GetRules().GetTeamIdForAvatarIdLua(1001), 1);
    EXPECT_EQ(bea.events->startLoad.avatars.size(), 2u);

    // Read before either ready is sent, so the start cannot be earlier than this plus 3000. With a
    // clock of 10000 the date must lie between 13000 and 14000; the upper 1000 leaves room for the
    // messages to travel.
    const std::uint64_t before = server->GetServer().GetGameHost().ServerClock();
    ada.match->SendReady();
    bea.match->SendReady();
    ASSERT_TRUE(PumpUntil([&] { return ada.events->start != 0 && bea.events->start != 0; }));
    EXPECT_GE(ada.events->start, before + 3000);
    EXPECT_LE(ada.events->start, before + 3000 + 1000);
    EXPECT_TRUE(ada.events->Saw("start 1001"));
    EXPECT_EQ(log.Count("StartingStatus message received to late (not considered)"), 0);

    // Keep-alives come every second and are answered.
    ASSERT_TRUE(PumpUntil([&] { return log.Contains("match 1 keep-alive answered by 1001"); }, 3000)) << log.Dump();

    // The last argument is the length of the body. The action reaches the other player and is not
    // echoed; Bea is checked only after Ada has received it.
    bea.match->SendAction(4, "abc", 3);
    ASSERT_TRUE(PumpUntil([&] { return ada.events->Saw("action 4:abc"); }));
    EXPECT_FALSE(bea.events->Saw("action 4:abc"));

    Racqel::MatchResult result(1001);
    // This end reason is the one that appears as 3 in the expected "result 3".
    result.SetEndReason(Racqel::MatchResult::kMissionEnd);
    NET::Data body;
    NET::Serializer::ToData(result, body);
    ada.match->SendMessage(NFW::Client::kResultMessage, body);
    // Ranking is the last of the four closing messages, so once it is there the whole sequence can
    // be compared.
    ASSERT_TRUE(PumpUntil([&] { return ada.events->Saw("ranking") && bea.events->Saw("ranking"); }));
    std::vector<std::string> end;
    // Entries, actions and the start are in the list too; only the closing lines are picked out,
    // in the order they came.
    for (const std::string& line : ada.events->lines)
        if (line == "result 3" || line == "finished" || line == "statistics" || line == "ranking")
            end.push_back(line);
    EXPECT_EQ(end, (std::vector<std::string>{"result 3", "finished", "statistics", "ranking"}));
    EXPECT_TRUE(ServerSaid("match 1 ended"));
    // No log line of the whole run may contain the game's password.
    for (const TST::LogEntry& entry : log.Entries())
        EXPECT_EQ(entry.message.find("s3cret"), std::string::npos) << entry.message;
}

// The failing side: a lobby that creates no game, an entry without a match, and then a running
// match that one player leaves.
TEST_F(GameRoadTest, RefusalsAndAnExitReachTheOtherPlayer)
{
    Player& ada = Selected("ada", "ada-offline-1", 1001);
    Player& bea = Selected("bea", "bea-offline-2", 1003);
    // The same options are refused with code 39 under SSw and accepted under SSc further down, so
    // the refusal comes from the service and not from the options.
    Connect(ada, "SSw");
    MESSAGE::GameServerService::GameOptions options;
    options.maxPlayers = 2;
    options.numberOfTeams = 2;
    ada.lobby.CreateGame(options, boost::none, false, true);
    ASSERT_TRUE(PumpUntil([&] { return ada.LobbySaw("OnGameCreationFailed(39"); }));

    Connect(ada, "SSc");
    Connect(bea, "SSc");
    // Not in any game yet: the match code refuses it.
    bea.StartMatchClient(1003);
    bea.match->SendEntry();
    // This refusal is looked for in the server's log. The stream number varies, so the message is
    // matched by its start and by a later part, both in the same entry.
    ASSERT_TRUE(PumpUntil([&] {
        for (const TST::LogEntry& entry : log.Entries())
            if (entry.message.rfind("refused from stream ", 0) == 0 && entry.message.find("not in match") != std::string::npos)
                return true;
        return false;
    }));

    // A game without a password is joined with an empty one.
    ada.lobby.CreateGame(options, boost::none, false, true);
    ASSERT_TRUE(PumpUntil([&] { return ada.LobbySaw("OnGameCreated(1"); }));
    bea.lobby.JoinGame(1, false, "", false);
    ASSERT_TRUE(PumpUntil([&] { return ada.LobbySaw("OnAvatarJoined"); }));
    ada.lobby.SendReady(true);
    bea.lobby.SendReady(true);
    ASSERT_TRUE(PumpUntil([&] { return ada.LobbySaw("OnAvatarReady(1003"); }));
    ada.lobby.StartGame();
    ASSERT_TRUE(PumpUntil([&] { return bea.LobbySaw("OnGameStarted(MSc"); }));
    // Bea still has the match client of the refused entry, so only Ada's is made here; Bea's
    // second entry shows that the refusal did not shut her out.
    ada.StartMatchClient(1001);
    ada.match->SendEntry();
    bea.match->SendEntry();
    ASSERT_TRUE(PumpUntil([&] { return ada.events->Saw("start-load") && bea.events->Saw("start-load"); }));
    ASSERT_TRUE(PumpUntil([&] { return ada.events->Saw("entry 1003"); }));
    // Ada has seen 1003 enter, so the exit that follows belongs to a player she knows; it arrives
    // with reason 1.
    bea.match->SendExit();
    ASSERT_TRUE(PumpUntil([&] { return ada.events->Saw("exit 1003 1"); }));
}

} // namespace
