#pragma once

#include <array>
#include <cstdint>
#include <set>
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

enum class GameStateKind : std::int32_t { WaitingRoom = 1, Launching = 2, Playing = 3, Ended = 4, Error = 255 };

// An avatar as the lobby shows it.
class AvatarInfo
{
public:
    std::uint32_t id = 0;
    std::string name;
    std::int32_t sportLevel = 1;
    std::int32_t sportProgression = 0;
    std::int32_t sportRankingPoints = 0;
    std::string grade;
    std::uint32_t clubId = 0;
    std::string clubName;
};

// An avatar in a waiting room: where it stands and whether it is ready.
class WaitingRoomPlayer : public AvatarInfo
{
public:
    std::uint16_t team = 0;
    std::uint16_t position = 0;
    bool ready = false;
    std::string teamName;
};

// What changes while a listed game lives.
class GameState
{
public:
    GameStateKind state = GameStateKind::WaitingRoom;
    boost::optional<AvatarInfo> owner;
    std::uint32_t numberOfPlayers = 0;
    bool passwordRequired = false;
    std::uint16_t numberOfSpectators = 0;
};

// A game as listed, joined or moved into.
class GameDescription
{
public:
    GameOptions options;
    std::uint32_t id = 0;
    std::uint16_t tournamentCurrentRound = 0;
    std::uint16_t tournamentTotalRounds = 0;
    std::uint32_t lowRank = 0;
    std::uint32_t highRank = 0;
    GameState state;
};

// A change of a listed game: its state without the password flag.
class GameUpdate
{
public:
    GameStateKind state = GameStateKind::WaitingRoom;
    boost::optional<AvatarInfo> owner;
    std::uint32_t numberOfPlayers = 0;
    std::uint16_t numberOfSpectators = 0;
};

class EnterReply
{
public:
    std::uint32_t numberOfUsers = 0;
    AvatarInfo avatar;
};

class SearchAbortMessage
{
};

class SearchCancelMessage
{
};

// Who was refused and why; zero when the reply carries none.
class AccessDeniedInfo
{
public:
    std::uint32_t avatarId = 0;
    std::int32_t verificationType = 0;
};

// Three values handed on unchanged.
class MissingRequirement
{
public:
    std::array<std::int32_t, 3> values{};
};

class MatchingTicket
{
public:
    std::uint32_t ticket = 0;
};

class ItemTypeReward
{
public:
    std::int32_t itemTypeId = 0;
    std::int32_t quantity = 0;
};

class VehicleTypeReward
{
public:
    std::int32_t vehicleTypeId = 0;
    std::int32_t quantity = 0;
    std::string text;
};

class TitleTypeReward
{
public:
    std::int64_t value = 0;
    std::string titleTypeCode;
    std::string text;
};

class TournamentEndedInformation
{
public:
    std::uint32_t avatarRank = 0;
    std::uint32_t participantsCount = 0;
    std::int32_t goldWon = 0;
    std::int32_t extraValue = 0;
    std::vector<ItemTypeReward> itemTypeRewards;
    std::vector<VehicleTypeReward> vehicleTypeRewards;
    std::vector<TitleTypeReward> titleTypeRewards;
    std::int32_t pointsWon = 0;
};

// Five values handed on unchanged.
class SearchReplyInformation
{
public:
    std::array<std::uint32_t, 5> values{};
};

class GameListedMainDynamicInformation
{
public:
    GameStateKind state = GameStateKind::WaitingRoom;
    GameOptions options;
    std::uint32_t numberOfPlayers = 0;
    std::uint32_t averageLevel = 0;
};

class GameListedMainInformation
{
public:
    std::uint32_t id = 0;
    std::uint32_t position = 0;
    bool passwordRequired = false;
    GameListedMainDynamicInformation dynamic;
};

class TeamMember
{
public:
    std::uint32_t id = 0;
    std::string name;
    std::uint32_t level = 0;
    std::uint32_t rank = 0;
};

// Teams in wire order, each its members in wire order.
using TeamComposition = std::vector<std::vector<TeamMember>>;

class GameListedAdvancedDynamicInformation
{
public:
    boost::optional<AvatarInfo> owner;
    std::uint16_t spectatorsCount = 0;
    std::uint64_t launchingDate = 0;
    TeamComposition teams;
};

class GameListedAdvancedInformation
{
public:
    std::uint16_t numberOfTeams = 1;
    std::vector<std::int32_t> options;
    GameListedAdvancedDynamicInformation dynamic;
    MatchStatus status;
};

class GameWatchConfiguration
{
public:
    bool topGames = true;
    bool topPlayers = true;
    bool monitoredPlayers = true;
    std::set<std::uint32_t> players;
};

class GameWatchGameDetails
{
public:
    GameListedMainInformation main;
    GameListedAdvancedInformation advanced;
    bool detailFlag = false;
    std::uint32_t detailValue1 = 0;
    std::uint32_t detailValue2 = 0;
    std::string detailText;
};

// The game-watch events name the monitoring service they concern.
class GameWatchEventPlayerJoin
{
public:
    std::string serviceCode;
    std::uint32_t gameId = 0;
    std::uint32_t avatarId = 0;
    std::string text;
    bool flag = false;
    GameWatchGameDetails details;
};

class GameWatchEventPlayerLeave
{
public:
    std::string serviceCode;
    std::uint32_t gameId = 0;
    std::uint32_t avatarId = 0;
};

class GameWatchEventGameOpen
{
public:
    std::string serviceCode;
    std::uint32_t gameId = 0;
    std::string tournamentName;
    std::uint32_t lowRank = 0;
    std::uint32_t highRank = 0;
    std::uint32_t matchType = 0;
    std::uint32_t gameType = 0;
    std::uint32_t maxNumberOfPlayers = 0;
    std::uint32_t numberOfTeams = 0;
    std::uint32_t spectatorFee = 0;
    bool passwordRequired = false;
};

class GameWatchEventGameClose
{
public:
    std::string serviceCode;
    std::uint32_t gameId = 0;
};

} // namespace GameServerService
} // namespace MESSAGE
