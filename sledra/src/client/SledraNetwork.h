#pragma once

#include <cstdint>

#include "ghostandreplay/client/ReplayableArborClient.h"

namespace GAF {
class GameInitializer;
}

namespace Sledra {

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
    void OnConnectionFailed() override;

    using ReplayableArborClient::RegisterLuaMethods;

private:
    GAF::GameInitializer* initializer = nullptr;
    NET::Synchronizer* clockSynchronizer = nullptr;
};

} // namespace Sledra
