#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "library/dev/src/gameserver/GameServerRecords.h"
#include "library/dev/src/net/Data.h"

namespace NET {
class NetworkInterface;
}

namespace GameServer {

// The monitoring service of a sport ("MS" and the lobby code's third
// character): game-watch subscriptions and the lobby's game counts and
// details. Requests are sent without a connection check; before an interface
// is bound they are refused with an ERROR.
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

    // The monitoring correlator last given; 0 before the first.
    std::uint32_t GetMonitoringCorrelator() const { return correlatorCounter; }

protected:
    // Registers the monitoring replies' handlers on the bound interface.
    void RegisterMonitoringHandlers();
    // One request to `code` (its first three characters, flag 0x10), with
    // that correlator (flag 0x40) unless it is 0; `reliable` keeps it with
    // the retransmitter until answered. False without an interface.
    bool PushRequest(const std::string& code, std::uint8_t type, const NET::Data& body, std::uint32_t correlator,
                     bool reliable = false);
    // False with an ERROR "<operation>: no connection bound" when unbound.
    bool IsBound(const char* operation) const;

private:
    std::uint32_t PushMonitoringRequest(const char* operation, std::uint8_t type, const NET::Data& body);

    NET::NetworkInterface* networkInterface = nullptr;
    std::string serviceCode;
    std::uint32_t streamId = 0;
    std::uint32_t correlatorCounter = 0;
    std::vector<std::uint8_t> monitoringCodes;
};

} // namespace GameServer
