#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <boost/optional.hpp>

#include "library/dev/src/gameserver/GameServerRecords.h"
#include "library/dev/src/gameserver/MonitoringClient.h"
#include "library/dev/src/msg/ServiceId.h"
#include "library/dev/src/net/Serializer.h"
#include "library/dev/src/net/Timer.h"

namespace NET {
class TimerHandler;
}

namespace GameServer {

class GameServerClient;

// The wait for the server's Connected after a Connect.
class ConnectTimeoutTimer : public NET::Timer
{
public:
    explicit ConnectTimeoutTimer(GameServerClient* client) : client(client) {}
    void HandleScheduledEvent(std::uint32_t timerId) override;

    GameServerClient* const client;
    // 0 when none is scheduled.
    std::uint32_t scheduledId = 0;
    // The pending Connect's correlator, 0 when none.
    std::uint32_t correlator = 0;
};

// The wait for the local avatar's information after Connected.
class AvatarInfoTimeoutTimer : public NET::Timer
{
public:
    explicit AvatarInfoTimeoutTimer(GameServerClient* client) : client(client) {}
    void HandleScheduledEvent(std::uint32_t timerId) override;

    GameServerClient* const client;
    std::uint32_t scheduledId = 0;
};

// The lobby of a sport's game server, a service of the main connection
// addressed by its three-letter code. Requests that need the lobby's
// acceptance are refused while not connected ("<Operation>: not connected"
// where the lobby has a line for it); nothing is queued for later. Replies
// come back through the handlers it registers on the bound interface, which
// must outlive it. Everything runs on the loop thread.
class GameServerClient : public MonitoringClient, public NET::Timer
{
public:
    static constexpr std::uint32_t kRequestTimeoutMs = 10000;
    static constexpr std::uint32_t kConnectTimeoutMs = 15000;
    static constexpr std::uint32_t kAvatarInfoTimeoutMs = 15000;

    explicit GameServerClient(std::uint32_t avatarId);
    ~GameServerClient() override;

    // Binds the main connection, then registers the handlers (once).
    void Initialize(NET::NetworkInterface* networkInterface, std::uint32_t streamId);
    void RegisterHandlers();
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

    std::uint32_t ConnectToGameServer(const MESSAGE::ServiceId& code, bool noReconnect);
    void DisconnectFromGameServer();
    std::uint32_t Enter(const std::string& code);
    std::uint32_t Leave();
    bool ListGames(std::int32_t matchType);
    bool ListFriendlyGames() { return ListGames(MESSAGE::GameServerService::kFriendly); }
    bool ListOfficialGames() { return ListGames(MESSAGE::GameServerService::kOfficial); }
    bool ListAllGames() { return ListGames(MESSAGE::GameServerService::kAllMatchTypes); }
    bool CreateGame(const MESSAGE::GameServerService::GameOptions& options, const boost::optional<std::string>& password,
                    bool flag, bool checkResources);
    std::uint32_t UpdateGameOptions(const MESSAGE::GameServerService::GameOptions& options);
    bool JoinGame(std::uint32_t gameId, bool official, const std::string& password, bool flag);
    bool JoinGameAsSpectator(const std::string& matchTypeName, std::uint32_t gameId, const std::string& password);
    bool LeaveGame();
    bool SendReady(bool ready);
    bool StartGame();
    bool KickPlayer(std::uint32_t avatarId);
    bool ChangeTeam(std::uint8_t team);
    bool ChangePosition(std::uint8_t position);
    bool JoinTournament(std::uint32_t tournamentId);
    bool ReJoinTournament(std::uint32_t tournamentId);
    bool ReturnedFromGame();
    std::uint32_t GetSelectedTeamId(std::uint32_t number);
    std::uint32_t CancelReservation(std::uint32_t number);
    std::uint32_t SearchGame(std::uint32_t number, bool flag, const std::set<std::uint32_t>& ids);
    std::uint32_t CancelSearch();

    // What the reply handlers call. Connected: marks the connection, ends
    // the connect wait, calls OnConnected and starts the avatar wait.
    void ConfirmConnection(std::uint32_t correlator);
    // The avatar's information arrived: connected, the avatar wait ends.
    void ConfirmAvatarInfo();
    // Ends the wait registered for that correlator (the pending Connect's
    // or a request's); nothing when there is none.
    void CancelRequestTimer(std::uint32_t correlator);

    // The request time-outs of Enter and Leave.
    void HandleScheduledEvent(std::uint32_t timerId) override;

    // The game-server correlator last given; 0 before the first.
    std::uint32_t GetCorrelator() const { return correlatorCounter; }
    bool IsConnectPending() const { return connectTimer.scheduledId != 0; }
    bool IsAvatarInfoPending() const { return avatarInfoTimer.scheduledId != 0; }
    std::size_t CountPendingRequests() const { return requestTimers.size(); }

    // Replies whose handler is a member: a decoded T handed to an operation.
    template <class T>
    class MessageHandler;
    // The same with the correlator, whose wait ends first.
    template <class T>
    class MessageHandler2;

protected:
    void SetConnected(bool value) { connected = value; }

private:
    friend class ConnectTimeoutTimer;
    friend class AvatarInfoTimeoutTimer;

    bool Refuse(const char* operation) const;
    // Sends to the lobby's code; with the next correlator when `correlated`
    // (returned), else 1 for sent. 0 when unbound.
    std::uint32_t Send(std::uint8_t type, const NET::Data& body, bool correlated, bool reliable = false);
    void AdoptCode(const std::string& code);
    void ArmRequestTimer(std::uint32_t correlator);
    void StopConnectTimer();
    void OnLeaveReplyOf(std::uint32_t correlator, const NET::Empty&) { OnLeaveReply(correlator); }
    void ConnectTimedOut(std::uint32_t timerId);
    void AvatarInfoTimedOut(std::uint32_t timerId);

    std::string gameServerCode;
    bool connected = false;
    bool handlersRegistered = false;
    std::uint32_t avatarId;
    std::uint32_t connectTimeoutMs = kConnectTimeoutMs;
    ConnectTimeoutTimer connectTimer;
    std::uint32_t avatarInfoTimeoutMs = kAvatarInfoTimeoutMs;
    AvatarInfoTimeoutTimer avatarInfoTimer;
    std::uint32_t correlatorCounter = 0;
    std::uint32_t currentGameId = 0;
    std::map<std::uint32_t, std::uint32_t> requestTimers;
    // Made on the bound interface's reactor; destroyed first, it cancels
    // every timer still scheduled.
    std::unique_ptr<NET::TimerHandler> timerHandler;
    std::vector<std::uint8_t> registeredCodes;
};

} // namespace GameServer
