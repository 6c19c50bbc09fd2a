#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "luaplus/LuaState.h"
#include "msg/chat/Client.h"
#include "onlineframework/GameInfo.h"
#include "onlineframework/GameServerClient.h"
#include "onlineframework/GameServerLuaConverters.h"
#include "testsupport/LogCapture.h"

namespace {

using MESSAGE::GameServerService::AvatarInfo;
using OnlineFramework::GameServerClient;

// A sport writing its vector as "opt1", "opt2", ... and reading it back.
class SportInfo : public OnlineFramework::GameInfo
{
public:
    SportInfo(const char* name, const char* lobby, const char* monitoring) : GameInfo(name)
    {
        gameServerCode = lobby;
        monitoringCode = monitoring;
    }
    void ConvertGameOptionsSpecificToLua(const std::vector<std::int32_t>& options,
                                         LuaPlus::LuaObject& table) const override
    {
        for (std::size_t i = 0; i < options.size(); ++i)
            table.SetNumber(("opt" + std::to_string(i + 1)).c_str(), options[i]);
    }
    void ConvertGameOptionsFromLua(LuaPlus::LuaObject table, MESSAGE::GameServerService::GameOptions& options) override
    {
        options = MESSAGE::GameServerService::GameOptions();
        OnlineFramework::GameOptionsFromLua(options, table);
    }
};

// The lobby client bound to its "Arenex" in GameEngine.Network of a fresh state.
class LobbyTest : public ::testing::Test
{
protected:
    LobbyTest() : state(LuaPlus::LuaState::Create(true)), chat(nullptr, nullptr), lobby(7)
    {
        lobby.SetChatClient(&chat);
        lobby.GetSportInfos().Add(&tennis);
        lobby.GetSportInfos().Add(&ski);
        EXPECT_EQ(state->DoString("GameEngine = { Network = {} }"), 0);
    }
    ~LobbyTest() override
    {
        lobby.ResetScriptReferences();
        LuaPlus::LuaState::Destroy(state);
    }
    void Register()
    {
        LuaPlus::LuaObject network = state->GetGlobal("GameEngine").GetByName("Network");
        lobby.RegisterLuaMethods(network);
    }
    // Runs the chunk with A = Arenex; its error text, empty on success.
    std::string Run(const std::string& code)
    {
        const std::string wrapped = "local A = GameEngine.Network.Arenex local ok, e = pcall(function() " + code +
                                    " end) runError = (not ok) and tostring(e) or ''";
        EXPECT_EQ(state->DoString(wrapped.c_str()), 0) << code;
        return state->GetGlobal("runError").ToString();
    }
    std::string Text(const std::string& expression)
    {
        EXPECT_EQ(Run("result = tostring(" + expression + ")"), "") << expression;
        return state->GetGlobal("result").ToString();
    }
    // How many results the call gives.
    std::string Results(const std::string& call) { return Text("select('#', " + call + ")"); }
    void Connect()
    {
        lobby.HandleEnterReply(1, 0, AvatarInfo());
        lobby.ClearRecordedRequests();
    }
    const GameServer::RecordedRequest& Last() const { return lobby.GetRecordedRequests().back(); }
    bool Logged(const std::string& text) const
    {
        for (const auto& entry : log.Entries())
            if (entry.message.find(text) != std::string::npos)
                return true;
        return false;
    }

