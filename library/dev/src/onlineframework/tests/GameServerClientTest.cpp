/*
 * Tests the lobby client from both sides: the Lua table that scripts call, and the notifications
 * passed back to functions in that table. Requests go out through a recording connection on a
 * manual clock and are decoded into plain values; replies are injected as packets and handled at
 * once. A derived fixture turns the callbacks into recorders, so a test can compare the calls as
 * one line of text. Scripts can use the lobby only after registration, and script references are
 * released before the Lua state is destroyed.
 */
#include <array>
#include <cstdint>
#include <functional>
#include <utility>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <boost/optional.hpp>

#include "library/dev/src/gameserver/GameServerRecords.h"
#include "library/dev/src/gameserver/RequestBody.h"
#include "platform/luaplus/LuaState.h"
#include "library/dev/src/net/testing/ManualTimerClock.h"
#include "library/dev/src/net/testing/RecordingClientInterface.h"
#include "library/dev/src/msg/chat/Client.h"
#include "library/dev/src/onlineframework/GameInfo.h"
#include "library/dev/src/onlineframework/GameServerClient.h"
#include "library/dev/src/onlineframework/GameServerLuaConverters.h"
#include "library/dev/src/testsupport/LogCapture.h"

namespace {

using MESSAGE::GameServerService::AccessDeniedInfo;
using MESSAGE::GameServerService::AvatarInfo;
using MESSAGE::GameServerService::GameDescription;
using MESSAGE::GameServerService::GameStateKind;
using MESSAGE::GameServerService::WaitingRoomPlayer;
using OnlineFramework::GameServerClient;

// A sport writing its vector as "opt1", "opt2", ... and reading it back.
class SportInfo : public OnlineFramework::GameInfo
{
public:
    // The two codes serve different targets. For Tennis, SST is where Enter sends its request and
    // where the chat points, while MST becomes the lobby's own service code.
    SportInfo(const char* name, const char* lobby, const char* monitoring) : GameInfo(name)
    {
        gameServerCode = lobby;
        monitoringCode = monitoring;
    }
    void ConvertGameOptionsSpecificToLua(const std::vector<std::int32_t>& options,
                                         LuaPlus::LuaObject& table) const override
    {
        // Lua names count from 1 and the vector from 0, so {4, 5} becomes opt1=4 and opt2=5. An
        // empty vector adds no field.
        for (std::size_t i = 0; i < options.size(); ++i)
            table.SetNumber(("opt" + std::to_string(i + 1)).c_str(), options[i]);
    }
    void ConvertGameOptionsFromLua(LuaPlus::LuaObject table, MESSAGE::GameServerService::GameOptions& options) override
    {
        // Starting from a fresh value keeps settings of an earlier conversion from surviving where
        // the table says nothing.
        options = MESSAGE::GameServerService::GameOptions();
        OnlineFramework::GameOptionsFromLua(options, table);
    }
};

// One request as the lobby sent it, its body decoded into plain values.
struct SentRequest
{
    std::uint8_t messageId = 0;
    std::string destination;
    std::uint32_t number = 0;
    // Numbers and flags widened to one type, in the order Decode lists them, which is not always
    // the order in the body.
    std::vector<std::int64_t> values;
    // Unset when the message carries no password, which differs from an empty one: CreateGame
    // without a password leaves it unset, JoinGame sends "".
    boost::optional<std::string> password;
    std::set<std::uint32_t> ids;
};

// Decodes the first message of a packet; at() throws if the packet has none. The variables handed
// to ReadRequestBody fix the types and the order in which the body is read, so they have to match
// what the client writes. For an id without a case, such as 65 or 115, the values stay empty and a
// test can compare just the id, destination and number.
SentRequest Decode(const NETTEST::SentPacket& packet)
{
    SentRequest request;
    request.messageId = packet.messages.at(0).first;
    request.destination = packet.serviceCode;
    request.number = packet.correlator;
    const std::string& bytes = packet.messages[0].second;
    const NET::Data body(static_cast<unsigned int>(bytes.size()), bytes.data());
    switch (request.messageId) {
    case 129:
    case 239: {
        std::uint32_t avatar = 0;
        GameServer::ReadRequestBody(body, avatar);
        request.values = {avatar};
        break;
    }
    case 130: {
        MESSAGE::GameServerService::CreateGameMessage created;
        GameServer::ReadRequestBody(body, created);
        request.values = {created.flag, created.checkResources};
        request.password = created.password;
        break;
    }
    // The body holds game id, password, spectator, match type and flag in that order, but the
    // values start with the match type: a join of game 12 with match type 2 reads {2, 12, false,
    // true}.
    case 131: {
        std::uint32_t gameId = 0;
        std::string password;
        bool spectator = false;
        std::int32_t matchType = 0;
        bool flag = false;
        GameServer::ReadRequestBody(body, gameId, password, spectator, matchType, flag);
        request.values = {matchType, gameId, spectator, flag};
        request.password = password;
        break;
    }
    // The ids are read into a set, so a comparison does not depend on their order in the Lua list.
    case 16: {
        std::uint32_t value = 0;
        bool flag = false;
        GameServer::ReadRequestBody(body, value, flag, request.ids);
        request.values = {value, flag};
        break;
    }
    default:
        break;
    }
    return request;
}

// A recording main connection on a manual clock, made before the lobby and
// gone after it.
struct LobbyConnection
{
    // Stream 1 at loopback address 9 is the one the lobby is initialised with and the one Receive
    // injects on; the three places must agree.
    LobbyConnection() { connection.AddStream(1, NETTEST::LoopbackAddress(9)); }
    // The clock comes before the connection because the connection is built with its reactor. As a
    // base class, this struct is built before the fixture's members and destroyed after them, so
    // the lobby's pointer to the connection stays valid.
    NETTEST::ManualTimerClock clock{true};
    NETTEST::RecordingClientInterface connection{clock.GetReactor()};
};

// The lobby client bound to its "Arenex" in GameEngine.Network of a fresh state.
class LobbyTest : public ::testing::Test, protected LobbyConnection
{
protected:
    // The 7 is the client's own avatar id: Enter sends it, and watch events about avatar 7 are
    // skipped.
    LobbyTest() : state(LuaPlus::LuaState::Create(true)), chat(nullptr, nullptr), lobby(7)
    {
        lobby.Initialize(&connection, 1);
        lobby.SetChatClient(&chat);
        lobby.GetSportInfos().Add(&tennis);
        lobby.GetSportInfos().Add(&ski);
        // Only the enclosing tables are made here. The lobby is put into them by Register, so a
        // test can first send notifications while no script is attached.
        EXPECT_EQ(state->DoString("GameEngine = { Network = {} }"), 0);
    }
    ~LobbyTest() override
    {
        // The lobby member is destroyed after this body, when the state is already gone, so it has
        // to give up its references here.
        lobby.ResetScriptReferences();
        LuaPlus::LuaState::Destroy(state);
    }
    void Register()
    {
        // Until this has run, Arenex is nil and a chunk that uses A fails inside its pcall.
        LuaPlus::LuaObject network = state->GetGlobal("GameEngine").GetByName("Network");
        lobby.RegisterLuaMethods(network);
    }
    // Runs the chunk with A = Arenex; its error text, empty on success.
    std::string Run(const std::string& code)
    {
        // The chunk is followed by a space and not a newline, so a Lua line comment in it would
        // hide the closing 'end'. Errors raised by the chunk are caught and returned as text;
        // DoString itself fails on a syntax error or if GameEngine.Network cannot be reached.
        const std::string wrapped = "local A = GameEngine.Network.Arenex local ok, e = pcall(function() " + code +
                                    " end) runError = (not ok) and tostring(e) or ''";
        EXPECT_EQ(state->DoString(wrapped.c_str()), 0) << code;
        return state->GetGlobal("runError").ToString();
    }
    // Passes the value through the global 'result'. A call that returns nothing makes tostring
    // raise an error, so for such calls use Results, which counts.
    std::string Text(const std::string& expression)
    {
        EXPECT_EQ(Run("result = tostring(" + expression + ")"), "") << expression;
        return state->GetGlobal("result").ToString();
    }
    // How many results the call gives.
    std::string Results(const std::string& call) { return Text("select('#', " + call + ")"); }
    // A reply from the lobby's server, handled at once.
    void Receive(std::uint8_t code, const std::string& body, std::uint32_t correlator)
    {
        // A correlator of 0 leaves the packet's own one alone. Handling the queue before returning
        // lets a test check the effects on its next line. The ASSERT leaves just this helper when
        // it fails; the calling test goes on.
        NET::Message packet = NETTEST::PacketOf(code, body);
        if (correlator)
            packet.GetSessionLayer().SetCorrelator(correlator);
        ASSERT_TRUE(connection.Inject(1, NETTEST::LoopbackAddress(9), packet));
        connection.HandleQueuedMessages();
    }
    void ReceiveEnterReply(std::uint32_t correlator, const MESSAGE::GameServerService::EnterReply& reply)
    {
        // The reply is written with the body writer used for requests and travels under 239, the
        // same id as the Enter request.
        const NET::Data body = GameServer::RequestBody(0, reply);
        Receive(239, std::string(body.GetBytes(), body.GetSize()), correlator);
    }
    void Connect()
    {
        // A reply made of defaults is enough to connect, even with no request pending. Clearing
        // the sent packets makes HasSent and Last speak about what the test does from here on.
        ReceiveEnterReply(1, MESSAGE::GameServerService::EnterReply());
        connection.ClearSent();
    }
    void Advance(std::uint64_t milliseconds)
    {
        // Time moves first, then the pass gives timers that are now due their turn.
        clock.Advance(milliseconds);
        clock.RunPass();
    }
    bool HasSent() const { return connection.CountSent() != 0; }
    // Needs at least one sent packet, as back() on an empty list is undefined; ask HasSent first
    // where a request may not have gone out.
    SentRequest Last() const { return Decode(connection.GetSent().back()); }
    bool Logged(const std::string& text) const
    {
        // Looks for the text inside a message, whatever its level, among the entries since the
        // start or the last log.Clear().
        for (const auto& entry : log.Entries())
            if (entry.message.find(text) != std::string::npos)
                return true;
        return false;
    }

