#include "quillon/Client.h"

#include "client/SportInfos.h"
#include "luaplus/LuaObject.h"
#include "onlineframework/OnlineClient.h"

namespace Quillon {

const char* const Client::kRegisteredServices[13] = {"SSd", "SSr", "SSc", "SSw", "SSj", "SSl", "MSd",
                                                     "MSr", "MSc", "MSw", "MSj", "MSl", "EXC"};

Client::Client()
{
    Arbor::Client::RegisterSportInfos();
}

Client::~Client() = default;

void Client::ConnectEmbeddedServices()
{
    if (embeddedServicesConnected)
        return;
    embeddedServicesConnected = true;
    OnlineFramework::OnlineClient* const hub = OnlineFramework::OnlineClient::PeekInstance();
    if (!hub)
        return;
    hub->GetChatClient().SetGameServerName(std::string());
}

void Client::RegisterLua(LuaPlus::LuaObject& clientTable)
{
    if (!clientTable.IsTable())
        return;
    LuaPlus::LuaObject quillon = clientTable.GetByName("Quillon");
    if (!quillon.IsTable())
        quillon = clientTable.CreateTable("Quillon");
    quillon.SetLightUserData("__object", this);
}

void Client::Update(const ACE_Time_Value&)
{
}

void Client::HandleEvent(int)
{
}

void Client::OnAvatarSelected()
{
    OnlineFramework::OnlineClient* const hub = OnlineFramework::OnlineClient::PeekInstance();
    if (!hub)
        return;
    for (const char* service : kRegisteredServices)
        hub->GetLoginClient().RegisterToService(service);
}

void Client::OnSpawnAck(const std::string&)
{
}

void Client::OnConnectionDrop(std::uint32_t)
{
}

} // namespace Quillon
