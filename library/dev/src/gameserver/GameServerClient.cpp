/*
 * Turns lobby operations into requests on a network interface and keeps track of the waits that
 * some of them start. Initialize binds the interface, makes the timer handler and registers reply
 * handlers that point back to this client; the operations then go out through Send, which numbers
 * a request when its reply must be matched. Enter and Leave keep a timer per correlator, while
 * connecting and avatar information have a timer object each. CancelRequestTimer and the two
 * Confirm methods end these waits, and an expiry leads to the matching timeout callback.
 */
#include "library/dev/src/gameserver/GameServerClient.h"

#include "library/dev/src/gameserver/GameServerLog.h"
#include "library/dev/src/gameserver/LobbyMessages.h"
#include "library/dev/src/gameserver/LobbyReplyHandlers.h"
#include "library/dev/src/gameserver/RequestBody.h"
#include "library/dev/src/net/NetworkInterface.h"
#include "library/dev/src/net/Timer.h"

namespace GameServer {

using MESSAGE::GameServerService::CreateGameMessage;
using MESSAGE::GameServerService::EnterReply;
using MESSAGE::GameServerService::GameOptions;
using MESSAGE::GameServerService::MatchTypeFromName;
using MESSAGE::GameServerService::SearchAbortMessage;
using MESSAGE::GameServerService::SearchCancelMessage;
using MESSAGE::GameServerService::kAllMatchTypes;
using MESSAGE::GameServerService::kFriendly;
using MESSAGE::GameServerService::kOfficial;

// The timer objects receive the client they call back on expiry. Nothing can be scheduled before
// Initialize has made a timer handler.
GameServerClient::GameServerClient(std::uint32_t avatarId)
    : avatarId(avatarId)
    , connectTimer(this)
    , avatarInfoTimer(this)
{
}

GameServerClient::~GameServerClient()
{
    // The handlers point here; the interface outlives the client.
    if (NET::NetworkInterface* const bound = GetNetworkInterface())
        for (const std::uint8_t code : registeredCodes)
            bound->RemoveMessageHandler(code);
    // The pending waits go with the handler, so none can call back into a client being destroyed.
    timerHandler.reset();
    requestTimers.clear();
}

void GameServerClient::Initialize(NET::NetworkInterface* networkInterface, std::uint32_t streamId)
{
    SetNetworkInterface(networkInterface, streamId);
    // A timer handler cannot be rebound: a new one on the interface; the old
    // one's waits go with it.
    timerHandler.reset();
    // Ids from the dropped handler mean nothing to the new one. Left set, they would make
    // ConnectToGameServer see an attempt still pending and keep ConfirmConnection from starting
    // the avatar information wait.
    connectTimer.scheduledId = 0;
    connectTimer.correlator = 0;
    avatarInfoTimer.scheduledId = 0;
    requestTimers.clear();
    // Without an interface the handler stays empty, which is why the confirm and cancel methods
    // test it before use.
    if (networkInterface)
        timerHandler = std::make_unique<NET::TimerHandler>(networkInterface);
    RegisterHandlers();
}

void GameServerClient::RegisterHandlers()
{
    NET::NetworkInterface* const bound = GetNetworkInterface();
    // Without an interface nothing is marked as registered, so a later call can still do the work.
    // Once done, it is not repeated.
    if (handlersRegistered || !bound)
        return;
    RegisterMonitoringHandlers();
    auto add = [&](NET::MessageHandler* handler) {
        // The destructor goes through these codes to take the handlers off the interface.
        registeredCodes.push_back(handler->GetType());
        bound->AddMessageHandler(handler);
    };
    add(new MatchingResultHandler(bound, Lobby::kInstantMatch, 0, this));
    add(new CreateGameResultHandler(bound, Lobby::kCreateGameResult, 0, this));
    add(new GameReadyHandler(bound, Lobby::kGameReady, 0, this));
    add(new JoinResultHandler(bound, Lobby::kJoinGameResult, 0, this));
    add(new GameListHandler(bound, Lobby::kGameList, 1, this));
    add(new UpdateGameListHandler(bound, Lobby::kUpdateGameList, 0, this));
    add(new UpdateWaitingRoomHandler(bound, Lobby::kUpdateWaitingRoom, 0, this));
    add(new StartGameResultHandler(bound, Lobby::kStartGameResult, 0, this));
    add(new NumberOfUsersHandler(bound, Lobby::kNumberOfUsers, 0, this));
    add(new KickedHandler(bound, Lobby::kKicked, 0, this));
    add(new ConnectedHandler(bound, Lobby::kConnected, 1, this));
    add(new AvatarInfoHandler(bound, Lobby::kAvatarInformation, 0, this));
    add(new MoveToGameHandler(bound, Lobby::kMoveToGame, 0, this));
    add(new MoveToTournamentHandler(bound, Lobby::kMoveToTournament, 0, this));
    add(new MatchingTicketHandler(bound, Lobby::kMatchingTicket, 0, this));
    add(new ReplyHandler(bound, Lobby::kReply, 0, this));
    add(new TeamIdHandler(bound, Lobby::kGetSelectedTeamId, 0, this));
    add(new GameOptionsUpdatedHandler(bound, Lobby::kGameOptionsUpdated, 0, this));
    add(new JoinTournamentResultHandler(bound, Lobby::kJoinTournamentResult, 0, this));
    add(new TournamentEndedHandler(bound, Lobby::kTournamentEnded, 1, this));
    add(new UpdateTournamentStatusHandler(bound, Lobby::kUpdateTournamentStatus, 0, this));
    add(new SearchInfoUpdatedHandler(bound, Lobby::kSearchInfoUpdated, 0, this));
    add(new SearchReplyMessageHandler(bound, Lobby::kSearchReply, 0, this));
    add(new NoResultMessageHandler(bound, Lobby::kNoResult, 0, this));
    add(new MessageHandler<SearchCancelMessage>(bound, Lobby::kSearchCancel, this, &GameServerClient::OnSearchCancel));
    add(new MessageHandler<SearchAbortMessage>(bound, Lobby::kSearchAbort, this, &GameServerClient::OnSearchAbort));
    add(new MessageHandler2<NET::Empty>(bound, Lobby::kLeave, this, &GameServerClient::OnLeaveReplyOf));
    add(new MessageHandler2<EnterReply>(bound, Lobby::kEnter, this, &GameServerClient::OnEnterReply));
    handlersRegistered = true;
}

// True means that the caller must stop. A null operation refuses without logging, for calls where
// being unconnected is not worth an error.
bool GameServerClient::Refuse(const char* operation) const
{
    if (IsConnected())
        return false;
    if (operation)
        SYS_LOG_ERROR(GetLogger(), "GameServerClient", "%s: not connected", operation);
    return true;
}

// Returns 0 when there is no interface. A correlated request returns its new number; an
// uncorrelated one returns 1, which only means that it was passed on and must not be used as a
// correlator.
std::uint32_t GameServerClient::Send(std::uint8_t type, const NET::Data& body, bool correlated, bool reliable)
{
    if (!GetNetworkInterface())
        return 0;
    // An uncorrelated request carries 0 and uses up no number. CancelRequestTimer relies on 0
    // standing for no correlator.
    const std::uint32_t correlator = correlated ? ++correlatorCounter : 0;
    PushRequest(gameServerCode, type, body, correlator, reliable);
    return correlated ? correlator : 1;
}

// Keeps at most the first three characters: "ABCDE" becomes "ABC", while "AB" or an empty code
// stays as it is. Must run before Send, which addresses the request with the stored code.
void GameServerClient::AdoptCode(const std::string& code)
{
    gameServerCode = code.substr(0, 3);
    SetServiceCode(gameServerCode);
}

// The timer handler must exist; Enter and Leave test IsBound first. If no timer could be
// scheduled, nothing is stored and the request simply has no timeout.
void GameServerClient::ArmRequestTimer(std::uint32_t correlator)
{
    const std::uint32_t timerId = timerHandler->ScheduleTimer(this, kRequestTimeoutMs);
    if (timerId)
        requestTimers[correlator] = timerId;
}

// Returns the correlator of the request, or 0 when none was sent. An already connected client
// sends again unless noReconnect is set, to fetch the avatar information.
std::uint32_t GameServerClient::ConnectToGameServer(const MESSAGE::ServiceId& code, bool noReconnect)
{
    if (IsConnected()) {
        if (noReconnect) {
            SYS_LOG_DEBUG(GetLogger(), "GameServerClient", "Already connected, no reconnection.");
            return 0;
        }
        SYS_LOG_DEBUG(GetLogger(), "GameServerClient", "Already connected. Retrieving avatar information.");
    }
    // One attempt at a time: a second would overwrite the timer id and correlator of the first.
    if (connectTimer.scheduledId)
        return 0;
    NET::NetworkInterface* const bound = GetNetworkInterface();
    if (!IsBound("ConnectToGameServer"))
        return 0;
    AdoptCode(code.GetCode());
    // Re-sent until acknowledged, ten tries at most.
    bound->StartRetransmitter();
    bound->RaiseRetransmitterRetryLimit();
    const std::uint32_t correlator = Send(Lobby::kConnect, RequestBody(0, avatarId), true, true);
    // The pair is kept outside requestTimers, so CancelRequestTimer compares the connect
    // correlator before it searches the map.
    connectTimer.scheduledId = timerHandler->ScheduleTimer(&connectTimer, connectTimeoutMs);
    connectTimer.correlator = correlator;
    return correlator;
}

void GameServerClient::DisconnectFromGameServer()
{
    if (!IsConnected()) {
        SYS_LOG_ERROR(GetLogger(), "GameServerClient", "Disconnect : You are not connected !!");
        return;
    }
    // No reply is awaited: the request is uncorrelated and the client counts as disconnected at
    // once.
    Send(Lobby::kDisconnect, RequestBody(0), false);
    DisconnectFromMonitoring();
    connected = false;
}

// Needs a bound interface but no confirmed connection, unlike the game operations below. The
// correlator returned is also the key of the timeout.
std::uint32_t GameServerClient::Enter(const std::string& code)
{
    if (!IsBound("Enter"))
        return 0;
    AdoptCode(code);
    const std::uint32_t correlator = Send(Lobby::kEnter, RequestBody(0, avatarId), true);
    ArmRequestTimer(correlator);
    return correlator;
}

std::uint32_t GameServerClient::Leave()
{
    if (!IsBound("Leave"))
        return 0;
    // Monitoring ends before the request goes out and does not wait for the reply.
    DisconnectFromMonitoring();
    const std::uint32_t correlator = Send(Lobby::kLeave, NET::Data(), true);
    ArmRequestTimer(correlator);
    return correlator;
}

bool GameServerClient::ListGames(std::int32_t matchType)
{
    if (Refuse(nullptr))
        return false;
    // Written field by field, version first, because WriteOrFallback works on the archive itself.
    NET::Serializer::OArchive ar;
    NET::Serializer::WriteVersion(0, ar);
    WriteOrFallback(ar, matchType, std::int32_t(kFriendly));
    return Send(Lobby::kListGames, NET::Serializer::GetData(ar), false) != 0;
}

// True only says that the request was passed on; the server's result arrives later as a message of
// its own.
bool GameServerClient::CreateGame(const GameOptions& options, const boost::optional<std::string>& password, bool flag,
                                  bool checkResources)
{
    if (Refuse("CreateGame"))
        return false;
    CreateGameMessage message;
    message.options = options;
    message.password = password;
    message.flag = flag;
    message.checkResources = checkResources;
    return Send(Lobby::kCreateGame, RequestBody(CreateGameMessage::kVersion, message), false) != 0;
}

// The correlator lets the caller match the reply, but no timer is armed, so a missing reply brings
// no timeout callback.
std::uint32_t GameServerClient::UpdateGameOptions(const GameOptions& options)
{
    if (Refuse("UpdateGameOptions"))
        return 0;
    return Send(Lobby::kUpdateGameOptions, RequestBody(6, options), true);
}

bool GameServerClient::JoinGame(std::uint32_t gameId, bool official, const std::string& password, bool flag)
{
    if (Refuse("JoinGame"))
        return false;
    const std::int32_t matchType = official ? kOfficial : kFriendly;
    // The fields after the version are game id, password, spectator, match type and flag.
    // JoinGame(7, true, "", false) sends 7, "", false, kOfficial, false.
    return Send(Lobby::kJoinGame, RequestBody(1, gameId, password, false, matchType, flag), false) != 0;
}

bool GameServerClient::JoinGameAsSpectator(const std::string& matchTypeName, std::uint32_t gameId,
                                           const std::string& password)
{
    if (Refuse("JoinGameAsSpectator"))
        return false;
    const std::int32_t matchType = MatchTypeFromName(matchTypeName);
    // The same request as JoinGame, with the spectator field true and the last flag fixed to true.
    return Send(Lobby::kJoinGame, RequestBody(1, gameId, password, true, matchType, true), false) != 0;
}

bool GameServerClient::LeaveGame()
{
    // The game id is cleared only after the request was passed on; a refused or failed call leaves
    // it unchanged.
    if (Refuse("LeaveGame") || !Send(Lobby::kLeaveGame, RequestBody(0), false))
        return false;
    currentGameId = 0;
    return true;
}

bool GameServerClient::SendReady(bool ready)
{
    if (Refuse("SendReady"))
        return false;
    NET::Serializer::OArchive ar;
    NET::Serializer::WriteVersion(0, ar);
    WriteOrFallback(ar, ready, true);
    return Send(Lobby::kPlayerReady, NET::Serializer::GetData(ar), false) != 0;
}

bool GameServerClient::StartGame()
{
    // Send's number becomes a bool here: 1 gives true and 0, for no interface, gives false.
    return !Refuse("StartGame") && Send(Lobby::kStartGame, RequestBody(0), false);
}

bool GameServerClient::KickPlayer(std::uint32_t id)
{
    return !Refuse(nullptr) && Send(Lobby::kKickPlayer, RequestBody(0, id, std::string()), false);
}

bool GameServerClient::ChangeTeam(std::uint8_t team)
{
    // The byte the kind does not name carries 0.
    return !Refuse(nullptr) && Send(Lobby::kChangeTeam, RequestBody(0, std::int32_t(0), team, std::uint8_t(0)), false);
}

bool GameServerClient::ChangePosition(std::uint8_t position)
{
    // Shares its message with ChangeTeam; the first number after the version is the kind.
    // ChangeTeam(2) sends 0, 2, 0 and ChangePosition(3) sends 1, 0, 3.
    return !Refuse(nullptr) && Send(Lobby::kChangeTeam, RequestBody(0, std::int32_t(1), std::uint8_t(0), position), false);
}

bool GameServerClient::JoinTournament(std::uint32_t tournamentId)
{
    return !Refuse("JoinTournament") && Send(Lobby::kJoinTournament, RequestBody(0, tournamentId), false);
}

bool GameServerClient::ReJoinTournament(std::uint32_t tournamentId)
{
    return !Refuse("ReJoinTournament") && Send(Lobby::kReJoinTournament, RequestBody(0, tournamentId), false);
}

bool GameServerClient::ReturnedFromGame()
{
    return !Refuse(nullptr) && Send(Lobby::kReturnedFromGame, RequestBody(0), false);
}

std::uint32_t GameServerClient::GetSelectedTeamId(std::uint32_t number)
{
    // A query that needs only a bound interface; 0 means that nothing was sent. No timer is armed
    // for the correlator.
    return IsBound("GetSelectedTeamId") ? Send(Lobby::kGetSelectedTeamId, RequestBody(0, number), true) : 0;
}

std::uint32_t GameServerClient::CancelReservation(std::uint32_t number)
{
    return IsBound("CancelReservation") ? Send(Lobby::kCancelReservation, RequestBody(0, number), true) : 0;
}

std::uint32_t GameServerClient::SearchGame(std::uint32_t number, bool flag, const std::set<std::uint32_t>& ids)
{
    if (Refuse(nullptr))
        return 0;
    return Send(Lobby::kSearchGame, RequestBody(1, number, flag, ids), true);
}

std::uint32_t GameServerClient::CancelSearch()
{
    // The body is wholly empty, as for Leave, without even a version.
    return Refuse(nullptr) ? 0 : Send(Lobby::kCancelSearch, NET::Data(), true);
}

// Harmless when no wait is running. A set id implies a timer handler, because Initialize clears
// the id whenever it replaces the handler.
void GameServerClient::StopConnectTimer()
{
    if (connectTimer.scheduledId)
        timerHandler->CancelTimer(connectTimer.scheduledId);
    connectTimer.scheduledId = 0;
    // Cleared with the id, so that a later CancelRequestTimer cannot take an old correlator for a
    // running attempt.
    connectTimer.correlator = 0;
}

void GameServerClient::ConfirmConnection(std::uint32_t correlator)
{
    // The flag is set and the connect wait ended before the callback runs, so code called from
    // there finds the connection already established.
    connected = true;
    StopConnectTimer();
    OnConnected(correlator);
    // A repeated confirmation does not start a second wait while one is running.
    if (!avatarInfoTimer.scheduledId && timerHandler)
        avatarInfoTimer.scheduledId = timerHandler->ScheduleTimer(&avatarInfoTimer, avatarInfoTimeoutMs);
}

// Avatar information also proves the connection. The connect timer is left running here; if it
// expires, ConnectTimedOut finds the flag set and reports nothing.
void GameServerClient::ConfirmAvatarInfo()
{
    connected = true;
    if (avatarInfoTimer.scheduledId && timerHandler)
        timerHandler->CancelTimer(avatarInfoTimer.scheduledId);
    avatarInfoTimer.scheduledId = 0;
}

void GameServerClient::CancelRequestTimer(std::uint32_t correlator)
{
    // An idle connect timer also holds correlator 0, so without this test a 0 would match it
    // below.
    if (!correlator)
        return;
    if (correlator == connectTimer.correlator) {
        StopConnectTimer();
        return;
    }
    const auto found = requestTimers.find(correlator);
    // A correlator with no entry is ignored, for example when its timeout has already fired or no
    // timer was armed for it.
    if (found == requestTimers.end())
        return;
    if (timerHandler)
        timerHandler->CancelTimer(found->second);
    requestTimers.erase(found);
}

// The map is keyed by correlator, so the timer id has to be searched for: with 5 mapped to timer
// 42, expiry of 42 reports correlator 5. An id that is not found is ignored.
void GameServerClient::HandleScheduledEvent(std::uint32_t timerId)
{
    for (auto entry = requestTimers.begin(); entry != requestTimers.end(); ++entry) {
        if (entry->second != timerId)
            continue;
        // Copied first, since erasing the entry invalidates the iterator; the loop must also
        // return instead of advancing it.
        const std::uint32_t correlator = entry->first;
        // Gone before the listener runs: it may send again.
        requestTimers.erase(entry);
        SYS_LOG_WARN(GetLogger(), "GameServerClient", "Timeout Correlator[%u]", correlator);
        OnRequestTimeout(correlator);
        return;
    }
}

void GameServerClient::ConnectTimedOut(std::uint32_t timerId)
{
    // An expiry from an attempt that was stopped or replaced no longer matches and is dropped.
    if (timerId != connectTimer.scheduledId)
        return;
    // Both values are cleared before the callback, so it may call ConnectToGameServer again
    // without being turned away as pending.
    connectTimer.scheduledId = 0;
    const std::uint32_t correlator = connectTimer.correlator;
    connectTimer.correlator = 0;
    if (!connected)
        OnConnectTimeout(correlator);
}

void GameServerClient::AvatarInfoTimedOut(std::uint32_t timerId)
{
    if (timerId != avatarInfoTimer.scheduledId)
        return;
    // Cleared before the callback, so that a new confirmation can start another wait.
    avatarInfoTimer.scheduledId = 0;
    OnAvatarInfoTimeout();
}

// Having its own timer object tells this expiry apart from those of ordinary requests, which
// arrive at the client itself and are looked up in requestTimers.
void ConnectTimeoutTimer::HandleScheduledEvent(std::uint32_t timerId)
{
    client->ConnectTimedOut(timerId);
}

void AvatarInfoTimeoutTimer::HandleScheduledEvent(std::uint32_t timerId)
{
    client->AvatarInfoTimedOut(timerId);
}

} // namespace GameServer
