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
#include "net/Serializer.h"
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

    // Notifications of the lobby, in their slot order after the monitoring
    // ones; those with a body are the ones a listener may leave alone.
    virtual bool IsConnected() const { return connected; }
    virtual void OnSelectedTeamId(std::uint32_t, const std::uint32_t&) {}
    virtual void OnReply(std::uint32_t, const std::uint32_t&) {}
    virtual void OnConnected(std::uint32_t correlator) = 0;
    virtual void OnConnectTimeout(std::uint32_t correlator) = 0;
    virtual void OnAvatarInfo(const MESSAGE::GameServerService::AvatarInfo& info) = 0;
    virtual void OnAvatarInfoTimeout() = 0;
    virtual void OnNumberOfUsersUpdated(std::uint32_t count) = 0;
    virtual void OnGameListed(const std::vector<MESSAGE::GameServerService::GameDescription>& games) = 0;
    virtual void OnGameAdded(const MESSAGE::GameServerService::GameDescription& game) = 0;
    virtual void OnGameRemoved(std::uint32_t gameId) = 0;
    virtual void OnGameUpdated(std::uint32_t gameId, MESSAGE::GameServerService::GameUpdate update) = 0;
    virtual void OnGameCreated(std::uint32_t gameId, std::uint16_t first, std::uint16_t second) = 0;
    virtual void OnGameCreationFailed(std::int32_t result,
                                      const MESSAGE::GameServerService::AccessDeniedInfo& info) = 0;
    virtual void OnGameJoined(const MESSAGE::GameServerService::GameDescription& game,
                              const std::vector<MESSAGE::GameServerService::WaitingRoomPlayer>& players) = 0;
    virtual void OnGameJoinFailed(std::int32_t result, const MESSAGE::GameServerService::AccessDeniedInfo& info) = 0;
    // The match server's 3-character code and a number.
    virtual void OnGameStarted(const std::string& serviceCode, std::uint32_t number) = 0;
    virtual void OnKicked(std::int32_t, const MESSAGE::GameServerService::AccessDeniedInfo&) {}
    virtual void OnKickedForMissingRequirements(
        const std::vector<MESSAGE::GameServerService::MissingRequirement>& requirements) = 0;
    virtual void OnAvatarJoined(const MESSAGE::GameServerService::WaitingRoomPlayer& player) = 0;
    virtual void OnAvatarLeft(std::uint32_t avatarId, const std::string& text) = 0;
    virtual void OnPlayerChangedTeam(std::uint32_t avatarId, std::uint8_t team) = 0;
    virtual void OnPlayerChangedPosition(std::uint32_t avatarId, std::uint8_t position) = 0;
    virtual void OnNewRoomMaster(std::uint32_t avatarId) = 0;
    virtual void OnGameStateChanged(MESSAGE::GameServerService::GameStateKind state) = 0;
    virtual void OnAvatarReady(std::uint32_t avatarId, bool ready) = 0;
    virtual void OnNumberOfSpectatorsChanged(std::uint16_t count) = 0;
    virtual void OnStartGameSucceeded() = 0;
    virtual void OnStartGameFailed(std::int32_t result) = 0;
    // No reply of this client calls the next four.
    virtual void OnMoveAvatarsSucceeded() = 0;
    virtual void OnMoveAvatarsFailed() = 0;
    virtual void OnKickAvatarSucceeded() = 0;
    virtual void OnKickAvatarFailed() = 0;
    virtual void OnJoinTournamentSucceeded(const std::vector<MESSAGE::GameServerService::WaitingRoomPlayer>& players,
                                           std::int64_t startValue) = 0;
    virtual void OnJoinTournamentFailed(std::int32_t result,
                                        const MESSAGE::GameServerService::AccessDeniedInfo& info) = 0;
    virtual void OnMoveToGame(const MESSAGE::GameServerService::GameDescription& game,
                              const std::vector<MESSAGE::GameServerService::WaitingRoomPlayer>& players) = 0;
    virtual void OnMoveToTournament(const std::vector<MESSAGE::GameServerService::WaitingRoomPlayer>& players) = 0;
    virtual void OnTournamentEnded(const MESSAGE::GameServerService::TournamentEndedInformation& information) = 0;
    virtual void OnTournamentUnterminatedMatches(std::uint16_t first, std::uint16_t second) = 0;
    virtual void OnTournamentNextRoundTimer(std::uint64_t value) = 0;
    virtual void OnTournamentStartRoundTimer(std::uint64_t value) = 0;
    virtual void OnInstantMatchTicketReceived(const MESSAGE::GameServerService::MatchingTicket& ticket) = 0;
    virtual void OnInstantMatchSucceeded(const MESSAGE::GameServerService::MatchingTicket& ticket) = 0;
    virtual void OnInstantMatchFailed(const MESSAGE::GameServerService::MatchingTicket& ticket, std::int32_t result,
                                      const MESSAGE::GameServerService::AccessDeniedInfo& info) = 0;
    virtual void OnNoResult(std::uint32_t, const NET::Empty&) {}
    virtual void OnSearchReply(std::uint32_t, const MESSAGE::GameServerService::SearchReplyInformation&) {}
    virtual void OnSearchAbort(const MESSAGE::GameServerService::SearchAbortMessage&) {}
    virtual void OnSearchCancel(const MESSAGE::GameServerService::SearchCancelMessage&) {}
    virtual void OnSearchInfoUpdated(const std::uint32_t&) {}
    virtual void OnGameOptionsUpdated(std::uint32_t, const MESSAGE::GameServerService::GameOptions&) {}
    // The lobby accepted the entry.
    virtual void OnEnterReply(std::uint32_t, const MESSAGE::GameServerService::EnterReply&) { connected = true; }
    virtual void OnLeaveReply(std::uint32_t) {}
    // What an expired Enter or Leave calls.
    virtual void OnRequestTimeout(std::uint32_t) {}

    // The entry reply as its handler passes it on: the pending time-out
    // ends, then the notification.
    void HandleEnterReply(std::uint32_t correlator, const MESSAGE::GameServerService::EnterReply& reply);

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
    bool pendingConnect = false;
};

} // namespace GameServer
