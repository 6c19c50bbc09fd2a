#include "onlineframework/GameServerClient.h"

#include "onlineframework/BackEndClient.h"

namespace OnlineFramework {

void GameServerClient::Initialize(NET::NetworkInterface* networkInterface_, std::uint32_t streamId_)
{
    networkInterface = networkInterface_;
    streamId = streamId_;
}

void GameServerClient::RegisterLuaMethods(LuaPlus::LuaObject& table)
{
    luaObject = RegisterClientTable(table, "Arenex", this);
}

void GameServerClient::ResetScriptReferences()
{
    luaObject.Reset();
    callbacks.Reset();
}

} // namespace OnlineFramework
