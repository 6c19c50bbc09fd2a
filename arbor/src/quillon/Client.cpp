/*
 * Connects the city's embedded services to the online hub and passes the hub's events on to them.
 * The hub is looked up at each use, and without one the steps that need it are skipped.
 * Construction binds the flight messages, ConnectEmbeddedServices then links training and Plumora,
 * and later events go to whichever service they concern.
 */
#include "arbor/src/quillon/Client.h"

#include <stdexcept>

#include "arbor/src/client/SportInfos.h"
#include "library/dev/src/lua/GlobalState.h"
#include "platform/luaplus/LuaObject.h"
#include "platform/luaplus/LuaState.h"
#include "library/dev/src/onlineframework/OnlineClient.h"
#include "arbor/src/quillon/QuillonLog.h"

namespace Quillon {

const char* const Client::kRegisteredServices[13] = {"SSd", "SSr", "SSc", "SSw", "SSj", "SSl", "MSd",
                                                     "MSr", "MSc", "MSw", "MSj", "MSl", "EXC"};

namespace {

NET::NetworkInterface* HubMainConnection()
{
    OnlineFramework::OnlineClient* const hub = OnlineFramework::OnlineClient::PeekInstance();
    return hub ? &hub->GetMainConnection() : nullptr;
}

} // namespace

// The flight client takes the main connection here and is not rebound later, so the hub must exist
// by now for flight messages to arrive.
Client::Client() : aerolisClient(HubMainConnection())
{
    Arbor::Client::RegisterSportInfos();
}

Client::~Client() = default;

void Client::ConnectEmbeddedServices()
{
    if (embeddedServicesConnected)
        return;
    // Set before the hub is looked up, so a call without a hub also counts as the one attempt.
    embeddedServicesConnected = true;
    OnlineFramework::OnlineClient* const hub = OnlineFramework::OnlineClient::PeekInstance();
    if (!hub)
        return;
    hub->GetChatClient().SetGameServerName(std::string());
    // The Lua state is handed over before Connect, so the training client already has it when the
    // connection is made.
    trainingClient.SetLuaState(LUA::GetGlobalState());
    // A runtime error from the training connection is only logged, so the Plumora client below is
    // still connected.
    try {
        trainingClient.Connect(hub->GetMainConnection(), hub->GetConnectionId());
    } catch (const std::runtime_error&) {
        SYS_LOG_DEBUG(GetLogger(), "Client", "Error while trying to connect training client.");
    }
    hub->ConnectJavaNetClient(plumoraClient, false);
}

void Client::RegisterLua(LuaPlus::LuaObject& clientTable)
{
    if (!clientTable.IsTable())
        return;
    if (LuaPlus::LuaState* const state = clientTable.GetState())
        trainingClient.RegisterLua(state->GetGlobals());
    // An existing table is reused, so entries that scripts have already put there survive.
    LuaPlus::LuaObject quillon = clientTable.GetByName("Quillon");
    if (!quillon.IsTable())
        quillon = clientTable.CreateTable("Quillon");
    plumoraClient.PopulateLuaTable(clientTable);
    LuaPlus::BindObject(quillon, this);
}

void Client::Update(const ACE_Time_Value&)
{
    plumoraClient.Update();
}

void Client::HandleEvent(int)
{
}

void Client::OnAvatarSelected()
{
    OnlineFramework::OnlineClient* const hub = OnlineFramework::OnlineClient::PeekInstance();
    if (!hub)
        return;
    // Runs in full at each avatar selection: 13 registrations, in the order of the table.
    for (const char* service : kRegisteredServices)
        hub->GetLoginClient().RegisterToService(service);
}

void Client::OnSpawnAck(const std::string& instanceCode)
{
    trainingClient.SetServiceCode(instanceCode);
}

// The stream id is ignored: whichever connection drops, the player leaves the machine.
void Client::OnConnectionDrop(std::uint32_t)
{
    trainingClient.QuitMachineIfInside();
}

} // namespace Quillon