    TST::LogCapture log;
    LuaPlus::LuaState* state;
    // The sports and the chat stand before the lobby, which is given pointers to them: members are
    // built in this order and destroyed in reverse.
    SportInfo tennis{"Tennis", "SST", "MST"};
    SportInfo ski{"Ski", "SSK", "MSK"};
    Chat::Client chat;
    GameServerClient lobby;
};

TEST_F(LobbyTest, EnterSelectsTheSportAndItsLobbyChat)
{
    Register();
    // An unknown sport gives 0 in place of a request number and leaves no sport selected. The two
    // calls after it stop at the missing translator although the lobby is not connected either, so
    // that check comes first.
    EXPECT_EQ(Text("A:Enter('Curling')"), "0");
    EXPECT_TRUE(Logged("Error while trying to connect to arenex : unknown sport code Curling"));
    EXPECT_EQ(lobby.GetCurrentSportInfo(), nullptr);
    EXPECT_EQ(Results("A:CreateGame({})"), "0");
    EXPECT_TRUE(Logged("Could not create game: no option translator defined."));
    EXPECT_EQ(Text("A:UpdateGameOptions({})"), "0");
    EXPECT_TRUE(Logged("Could not UpdateGameOptions: no option translator defined."));

    // Enter returns the correlator of the request it sent, which is also the number in the timeout
    // message below.
    const std::string number = Text("A:Enter('Tennis')");
    ASSERT_TRUE(HasSent());
    EXPECT_EQ(Last().messageId, 239);
    EXPECT_EQ(Last().destination, "SST");
    EXPECT_EQ(Last().values, std::vector<std::int64_t>{7});
    EXPECT_EQ(number, std::to_string(Last().number));
    EXPECT_EQ(lobby.CountPendingRequests(), 1u);
    EXPECT_EQ(chat.GetDestinationCode(), "SST");
    EXPECT_EQ(lobby.GetServiceCode(), "MST");
    EXPECT_NE(Run("A:Enter({})"), "");

    // The limit is 10000 ms: nothing at 9999, and one millisecond more brings the message.
    Advance(9999);
    EXPECT_FALSE(Logged("Timeout Correlator[" + number + "]"));
    Advance(1);
    EXPECT_TRUE(Logged("Timeout Correlator[" + number + "]"));
}

TEST_F(LobbyTest, CreateAndJoinRequests)
{
    Register();
    Run("A:Enter('Tennis')");
    EXPECT_EQ(Results("A:CreateGame({})"), "0"); // not connected: nothing, no log
    EXPECT_FALSE(Logged("CreateGame"));
    Connect();
    // Once connected, an argument that is no table is logged and gives no result, whereas
    // JoinGame('x') further down raises a script error.
    EXPECT_EQ(Results("A:CreateGame(5)"), "0");
    EXPECT_TRUE(Logged("CreateGame need a table."));
    // The returned table is the description with defaults filled in, so the match type left out
    // here reads 'Friendly'. Without further arguments no password is sent and both flags are
    // true.
    EXPECT_EQ(Run("local t = A:CreateGame({ numberOfTeams = 2, options = {} }) "
                  "assert(t.numberOfTeams == 2 and t.matchType == 'Friendly' and type(t.GameOptions) == 'table')"),
              "");
    EXPECT_EQ(Last().messageId, 130);
    EXPECT_FALSE(Last().password.has_value());
    EXPECT_EQ(Last().values, (std::vector<std::int64_t>{true, true}));

    Run("A:CreateGame({}, 'secret', false, false)");
    EXPECT_EQ(*Last().password, "secret");
    EXPECT_EQ(Last().values, (std::vector<std::int64_t>{false, false}));

    // JoinGame(12, true) sends match type 2 and an empty password; the form with a password,
    // called without further arguments, sends match type 1.
    EXPECT_EQ(Text("A:JoinGame(12, true)"), "1");
    EXPECT_EQ(Last().messageId, 131);
    EXPECT_EQ(Last().values, (std::vector<std::int64_t>{2, 12, false, true}));
    EXPECT_EQ(*Last().password, "");
    EXPECT_EQ(Text("A:JoinGameWithPassword(12, 'pw')"), "1");
    EXPECT_EQ(Last().values, (std::vector<std::int64_t>{1, 12, false, true}));
    EXPECT_EQ(*Last().password, "pw");
    EXPECT_NE(Run("A:JoinGame('x')"), "");

    // The nil in the middle falls back to true, as the second value shows.
    EXPECT_EQ(Run("n = A:SearchGame(3, nil, {5, 7})"), "");
    EXPECT_EQ(Last().messageId, 16);
    EXPECT_EQ(Last().ids, (std::set<std::uint32_t>{5, 7}));
    EXPECT_EQ(Last().values, (std::vector<std::int64_t>{3, true}));
    EXPECT_NE(Run("A:SendReady(1)"), "");

    // Passwords must not reach the log, so the entries gathered during the whole test are searched
    // for both of them. A new log message that happens to contain "pw" would fail here too.
    for (const auto& entry : log.Entries()) {
        EXPECT_EQ(entry.message.find("pw"), std::string::npos) << entry.message;
        EXPECT_EQ(entry.message.find("secret"), std::string::npos) << entry.message;
    }

    // A client that was never given a connection refuses the join with false and says so in the
    // log.
    GameServerClient offline(1);
    EXPECT_FALSE(offline.JoinGame(12, false, "", true));
    EXPECT_TRUE(Logged("JoinGame: not connected"));
}

TEST_F(LobbyTest, ConnectionSportConversionAndMonitoringCode)
{
    Register();
    Connect();
    // A marker value: it survives the first call, which does nothing on a live connection, and is
    // replaced by SST in the second.
    chat.SetDestinationCode("old");
    EXPECT_EQ(Text("A:ConnectToArenexServerIfNotConnected(0, 'Tennis')"), "0");
    EXPECT_TRUE(Logged("Already connected, no reconnection."));
    EXPECT_EQ(chat.GetDestinationCode(), "old");
    // Connecting again on a live connection sends 129 for the avatar information in place of
    // entering with 239, and still returns a request number.
    EXPECT_NE(Text("A:ConnectToArenexServer(0, 'Tennis')"), "0");
    EXPECT_TRUE(Logged("Already connected. Retrieving avatar information."));
    EXPECT_EQ(Last().messageId, 129);
    EXPECT_EQ(chat.GetDestinationCode(), "SST");

    // The subscription names its own sport, so it goes to Ski's monitoring code while the lobby's
    // service code stays that of Tennis.
    EXPECT_EQ(Run("t = A:SubscribeTopGames('Ski', true)"), "");
    EXPECT_EQ(Last().messageId, 65);
    EXPECT_EQ(Last().destination, "MSK");
    EXPECT_EQ(lobby.GetServiceCode(), "MST");
    EXPECT_EQ(Text("A:SubscribeTopGames('Curling', true)"), "0");
    EXPECT_EQ(Text("A:RetrieveGameAdvancedInformationWithDest('MSK', 4)"), "true");
    EXPECT_EQ(Last().messageId, 115);
    EXPECT_EQ(Last().destination, "MSK");
    EXPECT_NE(Run("A:SubscribeToGamesNumber('Friendly', 1)"), "");
    // Counts the functions in the table, so adding or dropping a registered method means changing
    // the 41 below.
    EXPECT_EQ(Run("n = 0 for k, v in pairs(A) do if type(v) == 'function' then n = n + 1 end end"), "");
    EXPECT_EQ(state->GetGlobal("n").GetInteger(), 41);
    EXPECT_TRUE(Logged("Sport Info not found for [Curling]"));

    // The hole at the third place gives no opt3, while the values before it are converted.
    EXPECT_EQ(Run("local t = A:ConvertSpecificGameOptionsVector('Tennis', {1, 2, nil, 4}) "
                  "assert(t.opt1 == 1 and t.opt2 == 2 and t.opt3 == nil)"),
              "");
    log.Clear();
    EXPECT_EQ(Results("A:ConvertSpecificGameOptionsVector('Tennis', 5)"), "0");
    EXPECT_TRUE(Logged("ConvertSpecificGameOptions need a table."));
    // For an unknown sport this call stays silent, unlike the subscription above. The log is
    // cleared first because the check wants it entirely empty.
    log.Clear();
    EXPECT_EQ(Results("A:ConvertSpecificGameOptionsVector('Curling', {})"), "0");
    EXPECT_TRUE(log.Entries().empty());
    // Connecting by name set Tennis's codes without selecting a sport, so the description calls
    // below find no sport info and the table has no GameOptions.
    EXPECT_EQ(lobby.GetCurrentSportInfo(), nullptr);

    EXPECT_EQ(Run("local t = A:GetGameDescription() assert(t.GameOptions == nil and t.owner.id == 0)"), "");
    EXPECT_TRUE(Logged("No sport infos defined when retrieving game description"));
    Run("A:SetGameDescription({})");
    EXPECT_TRUE(Logged("No sport infos defined when setting game description"));
}

TEST_F(LobbyTest, ResultTablesAndSetCallbacks)
{
    Register();
    // These tables turn codes into names for scripts: the 65 that gameJoined receives for a failed
    // join reads 'PasswordRequired'.
    EXPECT_EQ(Text("A.joinResult[65]"), "PasswordRequired");
    EXPECT_EQ(Text("A.kickReason[255]"), "InvalidKickReason");
    EXPECT_EQ(Text("A.matchType[19]"), "Practice");
    EXPECT_EQ(Text("A.creationResult[40]"), "InMatching");
    EXPECT_EQ(Run("A:SetCallbacks(5)"), "");
    EXPECT_TRUE(Logged("SetCallBack need a table."));
    // An entry is taken over only if it is a function under a known callback name. The number
    // under gameCreated and the function under other are dropped without a script error.
    EXPECT_EQ(Run("A:SetCallbacks({ gameCreated = 5, playersSwaped = function() end, other = function() end })"), "");
    EXPECT_EQ(Text("type(A.gameCreated)"), "nil");
    EXPECT_EQ(Text("type(A.playersSwaped)"), "function");
    EXPECT_EQ(Text("type(A.other)"), "nil");
}

// Every callback name records its call as "name(arg,...)", tables written
// with sorted keys, and keeps its last arguments in args[name].
class NotifyTest : public LobbyTest
{
protected:
    void Record()
    {
        Register();
        // Running to select('#', ...) and not to #t keeps nil arguments in the line, trailing ones
        // included. Keys are sorted by their text, so 10 comes before 2. 'calls', 'args' and
        // 'record' are globals because later chunks use them or may do so.
        EXPECT_EQ(Run("calls = {} args = {} "
                      "local function dump(v) "
                      "  if type(v) ~= 'table' then return tostring(v) end "
                      "  local keys = {} for k in pairs(v) do keys[#keys + 1] = k end "
                      "  table.sort(keys, function(a, b) return tostring(a) < tostring(b) end) "
                      "  local parts = {} "
                      "  for _, k in ipairs(keys) do parts[#parts + 1] = tostring(k) .. '=' .. dump(v[k]) end "
                      "  return '{' .. table.concat(parts, ',') .. '}' "
                      "end "
                      "function record(name) A[name] = function(...) "
                      "  local t, parts = {...}, {} "
                      "  for i = 1, select('#', ...) do parts[i] = dump(t[i]) end "
                      "  calls[#calls + 1] = name .. '(' .. table.concat(parts, ',') .. ')' args[name] = t "
                      "end end "
                      "for _, name in ipairs({" +
                      std::string(kNames) + "}) do record(name) end"),
                  "");
    }
    // The calls since the last look, ";"-separated.
    std::string Calls()
    {
        // Reading empties the list, so the next look shows later calls only; args keeps its
        // tables. With no calls the text is empty.
        const std::string text = Text("table.concat(calls, ';')");
        Run("calls = {}");
        return text;
    }
    static GameDescription Game(std::uint32_t id)
    {
        GameDescription game;
        game.id = id;
        // This single option is what tests find as opt1 == 9 once the sport has converted it.
        game.options.options = {9};
        return game;
    }
    static WaitingRoomPlayer Player(std::uint32_t id, std::uint16_t team, std::uint16_t position)
    {
        WaitingRoomPlayer player;
        player.id = id;
        player.team = team;
        player.position = position;
        player.teamName = "red";
        return player;
    }

