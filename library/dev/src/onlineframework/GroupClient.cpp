#include "onlineframework/GroupClient.h"

namespace OnlineFramework {

GroupClient::GroupClient()
{
    client.SetListener(this);
}

void GroupClient::HandleClubs(std::uint32_t, std::uint32_t, const std::vector<ZoneManagement::StringData>&)
{
}

void GroupClient::HandleReply(std::uint32_t, std::uint32_t)
{
}

void GroupClient::HandleId(std::uint32_t, std::uint32_t)
{
}

void GroupClient::HandleClubCreationInfo(std::uint32_t, std::int32_t, std::int32_t, bool, bool)
{
}

void GroupClient::HandleTimeout(std::uint32_t)
{
}

void GroupClient::HandleGroupList(const std::vector<std::uint32_t>& memberIds)
{
    groupMemberIds = memberIds;
}

void GroupClient::ResetScriptReferences()
{
    for (LuaPlus::LuaObject& callback : callbacks)
        callback.Reset();
}

} // namespace OnlineFramework
