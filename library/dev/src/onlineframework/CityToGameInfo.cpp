/*
 * Keeps the players of the game being entered in a map by avatar id, with a default record for
 * unknown ids.
 */
#include "library/dev/src/onlineframework/CityToGameInfo.h"

namespace OnlineFramework {

CityToGameInfo::~CityToGameInfo() = default;

void CityToGameInfo::Reset()
{
    gameType.clear();
    gameTypeId = 0;
    players.clear();
}

void CityToGameInfo::SetPlayer(const MESSAGE::GameServerService::AvatarInfo& player)
{
    players[player.id] = player;
}

const MESSAGE::GameServerService::AvatarInfo& CityToGameInfo::GetPlayer(std::uint32_t avatarId) const
{
    // Static, so the returned reference stays valid after the call.
    static const MESSAGE::GameServerService::AvatarInfo missing;
    const auto found = players.find(avatarId);
    return found == players.end() ? missing : found->second;
}

} // namespace OnlineFramework
