#pragma once

#include <array>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include <boost/optional.hpp>

#include "gameserver/GameServerRecords.h"
#include "gameserver/MonitoringClient.h"
#include "msg/ServiceId.h"
#include "net/Timer.h"

namespace GameServer {

// The lobby of a sport's game server on the main connection. Requests that
// need the lobby's acceptance are refused with "<Operation>: not connected".
// Notifications are virtual with empty bodies; the script-facing client
// overrides them.
class GameServerClient : public MonitoringClient, public NET::Timer
{
public:
    static constexpr std::uint64_t kEnterTimeoutMs = 10000;
    static constexpr std::uint64_t kConnectTimeoutMs = 15000;

    explicit GameServerClient(std::uint32_t avatarId) : avatarId(avatarId) {}
    ~GameServerClient() override;

    void Initialize(NET::NetworkInterface* networkInterface, std::uint32_t streamId);
    void SetAvatarId(std::uint32_t id) { avatarId = id; }
    std::uint32_t GetAvatarId() const { return avatarId; }
    const std::string& GetGameServerCode() const { return gameServerCode; }
    std::uint32_t GetCurrentGameId() const { return currentGameId; }
    void SetCurrentGameId(std::uint32_t id) { currentGameId = id; }

    // Notifications.
    virtual void OnGameWatchConfiguration(std::uint32_t, bool, bool, bool, const std::set<std::uint32_t>&) {}
    virtual void OnGameWatchEventPlayerJoin(const std::string&, std::uint32_t, std::uint32_t, const std::string&, bool,
                                            const MESSAGE::GameServerService::GameOptions&, std::uint32_t, bool)
    {
    }
    virtual void OnGameWatchEventGameOpen(const std::string&, const MESSAGE::GameServerService::GameOpenEvent&) {}
    virtual bool IsConnected() const { return connected; }
    virtual void OnConnected(std::uint32_t) {}
    virtual void OnNumberOfUsersUpdated(std::uint32_t) {}
    virtual void OnAvatarInfo(const MESSAGE::GameServerService::AvatarInfo&) {}
    virtual void OnGameUpdated(const MESSAGE::GameServerService::GameUpdate&) {}
    virtual void OnKicked(std::uint8_t) {}
    virtual void OnGameStarted(std::uint8_t, std::uint8_t, std::uint8_t) {}
    virtual void OnAvatarJoined(const MESSAGE::GameServerService::AvatarInfo&) {}
    virtual void OnStartGameFailed(std::uint8_t) {}
    // The lobby accepted the entry: connected first, then the notification.
    void HandleEnterReply(std::uint32_t number, std::uint32_t users, const MESSAGE::GameServerService::AvatarInfo& info);
    virtual void OnEnterReply(std::uint32_t, std::uint32_t, const MESSAGE::GameServerService::AvatarInfo&) {}
    // The last slot: what an expired entry request calls.
    virtual void OnRequestTimeout(std::uint32_t) {}

    std::uint32_t ConnectToGameServer(const MESSAGE::ServiceId& code, bool canSkip);
    void DisconnectFromGameServer();
    std::uint32_t Enter(const std::string& code);
    std::uint32_t Leave();
    bool ListGames(std::uint8_t matchType);
    bool CreateGame(const MESSAGE::GameServerService::GameOptions& options, const boost::optional<std::string>& password,
                    bool flag, bool checkResources);
    std::uint32_t UpdateGameOptions(const MESSAGE::GameServerService::GameOptions& options);
    bool JoinGame(std::uint32_t gameId, bool official, const std::string& password, bool flag);
    bool JoinGameAsSpectator(std::uint8_t matchType, std::uint32_t gameId, const std::string& password);
    bool LeaveGame();
    bool SendReady(bool ready);
    bool StartGame();
    bool KickPlayer(std::uint32_t avatarId);
    bool ChangeTeam(std::uint32_t team);
    bool ChangePosition(std::uint32_t position);
    bool JoinTournament(std::uint32_t tournamentId);
    bool ReturnedFromGame();
    std::uint32_t GetSelectedTeamId(std::uint32_t number);
    std::uint32_t CancelReservation(std::uint32_t number);
    std::uint32_t SearchGame(std::uint32_t number, bool flag, const std::set<std::uint32_t>& ids);
    std::uint32_t CancelSearch();

    // The pending numbered request and its time-out (armed, not scheduled
    // in this form); expiry through HandleScheduledEvent.
    std::uint32_t GetPendingRequest() const { return pendingRequest; }
    std::uint64_t GetPendingTimeoutMs() const { return pendingTimeoutMs; }
    void HandleScheduledEvent(std::uint32_t timerId) override;

protected:
    void SetConnected(bool value) { connected = value; }

private:
    bool Refuse(const char* operation) const;
    std::uint32_t Lobby(std::uint16_t messageId, std::vector<std::int64_t> values);
    void AdoptCode(const std::string& code);

    std::uint32_t avatarId;
    std::string gameServerCode;
    std::uint32_t currentGameId = 0;
    bool connected = false;
    bool connecting = false;
    std::uint32_t pendingRequest = 0;
    std::uint64_t pendingTimeoutMs = 0;
};

} // namespace GameServer
