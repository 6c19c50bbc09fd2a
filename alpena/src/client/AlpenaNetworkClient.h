#pragma once

#include <cstdint>
#include <memory>

#include "arbor/src/replay/ReplayableArborClient.h"
#include "arbor/src/replay/ReplayableTimeTrial.h"
#include "library/dev/src/sys/Singleton.h"

class SYS_Option;

namespace OnlineFramework {
class OnlineClient;
}

namespace Alpena {

// The ski race's match client ("Ski", activity 7): a replayable client with
// the ski statistics and the time-trial companions.
// The hub reference Connect takes is the first base: given back only after
// the match client has left the hub's connection.
class NetworkClient : private SYS::SingletonReference<OnlineFramework::OnlineClient>,
                      public GhostAndReplay::Client::ReplayableArborClient
{
public:
    static constexpr std::int32_t kActivity = 7;

    NetworkClient();
    // The time-trial client, then its handler, then the bases.
    ~NetworkClient() override;

    // The engine's last construction step: the handler, then the client.
    void CreateTimeTrialCompanions();
    // Once: the hub's connection, then the match client over it. Nothing
    // when the hub cannot connect.
    void Connect(NET::Synchronizer* synchronizer, SYS_Option& options);

    void RegisterMessageHandlers() override;
    void UnregisterMessageHandlers() override;

    GhostAndReplay::Client::ReplayableTimeTrialClient* GetTimeTrialClient() const { return timeTrialClient.get(); }

protected:
    void RegisterLuaMethods(LuaPlus::LuaObject& table) override;

private:
    std::unique_ptr<GhostAndReplay::Client::ReplayableTimeTrialActionHandler> timeTrialHandler;
    std::unique_ptr<GhostAndReplay::Client::ReplayableTimeTrialClient> timeTrialClient;
};

} // namespace Alpena
