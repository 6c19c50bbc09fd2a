/*
 * Runs the ski race's match client over the shared online hub and passes handler and Lua
 * registration on to the time-trial client. The companions are made separately, and until then
 * those calls serve the base client alone. Connecting brings up the hub first, then the activity,
 * then the match client.
 */
#include "alpena/src/client/AlpenaNetworkClient.h"

#include "alpena/src/common/StatisticsConverter.h"
#include "library/dev/src/lua/GlobalState.h"
#include "library/dev/src/onlineframework/OnlineClient.h"

namespace Alpena {

NetworkClient::NetworkClient() : ReplayableArborClient("Ski")
{
    // The match client owns its converter.
    SetGameStatisticsConverter(new Common::StatisticsConverter);
}

NetworkClient::~NetworkClient()
{
    timeTrialClient.reset();
    timeTrialHandler.reset();
}

void NetworkClient::CreateTimeTrialCompanions()
{
    timeTrialHandler = std::make_unique<GhostAndReplay::Client::ReplayableTimeTrialActionHandler>(this);
    // The client is given a raw pointer to the handler, so the handler must exist first and go
    // last.
    timeTrialClient =
        std::make_unique<GhostAndReplay::Client::ReplayableTimeTrialClient>(this, timeTrialHandler.get());
}

void NetworkClient::Connect(NET::Synchronizer* synchronizer, SYS_Option& options)
{
    if (IsConnected())
        return;
    OnlineFramework::OnlineClient* const hub = Acquire();
    hub->Initialize();
    if (!hub->Connect())
        return;
    SetActivity(kActivity);
    SportClient::Initialize(kActivity, synchronizer, LUA::GetGlobalState(), options);
}

void NetworkClient::RegisterMessageHandlers()
{
    ReplayableArborClient::RegisterMessageHandlers();
    if (timeTrialClient)
        timeTrialClient->RegisterMessageHandlers();
}

void NetworkClient::UnregisterMessageHandlers()
{
    ReplayableArborClient::UnregisterMessageHandlers();
    // Unregistering needs a live network interface as well as a companion; registering asks for
    // the companion alone.
    if (timeTrialClient && GetNetworkInterface())
        timeTrialClient->UnregisterMessageHandlers();
}

void NetworkClient::RegisterLuaMethods(LuaPlus::LuaObject& table)
{
    ReplayableArborClient::RegisterLuaMethods(table);
    if (timeTrialClient)
        timeTrialClient->RegisterLuaMethods(table);
}

} // namespace Alpena
