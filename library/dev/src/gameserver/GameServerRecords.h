#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <boost/optional.hpp>

#include "msg/GameServerRecords.h"

namespace MESSAGE {
namespace GameServerService {

// The options a game is created with; a fresh one is a friendly one-player game.
class GameOptions
{
public:
    std::string name;
    std::uint16_t numberOfTeams = 1;
    std::uint16_t playersPerTeam = 1;
    std::uint32_t maxPlayers = 1;
    std::string map;
    std::int8_t gameType = 0;
    std::int32_t minSportLevel = 0;
    std::int32_t maxSportLevel = 5000;
    std::int32_t matchType = 1;
    std::int32_t stake = 0;
    std::int32_t spectatorFee = 0;
    std::int32_t stakeInRealMoney = 0;
    std::int32_t fixedLevel = 0;
    std::vector<std::int32_t> specificOptions;
};

enum class GameState : std::uint8_t { WaitingRoom = 0, Launching = 1, Playing = 2, Ended = 3, Error = 4 };

// An avatar as the lobby shows it; the last four fields only in the waiting room.
class AvatarInfo
{
public:
    std::uint32_t avatarId = 0;
    std::string name;
    std::int32_t sportLevel = 0;
    std::int32_t sportProgression = 0;
    std::int32_t sportRankingPoints = 0;
    std::string grade;
    std::uint32_t clubId = 0;
    std::string clubName;
    std::uint16_t team = 0;
    std::uint16_t position = 0;
    bool ready = false;
    std::string teamName;
};

// What changes while a listed game lives.
class GameDynamicInfo
{
public:
    GameState state = GameState::WaitingRoom;
    std::uint32_t numberOfPlayers = 0;
    bool passwordRequired = false;
    std::uint32_t numberOfSpectators = 0;
    boost::optional<AvatarInfo> owner;
};

// A game of the lobby's list.
class GameDescription
{
public:
    GameOptions options;
    std::uint32_t id = 0;
    std::int16_t tournamentCurrentRound = 0;
    std::int16_t tournamentTotalRounds = 0;
    std::int32_t lowRank = 0;
    std::int32_t highRank = 0;
    GameDynamicInfo dynamicInfo;
    boost::optional<AvatarInfo> creator;
};

// A change of a listed game.
class GameUpdate
{
public:
    std::uint32_t id = 0;
    GameState state = GameState::WaitingRoom;
    boost::optional<std::uint32_t> owner;
    std::uint32_t numberOfPlayers = 0;
    std::int32_t numberOfSpectators = 0;
};

// The monitoring service's game-open event.
class GameOpenEvent
{
public:
    std::uint32_t gameId = 0;
    GameOptions options;
    std::string tournamentName;
    std::int32_t lowRank = 0;
    std::int32_t highRank = 0;
    bool passwordRequired = false;
};

} // namespace GameServerService
} // namespace MESSAGE
