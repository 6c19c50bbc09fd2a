/*
 * Puts the race's match client on the hub's connection and keeps a time-trial client beside it.
 * SetOwner's two pointers are used in Connect, so they count only when set first. Handlers and Lua
 * methods go to the base and then to the time trial, and the connection callbacks add a log line
 * after the base's work.
 */
#include "sledra/src/client/SledraNetwork.h"

#include "sledra/src/common/SledraLog.h"
#include "library/dev/src/gaf/GameInitializer.h"
#include "library/dev/src/lua/GlobalState.h"
#include "library/dev/src/onlineframework/OnlineClient.h"
#include "library/dev/src/sys/Option.h"

namespace Sledra {

StatisticsConverter::~StatisticsConverter() = default;

void StatisticsConverter::RegisterStatistics()
{
    // The order of these calls is the wire order, so inserting or moving one shifts those after
    // it.
    AddStatistic("ChronoInSecs");
    AddStatistic("SteeringTimeInSecs");
    AddStatistic("ActiveBalancingTimeInSecs");
    AddStatistic("NbBorderHits");
    AddStatistic("MaxSpeedKMH");
}

Network::Network() : ReplayableArborClient("Bobsleigh")
{
    SetActivity(kActivity);
    // The match client owns its converter.
    SetGameStatisticsConverter(new StatisticsConverter);
}

Network::~Network() = default;

void Network::SetOwner(GAF::GameInitializer* owner, NET::Synchronizer* synchronizer)
{
    initializer = owner;
    clockSynchronizer = synchronizer;
}

void Network::Connect()
{
    SYS_LOG_INFO(GetLogger(), "Network", "[Network] Connection requested...");
    // With an interface present the call ends before Acquire, so repeating it initializes nothing
    // again.
    if (GetNetworkInterface())
        return;
    OnlineFramework::OnlineClient* const hub = Acquire();
    hub->Initialize();
    if (!hub->Connect())
        SYS_LOG_ERROR(GetLogger(), "Network",
                      "[Network] Connection to platform failed, initializing client anyway (for use in offline mode)");
    SetActivity(kActivity);
    // Used when SetOwner gave no initializer; being static, it stays valid after Connect returns.
    static SYS_Option fallbackOptions;
    SYS_Option& options = initializer ? initializer->GetOptions() : fallbackOptions;
    SportClient::Initialize(kActivity, clockSynchronizer, LUA::GetGlobalState(), options);
}

void Network::RegisterMessageHandlers()
{
    ReplayableArborClient::RegisterMessageHandlers();
    timeTrialClient.RegisterMessageHandlers();
}

void Network::UnregisterMessageHandlers()
{
    ReplayableArborClient::UnregisterMessageHandlers();
    // Without an interface, only the base's part runs.
    if (GetNetworkInterface())
        timeTrialClient.UnregisterMessageHandlers();
}

void Network::RegisterLuaMethods(LuaPlus::LuaObject& table)
{
    ReplayableArborClient::RegisterLuaMethods(table);
    timeTrialClient.RegisterLuaMethods(table);
}

void Network::OnConnectionCompleted()
{
    ReplayableArborClient::OnConnectionCompleted();
    SYS_LOG_INFO(GetLogger(), "Network", "[Network] Connection complete.");
}

void Network::OnConnectionFailed()
{
    ReplayableArborClient::OnConnectionFailed();
    // Null when SetOwner was not called; the failure is still logged then.
    if (initializer)
        initializer->SetWindowTitleSuffix("Offline");
    SYS_LOG_INFO(GetLogger(), "Network", "[Network] Connection failed.");
}

} // namespace Sledra
