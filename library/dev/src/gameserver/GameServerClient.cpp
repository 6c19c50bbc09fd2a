#include "gameserver/GameServerClient.h"

#include "gameserver/GameServerLog.h"

namespace GameServer {

GameServerClient::~GameServerClient() = default;

void GameServerClient::Initialize(NET::NetworkInterface* networkInterface_, std::uint32_t streamId_)
{
    SetNetworkInterface(networkInterface_, streamId_);
}

bool GameServerClient::Refuse(const char* operation) const
{
    if (connected)
        return false;
    SYS_LOG_ERROR(GetLogger(), "GameServerClient", "%s: not connected", operation);
    return true;
}

std::uint32_t GameServerClient::Lobby(std::uint16_t messageId, std::vector<std::int64_t> values)
{
    return Record(messageId, std::move(values), gameServerCode);
}

void GameServerClient::AdoptCode(const std::string& code)
{
    gameServerCode = code;
    SetServiceCode(code);
}

void GameServerClient::HandleEnterReply(std::uint32_t correlator, const MESSAGE::GameServerService::EnterReply& reply)
{
    connecting = false;
    if (pendingRequest == correlator)
        pendingRequest = 0;
    OnEnterReply(correlator, reply);
}

std::uint32_t GameServerClient::ConnectToGameServer(const MESSAGE::ServiceId& code, bool canSkip)
{
    if (connected && canSkip) {
        SYS_LOG_INFO(GetLogger(), "GameServerClient", "Already connected, no reconnection.");
        return 0;
    }
    if (connected)
        SYS_LOG_INFO(GetLogger(), "GameServerClient", "Already connected. Retrieving avatar information.");
    else if (connecting)
        return 0;
    AdoptCode(code.GetCode());
    connecting = !connected;
    const std::uint32_t number = Lobby(129, {avatarId});
    pendingRequest = number;
    pendingTimeoutMs = kConnectTimeoutMs;
    pendingConnect = true;
    return number;
}

void GameServerClient::DisconnectFromGameServer()
{
    if (!connected) {
        SYS_LOG_ERROR(GetLogger(), "GameServerClient", "Disconnect : You are not connected !!");
        return;
    }
    Lobby(136, {});
    DisconnectFromMonitoring();
    connected = false;
}

std::uint32_t GameServerClient::Enter(const std::string& code)
{
    AdoptCode(code);
    const std::uint32_t number = Lobby(239, {avatarId});
    pendingRequest = number;
    pendingTimeoutMs = kEnterTimeoutMs;
    pendingConnect = false;
    return number;
}

void GameServerClient::HandleScheduledEvent(std::uint32_t)
{
    if (!pendingRequest)
        return;
    const std::uint32_t number = pendingRequest;
    pendingRequest = 0;
    connecting = false;
    // The connect wait has its own notification, and none once connected.
    if (pendingConnect) {
        if (!connected)
            OnConnectTimeout(number);
        return;
    }
    SYS_LOG_WARN(GetLogger(), "GameServerClient", "Timeout Correlator[%u]", number);
    OnRequestTimeout(number);
}

std::uint32_t GameServerClient::Leave()
{
    DisconnectFromMonitoring();
    const std::uint32_t number = Lobby(227, {});
    pendingRequest = number;
    pendingTimeoutMs = kEnterTimeoutMs;
    pendingConnect = false;
    return number;
}

bool GameServerClient::ListGames(std::uint8_t matchType)
{
    if (Refuse("ListGames"))
        return false;
    Lobby(132, {matchType});
    return true;
}

bool GameServerClient::CreateGame(const MESSAGE::GameServerService::GameOptions& options,
                                  const boost::optional<std::string>& password, bool flag, bool checkResources)
{
    if (Refuse("CreateGame"))
        return false;
    RecordedRequest request = NewRequest(130, gameServerCode);
    request.values = {flag, checkResources};
    request.password = password;
    request.options = options;
    Record(std::move(request));
    return true;
}

std::uint32_t GameServerClient::UpdateGameOptions(const MESSAGE::GameServerService::GameOptions& options)
{
    if (Refuse("UpdateGameOptions"))
        return 0;
    RecordedRequest request = NewRequest(18, gameServerCode);
    request.options = options;
    return Record(std::move(request));
}

bool GameServerClient::JoinGame(std::uint32_t gameId, bool official, const std::string& password, bool flag)
{
    if (Refuse("JoinGame"))
        return false;
    RecordedRequest request = NewRequest(131, gameServerCode);
    // Match type, game id, as spectator, flag.
    request.values = {official ? 2 : 1, gameId, false, flag};
    request.password = password;
    Record(std::move(request));
    return true;
}

bool GameServerClient::JoinGameAsSpectator(std::uint8_t matchType, std::uint32_t gameId, const std::string& password)
{
    if (Refuse("JoinGameAsSpectator"))
        return false;
    RecordedRequest request = NewRequest(131, gameServerCode);
    request.values = {matchType, gameId, true, true};
    request.password = password;
    Record(std::move(request));
    return true;
}

bool GameServerClient::LeaveGame()
{
    return !Refuse("LeaveGame") && Lobby(133, {});
}

bool GameServerClient::SendReady(bool ready)
{
    return !Refuse("SendReady") && Lobby(134, {ready});
}

bool GameServerClient::StartGame()
{
    return !Refuse("StartGame") && Lobby(135, {});
}

bool GameServerClient::KickPlayer(std::uint32_t id)
{
    return !Refuse("KickPlayer") && Lobby(138, {id});
}

bool GameServerClient::ChangeTeam(std::uint32_t team)
{
    return !Refuse("ChangeTeam") && Lobby(137, {team, 0});
}

bool GameServerClient::ChangePosition(std::uint32_t position)
{
    return !Refuse("ChangePosition") && Lobby(137, {0, position});
}

bool GameServerClient::JoinTournament(std::uint32_t tournamentId)
{
    return !Refuse("JoinTournament") && Lobby(142, {tournamentId});
}

bool GameServerClient::ReturnedFromGame()
{
    return !Refuse("ReturnedFromGame") && Lobby(143, {});
}

std::uint32_t GameServerClient::GetSelectedTeamId(std::uint32_t number)
{
    return Refuse("GetSelectedTeamId") ? 0 : Lobby(166, {number});
}

std::uint32_t GameServerClient::CancelReservation(std::uint32_t number)
{
    return Refuse("CancelReservation") ? 0 : Lobby(165, {number});
}

std::uint32_t GameServerClient::SearchGame(std::uint32_t number, bool flag, const std::set<std::uint32_t>& ids)
{
    if (Refuse("SearchGame"))
        return 0;
    RecordedRequest request = NewRequest(16, gameServerCode);
    request.values = {number, flag};
    request.ids = ids;
    return Record(std::move(request));
}

std::uint32_t GameServerClient::CancelSearch()
{
    return Refuse("CancelSearch") ? 0 : Lobby(17, {});
}

} // namespace GameServer
