#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include <boost/optional.hpp>

#include "gameserver/GameServerRecords.h"
#include "msg/ServiceId.h"

namespace NET {
class NetworkInterface;
}

namespace GameServer {

// One request as the lobby would send it: recorded, not yet written to the
// connection. Passwords are kept here and nowhere else (never logged).
struct RecordedRequest
{
    std::uint16_t messageId = 0;
    std::string destination;
    std::uint32_t number = 0;
    std::vector<std::int64_t> values;
    std::string text;
    boost::optional<std::string> password;
    MESSAGE::GameServerService::GameOptions options;
    std::set<std::uint32_t> ids;
};

// The monitoring service of a sport: game watch subscriptions.
class MonitoringClient
{
public:
    MonitoringClient() = default;
    virtual ~MonitoringClient();

    // Notifications of the monitoring service, in their slot order.
    virtual void OnGamesCounted(std::uint32_t count) = 0;
    virtual void OnGameAddedOrRemoved(std::uint32_t number, bool flag) = 0;
    virtual void OnGamesMainInformationReceived(
        const std::vector<MESSAGE::GameServerService::GameListedMainInformation>& games) = 0;
    virtual void OnGameMainInformationUpdated(
        std::uint32_t gameId, const MESSAGE::GameServerService::GameListedMainDynamicInformation& information) = 0;
    virtual void OnGameAdvancedInformationReceived(
        std::uint32_t gameId, const MESSAGE::GameServerService::GameListedAdvancedInformation& information) = 0;
    virtual void OnGameAdvancedInformationUpdated(
        std::uint32_t gameId, const MESSAGE::GameServerService::GameListedAdvancedDynamicInformation& information) = 0;
    virtual void OnGameMonitoringInformationReceived(std::uint32_t gameId,
                                                     const MESSAGE::GameServerService::MatchStatus& status) = 0;
    virtual void OnGameWatchReply(std::uint32_t correlator, const std::uint32_t& value) = 0;
    virtual void OnGameWatchConfiguration(std::uint32_t correlator,
                                          const MESSAGE::GameServerService::GameWatchConfiguration& configuration) = 0;
    virtual void OnGameWatchEventPlayerJoin(const MESSAGE::GameServerService::GameWatchEventPlayerJoin& event) = 0;
    virtual void OnGameWatchEventPlayerLeave(const MESSAGE::GameServerService::GameWatchEventPlayerLeave& event) = 0;
    virtual void OnGameWatchEventGameOpen(const MESSAGE::GameServerService::GameWatchEventGameOpen& event) = 0;
    virtual void OnGameWatchEventGameClose(const MESSAGE::GameServerService::GameWatchEventGameClose& event) = 0;

    void SetNetworkInterface(NET::NetworkInterface* networkInterface, std::uint32_t streamId);
    NET::NetworkInterface* GetNetworkInterface() const { return networkInterface; }
    std::uint32_t GetStreamId() const { return streamId; }

    // "MS" and the code from its third character on; empty for two
    // characters or fewer.
    void SetServiceCode(const std::string& code);
    const std::string& GetServiceCode() const { return serviceCode; }

    bool SubscribeToGamesNumber(const std::string& matchTypeName, bool flag);
    bool SubscribeToGamesMainInformation(std::uint32_t first, std::uint32_t second);
    bool RetrieveGameAdvancedInformation(std::uint32_t gameId);
    bool RetrieveGameAdvancedInformationWithDest(const std::string& serviceCode, std::uint32_t gameId);
    void CancelAnyGameSubscription();
    void DisconnectFromMonitoring();
    std::uint32_t SubscribeTopPlayers(bool flag);
    std::uint32_t SubscribeTopGames(bool flag);
    std::uint32_t SubscribeMonitoredPlayers(bool flag);
    std::uint32_t SubscribePlayer(std::uint32_t avatarId, bool flag);
    std::uint32_t GetConfiguration();

    const std::vector<RecordedRequest>& GetRecordedRequests() const { return recorded; }
    void ClearRecordedRequests() { recorded.clear(); }

protected:
    // The next numbered request to `destination`.
    RecordedRequest NewRequest(std::uint16_t messageId, const std::string& destination);
    std::uint32_t Record(RecordedRequest request);
    std::uint32_t Record(std::uint16_t messageId, std::vector<std::int64_t> values, const std::string& destination);

    NET::NetworkInterface* networkInterface = nullptr;
    std::uint32_t streamId = 0;
    std::string serviceCode;
    std::uint32_t requestCounter = 0;
    std::vector<RecordedRequest> recorded;
};

} // namespace GameServer
