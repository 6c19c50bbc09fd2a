#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "luaplus/LuaObject.h"
#include "msg/AvatarCharacteristicsMessage.h"

namespace NET {
class ClientNetworkInterface;
}

namespace OnlineFramework {

class LoginClient;

// The avatar service's side of the hub: its binding to the main connection,
// the activities it reports, the avatar category and the script references.
class AvatarClient
{
public:
    explicit AvatarClient(LoginClient& loginClient) : loginClient(loginClient) {}

    void Bind(NET::ClientNetworkInterface* networkInterface, std::uint32_t streamId,
              const std::vector<std::string>& activities);
    void Unbind();
    bool IsBound() const { return networkInterface != nullptr; }
    NET::ClientNetworkInterface* GetNetworkInterface() const { return networkInterface; }
    std::uint32_t GetStreamId() const { return streamId; }
    const std::vector<std::string>& GetActivities() const { return activities; }

    void SetAvatarCategory(const std::string& category) { avatarCategory = category; }
    const std::string& GetAvatarCategory() const { return avatarCategory; }

    // The characteristics cache, by avatar id.
    void StoreCharacteristics(const MESSAGE::AvatarCharacteristicsMessage& record);
    void ForgetCharacteristics(std::uint32_t avatarId) { characteristics.erase(avatarId); }
    const MESSAGE::AvatarCharacteristicsMessage* FindCharacteristics(std::uint32_t avatarId) const;
    // 0 when the avatar is not cached.
    std::uint32_t GetCurrentInventoryId(std::uint32_t avatarId) const;

    void BlockAvatar(std::uint32_t avatarId) { blocked.insert(avatarId); }
    void UnblockAvatar(std::uint32_t avatarId) { blocked.erase(avatarId); }
    const std::set<std::uint32_t>& GetBlockedAvatars() const { return blocked; }

    LuaPlus::LuaObject& GetLuaReference() { return luaReference; }
    std::array<std::vector<LuaPlus::LuaObject>, 4>& GetCallbackTables() { return callbackTables; }
    void ResetScriptReferences();

private:
    LoginClient& loginClient;
    NET::ClientNetworkInterface* networkInterface = nullptr;
    std::uint32_t streamId = 0;
    std::vector<std::string> activities;
    std::string avatarCategory;
    std::map<std::uint32_t, MESSAGE::AvatarCharacteristicsMessage> characteristics;
    std::set<std::uint32_t> blocked;
    LuaPlus::LuaObject luaReference;
    std::array<std::vector<LuaPlus::LuaObject>, 4> callbackTables;
};

} // namespace OnlineFramework
