/*
 * Connects the game lobby with the script table "Arenex". Script calls arrive at the Lua methods,
 * which read their arguments from the stack, call the base client's request and push its result.
 * Server events arrive at the On methods, which store player data where needed, turn the message
 * into Lua values and call the script function of a given name. Both sides depend on the current
 * sport, chosen by name when entering or connecting, which translates the sport-specific game
 * options. RegisterLuaMethods has to run before an event can reach a script.
 */
#include "library/dev/src/onlineframework/GameServerClient.h"

#include <set>
#include <type_traits>

#include <lua.hpp>

#include "library/dev/src/lua/ErrorReport.h"
#include "platform/luaplus/LuaDispatch.h"
#include "platform/luaplus/LuaException.h"
#include "platform/luaplus/LuaFunction.h"
#include "platform/luaplus/LuaState.h"
#include "library/dev/src/msg/chat/Client.h"
#include "library/dev/src/onlineframework/GameInfo.h"
#include "library/dev/src/onlineframework/GameServerLuaConverters.h"
#include "library/dev/src/onlineframework/LuaArguments.h"
#include "library/dev/src/onlineframework/OFWLog.h"

namespace OnlineFramework {
namespace {

// The names LuaSetCallbacks copies from the script's table. They are compared letter by letter
// with the names used by the notifications and by scripts, so spellings such as "playersSwaped"
// must stay. A function for a name outside this list, such as onGameWatchReply, is found if the
// script puts it into the "Arenex" table itself.
const char* const kCallbackNames[] = {"connected",
                                      "connectTimeout",
                                      "onAvatarInfo",
                                      "onAvatarInfoTimeout",
                                      "nbUsersUpdated",
                                      "gameListUpdated",
                                      "gameListed",
                                      "gameUpdated",
                                      "gamesCounted",
                                      "gameAddedOrRemoved",
                                      "gamesMainInformationReceived",
                                      "gameMainInformationUpdated",
                                      "gameAdvancedInformationReceived",
                                      "gameAdvancedInformationUpdated",
                                      "gameMonitoringInformationReceived",
                                      "gameCreated",
                                      "gameJoined",
                                      "onKicked",
                                      "kicked",
                                      "gameStarted",
                                      "waitingRoomUpdated",
                                      "onAvatarJoined",
                                      "onAvatarLeft",
                                      "onNewRoomMaster",
                                      "onGameStateChanged",
                                      "onAvatarReady",
                                      "onNumberOfSpectatorsChanged",
                                      "playerChangedTeam",
                                      "playerChangedPosition",
                                      "playerMoved",
                                      "playersSwaped",
                                      "onStartGameSuccessed",
                                      "onStartGameFailed",
                                      "startFailed",
                                      "onMoveAvatarsSuccessed",
                                      "onMoveAvatarsFailed",
                                      "onKickAvatarSuccessed",
                                      "onKickAvatarFailed",
                                      "onJoinTournamentSuccessed",
                                      "onJoinTournamentFailed",
                                      "onMoveToGame",
                                      "onMoveToTournament",
                                      "onTournamentEnded",
                                      "onTournamentUnterminatedMatches",
                                      "onTournamentNextRoundTimer",
                                      "onTournamentStartRoundTimer",
                                      "onInstantMatchTicketReceived",
                                      "onInstantMatchSuccessed",
                                      "onInstantMatchFailed",
                                      "OnNoResult",
                                      "OnSearchReply",
                                      "onReply",
                                      "OnSearchInfoUpdated",
                                      "OnSearchAbort",
                                      "OnSearchCancel",
                                      "OnGameOptionsUpdated"};
// Adding or removing a name means changing this count as well, or the build stops.
static_assert(std::size(kCallbackNames) == 56);

void PushArgument(lua_State* L, const LuaPlus::LuaObject& value)
{
    value.Push(L);
}

// Pushed with its length, so a zero byte inside the text does not cut it short.
void PushArgument(lua_State* L, const std::string& value)
{
    lua_pushlstring(L, value.data(), value.size());
}

// Takes the string literals used as event tags; a null pointer becomes nil.
void PushArgument(lua_State* L, const char* value)
{
    lua_pushstring(L, value);
}

template <class T, std::enable_if_t<std::is_arithmetic_v<T>, int> = 0> void PushArgument(lua_State* L, T value)
{
    // Booleans need their own branch because the number 0 counts as true in Lua. Other types,
    // including 8-bit ones, become numbers; with the usual double, 64-bit values are exact up to
    // 2^53.
    if constexpr (std::is_same_v<T, bool>)
        lua_pushboolean(L, value);
    else
        lua_pushnumber(L, static_cast<lua_Number>(value));
}

// Protected call with the traceback handler; results dropped, stack kept.
// A Lua error comes back as LuaException.
template <class... A> void CallScript(const LuaPlus::LuaObject& function, const A&... args)
{
    constexpr int count = static_cast<int>(sizeof...(A));
    lua_State* L = LuaPlus::Detail::BeginCall(function, count);
    (PushArgument(L, args), ...);
    // The handler lies below the function and its arguments. With two arguments they are at -1 and
    // -2, the function at -3 and the handler at -4, which is -(2 + 2).
    if (lua_pcall(L, count, 0, -(count + 2)) != 0)
        LuaPlus::Detail::ThrowCallError(function.GetState(), L);
    // The call consumed the function and arguments and left no results, so the handler is the one
    // thing still to remove.
    lua_pop(L, 1);
}

// Reads an optional boolean. A missing or nil argument gives the fallback; otherwise Lua's own
// rule holds, by which just false is false. With fallback true, leaving the argument out gives
// true, and so does passing 0.
bool ArgBoolean(lua_State* L, int arg, bool fallback)
{
    return lua_isnil(L, arg) || lua_isnone(L, arg) ? fallback : lua_toboolean(L, arg) != 0;
}

// The first three characters: the lobby's service code.
MESSAGE::ServiceId LobbyCode(const GameInfo& info)
{
    // A code shorter than three characters is taken whole, and an empty one does not throw, since
    // position 0 is valid in any string.
    return MESSAGE::ServiceId(info.GetGameServerCode().substr(0, 3));
}

} // namespace

GameServerClient::~GameServerClient() = default;

void GameServerClient::ResetScriptReferences()
{
    // From here on callbacks is no table, so Notify returns early and events reach no script. The
    // parts of the event methods outside Notify, such as storing players, go on working.
    callbacks.Reset();
}

// Also called with waiting-room players, which are seen here just as their avatar information.
void GameServerClient::StoreAvatarInfo(const MESSAGE::GameServerService::AvatarInfo& info)
{
    cityToGameInfo.SetPlayer(info);
}

void GameServerClient::ConvertGameOptionsSpecificToLua(const std::vector<std::int32_t>& options,
                                                       LuaPlus::LuaObject table) const
{
    // With no sport chosen the table stays as it was given, so a script can find an empty
    // "GameOptions" table.
    if (currentSportInfo)
        currentSportInfo->ConvertGameOptionsSpecificToLua(options, table);
}

void GameServerClient::SetSessionFlags(std::uint8_t first, std::uint8_t second, std::uint8_t third)
{
    sessionFlags = {first, second, third};
}

// Points lobby chat at the current sport's lobby. It does nothing while the chat client or the
// sport is missing, so callers set the sport first. Chat gets the whole code, not the three
// characters LobbyCode cuts out.
void GameServerClient::FollowLobbyChat() const
{
    if (chatClient && currentSportInfo)
        chatClient->SetDestinationCode(currentSportInfo->GetGameServerCode());
}

// Puts the client's methods into the "Arenex" table of the parent and keeps that table as the
// place where event functions are looked up. Methods and callbacks thus share one table, and their
// names must not collide.
void GameServerClient::RegisterLuaMethods(LuaPlus::LuaObject& parent)
{
    // A table that is already there is kept, with whatever scripts have stored in it.
    callbacks = parent.GetByName("Arenex");
    if (!callbacks.IsTable())
        callbacks = parent.CreateTable("Arenex");
    // The registrations below name a method but pass no object, so the table has to lead to this
    // client. That is why it is bound before they run.
    LuaPlus::BindObject(callbacks, this);
    AddGameServerResultTables(callbacks);
    try {
        RegisterFirstMethods(callbacks);
    } catch (const LuaPlus::LuaException& exception) {
        // An error among the first methods is reported and does not keep the sport methods below
        // from being registered.
        LUA::ReportException(exception);
    }
    // Looked up again by name, which normally gives the same table. If the name holds no table by
    // now, a new one is made, and it needs its own binding to this client.
    LuaPlus::LuaObject again = parent.GetByName("Arenex");
    if (!again.IsTable()) {
        again = parent.CreateTable("Arenex");
        LuaPlus::BindObject(again, this);
    }
    RegisterSportMethods(again);
}

// Scripts call these as methods of the table, so index 1 is the table itself and the first real
// argument is at index 2.
void GameServerClient::RegisterFirstMethods(LuaPlus::LuaObject& t)
{
    t.RegisterObjectFunctor("IsConnected", &GameServerClient::LuaIsConnected);
    t.RegisterObjectFunctor("Disconnect", &GameServerClient::LuaDisconnect);
    t.RegisterObjectFunctor("Enter", &GameServerClient::LuaEnter);
    t.RegisterObjectFunctor("Leave", &GameServerClient::LuaLeave);
    t.RegisterObjectFunctor("ListFriendlyGames", &GameServerClient::LuaListFriendlyGames);
    t.RegisterObjectFunctor("ListOfficialGames", &GameServerClient::LuaListOfficialGames);
    t.RegisterObjectFunctor("ListAllGames", &GameServerClient::LuaListAllGames);
    t.RegisterObjectFunctor("SubscribeToGamesNumber", &GameServerClient::LuaSubscribeToGamesNumber);
    t.RegisterObjectFunctor("SubscribeToGamesMainInformation", &GameServerClient::LuaSubscribeToGamesMainInformation);
    t.RegisterObjectFunctor("RetrieveGameAdvancedInformation", &GameServerClient::LuaRetrieveGameAdvancedInformation);
    t.RegisterObjectFunctor("RetrieveGameAdvancedInformationWithDest", &GameServerClient::LuaRetrieveGameAdvancedInformationWithDest);
    t.RegisterObjectFunctor("CancelAnyGameSubscription", &GameServerClient::LuaCancelAnyGameSubscription);
    t.RegisterObjectFunctor("CreateGame", &GameServerClient::LuaCreateGame);
    t.RegisterObjectFunctor("UpdateGameOptions", &GameServerClient::LuaUpdateGameOptions);
    t.RegisterObjectFunctor("JoinGame", &GameServerClient::LuaJoinGame);
    t.RegisterObjectFunctor("JoinGameWithPassword", &GameServerClient::LuaJoinGameWithPassword);
    t.RegisterObjectFunctor("JoinGameAsSpectator", &GameServerClient::LuaJoinGameAsSpectator);
    t.RegisterObjectFunctor("LeaveGame", &GameServerClient::LuaLeaveGame);
    t.RegisterObjectFunctor("SendReady", &GameServerClient::LuaSendReady);
    t.RegisterObjectFunctor("StartGame", &GameServerClient::LuaStartGame);
    t.RegisterObjectFunctor("KickPlayer", &GameServerClient::LuaKickPlayer);
    t.RegisterObjectFunctor("ChangeTeam", &GameServerClient::LuaChangeTeam);
    t.RegisterObjectFunctor("ChangePosition", &GameServerClient::LuaChangePosition);
    t.RegisterObjectFunctor("JoinTournament", &GameServerClient::LuaJoinTournament);
    t.RegisterObjectFunctor("ReturnedFromGame", &GameServerClient::LuaReturnedFromGame);
    t.RegisterObjectFunctor("GetSelectedTeamId", &GameServerClient::LuaGetSelectedTeamId);
    t.RegisterObjectFunctor("SetCallbacks", &GameServerClient::LuaSetCallbacks);
    t.RegisterObjectFunctor("CancelReservation", &GameServerClient::LuaCancelReservation);
    t.RegisterObjectFunctor("SearchGame", &GameServerClient::LuaSearchGame);
    t.RegisterObjectFunctor("CancelSearch", &GameServerClient::LuaCancelSearch);
    t.RegisterObjectFunctor("DisconnectFromMonitoring", &GameServerClient::LuaDisconnectFromMonitoring);
}

void GameServerClient::RegisterSportMethods(LuaPlus::LuaObject& t)
{
    t.RegisterObjectFunctor("GetGameDescription", &GameServerClient::LuaGetGameDescription);
    t.RegisterObjectFunctor("SetGameDescription", &GameServerClient::LuaSetGameDescription);
    t.RegisterObjectFunctor("ConvertSpecificGameOptionsVector", &GameServerClient::LuaConvertSpecificGameOptionsVector);
    t.RegisterObjectFunctor("ConnectToArenexServer", &GameServerClient::LuaConnectToArenexServer);
    t.RegisterObjectFunctor("ConnectToArenexServerIfNotConnected", &GameServerClient::LuaConnectToArenexServerIfNotConnected);
    t.RegisterObjectFunctor("SubscribeTopPlayers", &GameServerClient::LuaSubscribeTopPlayers);
    t.RegisterObjectFunctor("SubscribeTopGames", &GameServerClient::LuaSubscribeTopGames);
    t.RegisterObjectFunctor("SubscribeMonitoredPlayers", &GameServerClient::LuaSubscribeMonitoredPlayers);
    t.RegisterObjectFunctor("SubscribePlayer", &GameServerClient::LuaSubscribePlayer);
    t.RegisterObjectFunctor("GetConfiguration", &GameServerClient::LuaGetConfiguration);
}

// ---- requests

int GameServerClient::LuaIsConnected(lua_State* L)
{
    lua_pushboolean(L, IsConnected());
    return 1;
}

int GameServerClient::LuaDisconnect(lua_State*)
{
    DisconnectFromGameServer();
    return 0;
}

// Chooses the sport by name and asks to enter its lobby. The script gets the request's number, or
// 0 when the sport is unknown.
int GameServerClient::LuaEnter(lua_State* L)
{
    const std::string name = LuaPlus::CheckString(L, 2);
    // The member is replaced even when nothing is found. An unknown name therefore leaves no
    // current sport, and CreateGame and UpdateGameOptions refuse until a valid one is chosen.
    currentSportInfo = sportInfos.Find(name);
    if (!currentSportInfo) {
        SYS_LOG_ERROR(GetLogger(), "GameServerClient",
                      "Error while trying to connect to arenex : unknown sport code %s", name.c_str());
        lua_pushnumber(L, 0);
        return 1;
    }
    const std::uint32_t number = Enter(LobbyCode(*currentSportInfo).GetCode());
    // Chat moves to the new lobby just when a request was really made; 0 leaves its destination
    // alone.
    if (number)
        FollowLobbyChat();
    lua_pushnumber(L, number);
    return 1;
}

// Shared by the two connect calls, which differ in canSkip. Like LuaEnter it replaces the current
// sport first, and an unknown name clears it and returns 0.
std::uint32_t GameServerClient::ConnectToArenexServerCanSkipAvatar(const std::string& name, bool canSkip)
{
    currentSportInfo = sportInfos.Find(name);
    if (!currentSportInfo) {
        SYS_LOG_ERROR(GetLogger(), "GameServerClient",
                      "Error while trying to connect to arenex : unknown sport code %s", name.c_str());
        return 0;
    }
    const std::uint32_t number = ConnectToGameServer(LobbyCode(*currentSportInfo), canSkip);
    // With canSkip false the chat destination follows in any case. With canSkip true it follows
    // just for a nonzero number: a result of 0 then leaves the chat where it was.
    if (number || !canSkip)
        FollowLobbyChat();
    return number;
}

int GameServerClient::LuaConnectToArenexServer(lua_State* L)
{
    // The sport's name is the second script argument, at index 3; the one at index 2 is not read.
    lua_pushnumber(L, ConnectToArenexServerCanSkipAvatar(LuaPlus::CheckString(L, 3), false));
    return 1;
}

int GameServerClient::LuaConnectToArenexServerIfNotConnected(lua_State* L)
{
    lua_pushnumber(L, ConnectToArenexServerCanSkipAvatar(LuaPlus::CheckString(L, 3), true));
    return 1;
}

int GameServerClient::LuaLeave(lua_State* L)
{
    lua_pushnumber(L, Leave());
    return 1;
}

int GameServerClient::LuaListFriendlyGames(lua_State* L)
{
    // The three list calls share one request and differ in the number they pass: 1 here, 2 and 255
    // in the next two.
    lua_pushboolean(L, ListGames(1));
    return 1;
}

int GameServerClient::LuaListOfficialGames(lua_State* L)
{
    lua_pushboolean(L, ListGames(2));
    return 1;
}

int GameServerClient::LuaListAllGames(lua_State* L)
{
    lua_pushboolean(L, ListGames(255));
    return 1;
}

int GameServerClient::LuaSubscribeToGamesNumber(lua_State* L)
{
    const std::string matchType = LuaPlus::CheckString(L, 2);
    // Thrown, not raised: a Lua error would jump over the string's destructor.
    if (!lua_isboolean(L, 3))
        throw LuaPlus::LuaArgumentError(3, "bad argument");
    // The check above makes the flag mandatory and strict: 0, nil or a missing value is an error
    // here, while ArgBoolean would accept it.
    lua_pushboolean(L, SubscribeToGamesNumber(matchType, lua_toboolean(L, 3) != 0));
    return 1;
}

int GameServerClient::LuaSubscribeToGamesMainInformation(lua_State* L)
{
    // Read in a statement of its own, because C++ does not fix the order in which call arguments
    // are evaluated. With two bad arguments the error is then about the first.
    const std::uint32_t first = CheckUnsigned(L, 2);
    lua_pushboolean(L, SubscribeToGamesMainInformation(first, CheckUnsigned(L, 3)));
    return 1;
}

int GameServerClient::LuaRetrieveGameAdvancedInformation(lua_State* L)
{
    lua_pushboolean(L, RetrieveGameAdvancedInformation(CheckUnsigned(L, 2)));
    return 1;
}

int GameServerClient::LuaRetrieveGameAdvancedInformationWithDest(lua_State* L)
{
    // The destination code comes before the game id in the script's call, one place earlier than
    // in the variant without a destination.
    const std::string code = LuaPlus::CheckString(L, 2);
    lua_pushboolean(L, RetrieveGameAdvancedInformationWithDest(code, CheckUnsigned(L, 3)));
    return 1;
}

int GameServerClient::LuaCancelAnyGameSubscription(lua_State*)
{
    CancelAnyGameSubscription();
    return 0;
}

int GameServerClient::LuaGetSelectedTeamId(lua_State* L)
{
    lua_pushnumber(L, GetSelectedTeamId(CheckUnsigned(L, 2)));
    return 1;
}

int GameServerClient::LuaCancelReservation(lua_State* L)
{
    lua_pushnumber(L, CancelReservation(CheckUnsigned(L, 2)));
    return 1;
}

// Creates a game from a script table of options, with an optional password and two optional flags.
// On success the script gets a table of the options as converted. On the failures handled here it
// gets no value at all, which reads as nil.
int GameServerClient::LuaCreateGame(lua_State* L)
{
    if (!currentSportInfo) {
        SYS_LOG_ERROR(GetLogger(), "GameServerClient", "Could not create game: no option translator defined.");
        return 0;
    }
    MESSAGE::GameServerService::GameOptions options;
    // Left unset when the script gives no string, which keeps "no password" apart from an empty
    // one.
    boost::optional<std::string> password;
    bool flag = true;
    bool checkResources = true;
    if (!IsConnected())
        return 0;
    // Checked by hand so that a wrong argument is logged and the call ends quietly, without an
    // error in the script.
    if (!lua_istable(L, 2)) {
        SYS_LOG_ERROR(GetLogger(), "GameServerClient", "CreateGame need a table.");
        return 0;
    }
    LuaPlus::LuaState* state = LuaPlus::LuaState::CastState(L);
    try {
        // Converted first, ahead of the password and the flags, into the same options object that
        // is sent and later shown to the script.
        currentSportInfo->ConvertGameOptionsFromLua(LuaPlus::LuaObject(state, 2), options);
        // The exact type is compared because lua_isstring accepts numbers too. A password given as
        // the number 1234 is ignored; it has to be the string "1234".
        if (lua_type(L, 3) == LUA_TSTRING)
            password = std::string(lua_tostring(L, 3));
        // Just a real boolean replaces the default of true, here and for the next flag; nil or a
        // number leaves it.
        if (lua_isboolean(L, 4))
            flag = lua_toboolean(L, 4) != 0;
        if (lua_isboolean(L, 5))
            checkResources = lua_toboolean(L, 5) != 0;
    } catch (const LuaPlus::LuaException& exception) {
        // The error is reported and the method goes on: values that were not read yet keep their
        // defaults.
        LUA::ReportException(exception);
    }
    if (!CreateGame(options, password, flag, checkResources))
        return 0;
    // Built from the C++ options and not copied from the argument, so the script also sees
    // defaults that it did not set itself.
    LuaPlus::LuaObject result;
    result.AssignNewTable(state);
    GameOptionsToLua(options, result);
    // The sport's own options go into a table of their own, under the key from which the sport's
    // converter reads them.
    ConvertGameOptionsSpecificToLua(options.options, result.CreateTable("GameOptions"));
    result.Push(L);
    return 1;
}

// Sends changed options for the current game. The table has the same form as for CreateGame, but
// there is no password or flag, and the result is the request's number.
int GameServerClient::LuaUpdateGameOptions(lua_State* L)
{
    if (!currentSportInfo) {
        SYS_LOG_ERROR(GetLogger(), "GameServerClient", "Could not UpdateGameOptions: no option translator defined.");
        // A missing sport answers with the number 0, while a missing connection or table below
        // answers with nothing. A script has to expect both 0 and nil.
        lua_pushnumber(L, 0);
        return 1;
    }
    MESSAGE::GameServerService::GameOptions options;
    if (!IsConnected())
        return 0;
    if (!lua_istable(L, 2)) {
        SYS_LOG_ERROR(GetLogger(), "GameServerClient", "UpdateGameOptions need a table.");
        return 0;
    }
    try {
        currentSportInfo->ConvertGameOptionsFromLua(LuaPlus::LuaObject(LuaPlus::LuaState::CastState(L), 2), options);
    } catch (const LuaPlus::LuaException& exception) {
        LUA::ReportException(exception);
    }
    lua_pushnumber(L, UpdateGameOptions(options));
    return 1;
}

int GameServerClient::LuaJoinGame(lua_State* L)
{
    const std::uint32_t gameId = CheckUnsigned(L, 2);
    // A missing argument reads as false, so a plain JoinGame(id) joins as not official.
    const bool official = lua_toboolean(L, 3) != 0;
    bool flag = true;
    std::string password;
    // The flag and password are optional and looked at when more than three values are on the
    // stack, the table included. Without them the flag is true and the password empty.
    if (lua_gettop(L) > 3) {
        flag = ArgBoolean(L, 4, flag);
        // A value that is no string is passed over without an error, and the password stays empty.
        if (lua_type(L, 5) == LUA_TSTRING)
            password = lua_tostring(L, 5);
    }
    // The result is the number 1 or 0, not a boolean. As 0 is true in Lua, scripts have to compare
    // it.
    lua_pushnumber(L, JoinGame(gameId, official, password, flag) ? 1 : 0);
    return 1;
}

int GameServerClient::LuaJoinGameWithPassword(lua_State* L)
{
    const std::uint32_t gameId = CheckUnsigned(L, 2);
    const std::string password = LuaPlus::CheckString(L, 3);
    const bool flag = ArgBoolean(L, 4, true);
    // Joins through the same request as JoinGame but always as not official; the password moves up
    // to the second script argument.
    lua_pushnumber(L, JoinGame(gameId, false, password, flag) ? 1 : 0);
    return 1;
}

int GameServerClient::LuaJoinGameAsSpectator(lua_State* L)
{
    const std::string matchType = LuaPlus::CheckString(L, 2);
    const std::uint32_t gameId = CheckUnsigned(L, 3);
    // Taken through CheckString, unlike in JoinGame, where a value of another type just leaves the
    // password empty.
    const std::string password = LuaPlus::CheckString(L, 4);
    lua_pushboolean(L,
                    JoinGameAsSpectator(matchType, gameId, password));
    return 1;
}

int GameServerClient::LuaLeaveGame(lua_State* L)
{
    lua_pushboolean(L, LeaveGame());
    return 1;
}

int GameServerClient::LuaSendReady(lua_State* L)
{
    // luaL_argerror leaves the function by Lua's error mechanism. That is fine at this point
    // because no local object with a destructor exists yet; one added above this line would change
    // that.
    if (!lua_isboolean(L, 2))
        return luaL_argerror(L, 2, "bad argument");
    lua_pushboolean(L, SendReady(lua_toboolean(L, 2) != 0));
    return 1;
}

int GameServerClient::LuaStartGame(lua_State* L)
{
    lua_pushboolean(L, StartGame());
    return 1;
}

int GameServerClient::LuaKickPlayer(lua_State* L)
{
    lua_pushboolean(L, KickPlayer(CheckUnsigned(L, 2)));
    return 1;
}

int GameServerClient::LuaChangeTeam(lua_State* L)
{
    lua_pushboolean(L, ChangeTeam(CheckUnsigned(L, 2)));
    return 1;
}

int GameServerClient::LuaChangePosition(lua_State* L)
{
    lua_pushboolean(L, ChangePosition(CheckUnsigned(L, 2)));
    return 1;
}

int GameServerClient::LuaJoinTournament(lua_State* L)
{
    lua_pushboolean(L, JoinTournament(CheckUnsigned(L, 2)));
    return 1;
}

int GameServerClient::LuaReturnedFromGame(lua_State* L)
{
    lua_pushboolean(L, ReturnedFromGame());
    return 1;
}

// Starts a search from a number, an optional flag that defaults to true, and an optional table of
// ids. The result is the search request's number.
int GameServerClient::LuaSearchGame(lua_State* L)
{
    const std::uint32_t number = CheckUnsigned(L, 2);
    const bool flag = ArgBoolean(L, 3, true);
    // A set, so ids repeated in the script's table are sent once: the values 7, 7 and 9 give 7 and
    // 9.
    std::set<std::uint32_t> ids;
    if (lua_gettop(L) > 3 && lua_istable(L, 4)) {
        // lua_next takes the previous key from the stack, and nil asks for the first entry.
        lua_pushnil(L);
        while (lua_next(L, 4) != 0) {
            // The values are the ids; the keys do not matter, so a list and a table with other
            // keys work alike. The key is not converted, as changing it in place could break the
            // traversal.
            ids.insert(LuaPlus::NumberTo<std::uint32_t>(lua_tonumber(L, -1)));
            // Removes the value and leaves the key, which the next lua_next needs. At the end
            // lua_next removes the last key itself, so the stack is level again.
            lua_pop(L, 1);
        }
    }
    lua_pushnumber(L, SearchGame(number, flag, ids));
    return 1;
}

int GameServerClient::LuaCancelSearch(lua_State* L)
{
    lua_pushnumber(L, CancelSearch());
    return 1;
}

int GameServerClient::LuaDisconnectFromMonitoring(lua_State*)
{
    DisconnectFromMonitoring();
    return 0;
}

// Gives the script the stored game description as a new table. Changing that table does not change
// the stored description; LuaSetGameDescription does that.
int GameServerClient::LuaGetGameDescription(lua_State* L)
{
    LuaPlus::LuaObject table;
    table.AssignNewTable(LuaPlus::LuaState::CastState(L));
    const auto& description = cityToGameInfo.GetGameDescription();
    ListedGameToLua(table, description);
    // Without a sport the common fields are still returned, but the table has no "GameOptions"
    // entry.
    if (currentSportInfo)
        ConvertGameOptionsSpecificToLua(description.options.options, table.CreateTable("GameOptions"));
    else
        SYS_LOG_ERROR(GetLogger(), "GameServerClient", "No sport infos defined when retrieving game description");
    table.Push(L);
    return 1;
}

// Replaces the stored game description with one read from a script table. An argument that is no
// table is ignored and the stored one stays.
int GameServerClient::LuaSetGameDescription(lua_State* L)
{
    if (!lua_istable(L, 2))
        return 0;
    const LuaPlus::LuaObject table(LuaPlus::LuaState::CastState(L), 2);
    MESSAGE::GameServerService::GameDescription description;
    // Reads the common fields first; the sport's converter then fills the options from the same
    // table. The order matters, since both write to one description.
    GameDescriptionFromLua(description, table);
    if (currentSportInfo)
        currentSportInfo->ConvertGameOptionsFromLua(table, description.options);
    else
        SYS_LOG_ERROR(GetLogger(), "GameServerClient", "No sport infos defined when setting game description");
    // Stored even when no sport is set, in which case the sport's converter has not touched the
    // options.
    cityToGameInfo.SetGameDescription(description);
    return 0;
}

// Translates a plain list of option numbers into the named table of a given sport, without a game
// or a connection.
int GameServerClient::LuaConvertSpecificGameOptionsVector(lua_State* L)
{
    // This also changes the current sport for later calls, and an unknown name clears it.
    currentSportInfo = sportInfos.Find(LuaPlus::CheckString(L, 2));
    if (!currentSportInfo)
        return 0;
    if (!lua_istable(L, 3)) {
        SYS_LOG_ERROR(GetLogger(), "GameServerClient", "ConvertSpecificGameOptions need a table.");
        return 0;
    }
    std::vector<std::int32_t> options;
    // Reads the list from 1 up to the first nil. A list of 4, 5, nil, 7 gives just 4 and 5, so a
    // gap ends the options.
    for (int index = 1;; ++index) {
        lua_rawgeti(L, 3, index);
        // Noted before the value is popped, because the index -1 would mean another value
        // afterwards.
        const bool end = lua_isnil(L, -1);
        if (!end)
            options.push_back(LuaPlus::NumberTo<std::int32_t>(lua_tonumber(L, -1)));
        lua_pop(L, 1);
        if (end)
            break;
    }
    // The table is pushed as the last step, so an error during the conversion leaves the script
    // with no result and not with a half-filled table.
    try {
        LuaPlus::LuaObject table;
        table.AssignNewTable(LuaPlus::LuaState::CastState(L));
        currentSportInfo->ConvertGameOptionsSpecificToLua(options, table);
        table.Push(L);
        return 1;
    } catch (const LuaPlus::LuaException& exception) {
        LUA::ReportException(exception);
        return 0;
    }
}

// Runs one request under the monitoring code of the named sport and returns its number. The sport
// is used for this request alone: unlike LuaEnter, this leaves the current sport untouched.
template <class Request> std::uint32_t GameServerClient::MonitorSport(const std::string& name, Request request)
{
    GameInfo* const info = sportInfos.Find(name);
    if (!info) {
        SYS_LOG_ERROR(GetLogger(), "GameServerClient", "Sport Info not found for [%s]", name.c_str());
        // Returns before the code is switched, so an unknown sport leaves nothing to undo; the
        // script gets 0.
        return 0;
    }
    // The request takes its destination from the client's service code, so the code has to be set
    // before request() and put back after it.
    SetServiceCode(info->GetMonitoringCode());
    const std::uint32_t number = request();
    // Goes back to the lobby's code, not to whatever was set before the call. An exception out of
    // request() would skip this line.
    SetServiceCode(GetGameServerCode());
    return number;
}

// Arguments are read before MonitorSport switches the code, so a script
// error cannot leave another sport's code in place.
int GameServerClient::LuaSubscribeTopPlayers(lua_State* L)
{
    const std::string name = LuaPlus::CheckString(L, 2);
    const bool flag = lua_toboolean(L, 3) != 0;
    // The lambda holds references to locals, which is sound because MonitorSport runs it before
    // returning and does not keep it.
    lua_pushnumber(L, MonitorSport(name, [&] {
                       return SubscribeTopPlayers(flag);
                   }));
    return 1;
}

int GameServerClient::LuaSubscribeTopGames(lua_State* L)
{
    const std::string name = LuaPlus::CheckString(L, 2);
    const bool flag = lua_toboolean(L, 3) != 0;
    lua_pushnumber(L, MonitorSport(name, [&] {
                       return SubscribeTopGames(flag);
                   }));
    return 1;
}

int GameServerClient::LuaSubscribeMonitoredPlayers(lua_State* L)
{
    const std::string name = LuaPlus::CheckString(L, 2);
    const bool flag = lua_toboolean(L, 3) != 0;
    lua_pushnumber(L, MonitorSport(name, [&] {
                       return SubscribeMonitoredPlayers(flag);
                   }));
    return 1;
}

int GameServerClient::LuaSubscribePlayer(lua_State* L)
{
    const std::string name = LuaPlus::CheckString(L, 2);
    // The avatar id stands between the sport and the flag, so the flag is at index 4 here and not
    // at 3.
    const std::uint32_t avatarId = CheckUnsigned(L, 3);
    const bool flag = lua_toboolean(L, 4) != 0;
    lua_pushnumber(L, MonitorSport(name, [&] {
                       return SubscribePlayer(avatarId, flag);
                   }));
    return 1;
}

int GameServerClient::LuaGetConfiguration(lua_State* L)
{
    const std::string name = LuaPlus::CheckString(L, 2);
    lua_pushnumber(L, MonitorSport(name, [&] {
                       return GetConfiguration();
                   }));
    return 1;
}

// Copies the script's event functions into the "Arenex" table. Repeated calls add up: a name
// missing from the new table keeps its earlier function.
int GameServerClient::LuaSetCallbacks(lua_State* L)
{
    if (!lua_istable(L, 2)) {
        SYS_LOG_ERROR(GetLogger(), "GameServerClient", "SetCallBack need a table.");
        return 0;
    }
    if (!callbacks.IsTable())
        return 0;
    try {
        const LuaPlus::LuaObject given(LuaPlus::LuaState::CastState(L), 2);
        for (const char* name : kCallbackNames) {
            const LuaPlus::LuaObject value = given.GetByName(name);
            // Just functions are copied, so passing nil or false does not remove a callback; a
            // script has to clear the field in the "Arenex" table for that.
            if (value.IsFunction())
                callbacks.SetObject(name, value);
        }
    } catch (const LuaPlus::LuaException& exception) {
        LUA::ReportException(exception);
    }
    return 0;
}

// ---- notifications

LuaPlus::LuaObject GameServerClient::Callback(const char* name) const
{
    // Gives nil both for a missing table and for a field that is no function, so callers need one
    // IsNil test. The lookup is made at each event, and a function replaced by the script takes
    // effect with the next one.
    if (!callbacks.IsTable())
        return LuaPlus::LuaObject();
    LuaPlus::LuaObject function = callbacks.GetByName(name);
    return function.IsFunction() ? function : LuaPlus::LuaObject();
}

LuaPlus::LuaObject GameServerClient::NewTable() const
{
    LuaPlus::LuaObject table;
    // Uses the state of the callback table, so it is called inside a Notify body, where that table
    // is known to exist.
    table.AssignNewTable(callbacks.GetState());
    return table;
}

// Runs the script side of an event and stops Lua errors there, so that a faulty script function
// does not disturb the code that delivered the event. The error ends the whole body: when a body
// makes two calls and the first fails, the second is not made.
template <class Body> void GameServerClient::Notify(Body body) const
{
    if (!callbacks.IsTable())
        return;
    try {
        body();
    } catch (const LuaPlus::LuaException& exception) {
        LUA::ReportException(exception);
    }
}

// Calls the named function if the script has one. The arguments are already evaluated by then, so
// events that must build a costly table first test Callback themselves and then use CallScript.
template <class... A> void GameServerClient::Call(const char* name, const A&... args) const
{
    const LuaPlus::LuaObject f = Callback(name);
    if (!f.IsNil())
        CallScript(f, args...);
}

void GameServerClient::AddSportOptions(LuaPlus::LuaObject& table, const std::vector<std::int32_t>& options) const
{
    // The sub-table is attached before it is filled, and writes through sub show up in the parent,
    // as both refer to one Lua table.
    LuaPlus::LuaObject sub = table.CreateTable("GameOptions");
    ConvertGameOptionsSpecificToLua(options, sub);
}

LuaPlus::LuaObject GameServerClient::GameTable(const MESSAGE::GameServerService::GameDescription& game) const
{
    LuaPlus::LuaObject table = NewTable();
    ListedGameToLua(table, game);
    AddSportOptions(table, game.options.options);
    return table;
}

LuaPlus::LuaObject
GameServerClient::GameTable(const MESSAGE::GameServerService::GameDescription& game,
                            const std::vector<MESSAGE::GameServerService::WaitingRoomPlayer>& players) const
{
    // Extends the plain game table with the teams made from the waiting-room players.
    LuaPlus::LuaObject table = GameTable(game);
    TeamsToLua(table, players);
    return table;
}

// Event methods call this outside Notify, so the players are remembered even when no script
// listens.
void GameServerClient::StorePlayers(const std::vector<MESSAGE::GameServerService::WaitingRoomPlayer>& players)
{
    for (const auto& player : players)
        StoreAvatarInfo(player);
}

void GameServerClient::OnGamesCounted(std::uint32_t count)
{
    Notify([&] { Call("gamesCounted", count); });
}

void GameServerClient::OnGameAddedOrRemoved(std::uint32_t number, bool flag)
{
    Notify([&] { Call("gameAddedOrRemoved", number, flag); });
}

void GameServerClient::OnGamesMainInformationReceived(
    const std::vector<MESSAGE::GameServerService::GameListedMainInformation>& games)
{
    Notify([&] {
        const LuaPlus::LuaObject f = Callback("gamesMainInformationReceived");
        // Leaves the lambda alone and not the method. The test comes first so that no tables are
        // built for an event nobody handles.
        if (f.IsNil())
            return;
        LuaPlus::LuaObject list = NewTable();
        // Lua lists start at 1, so the first game is at index 1 and the length operator works.
        int index = 1;
        for (const auto& game : games) {
            LuaPlus::LuaObject entry = list.CreateTable(index++);
            GameMainInformationToLua(entry, game);
            AddSportOptions(entry, game.dynamic.options.options);
        }
        CallScript(f, list);
    });
}

void GameServerClient::OnGameMainInformationUpdated(
    std::uint32_t gameId, const MESSAGE::GameServerService::GameListedMainDynamicInformation& information)
{
    Notify([&] {
        const LuaPlus::LuaObject f = Callback("gameMainInformationUpdated");
        if (f.IsNil())
            return;
        LuaPlus::LuaObject table = NewTable();
        GameMainInformationUpdateToLua(table, information);
        AddSportOptions(table, information.options.options);
        // The game id travels beside the table, which holds just the fields of the update.
        CallScript(f, gameId, table);
    });
}

void GameServerClient::OnGameAdvancedInformationReceived(
    std::uint32_t gameId, const MESSAGE::GameServerService::GameListedAdvancedInformation& information)
{
    Notify([&] {
        const LuaPlus::LuaObject f = Callback("gameAdvancedInformationReceived");
        if (f.IsNil())
            return;
        LuaPlus::LuaObject table = NewTable();
        GameAdvancedInformationToLua(table, information);
        // In this message options is already the list of numbers; the main information keeps that
        // list one level deeper, in options.options.
        AddSportOptions(table, information.options);
        CallScript(f, gameId, table);
    });
}

void GameServerClient::OnGameAdvancedInformationUpdated(
    std::uint32_t gameId, const MESSAGE::GameServerService::GameListedAdvancedDynamicInformation& information)
{
    Notify([&] {
        const LuaPlus::LuaObject f = Callback("gameAdvancedInformationUpdated");
        if (f.IsNil())
            return;
        LuaPlus::LuaObject table = NewTable();
        GameAdvancedDynamicInformationToLua(table, information);
        // The dynamic part has no sport options added, so a script keeps those it got with the
        // full advanced information.
        CallScript(f, gameId, table);
    });
}

void GameServerClient::OnGameMonitoringInformationReceived(std::uint32_t gameId,
                                                           const MESSAGE::GameServerService::MatchStatus& status)
{
    Notify([&] {
        const LuaPlus::LuaObject f = Callback("gameMonitoringInformationReceived");
        if (f.IsNil())
            return;
        LuaPlus::LuaObject table = NewTable();
        TeamScoresToLua(table, status.scores);
        // The progression comes between the game id and the score table.
        CallScript(f, gameId, status.progression, table);
    });
}

void GameServerClient::OnGameWatchReply(std::uint32_t correlator, const std::uint32_t& value)
{
    Notify([&] { Call("onGameWatchReply", correlator, value); });
}

void GameServerClient::OnGameWatchConfiguration(std::uint32_t correlator,
                                                const MESSAGE::GameServerService::GameWatchConfiguration& configuration)
{
    Notify([&] {
        const LuaPlus::LuaObject f = Callback("onGameWatchConfiguration");
        if (f.IsNil())
            return;
        LuaPlus::LuaObject table = NewTable();
        table.SetBoolean("TopGames", configuration.topGames);
        table.SetBoolean("TopPlayers", configuration.topPlayers);
        table.SetBoolean("MonitoredPlayers", configuration.monitoredPlayers);
        // The monitored ids go into a list under "Players", beside the three switches.
        NumberListToLua(table, "Players", configuration.players);
        CallScript(f, correlator, table);
    });
}

// The monitoring service reports the client's own game too: what the lobby
// already told is not told twice.
void GameServerClient::OnGameWatchEventPlayerJoin(const MESSAGE::GameServerService::GameWatchEventPlayerJoin& event)
{
    // Both the service and the game or avatar have to match. If the client is in game 42, a join
    // to 42 in the same service is dropped, while a join to a game 42 of another service is passed
    // on, unless no script function is set.
    if (event.serviceCode == GetServiceCode() &&
        (event.gameId == GetCurrentGameId() || event.avatarId == GetAvatarId()))
        return;
    Notify([&] {
        const LuaPlus::LuaObject f = Callback("onGameWatchEventPlayerJoin");
        if (f.IsNil())
            return;
        const auto& main = event.details.main;
        const auto& options = main.dynamic.options;
        // A short summary made by hand, with other keys than the tables of the lobby events;
        // scripts depend on these names.
        LuaPlus::LuaObject table = NewTable();
        table.SetInteger("MatchType", options.matchType);
        table.SetInteger("GameType", options.gameType);
        table.SetInteger("NumberOfPlayers", static_cast<int>(main.dynamic.numberOfPlayers));
        table.SetInteger("MaxNumberOfPlayers", static_cast<int>(options.maxPlayers));
        table.SetInteger("SpectatorFee", options.spectatorFee);
        table.SetInteger("NumberOfTeams", options.numberOfTeams);
        table.SetBoolean("PasswordRequired", main.passwordRequired);
        CallScript(f, event.serviceCode, event.gameId, event.avatarId, event.text, event.flag, table);
    });
}

void GameServerClient::OnGameWatchEventPlayerLeave(const MESSAGE::GameServerService::GameWatchEventPlayerLeave& event)
{
    Notify([&] { Call("onGameWatchEventPlayerLeave", event.serviceCode, event.gameId, event.avatarId); });
}

void GameServerClient::OnGameWatchEventGameOpen(const MESSAGE::GameServerService::GameWatchEventGameOpen& event)
{
    // An opening has no avatar to compare, so the client's own current game is the one case left
    // out.
    if (event.serviceCode == GetServiceCode() && event.gameId == GetCurrentGameId())
        return;
    Notify([&] {
        const LuaPlus::LuaObject f = Callback("onGameWatchEventGameOpen");
        if (f.IsNil())
            return;
        LuaPlus::LuaObject table = NewTable();
        table.SetInteger("Id", static_cast<int>(event.gameId));
        table.SetInteger("MatchType", static_cast<int>(event.matchType));
        table.SetInteger("GameType", static_cast<int>(event.gameType));
        table.SetInteger("MaxNumberOfPlayers", static_cast<int>(event.maxNumberOfPlayers));
        table.SetInteger("SpectatorFee", static_cast<int>(event.spectatorFee));
        table.SetInteger("NumberOfTeams", static_cast<int>(event.numberOfTeams));
        // The length is given along, so the name does not have to end at its first zero byte.
        table.SetString("TournamentName", event.tournamentName.c_str(), static_cast<int>(event.tournamentName.size()));
        table.SetInteger("LowRank", static_cast<int>(event.lowRank));
        table.SetInteger("HighRank", static_cast<int>(event.highRank));
        table.SetBoolean("PasswordRequired", event.passwordRequired);
        CallScript(f, event.serviceCode, table);
    });
}

void GameServerClient::OnGameWatchEventGameClose(const MESSAGE::GameServerService::GameWatchEventGameClose& event)
{
    Notify([&] { Call("onGameWatchEventGameClose", event.serviceCode, event.gameId); });
}

void GameServerClient::OnSelectedTeamId(std::uint32_t correlator, const std::uint32_t& teamId)
{
    Notify([&] { Call("OnSelectedTeamId", correlator, teamId); });
}

void GameServerClient::OnReply(std::uint32_t correlator, const std::uint32_t& value)
{
    Notify([&] { Call("onReply", correlator, value); });
}

// Spreads one reply over three script events, in the order connected, user count, avatar. Each has
// its own Notify, so a script error in one does not suppress the next.
void GameServerClient::OnEnterReply(std::uint32_t correlator, const MESSAGE::GameServerService::EnterReply& reply)
{
    // Set before the script is told, so that its "connected" function can already make requests
    // that test the connection, such as CreateGame.
    SetConnected(true);
    OnConnected(correlator);
    OnNumberOfUsersUpdated(reply.numberOfUsers);
    OnAvatarInfo(reply.avatar);
}

void GameServerClient::OnConnected(std::uint32_t correlator)
{
    Notify([&] { Call("connected", correlator); });
}

void GameServerClient::OnConnectTimeout(std::uint32_t correlator)
{
    Notify([&] { Call("connectTimeout", correlator); });
}

void GameServerClient::OnAvatarInfo(const MESSAGE::GameServerService::AvatarInfo& info)
{
    // Stored before the script is called, so that its function finds the new data in place, and
    // stored even if there is no such function.
    StoreAvatarInfo(info);
    Notify([&] {
        const LuaPlus::LuaObject f = Callback("onAvatarInfo");
        if (f.IsNil())
            return;
        LuaPlus::LuaObject table = NewTable();
        AvatarInfoToLua(info, table);
        CallScript(f, table);
    });
}

void GameServerClient::OnAvatarInfoTimeout()
{
    Notify([&] { Call("onAvatarInfoTimeout"); });
}

void GameServerClient::OnNumberOfUsersUpdated(std::uint32_t count)
{
    Notify([&] { Call("nbUsersUpdated", count); });
}

void GameServerClient::OnGameListed(const std::vector<MESSAGE::GameServerService::GameDescription>& games)
{
    Notify([&] {
        const LuaPlus::LuaObject f = Callback("gameListed");
        if (f.IsNil())
            return;
        LuaPlus::LuaObject list = NewTable();
        int index = 1;
        // Each entry is a full game table with its sport options, in the order of the server's
        // list.
        for (const auto& game : games)
            list.SetObject(index++, GameTable(game));
        CallScript(f, list);
    });
}

void GameServerClient::OnGameAdded(const MESSAGE::GameServerService::GameDescription& game)
{
    Notify([&] {
        const LuaPlus::LuaObject f = Callback("gameListUpdated");
        // Additions and removals share one function, told apart by the first argument. An added
        // game comes as a full table, a removed one as a table with just its id.
        if (!f.IsNil())
            CallScript(f, "added", GameTable(game));
    });
}

void GameServerClient::OnGameRemoved(std::uint32_t gameId)
{
    Notify([&] {
        const LuaPlus::LuaObject f = Callback("gameListUpdated");
        if (f.IsNil())
            return;
        LuaPlus::LuaObject table = NewTable();
        table.SetNumber("id", gameId);
        CallScript(f, "removed", table);
    });
}

void GameServerClient::OnGameUpdated(std::uint32_t gameId, MESSAGE::GameServerService::GameUpdate update)
{
    Notify([&] {
        const LuaPlus::LuaObject f = Callback("gameUpdated");
        if (f.IsNil())
            return;
        // One update becomes four calls, each with the name of a field, the game id and the value.
        // The fields are sent without comparing them with earlier ones, so a script may be told a
        // value it already has.
        CallScript(f, "state", gameId, GameStateToString(update.state));
        // An update without an owner is passed as id 0; the unsigned suffix keeps both branches of
        // one type.
        CallScript(f, "owner", gameId, update.owner ? update.owner->id : 0u);
        CallScript(f, "numberOfPlayers", gameId, update.numberOfPlayers);
        CallScript(f, "numberOfSpectators", gameId, static_cast<std::int32_t>(update.numberOfSpectators));
    });
}

void GameServerClient::OnGameCreated(std::uint32_t gameId, std::uint16_t first, std::uint16_t second)
{
    // The leading 0 is the result that means success. Failures use the same function with another
    // result first.
    Notify([&] { Call("gameCreated", 0, gameId, first, second); });
}

void GameServerClient::OnGameCreationFailed(std::int32_t result,
                                            const MESSAGE::GameServerService::AccessDeniedInfo& info)
{
    Notify([&] {
        const LuaPlus::LuaObject f = Callback("gameCreated");
        if (f.IsNil())
            return;
        LuaPlus::LuaObject requirement = NewTable();
        RequirementFailureToLua(requirement, info);
        // The three zeros fill the places of the game id and the two numbers, so the requirement
        // table is the fifth argument.
        CallScript(f, result, 0, 0, 0, requirement);
    });
}

void GameServerClient::OnGameJoined(const MESSAGE::GameServerService::GameDescription& game,
                                    const std::vector<MESSAGE::GameServerService::WaitingRoomPlayer>& players)
{
    // Done before the script runs, so that "gameJoined" finds the players already known.
    StorePlayers(players);
    Notify([&] {
        const LuaPlus::LuaObject f = Callback("gameJoined");
        if (!f.IsNil())
            CallScript(f, 0, GameTable(game, players));
    });
}

void GameServerClient::OnGameJoinFailed(std::int32_t result, const MESSAGE::GameServerService::AccessDeniedInfo& info)
{
    Notify([&] {
        const LuaPlus::LuaObject f = Callback("gameJoined");
        if (f.IsNil())
            return;
        LuaPlus::LuaObject requirement = NewTable();
        RequirementFailureToLua(requirement, info);
        // An empty table stands where a successful join has the game, which keeps the requirement
        // in third place.
        CallScript(f, result, NewTable(), requirement);
    });
}

// The match server's code becomes the session flags that every match
// message of the sport carries.
void GameServerClient::OnGameStarted(const std::string& serviceCode, std::uint32_t number)
{
    // Starts as zeros, and the loop stops at the shorter of the two lengths. A code "AB" gives 65,
    // 66 and 0; characters after the third are ignored.
    std::array<std::uint8_t, 3> bytes{};
    for (std::size_t i = 0; i < bytes.size() && i < serviceCode.size(); ++i)
        bytes[i] = static_cast<std::uint8_t>(serviceCode[i]);
    // Set before the script hears of the start, so that match messages it sends from "gameStarted"
    // already carry the new flags.
    SetSessionFlags(bytes[0], bytes[1], bytes[2]);
    Notify([&] { Call("gameStarted", number); });
}

// Prefers "onKicked" and falls back to "kicked", so a script that sets both gets one call per
// kick.
LuaPlus::LuaObject GameServerClient::KickCallback() const
{
    LuaPlus::LuaObject f = Callback("onKicked");
    return f.IsNil() ? Callback("kicked") : f;
}

void GameServerClient::OnKicked(std::int32_t reason, const MESSAGE::GameServerService::AccessDeniedInfo& info)
{
    Notify([&] {
        const LuaPlus::LuaObject f = KickCallback();
        if (f.IsNil())
            return;
        LuaPlus::LuaObject requirement = NewTable();
        RequirementFailureToLua(requirement, info);
        // Same form as a failed join: a number, an empty table and the requirement.
        CallScript(f, reason, NewTable(), requirement);
    });
}

// The failed requirements themselves are not passed to the script.
void GameServerClient::OnKickedForMissingRequirements(
    const std::vector<MESSAGE::GameServerService::MissingRequirement>&)
{
    // Calls the same function as OnKicked, with the fixed reason 3 and an empty table. There is no
    // third argument, so a script reads the requirement as nil.
    Notify([&] {
        const LuaPlus::LuaObject f = KickCallback();
        if (!f.IsNil())
            CallScript(f, 3, NewTable());
    });
}

void GameServerClient::OnAvatarJoined(const MESSAGE::GameServerService::WaitingRoomPlayer& player)
{
    StoreAvatarInfo(player);
    Notify([&] {
        // Both calls below pass this one Lua table, so a field changed by "onAvatarJoined" is seen
        // changed in "waitingRoomUpdated".
        LuaPlus::LuaObject table = NewTable();
        WaitingRoomAvatarToLua(player, table);
        Call("onAvatarJoined", table);
        // The collective event repeats the news with a tag in front. A script may set either
        // function or both, and with both it is told twice.
        Call("waitingRoomUpdated", "join", player.id, player.team, player.position, table);
    });
}

void GameServerClient::OnAvatarLeft(std::uint32_t avatarId, const std::string& text)
{
    Notify([&] {
        Call("onAvatarLeft", avatarId, text);
        Call("waitingRoomUpdated", "leave", avatarId, text);
    });
}

void GameServerClient::OnPlayerChangedTeam(std::uint32_t avatarId, std::uint8_t team)
{
    // The team is an 8-bit value and reaches the script as a number, not as a character.
    Notify([&] { Call("playerChangedTeam", avatarId, team); });
}

void GameServerClient::OnPlayerChangedPosition(std::uint32_t avatarId, std::uint8_t position)
{
    Notify([&] { Call("playerChangedPosition", avatarId, position); });
}

void GameServerClient::OnNewRoomMaster(std::uint32_t avatarId)
{
    Notify([&] {
        Call("onNewRoomMaster", avatarId);
        Call("waitingRoomUpdated", "newOwner", avatarId);
    });
}

void GameServerClient::OnGameStateChanged(MESSAGE::GameServerService::GameStateKind state)
{
    // The enum has no PushArgument of its own, so it is turned into its name once and both calls
    // use that text.
    const std::string name = GameStateToString(state);
    Notify([&] {
        Call("onGameStateChanged", name);
        Call("waitingRoomUpdated", "stateChanged", name);
    });
}

void GameServerClient::OnAvatarReady(std::uint32_t avatarId, bool ready)
{
    Notify([&] {
        // A bool stays a boolean on the way to Lua, so the script can test it directly.
        Call("onAvatarReady", avatarId, ready);
        Call("waitingRoomUpdated", "readyChanged", avatarId, ready);
    });
}

void GameServerClient::OnNumberOfSpectatorsChanged(std::uint16_t count)
{
    Notify([&] {
        Call("onNumberOfSpectatorsChanged", count);
        Call("waitingRoomUpdated", "numberOfSpectators", count);
    });
}

void GameServerClient::OnStartGameSucceeded()
{
    Notify([&] { Call("onStartGameSuccessed"); });
}

void GameServerClient::OnStartGameFailed(std::int32_t result)
{
    Notify([&] {
        // The newer name is tried first and "startFailed" just when it is missing, so a failure is
        // told once.
        LuaPlus::LuaObject f = Callback("onStartGameFailed");
        if (f.IsNil())
            f = Callback("startFailed");
        if (!f.IsNil())
            CallScript(f, result);
    });
}

void GameServerClient::OnMoveAvatarsSucceeded()
{
    Notify([&] { Call("onMoveAvatarsSuccessed"); });
}

void GameServerClient::OnMoveAvatarsFailed()
{
    Notify([&] { Call("onMoveAvatarsFailed"); });
}

void GameServerClient::OnKickAvatarSucceeded()
{
    Notify([&] { Call("onKickAvatarSuccessed"); });
}

void GameServerClient::OnKickAvatarFailed()
{
    Notify([&] { Call("onKickAvatarFailed"); });
}

void GameServerClient::OnJoinTournamentSucceeded(
    const std::vector<MESSAGE::GameServerService::WaitingRoomPlayer>& players, std::int64_t startValue)
{
    StorePlayers(players);
    Notify([&] {
        const LuaPlus::LuaObject f = Callback("onJoinTournamentSuccessed");
        if (f.IsNil())
            return;
        LuaPlus::LuaObject table = NewTable();
        AvatarListToLua(table, players);
        // The leading 0 marks success. The 64-bit start value becomes a Lua number, exact up to
        // 2^53 with the usual double.
        CallScript(f, 0, table, startValue);
    });
}

void GameServerClient::OnJoinTournamentFailed(std::int32_t result,
                                              const MESSAGE::GameServerService::AccessDeniedInfo& info)
{
    Notify([&] {
        const LuaPlus::LuaObject f = Callback("onJoinTournamentFailed");
        if (f.IsNil())
            return;
        LuaPlus::LuaObject requirement = NewTable();
        RequirementFailureToLua(requirement, info);
        // Here the requirement follows the result directly, without the empty table that a failed
        // join puts between them.
        CallScript(f, result, requirement);
    });
}

void GameServerClient::OnMoveToGame(const MESSAGE::GameServerService::GameDescription& game,
                                    const std::vector<MESSAGE::GameServerService::WaitingRoomPlayer>& players)
{
    StorePlayers(players);
    Notify([&] {
        const LuaPlus::LuaObject f = Callback("onMoveToGame");
        // There is no result number in front: the game table, teams included, is the first
        // argument.
        if (!f.IsNil())
            CallScript(f, GameTable(game, players));
    });
}

void GameServerClient::OnMoveToTournament(const std::vector<MESSAGE::GameServerService::WaitingRoomPlayer>& players)
{
    StorePlayers(players);
    Notify([&] {
        const LuaPlus::LuaObject f = Callback("onMoveToTournament");
        if (f.IsNil())
            return;
        // A list of the players alone, since this event brings no game description.
        LuaPlus::LuaObject table = NewTable();
        AvatarListToLua(table, players);
        CallScript(f, table);
    });
}

void GameServerClient::OnTournamentEnded(const MESSAGE::GameServerService::TournamentEndedInformation& information)
{
    Notify([&] {
        const LuaPlus::LuaObject f = Callback("onTournamentEnded");
        if (f.IsNil())
            return;
        LuaPlus::LuaObject table = NewTable();
        TournamentEndedToLua(table, information);
        CallScript(f, table);
    });
}

void GameServerClient::OnTournamentUnterminatedMatches(std::uint16_t first, std::uint16_t second)
{
    Notify([&] { Call("onTournamentUnterminatedMatches", first, second); });
}

void GameServerClient::OnTournamentNextRoundTimer(std::uint64_t value)
{
    // The 64-bit value is passed on unchanged in meaning and unit, as a Lua number.
    Notify([&] { Call("onTournamentNextRoundTimer", value); });
}

void GameServerClient::OnTournamentStartRoundTimer(std::uint64_t value)
{
    Notify([&] { Call("onTournamentStartRoundTimer", value); });
}

void GameServerClient::OnInstantMatchTicketReceived(const MESSAGE::GameServerService::MatchingTicket& ticket)
{
    // Just the ticket's inner value goes to the script, which can match it with the success or
    // failure that follows.
    Notify([&] { Call("onInstantMatchTicketReceived", ticket.ticket); });
}

void GameServerClient::OnInstantMatchSucceeded(const MESSAGE::GameServerService::MatchingTicket& ticket)
{
    Notify([&] { Call("onInstantMatchSuccessed", ticket.ticket); });
}

void GameServerClient::OnInstantMatchFailed(const MESSAGE::GameServerService::MatchingTicket& ticket,
                                            std::int32_t result,
                                            const MESSAGE::GameServerService::AccessDeniedInfo& info)
{
    Notify([&] {
        const LuaPlus::LuaObject f = Callback("onInstantMatchFailed");
        if (f.IsNil())
            return;
        LuaPlus::LuaObject requirement = NewTable();
        RequirementFailureToLua(requirement, info);
        // The ticket leads and the result comes second, unlike in the other failure events, which
        // start with the result.
        CallScript(f, ticket.ticket, result, requirement);
    });
}

void GameServerClient::OnNoResult(std::uint32_t, const NET::Empty&)
{
    // The correlator is not handed on, so a script cannot tell from the call which search it
    // answers.
    Notify([&] { Call("OnNoResult"); });
}

void GameServerClient::OnSearchReply(std::uint32_t correlator,
                                     const MESSAGE::GameServerService::SearchReplyInformation& information)
{
    // Casting one factor is enough, as the other is then widened too. For 100000 and 50000 the
    // product is 5000000000; in 32 bits it would wrap to 705032704.
    const auto& v = information.values;
    // The product in 64 bits: two 32-bit values cannot overflow it.
    const std::uint64_t product = std::uint64_t(v[2]) * v[3];
    // The third and fourth values are passed just as their product, so the script gets four
    // arguments and not five.
    Notify([&] { Call("OnSearchReply", correlator, v[0], v[1], product); });
}

void GameServerClient::OnSearchAbort(const MESSAGE::GameServerService::SearchAbortMessage&)
{
    // The message itself is not passed on; the call alone is the news, as for OnSearchCancel.
    Notify([&] { Call("OnSearchAbort"); });
}

void GameServerClient::OnSearchCancel(const MESSAGE::GameServerService::SearchCancelMessage&)
{
    Notify([&] { Call("OnSearchCancel"); });
}

void GameServerClient::OnSearchInfoUpdated(const std::uint32_t& value)
{
    Notify([&] { Call("OnSearchInfoUpdated", value); });
}

void GameServerClient::OnGameOptionsUpdated(std::uint32_t gameId,
                                            const MESSAGE::GameServerService::GameOptions& options)
{
    Notify([&] {
        const LuaPlus::LuaObject f = Callback("OnGameOptionsUpdated");
        if (f.IsNil())
            return;
        LuaPlus::LuaObject table = NewTable();
        // The sport options go straight into the table, not under "GameOptions" as in the game
        // tables. With no current sport the script gets an empty table.
        ConvertGameOptionsSpecificToLua(options.options, table);
        // The table comes first and the game id second, the reverse of the game information
        // events.
        CallScript(f, table, gameId);
    });
}

} // namespace OnlineFramework
