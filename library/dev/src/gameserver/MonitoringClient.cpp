#include "gameserver/MonitoringClient.h"

namespace GameServer {

MonitoringClient::~MonitoringClient() = default;

void MonitoringClient::SetNetworkInterface(NET::NetworkInterface* networkInterface_, std::uint32_t streamId_)
{
    networkInterface = networkInterface_;
    streamId = streamId_;
}

void MonitoringClient::SetServiceCode(const std::string& code)
{
    serviceCode = code.size() <= 2 ? std::string() : "MS" + code.substr(2);
}

std::uint32_t MonitoringClient::Record(RecordedRequest request)
{
    const std::uint32_t number = request.number;
    recorded.push_back(std::move(request));
    return number;
}

RecordedRequest MonitoringClient::NewRequest(std::uint16_t messageId, const std::string& destination)
{
    RecordedRequest request;
    request.messageId = messageId;
    request.destination = destination;
    request.number = ++requestCounter;
    return request;
}

std::uint32_t MonitoringClient::Record(std::uint16_t messageId, std::vector<std::int64_t> values,
                                       const std::string& destination)
{
    RecordedRequest request = NewRequest(messageId, destination);
    request.values = std::move(values);
    return Record(std::move(request));
}

bool MonitoringClient::SubscribeToGamesNumber(const std::string& matchTypeName, bool flag)
{
    RecordedRequest request = NewRequest(73, serviceCode);
    request.text = matchTypeName;
    request.values = {flag};
    Record(std::move(request));
    return true;
}

bool MonitoringClient::SubscribeToGamesMainInformation(std::uint32_t first, std::uint32_t second)
{
    Record(95, {first, second}, serviceCode);
    return true;
}

bool MonitoringClient::RetrieveGameAdvancedInformation(std::uint32_t gameId)
{
    Record(115, {gameId}, serviceCode);
    return true;
}

bool MonitoringClient::RetrieveGameAdvancedInformationWithDest(const std::string& code, std::uint32_t gameId)
{
    Record(115, {gameId}, code);
    return true;
}

void MonitoringClient::CancelAnyGameSubscription()
{
    Record(63, {}, serviceCode);
}

void MonitoringClient::DisconnectFromMonitoring()
{
    if (networkInterface)
        Record(136, {}, serviceCode);
}

std::uint32_t MonitoringClient::SubscribeTopPlayers(bool flag)
{
    return Record(66, {flag}, serviceCode);
}

std::uint32_t MonitoringClient::SubscribeTopGames(bool flag)
{
    return Record(65, {flag}, serviceCode);
}

std::uint32_t MonitoringClient::SubscribeMonitoredPlayers(bool flag)
{
    return Record(69, {flag}, serviceCode);
}

std::uint32_t MonitoringClient::SubscribePlayer(std::uint32_t avatarId, bool flag)
{
    return Record(67, {avatarId, flag}, serviceCode);
}

std::uint32_t MonitoringClient::GetConfiguration()
{
    return Record(68, {}, serviceCode);
}

} // namespace GameServer
