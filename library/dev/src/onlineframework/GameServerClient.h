/*
 * Connects the game server's lobby protocol to Lua scripts in both directions. Script calls arrive
 * through the int-returning Lua methods, while server events arrive through the overrides of the
 * base client and leave as calls into the callback table. RegisterLuaMethods sets that table up,
 * so it has to run before a notification can reach a script, and ResetScriptReferences has to run
 * before the Lua state closes. Between calls the object holds the sport records, the current
 * sport, the city-to-game data, the session flags and the chat client.
 */
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "library/dev/src/gameserver/GameServerClient.h"
#include "platform/luaplus/LuaKind.h"
#include "platform/luaplus/LuaObject.h"
#include "library/dev/src/onlineframework/CityToGameInfo.h"
#include "library/dev/src/onlineframework/InfoRepository.h"

// lua_State, Chat::Client and GameInfo appear in this header only as pointers, so forward
// declarations are enough. Code that looks inside them needs their own headers.
struct lua_State;

namespace Chat {
class Client;
}

namespace OnlineFramework {

class GameInfo;

// The scripts' face of the lobby: the Lua object "Arenex" that drives it,
// the sport selection, the option conversions, and every lobby notification
// turned into a call of a script callback kept in "Arenex".
class GameServerClient : public GameServer::GameServerClient, public virtual LuaPlus::Bound
{
public:
    // A new client has no chat client, no current sport and three zero session flags. The explicit
    // keyword stops a bare avatar id from converting into a client by accident.
    explicit GameServerClient(std::uint32_t avatarId) : GameServer::GameServerClient(avatarId) {}
    ~GameServerClient() override;

    // The chat client whose lobby destination follows the entered sport.
    void SetChatClient(Chat::Client* client) { chatClient = client; }

    // Hands out the client's own repository, not a copy: changes made through the reference stay
    // in this object, and the reference is valid no longer than the client.
    InfoRepository& GetSportInfos() { return sportInfos; }
    // Null in a new client, so callers must test the result before using it.
    GameInfo* GetCurrentSportInfo() const { return currentSportInfo; }
    CityToGameInfo& GetCityToGameInfo() { return cityToGameInfo; }

    // "Arenex" in `parent`, its "__object" this client, the result tables
    // and the methods; it becomes the callback table.
    void RegisterLuaMethods(LuaPlus::LuaObject& parent);
    // The reference follows the member, so it shows the table that is current at the time of use.
    // A LuaObject copied from it is a separate handle that ResetScriptReferences does not clear;
    // do not keep one beyond the life of the module's state.
    const LuaPlus::LuaObject& GetLuaObject() const { return callbacks; }
    // The outgoing module's state closes: no callback may reach it.
    void ResetScriptReferences();

    void StoreAvatarInfo(const MESSAGE::GameServerService::AvatarInfo& info);
    // The table is passed by value, yet a LuaObject is a handle: what is written through it lands
    // in the caller's Lua table.
    void ConvertGameOptionsSpecificToLua(const std::vector<std::int32_t>& options, LuaPlus::LuaObject table) const;

    const std::array<std::uint8_t, 3>& GetSessionFlags() const { return sessionFlags; }
    // True as soon as one byte is not zero: {0, 0, 2} gives true, {0, 0, 0} gives false. Three
    // zeros passed to SetSessionFlags therefore cannot be told from flags that were never set.
    bool HasSessionFlags() const { return sessionFlags[0] || sessionFlags[1] || sessionFlags[2]; }
    void SetSessionFlags(std::uint8_t first, std::uint8_t second, std::uint8_t third);

    std::uint32_t ConnectToArenexServerCanSkipAvatar(const std::string& sportName, bool canSkip);

