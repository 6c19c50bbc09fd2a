#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "gameserver/GameServerRecords.h"

namespace OnlineFramework {

// What the lobby hands to the game module: the game's description and the
// avatars seen in the lobby (the last info of an avatar wins).
class CityToGameInfo
{
public:
    virtual ~CityToGameInfo();

    const std::string& GetText() const { return text; }
    void SetText(const std::string& value) { text = value; }
    const MESSAGE::GameServerService::GameDescription& GetGameDescription() const { return description; }
    void SetGameDescription(const MESSAGE::GameServerService::GameDescription& value) { description = value; }
    std::map<std::uint32_t, MESSAGE::GameServerService::AvatarInfo>& GetAvatars() { return avatars; }
    const std::map<std::uint32_t, MESSAGE::GameServerService::AvatarInfo>& GetAvatars() const { return avatars; }

private:
    std::string text;
    MESSAGE::GameServerService::GameDescription description;
    std::map<std::uint32_t, MESSAGE::GameServerService::AvatarInfo> avatars;
};

} // namespace OnlineFramework
