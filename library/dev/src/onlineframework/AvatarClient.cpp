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

void AvatarClient::StoreCharacteristics(const MESSAGE::AvatarCharacteristicsMessage& record)
{
    characteristics.insert_or_assign(record.avatarId, record);
}

const MESSAGE::AvatarCharacteristicsMessage* AvatarClient::FindCharacteristics(std::uint32_t avatarId) const
{
    const auto found = characteristics.find(avatarId);
    return found == characteristics.end() ? nullptr : &found->second;
}

std::uint32_t AvatarClient::GetCurrentInventoryId(std::uint32_t avatarId) const
{
    const MESSAGE::AvatarCharacteristicsMessage* const record = FindCharacteristics(avatarId);
    return record ? record->inventoryId : 0;
}

void AvatarClient::ResetScriptReferences()
{
    luaReference.Reset();
    for (auto& table : callbackTables)
        table.clear();
}

} // namespace OnlineFramework
