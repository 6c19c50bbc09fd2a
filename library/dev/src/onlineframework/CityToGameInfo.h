#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "library/dev/src/gameserver/GameServerRecords.h"

namespace OnlineFramework {

// What the city keeps about the game the player is entering: its type, its
// description and the other players (the last record of a player wins).
class CityToGameInfo
{
public:
    using Players = std::map<std::uint32_t, MESSAGE::GameServerService::AvatarInfo>;

    virtual ~CityToGameInfo();

    // Empties the type and the players; the description stays.
    void Reset();
    void SetPlayer(const MESSAGE::GameServerService::AvatarInfo& player);
    // The stored record, or the shared default (id 0, sport level 1): callers
    // test the id.
    const MESSAGE::GameServerService::AvatarInfo& GetPlayer(std::uint32_t avatarId) const;
    const Players& GetPlayers() const { return players; }

    const std::string& GetGameType() const { return gameType; }
    void SetGameType(const std::string& value) { gameType = value; }
    std::uint32_t GetGameTypeId() const { return gameTypeId; }
    void SetGameTypeId(std::uint32_t value) { gameTypeId = value; }
    const MESSAGE::GameServerService::GameDescription& GetGameDescription() const { return description; }
    void SetGameDescription(const MESSAGE::GameServerService::GameDescription& value) { description = value; }

private:
    std::string gameType;
    std::uint32_t gameTypeId = 0;
    MESSAGE::GameServerService::GameDescription description;
    Players players;
};

} // namespace OnlineFramework
