#pragma once

#include <cstdint>

#include "arbor/src/replay/ReplayableArborClient.h"
#include "arbor/src/replay/ReplayableTimeTrial.h"
#include "library/dev/src/nfw/GameStatisticsConverter.h"
#include "library/dev/src/sys/Singleton.h"

namespace OnlineFramework {
class OnlineClient;
}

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
// The hub reference Connect takes is the first base: given back only after
// the match client has left the hub's connection.
class Network : private SYS::SingletonReference<OnlineFramework::OnlineClient>,
                public GhostAndReplay::Client::ReplayableArborClient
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

    // GameEngine.Network.TimeTrial after the inherited methods.
    void RegisterLuaMethods(LuaPlus::LuaObject& table) override;
    // The time-trial handlers beside the match ones.
    void RegisterMessageHandlers() override;
    void UnregisterMessageHandlers() override;
    GhostAndReplay::Client::ReplayableTimeTrialClient& GetTimeTrialClient() { return timeTrialClient; }

private:
    // A time trial against a ghost records and replays its trial messages too.
    GhostAndReplay::Client::ReplayableTimeTrialActionHandler timeTrialHandler{this};
    GhostAndReplay::Client::ReplayableTimeTrialClient timeTrialClient{this, &timeTrialHandler};
    GAF::GameInitializer* initializer = nullptr;
    NET::Synchronizer* clockSynchronizer = nullptr;
};

} // namespace Sledra
