#include "onlineframework/AvatarClient.h"

namespace OnlineFramework {

void AvatarClient::Bind(NET::ClientNetworkInterface* networkInterface_, std::uint32_t streamId_,
                        const std::vector<std::string>& activities_)
{
    networkInterface = networkInterface_;
    streamId = streamId_;
    activities = activities_;
}

void AvatarClient::Unbind()
{
    networkInterface = nullptr;
    streamId = 0;
}

void AvatarClient::ResetScriptReferences()
{
    luaReference.Reset();
    for (auto& table : callbackTables)
        table.clear();
}

} // namespace OnlineFramework