    // Quoted Lua strings pasted into the loop in Record. A callback not listed gets no recorder
    // and its calls go unnoticed. The fallback names 'kicked' and 'startFailed' are left out;
    // tests that need them define them by hand.
    static constexpr const char* kNames =
        "'connected', 'connectTimeout', 'onAvatarInfo', 'onAvatarInfoTimeout', 'nbUsersUpdated', "
        "'gameListUpdated', 'gameListed', 'gameUpdated', 'gamesCounted', 'gameAddedOrRemoved', "
        "'gamesMainInformationReceived', 'gameMainInformationUpdated', 'gameAdvancedInformationReceived', "
        "'gameAdvancedInformationUpdated', 'gameMonitoringInformationReceived', 'gameCreated', 'gameJoined', "
        "'onKicked', 'gameStarted', 'waitingRoomUpdated', 'onAvatarJoined', 'onAvatarLeft', "
        "'onNewRoomMaster', 'onGameStateChanged', 'onAvatarReady', 'onNumberOfSpectatorsChanged', "
        "'playerChangedTeam', 'playerChangedPosition', 'onStartGameSuccessed', 'onStartGameFailed', "
        "'onMoveAvatarsSuccessed', 'onMoveAvatarsFailed', 'onKickAvatarSuccessed', 'onKickAvatarFailed', "
        "'onJoinTournamentSuccessed', 'onJoinTournamentFailed', 'onMoveToGame', 'onMoveToTournament', "
        "'onTournamentEnded', 'onTournamentUnterminatedMatches', 'onTournamentNextRoundTimer', "
        "'onTournamentStartRoundTimer', 'onInstantMatchTicketReceived', 'onInstantMatchSuccessed', "
        "'onInstantMatchFailed', 'OnNoResult', 'OnSearchReply', 'onReply', 'OnSearchInfoUpdated', "
        "'OnSearchAbort', 'OnSearchCancel', 'OnGameOptionsUpdated', 'OnSelectedTeamId', 'onGameWatchReply', "
        "'onGameWatchConfiguration', 'onGameWatchEventPlayerJoin', 'onGameWatchEventPlayerLeave', "
        "'onGameWatchEventGameOpen', 'onGameWatchEventGameClose'";
};

TEST_F(NotifyTest, NotificationsCallTheScripts)
{
    AvatarInfo info;
    info.id = 42;
    // Before registration: bookkeeping only.
    lobby.OnAvatarInfo(info);
    // The text is split into its three characters and kept, although no script is there to be
    // told.
    lobby.OnGameStarted("SSd", 1);
    EXPECT_EQ(lobby.GetCityToGameInfo().GetPlayers().count(42), 1u);
    EXPECT_EQ(lobby.GetSessionFlags(), (std::array<std::uint8_t, 3>{'S', 'S', 'd'}));

    Register();
    // Written by hand in place of Record, so that onKicked and onStartGameFailed are absent and
    // their fallbacks 'kicked' and 'startFailed' get the calls.
    Run("calls = {} local function rec(...) calls[#calls + 1] = table.concat({...}, ',') end "
        "A.connected = function(n) rec('connected', n) end "
        "A.nbUsersUpdated = function(n) rec('users', n) end "
        "A.onAvatarInfo = function(t) rec('info', t.id) end "
        "A.gameUpdated = function(k, id, v) rec(k, id, v) end "
        "A.kicked = function(r, a, q) rec('kicked', r, type(a), q.avatarId, q.verificationType) end "
        "A.startFailed = function(r) rec('startFailed', r) end "
        "A.onAvatarJoined = function() error('boom') end "
        "A.waitingRoomUpdated = function(k) rec('room', k) end "
        "A.onGameWatchEventGameOpen = function(c, t) rec('open', c, t.Id) end "
        "A.onGameWatchConfiguration = function(n, t) rec('config', tostring(t.TopGames), tostring(t.TopPlayers), "
        "t.Players[1], t.Players[2]) end");
    MESSAGE::GameServerService::EnterReply entered;
    entered.numberOfUsers = 3;
    entered.avatar.id = 9;
    // One reply leads to three calls in a fixed order: connected with the correlator 5, the number
    // of users 3, then the avatar 9, who is also stored among the players.
    ReceiveEnterReply(5, entered);
    EXPECT_TRUE(lobby.IsConnected());
    MESSAGE::GameServerService::GameUpdate update;
    update.state = GameStateKind::Playing;
    update.numberOfPlayers = 2;
    update.numberOfSpectators = 1;
    // One update is split into four gameUpdated calls: state, owner, players and spectators. With
    // no owner set, the owner call passes 0.
    lobby.OnGameUpdated(4, update);
    AccessDeniedInfo denied;
    denied.avatarId = 11;
    denied.verificationType = 2;
    lobby.OnKicked(7, denied);
    lobby.OnStartGameFailed(97);
    // The callback raises 'boom'. The error is logged and the expected text has no 'room' entry,
    // so waitingRoomUpdated is not reached; yet player 44 is stored and later notifications still
    // arrive.
    lobby.OnAvatarJoined(Player(44, 1, 0));
    lobby.SetServiceCode("SST");
    // Game 8 is now the client's own, so of the two open events just the one for game 9 reaches
    // the script, even though the service code was given as SST and the events say MST.
    lobby.SetCurrentGameId(8);
    MESSAGE::GameServerService::GameWatchEventGameOpen open;
    open.serviceCode = "MST";
    open.gameId = 8;
    lobby.OnGameWatchEventGameOpen(open);
    open.gameId = 9;
    lobby.OnGameWatchEventGameOpen(open);
    MESSAGE::GameServerService::GameWatchConfiguration configuration;
    configuration.topGames = true;
    configuration.topPlayers = false;
    // Listed as 30, 20 here, the players reach the script in ascending order.
    configuration.players = {30, 20};
    lobby.OnGameWatchConfiguration(1, configuration);

    EXPECT_EQ(Run("result = table.concat(calls, ';')"), "");
    EXPECT_EQ(state->GetGlobal("result").ToString(),
              "connected,5;users,3;info,9;state,4,Playing;owner,4,0;numberOfPlayers,4,2;numberOfSpectators,4,1;"
              "kicked,7,table,11,2;startFailed,97;open,MST,9;config,true,false,20,30");
    EXPECT_TRUE(Logged("Exception stack trace:"));
    EXPECT_EQ(lobby.GetCityToGameInfo().GetPlayers().count(9), 1u);
    EXPECT_EQ(lobby.GetCityToGameInfo().GetPlayers().count(44), 1u);

    // After the reset the state may close: nothing is called, bookkeeping goes on.
    lobby.ResetScriptReferences();
    info.id = 43;
    lobby.OnAvatarInfo(info);
    // An empty text clears the flags that "SSd" had set.
    lobby.OnGameStarted("", 0);
    EXPECT_EQ(lobby.GetCityToGameInfo().GetPlayers().count(43), 1u);
    EXPECT_FALSE(lobby.HasSessionFlags());
}

TEST_F(NotifyTest, PlainNotificationsPassTheirValues)
{
    Record();
    // Selects the sport whose conversion turns the option vector {4, 5} into opt1 and opt2 in the
    // last case.
    Run("A:Enter('Tennis')");
    AccessDeniedInfo denied;
    denied.avatarId = 3;
    denied.verificationType = 4;
    MESSAGE::GameServerService::MatchingTicket ticket;
    ticket.ticket = 77;
    MESSAGE::GameServerService::SearchReplyInformation search;
    // The script gets the 3 passed beside this, then 1, 2 and the product 70000 * 70000; the fifth
    // value is not handed on.
    search.values = {1, 2, 70000, 70000, 5};
    MESSAGE::GameServerService::GameOptions options;
    options.options = {4, 5};
    MESSAGE::GameServerService::MatchStatus status;
    status.progression = 7;
    // The key 2 is kept in Lua, while the score list counts from 1, so the dump reads
    // {2={position=1,score={1=3}}}.
    status.scores[2].position = 1;
    status.scores[2].score = {3};

    // Pairs a notification with the exact calls it must cause. Where two calls are expected, the
    // specific callback comes first and waitingRoomUpdated second. gameCreated and gameJoined
    // serve both outcomes, with 0 or the failure code as first argument. The lambdas capture by
    // reference, so the values above must stay unchanged until the loop has run.
    const std::pair<std::function<void()>, const char*> cases[] = {
        {[&] { lobby.OnGamesCounted(4); }, "gamesCounted(4)"},
        {[&] { lobby.OnGameAddedOrRemoved(6, true); }, "gameAddedOrRemoved(6,true)"},
        {[&] { lobby.OnGameMonitoringInformationReceived(5, status); },
         "gameMonitoringInformationReceived(5,7,{2={position=1,score={1=3}}})"},
        {[&] { lobby.OnGameWatchReply(2, 0); }, "onGameWatchReply(2,0)"},
        {[&] { lobby.OnGameWatchEventPlayerLeave({"MSK", 5, 6}); }, "onGameWatchEventPlayerLeave(MSK,5,6)"},
        {[&] { lobby.OnGameWatchEventGameClose({"MST", 5}); }, "onGameWatchEventGameClose(MST,5)"},
        {[&] { lobby.OnSelectedTeamId(2, 1); }, "OnSelectedTeamId(2,1)"},
        {[&] { lobby.OnReply(3, 0); }, "onReply(3,0)"},
        {[&] { lobby.OnConnectTimeout(4); }, "connectTimeout(4)"},
        {[&] { lobby.OnAvatarInfoTimeout(); }, "onAvatarInfoTimeout()"},
        {[&] { lobby.OnGameRemoved(5); }, "gameListUpdated(removed,{id=5})"},
        {[&] { lobby.OnGameCreated(5, 1, 2); }, "gameCreated(0,5,1,2)"},
        {[&] { lobby.OnGameCreationFailed(37, denied); },
         "gameCreated(37,0,0,0,{avatarId=3,verificationType=4})"},
        {[&] { lobby.OnGameJoinFailed(65, AccessDeniedInfo()); },
         "gameJoined(65,{},{avatarId=0,verificationType=0})"},
        {[&] { lobby.OnGameStarted("MSd", 12); }, "gameStarted(12)"},
        {[&] { lobby.OnKicked(1, AccessDeniedInfo()); }, "onKicked(1,{},{avatarId=0,verificationType=0})"},
        {[&] { lobby.OnKickedForMissingRequirements({{}}); }, "onKicked(3,{})"},
        {[&] { lobby.OnAvatarLeft(9, "bye"); }, "onAvatarLeft(9,bye);waitingRoomUpdated(leave,9,bye)"},
        {[&] { lobby.OnPlayerChangedTeam(9, 2); }, "playerChangedTeam(9,2)"},
        {[&] { lobby.OnPlayerChangedPosition(9, 1); }, "playerChangedPosition(9,1)"},
        {[&] { lobby.OnNewRoomMaster(9); }, "onNewRoomMaster(9);waitingRoomUpdated(newOwner,9)"},
        {[&] { lobby.OnGameStateChanged(GameStateKind::Ended); },
         "onGameStateChanged(Ended);waitingRoomUpdated(stateChanged,Ended)"},
        {[&] { lobby.OnAvatarReady(9, true); }, "onAvatarReady(9,true);waitingRoomUpdated(readyChanged,9,true)"},
        {[&] { lobby.OnNumberOfSpectatorsChanged(3); },
         "onNumberOfSpectatorsChanged(3);waitingRoomUpdated(numberOfSpectators,3)"},
        {[&] { lobby.OnStartGameSucceeded(); }, "onStartGameSuccessed()"},
        {[&] { lobby.OnStartGameFailed(98); }, "onStartGameFailed(98)"},
        {[&] { lobby.OnMoveAvatarsSucceeded(); }, "onMoveAvatarsSuccessed()"},
        {[&] { lobby.OnMoveAvatarsFailed(); }, "onMoveAvatarsFailed()"},
        {[&] { lobby.OnKickAvatarSucceeded(); }, "onKickAvatarSuccessed()"},
        {[&] { lobby.OnKickAvatarFailed(); }, "onKickAvatarFailed()"},
        {[&] { lobby.OnJoinTournamentFailed(132, denied); },
         "onJoinTournamentFailed(132,{avatarId=3,verificationType=4})"},
        {[&] { lobby.OnTournamentUnterminatedMatches(2, 3); }, "onTournamentUnterminatedMatches(2,3)"},
        {[&] { lobby.OnTournamentNextRoundTimer(std::uint64_t(1) << 40); },
         "onTournamentNextRoundTimer(1099511627776)"},
        {[&] { lobby.OnTournamentStartRoundTimer(60); }, "onTournamentStartRoundTimer(60)"},
        {[&] { lobby.OnInstantMatchTicketReceived(ticket); }, "onInstantMatchTicketReceived(77)"},
        {[&] { lobby.OnInstantMatchSucceeded(ticket); }, "onInstantMatchSuccessed(77)"},
        {[&] { lobby.OnInstantMatchFailed(ticket, 151, denied); },
         "onInstantMatchFailed(77,151,{avatarId=3,verificationType=4})"},
        {[&] { lobby.OnNoResult(4, NET::Empty()); }, "OnNoResult()"},
        // Third times fourth: beyond 32 bits, kept whole.
        {[&] { lobby.OnSearchReply(3, search); }, "OnSearchReply(3,1,2,4900000000)"},
        {[&] { lobby.OnSearchAbort({}); }, "OnSearchAbort()"},
        {[&] { lobby.OnSearchCancel({}); }, "OnSearchCancel()"},
        {[&] { lobby.OnSearchInfoUpdated(8); }, "OnSearchInfoUpdated(8)"},
        {[&] { lobby.OnGameOptionsUpdated(12, options); }, "OnGameOptionsUpdated({opt1=4,opt2=5},12)"},
    };
    // Calls empties the list after each notification, so a surplus call shows up in the case that
    // caused it.
    for (const auto& [notify, expected] : cases) {
        notify();
        EXPECT_EQ(Calls(), expected);
    }
    EXPECT_FALSE(Logged("Exception stack trace:"));
}

TEST_F(NotifyTest, GamesAndPlayersBecomeTables)
{
    Record();
    Run("A:Enter('Tennis')");
    GameDescription game = Game(5);
    // The owner is optional: set here, it fills owner.id and creator with 3, while the games
    // listed further down have none and show 0 in both.
    game.state.owner = AvatarInfo();
    game.state.owner->id = 3;
    const std::vector<WaitingRoomPlayer> players = {Player(20, 1, 0), Player(21, 1, 1)};

    lobby.OnGameJoined(game, players);
    EXPECT_EQ(Text("args.gameJoined[1]"), "0");
    // teams is keyed by team number and then by position, which counts from 0, so teams[1][0] is
    // player 20. The players list counts from 1. The raw options stay beside the converted
    // GameOptions.
    EXPECT_EQ(Run("local g = args.gameJoined[2] "
                  "assert(g.id == 5 and g.GameOptions.opt1 == 9 and g.options[1] == 9 and g.state == 'WaitingRoom') "
                  "assert(g.owner.id == 3 and g.creator == 3 and g.matchType == 'Friendly') "
                  "assert(g.teams[1][0] == 20 and g.teams[1][1] == 21 and g.players[2].id == 21) "
                  "assert(g.players[1].teamName == 'red' and g.players[1].ready == false)"),
              "");
    EXPECT_EQ(lobby.GetCityToGameInfo().GetPlayers().count(21), 1u);

    lobby.OnGameListed({Game(1), Game(2)});
    EXPECT_EQ(Run("local l = args.gameListed[1] assert(#l == 2 and l[2].id == 2 and l[1].owner.id == 0 and "
                  "l[1].creator == 0 and l[1].GameOptions.opt1 == 9)"),
              "");
    lobby.OnGameAdded(Game(6));
    EXPECT_EQ(Run("local k, g = unpack(args.gameListUpdated) assert(k == 'added' and g.id == 6 and g.GameOptions)"),
              "");
    lobby.OnMoveToGame(Game(7), {Player(22, 2, 0)});
    EXPECT_EQ(Run("local g = args.onMoveToGame[1] assert(g.id == 7 and g.teams[2][0] == 22)"), "");
    lobby.OnMoveToTournament({Player(23, 0, 0), Player(24, 0, 1)});
    EXPECT_EQ(Run("local t = args.onMoveToTournament[1] assert(#t.avatars == 2 and t.avatars[2].id == 24)"), "");
    // 1 << 33 is 8589934592, too large for 32 bits, and has to reach the script whole.
    lobby.OnJoinTournamentSucceeded({Player(25, 0, 0)}, std::int64_t(1) << 33);
    EXPECT_EQ(Run("local r, t, v = unpack(args.onJoinTournamentSuccessed) "
                  "assert(r == 0 and t.avatars[1].id == 25 and v == 8589934592)"),
              "");
    // These players came with the moves and the tournament join; they must be stored as well as
    // handed to the scripts.
    for (const std::uint32_t id : {22u, 23u, 24u, 25u})
        EXPECT_EQ(lobby.GetCityToGameInfo().GetPlayers().count(id), 1u) << id;

    // Drops what was gathered so far, so that the next look holds the join alone.
    Calls();
    lobby.OnAvatarJoined(Player(26, 1, 2));
    const std::string joined = Calls();
    // A search with rfind from position 0 can match only at the start, which makes this a prefix
    // test.
    EXPECT_EQ(joined.rfind("onAvatarJoined({", 0), 0u) << joined;
    EXPECT_NE(joined.find(";waitingRoomUpdated(join,26,1,2,{"), std::string::npos) << joined;
    // Lua compares tables by identity, so the last condition holds only if both callbacks got the
    // very same table and not two equal ones.
    EXPECT_EQ(Run("local k, id, team, position, t = unpack(args.waitingRoomUpdated) "
                  "assert(k == 'join' and id == 26 and team == 1 and position == 2 and t == args.onAvatarJoined[1])"),
              "");

    MESSAGE::GameServerService::GameListedMainInformation main;
    main.id = 8;
    main.position = 2;
    main.passwordRequired = true;
    main.dynamic.state = GameStateKind::Launching;
    main.dynamic.averageLevel = 30;
    main.dynamic.options.matchType = 2;
    main.dynamic.options.options = {6};
    lobby.OnGamesMainInformationReceived({main});
    EXPECT_EQ(Run("local g = args.gamesMainInformationReceived[1][1] "
                  "assert(g.id == 8 and g.position == 2 and g.passwordRequired and g.state == 'Launching') "
                  "assert(g.averageLevel == 30 and g.matchType == 'Official' and g.GameOptions.opt1 == 6)"),
              "");
    // Only the changing part is sent, with the id as a separate argument, so g.id is nil. The
    // options belong to that part, which is why GameOptions is still there.
    lobby.OnGameMainInformationUpdated(8, main.dynamic);
    EXPECT_EQ(Run("local id, g = unpack(args.gameMainInformationUpdated) "
                  "assert(id == 8 and g.averageLevel == 30 and g.id == nil and g.GameOptions.opt1 == 6)"),
              "");

    MESSAGE::GameServerService::GameListedAdvancedInformation advanced;
    advanced.numberOfTeams = 2;
    advanced.options = {4};
    advanced.dynamic.spectatorsCount = 3;
    advanced.dynamic.launchingDate = 1000;
    advanced.dynamic.teams = {{{20, "Ann", 3, 1}}, {{21, "Bob", 4, 2}}};
    // teams maps an id to a name, and newTeams maps the same id to Name, Level and Rank: {21,
    // "Bob", 4, 2} becomes Level 4 and Rank 2.
    lobby.OnGameAdvancedInformationReceived(8, advanced);
    EXPECT_EQ(Run("local id, g = unpack(args.gameAdvancedInformationReceived) "
                  "assert(id == 8 and g.numberOfTeams == 2 and g.spectatorsCount == 3 and g.launchingDate == 1000) "
                  "assert(g.owner.id == 0 and g.teams[1][20] == 'Ann' and g.teams[2][21] == 'Bob') "
                  "assert(g.newTeams[2][21].Name == 'Bob' and g.newTeams[2][21].Level == 4 and "
                  "g.newTeams[2][21].Rank == 2 and g.GameOptions.opt1 == 4)"),
              "");
    // Here the options and the number of teams belong to the fixed part, so the update passes
    // neither, unlike the main information above.
    lobby.OnGameAdvancedInformationUpdated(8, advanced.dynamic);
    EXPECT_EQ(Run("local id, g = unpack(args.gameAdvancedInformationUpdated) "
                  "assert(id == 8 and g.spectatorsCount == 3 and g.GameOptions == nil and g.numberOfTeams == nil)"),
              "");

    MESSAGE::GameServerService::TournamentEndedInformation ended;
    ended.avatarRank = 2;
    ended.participantsCount = 16;
    ended.goldWon = -5;
    ended.pointsWon = 40;
    ended.itemTypeRewards = {{11, 1}, {12, 2}};
    ended.vehicleTypeRewards = {{13, 1, "kept"}};
    ended.titleTypeRewards = {{99, "CHAMP", "kept"}};
    // Gold may be negative and is passed with its sign. Of the title reward the script sees the
    // code, while the "kept" text must not show up as a value.
    lobby.OnTournamentEnded(ended);
    EXPECT_EQ(Run("local t = args.onTournamentEnded[1] "
                  "assert(t.avatarRank == 2 and t.participantsCount == 16 and t.goldWon == -5 and t.pointsWon == 40) "
                  "assert(#t.itemTypeRewards == 2 and t.itemTypeRewards[2].itemTypeId == 12) "
                  "assert(t.vehicleTypeRewards[1].vehicleTypeId == 13 and t.vehicleTypeRewards[1].quantity == 1) "
                  "assert(t.titleTypeRewards[1].titleTypeCode == 'CHAMP' and t.titleTypeRewards[1].value == nil)"),
              "");
    EXPECT_FALSE(Logged("Exception stack trace:"));
}

TEST_F(NotifyTest, CallingRuleSkipsAndStops)
{
    Record();
    // Not a function: skipped without a word.
    Run("A.gamesCounted = 5");
    lobby.OnGamesCounted(1);
    EXPECT_EQ(Calls(), "");
    EXPECT_TRUE(log.Entries().empty());

    // An error in one gameUpdated call ends the sequence.
    Run("A.gameUpdated = function(k) calls[#calls + 1] = k if k == 'owner' then error('stop') end end");
    // An update normally makes four calls; after the error in 'owner' the two counts are left out.
    lobby.OnGameUpdated(4, MESSAGE::GameServerService::GameUpdate());
    EXPECT_EQ(Calls(), "state;owner");
    EXPECT_TRUE(Logged("Exception stack trace:"));

    // Both kick callbacks absent: nothing; "startFailed" only when onStartGameFailed is none.
    Run("A.onKicked = nil A.kicked = nil");
    lobby.OnKicked(2, AccessDeniedInfo());
    lobby.OnKickedForMissingRequirements({});
    EXPECT_EQ(Calls(), "");
    Run("A.startFailed = function(r) calls[#calls + 1] = 'startFailed' .. r end");
    // The recorder for onStartGameFailed is still in place, so startFailed is not called although
    // it exists.
    lobby.OnStartGameFailed(99);
    EXPECT_EQ(Calls(), "onStartGameFailed(99)");

    // Watch events of the client's own game in its own service are skipped.
    Run("A:Enter('Tennis')");
    lobby.SetCurrentGameId(8);
    // After entering Tennis the client's own service is MST. The events vary the conditions: its
    // own avatar 7 is skipped in game 9, and so is avatar 30 in the current game 8. Avatar 30 in
    // game 9 is reported, and so is game 8 of MSK, because a game is the client's own only if both
    // service and id match.
    MESSAGE::GameServerService::GameWatchEventPlayerJoin join;
    join.serviceCode = "MST";
    join.gameId = 9;
    join.avatarId = 7; // the client's own avatar
    lobby.OnGameWatchEventPlayerJoin(join);
    join.avatarId = 30;
    join.gameId = 8;
    lobby.OnGameWatchEventPlayerJoin(join);
    EXPECT_EQ(Calls(), "");
    join.gameId = 9;
    join.text = "hi";
    join.details.main.passwordRequired = true;
    join.details.main.dynamic.numberOfPlayers = 3;
    join.details.main.dynamic.options.matchType = 2;
    join.details.main.dynamic.options.maxPlayers = 4;
    join.details.main.dynamic.options.numberOfTeams = 2;
    lobby.OnGameWatchEventPlayerJoin(join);
    join.serviceCode = "MSK";
    join.gameId = 8;
    lobby.OnGameWatchEventPlayerJoin(join);
    EXPECT_EQ(Calls(), "onGameWatchEventPlayerJoin(MST,9,30,hi,false,{GameType=0,MatchType=2,MaxNumberOfPlayers=4,"
                       "NumberOfPlayers=3,NumberOfTeams=2,PasswordRequired=true,SpectatorFee=0});"
                       "onGameWatchEventPlayerJoin(MSK,8,30,hi,false,{GameType=0,MatchType=2,MaxNumberOfPlayers=4,"
                       "NumberOfPlayers=3,NumberOfTeams=2,PasswordRequired=true,SpectatorFee=0})");
}

TEST_F(NotifyTest, UnansweredConnectCallsConnectTimeout)
{
    Record();
    const std::string number = Text("A:ConnectToArenexServer(0, 'Tennis')");
    EXPECT_TRUE(lobby.IsConnectPending());
    // A connect waits 15000 ms, longer than the 10000 of Enter, and running out calls the script
    // with the request's number in place of writing the general timeout message.
    Advance(14999);
    EXPECT_EQ(Calls(), "");
    Advance(1);
    EXPECT_EQ(Calls(), "connectTimeout(" + number + ")");
    EXPECT_FALSE(Logged("Timeout Correlator"));
    // Answered in time: nothing more.
    Text("A:ConnectToArenexServer(0, 'Tennis')");
    // The reply has to carry the correlator of the request just sent, or it would not count as its
    // answer.
    Receive(154, std::string(4, '\0'), Last().number);
    Calls();
    Advance(15000);
    // After the answer connectTimeout stays silent. What runs out in this time is the wait for the
    // avatar information, which has its own callback.
    EXPECT_EQ(Calls(), "onAvatarInfoTimeout()");
}

TEST(GameServerLuaConvertersTest, StateAndMatchTypeNames)
{
    using OnlineFramework::GameStateToString;
    EXPECT_EQ(GameStateToString(GameStateKind::WaitingRoom), "WaitingRoom");
    EXPECT_EQ(GameStateToString(GameStateKind::Error), "Error");
    // A value that names no state gives an empty text and no failure.
    EXPECT_EQ(GameStateToString(static_cast<GameStateKind>(0)), "");
    EXPECT_EQ(OnlineFramework::MatchTypeToString(255), "All");
    EXPECT_EQ(OnlineFramework::MatchTypeFromString("All"), 255);
}

} // namespace
