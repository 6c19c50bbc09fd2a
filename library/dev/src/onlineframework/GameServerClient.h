#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "gameserver/GameServerClient.h"
#include "luaplus/LuaObject.h"
#include "onlineframework/CityToGameInfo.h"
#include "onlineframework/InfoRepository.h"

struct lua_State;

namespace Chat {
class Client;
}

namespace OnlineFramework {

class GameInfo;

// The scripts' face of the lobby: the Lua object "Arenex" that drives it,
// the sport selection, the option conversions, and every lobby notification
// turned into a call of a script callback kept in "Arenex".
class GameServerClient : public GameServer::GameServerClient
{
public:
    explicit GameServerClient(std::uint32_t avatarId) : GameServer::GameServerClient(avatarId) {}
    ~GameServerClient() override;

    // The chat client whose lobby destination follows the entered sport.
    void SetChatClient(Chat::Client* client) { chatClient = client; }

    InfoRepository& GetSportInfos() { return sportInfos; }
    GameInfo* GetCurrentSportInfo() const { return currentSportInfo; }
    CityToGameInfo& GetCityToGameInfo() { return cityToGameInfo; }

    // "Arenex" in `parent`, its "__object" this client, the result tables
    // and the methods; it becomes the callback table.
    void RegisterLuaMethods(LuaPlus::LuaObject& parent);
    const LuaPlus::LuaObject& GetLuaObject() const { return callbacks; }
    // The outgoing module's state closes: no callback may reach it.
    void ResetScriptReferences();

    void StoreAvatarInfo(const MESSAGE::GameServerService::AvatarInfo& info);
    void ConvertGameOptionsSpecificToLua(const std::vector<std::int32_t>& options, LuaPlus::LuaObject table) const;

    const std::array<std::uint8_t, 3>& GetSessionFlags() const { return sessionFlags; }
    bool HasSessionFlags() const { return sessionFlags[0] || sessionFlags[1] || sessionFlags[2]; }
    void SetSessionFlags(std::uint8_t first, std::uint8_t second, std::uint8_t third);

    std::uint32_t ConnectToArenexServerCanSkipAvatar(const std::string& sportName, bool canSkip);

    // Notifications.
    void OnGameWatchConfiguration(std::uint32_t number, bool topGames, bool topPlayers, bool monitoredPlayers,
                                  const std::set<std::uint32_t>& players) override;
    void OnGameWatchEventPlayerJoin(const std::string& serviceCode, std::uint32_t gameId, std::uint32_t avatarId,
                                    const std::string& text, bool flag,
                                    const MESSAGE::GameServerService::GameOptions& options,
                                    std::uint32_t numberOfPlayers, bool passwordRequired) override;
    void OnGameWatchEventGameOpen(const std::string& serviceCode,
                                  const MESSAGE::GameServerService::GameOpenEvent& event) override;
    void OnConnected(std::uint32_t number) override;
    void OnNumberOfUsersUpdated(std::uint32_t count) override;
    void OnAvatarInfo(const MESSAGE::GameServerService::AvatarInfo& info) override;
    void OnGameUpdated(const MESSAGE::GameServerService::GameUpdate& update) override;
    void OnKicked(std::uint8_t reason) override;
    void OnGameStarted(std::uint8_t first, std::uint8_t second, std::uint8_t third) override;
    void OnAvatarJoined(const MESSAGE::GameServerService::AvatarInfo& info) override;
    void OnStartGameFailed(std::uint8_t result) override;
    void OnEnterReply(std::uint32_t number, std::uint32_t users,
                      const MESSAGE::GameServerService::AvatarInfo& info) override;

private:
    void RegisterFirstMethods(LuaPlus::LuaObject& table);
    void RegisterSportMethods(LuaPlus::LuaObject& table);
    // The callback of that name, nil when it is no function.
    LuaPlus::LuaObject Callback(const char* name) const;
    LuaPlus::LuaObject NewTable() const;
    // Runs the callbacks of one notification while a script is attached; a
    // script error is reported and ends the notification.
    template <class Body>
    void Notify(Body body) const;
    void FollowLobbyChat() const;
    // Monitoring code of `info` for the request, then the entered sport's again.
    template <class Request>
    std::uint32_t MonitorSport(const std::string& sportName, Request request);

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

    LuaPlus::LuaObject callbacks;
    std::array<std::uint8_t, 3> sessionFlags{};
    InfoRepository sportInfos;
    GameInfo* currentSportInfo = nullptr;
    CityToGameInfo cityToGameInfo;
    Chat::Client* chatClient = nullptr;
};

} // namespace OnlineFramework