    // Notifications.
    void OnGamesCounted(std::uint32_t count) override;
    void OnGameAddedOrRemoved(std::uint32_t number, bool flag) override;
    void OnGamesMainInformationReceived(
        const std::vector<MESSAGE::GameServerService::GameListedMainInformation>& games) override;
    // GameMainInformationUpdateToLua writes no id for this dynamic part, so gameId has to reach
    // the script separately for it to find the listed game.
    void OnGameMainInformationUpdated(
        std::uint32_t gameId, const MESSAGE::GameServerService::GameListedMainDynamicInformation& information) override;
    void OnGameAdvancedInformationReceived(
        std::uint32_t gameId, const MESSAGE::GameServerService::GameListedAdvancedInformation& information) override;
    // The full advanced message is this dynamic part plus the number of teams. A script that needs
    // the team count has to keep it from the full message, since an update does not repeat it.
    void OnGameAdvancedInformationUpdated(
        std::uint32_t gameId,
        const MESSAGE::GameServerService::GameListedAdvancedDynamicInformation& information) override;
    void OnGameMonitoringInformationReceived(std::uint32_t gameId,
                                             const MESSAGE::GameServerService::MatchStatus& status) override;
    void OnGameWatchReply(std::uint32_t correlator, const std::uint32_t& value) override;
    void OnGameWatchConfiguration(std::uint32_t correlator,
                                  const MESSAGE::GameServerService::GameWatchConfiguration& configuration) override;
    void OnGameWatchEventPlayerJoin(const MESSAGE::GameServerService::GameWatchEventPlayerJoin& event) override;
    void OnGameWatchEventPlayerLeave(const MESSAGE::GameServerService::GameWatchEventPlayerLeave& event) override;
    void OnGameWatchEventGameOpen(const MESSAGE::GameServerService::GameWatchEventGameOpen& event) override;
    void OnGameWatchEventGameClose(const MESSAGE::GameServerService::GameWatchEventGameClose& event) override;
    void OnSelectedTeamId(std::uint32_t correlator, const std::uint32_t& teamId) override;
    void OnReply(std::uint32_t correlator, const std::uint32_t& value) override;
    void OnConnected(std::uint32_t correlator) override;
    void OnConnectTimeout(std::uint32_t correlator) override;
    void OnAvatarInfo(const MESSAGE::GameServerService::AvatarInfo& info) override;
    void OnAvatarInfoTimeout() override;
    void OnNumberOfUsersUpdated(std::uint32_t count) override;
    void OnGameListed(const std::vector<MESSAGE::GameServerService::GameDescription>& games) override;
    void OnGameAdded(const MESSAGE::GameServerService::GameDescription& game) override;
    void OnGameRemoved(std::uint32_t gameId) override;
    void OnGameUpdated(std::uint32_t gameId, MESSAGE::GameServerService::GameUpdate update) override;
    void OnGameCreated(std::uint32_t gameId, std::uint16_t first, std::uint16_t second) override;
    // The result is a bare number that scripts can name through the "creationResult" table. The
    // info carries an avatar id and a verification type, which RequirementFailureToLua turns into
    // two keys.
    void OnGameCreationFailed(std::int32_t result, const MESSAGE::GameServerService::AccessDeniedInfo& info) override;
    // The game and its players arrive together, the same pair that the second GameTable overload
    // takes to build one table.
    void OnGameJoined(const MESSAGE::GameServerService::GameDescription& game,
                      const std::vector<MESSAGE::GameServerService::WaitingRoomPlayer>& players) override;
    void OnGameJoinFailed(std::int32_t result, const MESSAGE::GameServerService::AccessDeniedInfo& info) override;
    void OnGameStarted(const std::string& serviceCode, std::uint32_t number) override;
    // Kick reasons have a numbering of their own: 7 is "AccessDenied" here, while the tournament
    // results give that name to 132. A reason must be looked up in "kickReason" and in no other
    // table.
    void OnKicked(std::int32_t reason, const MESSAGE::GameServerService::AccessDeniedInfo& info) override;
    void OnKickedForMissingRequirements(
        const std::vector<MESSAGE::GameServerService::MissingRequirement>& requirements) override;
    void OnAvatarJoined(const MESSAGE::GameServerService::WaitingRoomPlayer& player) override;
    void OnAvatarLeft(std::uint32_t avatarId, const std::string& text) override;
    void OnPlayerChangedTeam(std::uint32_t avatarId, std::uint8_t team) override;
    void OnPlayerChangedPosition(std::uint32_t avatarId, std::uint8_t position) override;
    void OnNewRoomMaster(std::uint32_t avatarId) override;
    void OnGameStateChanged(MESSAGE::GameServerService::GameStateKind state) override;
    void OnAvatarReady(std::uint32_t avatarId, bool ready) override;
    void OnNumberOfSpectatorsChanged(std::uint16_t count) override;
    void OnStartGameSucceeded() override;
    // As an example, a result of 98 reads as "NotEnoughPlayerReady" in the "startFailedResult"
    // table.
    void OnStartGameFailed(std::int32_t result) override;
    void OnMoveAvatarsSucceeded() override;
    void OnMoveAvatarsFailed() override;
    void OnKickAvatarSucceeded() override;
    void OnKickAvatarFailed() override;
    void OnJoinTournamentSucceeded(const std::vector<MESSAGE::GameServerService::WaitingRoomPlayer>& players,
                                   std::int64_t startValue) override;
    void OnJoinTournamentFailed(std::int32_t result, const MESSAGE::GameServerService::AccessDeniedInfo& info) override;
    void OnMoveToGame(const MESSAGE::GameServerService::GameDescription& game,
                      const std::vector<MESSAGE::GameServerService::WaitingRoomPlayer>& players) override;
    void OnMoveToTournament(const std::vector<MESSAGE::GameServerService::WaitingRoomPlayer>& players) override;
    void OnTournamentEnded(const MESSAGE::GameServerService::TournamentEndedInformation& information) override;
    void OnTournamentUnterminatedMatches(std::uint16_t first, std::uint16_t second) override;
    // The value has 64 bits while a standard Lua number is a double: whole numbers stay exact up
    // to 2^53 and may be rounded beyond that. The same holds for the start round timer.
    void OnTournamentNextRoundTimer(std::uint64_t value) override;
    void OnTournamentStartRoundTimer(std::uint64_t value) override;
    void OnInstantMatchTicketReceived(const MESSAGE::GameServerService::MatchingTicket& ticket) override;
    void OnInstantMatchSucceeded(const MESSAGE::GameServerService::MatchingTicket& ticket) override;
    void OnInstantMatchFailed(const MESSAGE::GameServerService::MatchingTicket& ticket, std::int32_t result,
                              const MESSAGE::GameServerService::AccessDeniedInfo& info) override;
    void OnNoResult(std::uint32_t correlator, const NET::Empty& reply) override;
    void OnSearchReply(std::uint32_t correlator,
                       const MESSAGE::GameServerService::SearchReplyInformation& information) override;
    void OnSearchAbort(const MESSAGE::GameServerService::SearchAbortMessage& message) override;
    void OnSearchCancel(const MESSAGE::GameServerService::SearchCancelMessage& message) override;
    void OnSearchInfoUpdated(const std::uint32_t& value) override;
    void OnGameOptionsUpdated(std::uint32_t gameId, const MESSAGE::GameServerService::GameOptions& options) override;
    void OnEnterReply(std::uint32_t correlator, const MESSAGE::GameServerService::EnterReply& reply) override;

private:
    void RegisterFirstMethods(LuaPlus::LuaObject& table);
    void RegisterSportMethods(LuaPlus::LuaObject& table);
    // The callback of that name, nil when it is no function.
    LuaPlus::LuaObject Callback(const char* name) const;
    // Creating a table needs a live Lua state, so this may be used only while a script is
    // attached.
    LuaPlus::LuaObject NewTable() const;
    // A listed game with its "GameOptions" from the current sport info;
    // with players, "teams" and "players" too.
    LuaPlus::LuaObject GameTable(const MESSAGE::GameServerService::GameDescription& game) const;
    LuaPlus::LuaObject GameTable(const MESSAGE::GameServerService::GameDescription& game,
                                 const std::vector<MESSAGE::GameServerService::WaitingRoomPlayer>& players) const;
    // "GameOptions" of `table` from the sport-specific vector.
    void AddSportOptions(LuaPlus::LuaObject& table, const std::vector<std::int32_t>& options) const;
    void StorePlayers(const std::vector<MESSAGE::GameServerService::WaitingRoomPlayer>& players);
    // Calls the callback `name` with `args` when it is a function.
    template <class... A>
    void Call(const char* name, const A&... args) const;
    // "onKicked", or "kicked" when that is no function.
    LuaPlus::LuaObject KickCallback() const;
    // Runs the callbacks of one notification while a script is attached; a
    // script error is reported and ends the notification.
    template <class Body>
    void Notify(Body body) const;
    // Neither the chat client nor the current sport is set by the constructor, so both can still
    // be null when this is wanted.
    void FollowLobbyChat() const;
    // Monitoring code of `info` for the request, then the entered sport's again.
    template <class Request>
    std::uint32_t MonitorSport(const std::string& sportName, Request request);