    TST::LogCapture log;
    LuaPlus::LuaState* state;
    SportInfo tennis{"Tennis", "SST", "MST"};
    SportInfo ski{"Ski", "SSK", "MSK"};
    Chat::Client chat;
    GameServerClient lobby;
};

TEST_F(LobbyTest, EnterSelectsTheSportAndItsLobbyChat)
{
    Register();
    EXPECT_EQ(Text("A:Enter('Curling')"), "0");
    EXPECT_TRUE(Logged("Error while trying to connect to arenex : unknown sport code Curling"));
    EXPECT_EQ(lobby.GetCurrentSportInfo(), nullptr);
    EXPECT_EQ(Results("A:CreateGame({})"), "0");
    EXPECT_TRUE(Logged("Could not create game: no option translator defined."));
    EXPECT_EQ(Text("A:UpdateGameOptions({})"), "0");
    EXPECT_TRUE(Logged("Could not UpdateGameOptions: no option translator defined."));

    const std::string number = Text("A:Enter('Tennis')");
    ASSERT_FALSE(lobby.GetRecordedRequests().empty());
    EXPECT_EQ(Last().messageId, 239);
    EXPECT_EQ(Last().destination, "SST");
    EXPECT_EQ(Last().values, std::vector<std::int64_t>{7});
    EXPECT_EQ(number, std::to_string(Last().number));
    EXPECT_EQ(lobby.GetPendingTimeoutMs(), 10000u);
    EXPECT_EQ(chat.GetDestinationCode(), "SST");
    EXPECT_EQ(lobby.GetServiceCode(), "MST");
    EXPECT_NE(Run("A:Enter({})"), "");

    lobby.HandleScheduledEvent(0);
    EXPECT_TRUE(Logged("Timeout Correlator[" + number + "]"));
}

TEST_F(LobbyTest, CreateAndJoinRequests)
{
    Register();
    Run("A:Enter('Tennis')");
    EXPECT_EQ(Results("A:CreateGame({})"), "0"); // not connected: nothing, no log
    EXPECT_FALSE(Logged("CreateGame"));
    Connect();
    EXPECT_EQ(Results("A:CreateGame(5)"), "0");
    EXPECT_TRUE(Logged("CreateGame need a table."));
    EXPECT_EQ(Run("local t = A:CreateGame({ numberOfTeams = 2, options = {} }) "
                  "assert(t.numberOfTeams == 2 and t.matchType == 'Friendly' and type(t.GameOptions) == 'table')"),
              "");
    EXPECT_EQ(Last().messageId, 130);
    EXPECT_FALSE(Last().password.has_value());
    EXPECT_EQ(Last().values, (std::vector<std::int64_t>{true, true}));

    Run("A:CreateGame({}, 'secret', false, false)");
    EXPECT_EQ(*Last().password, "secret");
    EXPECT_EQ(Last().values, (std::vector<std::int64_t>{false, false}));

    EXPECT_EQ(Text("A:JoinGame(12, true)"), "1");
    EXPECT_EQ(Last().messageId, 131);
    EXPECT_EQ(Last().values, (std::vector<std::int64_t>{2, 12, false, true}));
    EXPECT_EQ(*Last().password, "");
    EXPECT_EQ(Text("A:JoinGameWithPassword(12, 'pw')"), "1");
    EXPECT_EQ(Last().values, (std::vector<std::int64_t>{1, 12, false, true}));
    EXPECT_EQ(*Last().password, "pw");
    EXPECT_NE(Run("A:JoinGame('x')"), "");

    EXPECT_EQ(Run("n = A:SearchGame(3, nil, {5, 7})"), "");
    EXPECT_EQ(Last().messageId, 16);
    EXPECT_EQ(Last().ids, (std::set<std::uint32_t>{5, 7}));
    EXPECT_EQ(Last().values, (std::vector<std::int64_t>{3, true}));
    EXPECT_NE(Run("A:SendReady(1)"), "");

    for (const auto& entry : log.Entries()) {
        EXPECT_EQ(entry.message.find("pw"), std::string::npos) << entry.message;
        EXPECT_EQ(entry.message.find("secret"), std::string::npos) << entry.message;
    }

    GameServerClient offline(1);
    EXPECT_FALSE(offline.JoinGame(12, false, "", true));
    EXPECT_TRUE(Logged("JoinGame: not connected"));
}

TEST_F(LobbyTest, ConnectionSportConversionAndMonitoringCode)
{
    Register();
    Connect();
    chat.SetDestinationCode("old");
    EXPECT_EQ(Text("A:ConnectToArenexServerIfNotConnected(0, 'Tennis')"), "0");
    EXPECT_TRUE(Logged("Already connected, no reconnection."));
    EXPECT_EQ(chat.GetDestinationCode(), "old");
    EXPECT_NE(Text("A:ConnectToArenexServer(0, 'Tennis')"), "0");
    EXPECT_TRUE(Logged("Already connected. Retrieving avatar information."));
    EXPECT_EQ(Last().messageId, 129);
    EXPECT_EQ(chat.GetDestinationCode(), "SST");

    EXPECT_EQ(Run("t = A:SubscribeTopGames('Ski', true)"), "");
    EXPECT_EQ(Last().messageId, 65);
    EXPECT_EQ(Last().destination, "MSK");
    EXPECT_EQ(lobby.GetServiceCode(), "MST");
    EXPECT_EQ(Text("A:SubscribeTopGames('Curling', true)"), "0");
    EXPECT_EQ(Text("A:RetrieveGameAdvancedInformationWithDest('MSK', 4)"), "true");
    EXPECT_EQ(Last().messageId, 115);
    EXPECT_EQ(Last().destination, "MSK");
    EXPECT_NE(Run("A:SubscribeToGamesNumber('Friendly', 1)"), "");
    EXPECT_EQ(Run("n = 0 for k, v in pairs(A) do if type(v) == 'function' then n = n + 1 end end"), "");
    EXPECT_EQ(state->GetGlobal("n").GetInteger(), 41);
    EXPECT_TRUE(Logged("Sport Info not found for [Curling]"));

    EXPECT_EQ(Run("local t = A:ConvertSpecificGameOptionsVector('Tennis', {1, 2, nil, 4}) "
                  "assert(t.opt1 == 1 and t.opt2 == 2 and t.opt3 == nil)"),
              "");
    log.Clear();
    EXPECT_EQ(Results("A:ConvertSpecificGameOptionsVector('Tennis', 5)"), "0");
    EXPECT_TRUE(Logged("ConvertSpecificGameOptions need a table."));
    log.Clear();
    EXPECT_EQ(Results("A:ConvertSpecificGameOptionsVector('Curling', {})"), "0");
    EXPECT_TRUE(log.Entries().empty());
    EXPECT_EQ(lobby.GetCurrentSportInfo(), nullptr);

    EXPECT_EQ(Run("local t = A:GetGameDescription() assert(t.GameOptions == nil and t.owner.id == 0)"), "");
    EXPECT_TRUE(Logged("No sport infos defined when retrieving game description"));
    Run("A:SetGameDescription({})");
    EXPECT_TRUE(Logged("No sport infos defined when setting game description"));
}

TEST_F(LobbyTest, ResultTablesAndSetCallbacks)
{
    Register();
    EXPECT_EQ(Text("A.joinResult[65]"), "PasswordRequired");
    EXPECT_EQ(Text("A.kickReason[255]"), "InvalidKickReason");
    EXPECT_EQ(Text("A.matchType[19]"), "Practice");
    EXPECT_EQ(Text("A.creationResult[40]"), "InMatching");
    EXPECT_EQ(Run("A:SetCallbacks(5)"), "");
    EXPECT_TRUE(Logged("SetCallBack need a table."));
    EXPECT_EQ(Run("A:SetCallbacks({ gameCreated = 5, playersSwaped = function() end, other = function() end })"), "");
    EXPECT_EQ(Text("type(A.gameCreated)"), "nil");
    EXPECT_EQ(Text("type(A.playersSwaped)"), "function");
    EXPECT_EQ(Text("type(A.other)"), "nil");
}

TEST_F(LobbyTest, NotificationsCallTheScripts)
{
    AvatarInfo info;
    info.avatarId = 42;
    // Before registration: bookkeeping only.
    lobby.OnAvatarInfo(info);
    lobby.OnGameStarted(1, 0, 2);
    EXPECT_EQ(lobby.GetCityToGameInfo().GetAvatars().count(42), 1u);
    EXPECT_TRUE(lobby.HasSessionFlags());

    Register();
    Run("calls = {} local function rec(...) calls[#calls + 1] = table.concat({...}, ',') end "
        "A.connected = function(n) rec('connected', n) end "
        "A.nbUsersUpdated = function(n) rec('users', n) end "
        "A.onAvatarInfo = function(t) rec('info', t.id) end "
        "A.gameUpdated = function(k, id, v) rec(k, id, v) end "
        "A.kicked = function(r, a, q) rec('kicked', r, type(a), q.avatarId) end "
        "A.startFailed = function(r) rec('startFailed', r) end "
        "A.onAvatarJoined = function() error('boom') end "
        "A.waitingRoomUpdated = function(k) rec('room', k) end "
        "A.onGameWatchEventGameOpen = function(c, t) rec('open', c, t.Id) end "
        "A.onGameWatchConfiguration = function(n, t) rec('config', tostring(t.TopGames), tostring(t.TopPlayers), "
        "t.Players[1], t.Players[2]) end");
    AvatarInfo entered;
    entered.avatarId = 9;
    lobby.HandleEnterReply(5, 3, entered);
    EXPECT_TRUE(lobby.IsConnected());
    MESSAGE::GameServerService::GameUpdate update;
    update.id = 4;
    update.state = MESSAGE::GameServerService::GameState::Playing;
    update.numberOfPlayers = 2;
    update.numberOfSpectators = 1;
    lobby.OnGameUpdated(update);
    lobby.OnKicked(3);
    lobby.OnStartGameFailed(97);
    lobby.OnAvatarJoined(info);
    lobby.SetServiceCode("SST");
    lobby.SetCurrentGameId(8);
    MESSAGE::GameServerService::GameOpenEvent open;
    open.gameId = 8;
    lobby.OnGameWatchEventGameOpen("MST", open);
    open.gameId = 9;
    lobby.OnGameWatchEventGameOpen("MST", open);
    lobby.OnGameWatchConfiguration(1, true, false, false, {30, 20});

    EXPECT_EQ(Run("result = table.concat(calls, ';')"), "");
    EXPECT_EQ(state->GetGlobal("result").ToString(),
              "connected,5;users,3;info,9;state,4,Playing;owner,4,0;numberOfPlayers,4,2;numberOfSpectators,4,1;"
              "kicked,3,table,0;startFailed,97;open,MST,9;config,true,false,20,30");
    EXPECT_TRUE(Logged("Exception stack trace:"));
    EXPECT_EQ(lobby.GetCityToGameInfo().GetAvatars().count(9), 1u);

    // After the reset the state may close: nothing is called, bookkeeping goes on.
    lobby.ResetScriptReferences();
    info.avatarId = 43;
    lobby.OnAvatarInfo(info);
    lobby.OnGameStarted(0, 0, 0);
    EXPECT_EQ(lobby.GetCityToGameInfo().GetAvatars().count(43), 1u);
    EXPECT_FALSE(lobby.HasSessionFlags());
}

} // namespace
