#include "client/SledraNetwork.h"

#include "common/SledraLog.h"
#include "gaf/GameInitializer.h"
#include "lua/GlobalState.h"
#include "onlineframework/OnlineClient.h"
#include "sys/Option.h"

namespace Sledra {

Network::Network() : ReplayableArborClient("Bobsleigh")
{
    SetActivity(kActivity);
}

Network::~Network() = default;

void Network::SetOwner(GAF::GameInitializer* owner, NET::Synchronizer* synchronizer)
{
    initializer = owner;
    clockSynchronizer = synchronizer;
}

void Network::Connect()
{
    if (GetNetworkInterface())
        return;
    OnlineFramework::OnlineClient* hub = OnlineFramework::OnlineClient::PeekInstance();
    if (!hub)
        hub = OnlineFramework::OnlineClient::GetInstance();
    hub->Initialize();
    if (!hub->Connect())
        SYS_LOG_ERROR(GetLogger(), "Network",
                      "[Network] Connection to platform failed, initializing client anyway (for use in offline mode)");
    static SYS_Option fallbackOptions;
    SYS_Option& options = initializer ? initializer->GetOptions() : fallbackOptions;
    SportClient::Initialize(kActivity, clockSynchronizer, LUA::GetGlobalState(), options);
}

void Network::OnConnectionFailed()
{
    if (initializer)
        initializer->SetWindowTitleSuffix("Offline");
    SYS_LOG_INFO(GetLogger(), "Network", "[Network] Connection failed.");
}

} // namespace Sledra