    // The methods from here on are the entry points for scripts. Arguments come from the stack of
    // L, and by the Lua convention the returned int is the number of results pushed, so a method
    // that gives nothing back returns 0. Scripts may pass too few arguments or values of another
    // type, which a change to one of these methods has to allow for.
    int LuaIsConnected(lua_State* L);
    int LuaDisconnect(lua_State* L);
    int LuaEnter(lua_State* L);
    int LuaLeave(lua_State* L);
    int LuaListFriendlyGames(lua_State* L);
    int LuaListOfficialGames(lua_State* L);
    int LuaListAllGames(lua_State* L);
    int LuaSubscribeToGamesNumber(lua_State* L);
    int LuaSubscribeToGamesMainInformation(lua_State* L);
    int LuaRetrieveGameAdvancedInformation(lua_State* L);
    int LuaRetrieveGameAdvancedInformationWithDest(lua_State* L);
    int LuaCancelAnyGameSubscription(lua_State* L);
    int LuaGetSelectedTeamId(lua_State* L);
    int LuaCancelReservation(lua_State* L);
    int LuaCreateGame(lua_State* L);
    int LuaUpdateGameOptions(lua_State* L);
    int LuaJoinGame(lua_State* L);
    int LuaJoinGameWithPassword(lua_State* L);
    int LuaJoinGameAsSpectator(lua_State* L);
    int LuaLeaveGame(lua_State* L);
    int LuaSendReady(lua_State* L);
    int LuaStartGame(lua_State* L);
    int LuaKickPlayer(lua_State* L);
    int LuaChangeTeam(lua_State* L);
    int LuaChangePosition(lua_State* L);
    int LuaJoinTournament(lua_State* L);
    int LuaReturnedFromGame(lua_State* L);
    int LuaSetCallbacks(lua_State* L);
    int LuaSearchGame(lua_State* L);
    int LuaCancelSearch(lua_State* L);
    int LuaDisconnectFromMonitoring(lua_State* L);
    int LuaGetGameDescription(lua_State* L);
    int LuaSetGameDescription(lua_State* L);
    int LuaConvertSpecificGameOptionsVector(lua_State* L);
    int LuaConnectToArenexServer(lua_State* L);
    int LuaConnectToArenexServerIfNotConnected(lua_State* L);
    int LuaSubscribeTopPlayers(lua_State* L);
    int LuaSubscribeTopGames(lua_State* L);
    int LuaSubscribeMonitoredPlayers(lua_State* L);
    int LuaSubscribePlayer(lua_State* L);
    int LuaGetConfiguration(lua_State* L);

    // A handle into the Lua state rather than plain data: it keeps its table from being collected,
    // and it has to let go before that state closes.
    LuaPlus::LuaObject callbacks;
    // The empty braces set all three bytes to zero, which HasSessionFlags reads as not set.
    std::array<std::uint8_t, 3> sessionFlags{};
    InfoRepository sportInfos;
    // A plain pointer that does not keep its GameInfo alive: the info must stay in place for as
    // long as this points to it.
    GameInfo* currentSportInfo = nullptr;
    CityToGameInfo cityToGameInfo;
    // Stored exactly as SetChatClient receives it, null included. The pointer does not extend the
    // chat client's life, so it has to be replaced or cleared before that client goes away.
    Chat::Client* chatClient = nullptr;
};

} // namespace OnlineFramework
