#pragma once

#include <cstdint>

#include "ghostandreplay/client/ReplayableArborClient.h"
#include "nfw/GameStatisticsConverter.h"

namespace GAF {
class GameInitializer;
}

namespace Sledra {

// The race's statistics, in wire order.
class StatisticsConverter : public NFW::Common::GameStatisticsConverter
{
public:
    ~StatisticsConverter() override;

protected:
    void RegisterStatistics() override;
};

// The race's match client ("Bobsleigh"), replayable from a ghost.
class Network : public GhostAndReplay::Client::ReplayableArborClient
{
public:
    static constexpr std::int32_t kActivity = 9;

    Network();
    ~Network() override;

    // What Connect needs of the engine: its initializer (options, window
    // title) and clock synchroniser.
    void SetOwner(GAF::GameInitializer* initializer, NET::Synchronizer* synchronizer);
    // Once: the hub (offline when it cannot connect), then the match client
    // over its connection.
    void Connect();
    bool IsConnected() const { return GetNetworkInterface() != nullptr; }
    // The base's script event, then the log line.
    void OnConnectionCompleted() override;
    void OnConnectionFailed() override;

    using ReplayableArborClient::RegisterLuaMethods;

private:
    GAF::GameInitializer* initializer = nullptr;
    NET::Synchronizer* clockSynchronizer = nullptr;
};

} // namespace Sledra
