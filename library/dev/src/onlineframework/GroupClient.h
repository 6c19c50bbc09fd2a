#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "groupclient/Client.h"
#include "groupclient/RequestHandler.h"
#include "luaplus/LuaObject.h"

namespace OnlineFramework {

// The group service's side of the hub: the group client it owns, the
// members of the player's group and the script callbacks.
class GroupClient : public Group::RequestHandler
{
public:
    GroupClient();

    void HandleClubs(std::uint32_t correlator, std::uint32_t avatarId,
                     const std::vector<ZoneManagement::StringData>& clubs) override;
    void HandleReply(std::uint32_t correlator, std::uint32_t code) override;
    void HandleId(std::uint32_t correlator, std::uint32_t id) override;
    void HandleClubCreationInfo(std::uint32_t correlator, std::int32_t value1, std::int32_t value2, bool flag1,
                                bool flag2) override;
    void HandleTimeout(std::uint32_t correlator) override;
    void HandleGroupList(const std::vector<std::uint32_t>& memberIds) override;

    Group::Client& GetGroupClient() { return client; }
    std::vector<std::uint32_t>& GetGroupMemberIds() { return groupMemberIds; }
    void SetAvatarId(std::uint32_t id) { avatarId = id; }
    std::uint32_t GetAvatarId() const { return avatarId; }
    std::array<LuaPlus::LuaObject, 8>& GetCallbacks() { return callbacks; }
    void ResetScriptReferences();

private:
    Group::Client client;
    std::vector<std::uint32_t> groupMemberIds;
    std::uint32_t avatarId = 0;
    std::array<LuaPlus::LuaObject, 8> callbacks;
};

} // namespace OnlineFramework
