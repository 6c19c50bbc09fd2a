#pragma once

#include <array>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include <type_traits>

#include <boost/optional.hpp>

#include "library/dev/src/msg/GameServerRecords.h"
#include "library/dev/src/net/Serializer.h"

namespace MESSAGE {
namespace GameServerService {

enum class GameStateKind : std::int32_t { WaitingRoom = 1, Launching = 2, Playing = 3, Ended = 4, Error = 255 };

// Match types as the scripts name them; an unknown name is Friendly.
enum MatchType : std::int32_t {
    kFriendly = 1,
    kOfficial = 2,
    kTournament = 3,
    kTutorial = 17,
    kMission = 18,
    kPractice = 19,
    kAllMatchTypes = 255
};
// A code and the name scripts know it by; a run of them, in code order.
struct NamedCode
{
    std::int32_t code;
    const char* name;
};
struct NamedCodes
{
    const NamedCode* first;
    const NamedCode* last;
    const NamedCode* begin() const { return first; }
    const NamedCode* end() const { return last; }
};
NamedCodes MatchTypeCodes();
NamedCodes GameStateCodes();
NamedCodes CreationResultCodes();
NamedCodes JoinResultCodes();

std::int32_t MatchTypeFromName(const std::string& name);
// Empty for a value without a name.
std::string MatchTypeName(std::int32_t matchType);
// "WaitingRoom" ... "Error"; empty for any other value.
std::string GameStateName(std::int32_t state);
std::string CreationResultName(std::int32_t result);
std::string JoinResultName(std::int32_t result);

// The lines of the version gates (logger "Quarrow.NET").
void NoteOldGameOptionsVersion(unsigned int version);
void NoteOldCreateGameVersion(unsigned int version);

// An enumeration travels as a plain s32.
template <class Archive, class E>
void Enumeration(Archive& ar, E& value)
{
    std::int32_t raw = static_cast<std::int32_t>(value);
    ar & raw;
    value = static_cast<E>(raw);
}

// A presence flag, then the value when present. Reading leaves a value
// already held when the flag is false.
template <class T>
void KeptOptional(NET::Serializer::OArchive& ar, const boost::optional<T>& value)
{
    const bool present = value.has_value();
    ar & present;
    if (present)
        ar & *value;
}
template <class T>
void KeptOptional(NET::Serializer::IArchive& ar, boost::optional<T>& value)
{
    bool present = false;
    ar & present;
    if (!present)
        return;
    if (!value)
        value.emplace();
    ar & *value;
}

// A game's options. Fields a later version added are read and written only
// from that version on; below 5 the real-money stake is skipped with an ERROR
// on "Quarrow.NET".
class GameOptions
{
public:
    template <class Archive>
    void serialize(Archive& ar, const unsigned int version)
    {
        ar & name & numberOfTeams & playersPerTeam & maxPlayers & map & gameType & minSportLevel & maxSportLevel;
        Enumeration(ar, matchType);
        ar & stake & options & spectatorFee;
        if (version >= 5)
            ar & stakeInRealMoney;
        else
            NoteOldGameOptionsVersion(version);
        if (version >= 6)
            ar & fixedLevel;
    }

    std::string name;
    std::uint16_t numberOfTeams = 1;
    std::uint16_t playersPerTeam = 1;
    std::uint32_t maxPlayers = 1;
    std::string map;
    std::uint8_t gameType = 0;
    std::uint32_t minSportLevel = 0;
    std::uint32_t maxSportLevel = 5000;
    std::int32_t matchType = 1;
    std::uint32_t stake = 0;
    // The sport's own option values.
    std::vector<std::int32_t> options;
    std::uint32_t spectatorFee = 0;
    std::uint32_t stakeInRealMoney = 0;
    std::uint32_t fixedLevel = 0;
};

// An avatar as the game server describes it.
class AvatarInfo
{
public:
    template <class Archive>
    void serialize(Archive& ar, const unsigned int)
    {
        ar & id & name & sportLevel & sportProgression & sportRankingPoints & grade & clubId & clubName;
    }

    std::uint32_t id = 0;
    std::string name;
    std::uint32_t sportLevel = 1;
    std::uint32_t sportProgression = 0;
    std::uint32_t sportRankingPoints = 0;
    std::string grade;
    std::uint32_t clubId = 0;
    std::string clubName;
};

// An avatar in a waiting room: where it stands and whether it is ready; the
// team name from version 4 on.
class WaitingRoomPlayer : public AvatarInfo
{
public:
    template <class Archive>
    void serialize(Archive& ar, const unsigned int version)
    {
        AvatarInfo::serialize(ar, version);
        ar & team & position & ready;
        if (version > 3)
            ar & teamName;
    }

    std::uint16_t team = 0;
    std::uint16_t position = 0;
    bool ready = false;
    std::string teamName;
};

// What changes while a listed game lives. An owner already held stays when
// the message says none.
class GameState
{
public:
    template <class Archive>
    void serialize(Archive& ar, const unsigned int)
    {
        Enumeration(ar, state);
        KeptOptional(ar, owner);
        ar & numberOfPlayers & passwordRequired & numberOfSpectators;
    }

    GameStateKind state = GameStateKind::WaitingRoom;
    boost::optional<AvatarInfo> owner;
    std::uint32_t numberOfPlayers = 0;
    bool passwordRequired = false;
    std::uint16_t numberOfSpectators = 0;
};

// A game as listed, joined or moved into; its ranks from version 1 on.
class GameDescription
{
public:
    template <class Archive>
    void serialize(Archive& ar, const unsigned int version)
    {
        ar & options & id & tournamentCurrentRound & tournamentTotalRounds;
        if (version >= 1)
            ar & lowRank & highRank;
        ar & state;
    }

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
    GameUpdate() = default;
    explicit GameUpdate(const GameState& from)
        : state(from.state)
        , owner(from.owner)
        , numberOfPlayers(from.numberOfPlayers)
        , numberOfSpectators(from.numberOfSpectators)
    {
    }

    GameStateKind state = GameStateKind::WaitingRoom;
    boost::optional<AvatarInfo> owner;
    std::uint32_t numberOfPlayers = 0;
    std::uint16_t numberOfSpectators = 0;
};

class EnterReply
{
public:
    template <class Archive>
    void serialize(Archive& ar, const unsigned int)
    {
        ar & numberOfUsers & avatar;
    }

    std::uint32_t numberOfUsers = 0;
    AvatarInfo avatar;
};

class SearchAbortMessage
{
public:
    template <class Archive>
    void serialize(Archive&, const unsigned int)
    {
    }
};

class SearchCancelMessage
{
public:
    template <class Archive>
    void serialize(Archive&, const unsigned int)
    {
    }
};

// The body of CreateGame; the client writes version 8. Below 7 there is no
// resources flag: it stands at true, with a WARN on "Quarrow.NET".
class CreateGameMessage
{
public:
    static constexpr unsigned int kVersion = 8;

    template <class Archive>
    void serialize(Archive& ar, const unsigned int version)
    {
        ar & options;
        if constexpr (std::is_same<Archive, NET::Serializer::IArchive>::value)
            password.reset();
        KeptOptional(ar, password);
        ar & flag;
        if (version >= 7) {
            ar & checkResources;
        } else {
            checkResources = true;
            NoteOldCreateGameVersion(version);
        }
    }

    GameOptions options;
    boost::optional<std::string> password;
    bool flag = false;
    bool checkResources = true;
};

// Who was refused and why; zero when the reply carries none.
class AccessDeniedInfo
{
public:
    template <class Archive>
    void serialize(Archive& ar, const unsigned int)
    {
        ar & avatarId;
        Enumeration(ar, verificationType);
    }

    std::uint32_t avatarId = 0;
    std::int32_t verificationType = 0;
};

// Three values handed on unchanged.
class MissingRequirement
{
public:
    template <class Archive>
    void serialize(Archive& ar, const unsigned int)
    {
        ar & values[0] & values[1] & values[2];
    }

    std::array<std::int32_t, 3> values{};
};

class MatchingTicket
{
public:
    template <class Archive>
    void serialize(Archive& ar, const unsigned int)
    {
        ar & ticket;
    }

    std::uint32_t ticket = 0;
};

// One change of a waiting room. A kind outside 1 to 8 reads as 9 and brings
// no fields; the room's id follows from version 1 on (0 before).
class WaitingRoomEvent
{
public:
    enum Kind : std::int32_t
    {
        kStateChanged = 1,
        kNewRoomMaster = 2,
        kAvatarReady = 3,
        kAvatarJoined = 4,
        kAvatarLeft = 5,
        kTeamChanged = 6,
        kPositionChanged = 7,
        kSpectatorsChanged = 8,
        kUnknownKind = 9,
    };

    template <class Archive>
    void serialize(Archive& ar, const unsigned int version)
    {
        Enumeration(ar, kind);
        if (kind < kStateChanged || kind > kSpectatorsChanged)
            kind = kUnknownKind;
        switch (kind) {
        case kStateChanged: Enumeration(ar, state); break;
        case kNewRoomMaster: ar & avatarId; break;
        case kAvatarReady: ar & avatarId & ready; break;
        case kAvatarJoined: ar & player; break;
        case kAvatarLeft: ar & avatarId & text; break;
        case kTeamChanged: ar & avatarId & team; break;
        case kPositionChanged: ar & avatarId & position; break;
        case kSpectatorsChanged: ar & numberOfSpectators; break;
        default: break;
        }
        if (version >= 1)
            ar & waitingRoomId;
    }

    std::int32_t kind = kUnknownKind;
    GameStateKind state = GameStateKind::WaitingRoom;
    std::uint32_t avatarId = 0;
    bool ready = false;
    WaitingRoomPlayer player;
    std::string text;
    std::uint8_t team = 0;
    std::uint8_t position = 0;
    std::uint16_t numberOfSpectators = 0;
    std::uint32_t waitingRoomId = 0;
};

class ItemTypeReward
{
public:
    template <class Archive>
    void serialize(Archive& ar, const unsigned int)
    {
        ar & itemTypeId & quantity;
    }

    std::int32_t itemTypeId = 0;
    std::int32_t quantity = 0;
};

class VehicleTypeReward
{
public:
    template <class Archive>
    void serialize(Archive& ar, const unsigned int)
    {
        ar & vehicleTypeId & quantity & text;
    }

    std::int32_t vehicleTypeId = 0;
    std::int32_t quantity = 0;
    std::string text;
};

class TitleTypeReward
{
public:
    template <class Archive>
    void serialize(Archive& ar, const unsigned int)
    {
        ar & value & titleTypeCode & text;
    }

    std::int64_t value = 0;
    std::string titleTypeCode;
    std::string text;
};

// The local avatar's result at the end of a tournament.
class TournamentEndedInformation
{
public:
    template <class Archive>
    void serialize(Archive& ar, const unsigned int)
    {
        ar & avatarRank & participantsCount & goldWon & extraValue & itemTypeRewards & vehicleTypeRewards &
            titleTypeRewards & pointsWon;
    }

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
    template <class Archive>
    void serialize(Archive& ar, const unsigned int)
    {
        ar & values[0] & values[1] & values[2] & values[3] & values[4];
    }

    std::array<std::uint32_t, 5> values{};
};

class GameListedMainDynamicInformation
{
public:
    template <class Archive>
    void serialize(Archive& ar, const unsigned int)
    {
        Enumeration(ar, state);
        ar & options & numberOfPlayers & averageLevel;
    }

    GameStateKind state = GameStateKind::WaitingRoom;
    GameOptions options;
    std::uint32_t numberOfPlayers = 0;
    std::uint32_t averageLevel = 0;
};

// One game of the subscribed list.
class GameListedMainInformation
{
public:
    template <class Archive>
    void serialize(Archive& ar, const unsigned int)
    {
        ar & id & position & passwordRequired & dynamic;
    }

    std::uint32_t id = 0;
    std::uint32_t position = 0;
    bool passwordRequired = false;
    GameListedMainDynamicInformation dynamic;
};

class TeamMember
{
public:
    template <class Archive>
    void serialize(Archive& ar, const unsigned int)
    {
        ar & id & name & level & rank;
    }

    std::uint32_t id = 0;
    std::string name;
    std::uint32_t level = 0;
    std::uint32_t rank = 0;
};

// A member as servers below version 6 send it: no level, no rank.
class OldFormatTeamMember
{
public:
    template <class Archive>
    void serialize(Archive& ar, const unsigned int)
    {
        ar & id & name;
    }

    std::uint32_t id = 0;
    std::string name;
};

// Teams in wire order, each its members in wire order.
using TeamComposition = std::vector<std::vector<TeamMember>>;

// The WARN on "Quarrow.NET" of a composition below version 6.
void NoteOldTeamComposition();

// Reads or writes the teams; below version 6 in the old format, whose
// members read back with level and rank 0.
void SerializeTeams(NET::Serializer::OArchive& ar, const TeamComposition& teams);
void SerializeTeams(NET::Serializer::IArchive& ar, TeamComposition& teams);

// The changing part of a game's details. An owner already held stays when
// the message says none.
class GameListedAdvancedDynamicInformation
{
public:
    template <class Archive>
    void serialize(Archive& ar, const unsigned int)
    {
        KeptOptional(ar, owner);
        ar & spectatorsCount & launchingDate;
        SerializeTeams(ar, teams);
    }

    boost::optional<AvatarInfo> owner;
    std::uint16_t spectatorsCount = 0;
    std::uint64_t launchingDate = 0;
    TeamComposition teams;
};

class GameListedAdvancedInformation
{
public:
    template <class Archive>
    void serialize(Archive& ar, const unsigned int)
    {
        ar & numberOfTeams & options & dynamic & status;
    }

    std::uint16_t numberOfTeams = 1;
    std::vector<std::int32_t> options;
    GameListedAdvancedDynamicInformation dynamic;
    MatchStatus status;
};

class GameWatchConfiguration
{
public:
    template <class Archive>
    void serialize(Archive& ar, const unsigned int)
    {
        ar & topGames & topPlayers & monitoredPlayers & players;
    }

    bool topGames = true;
    bool topPlayers = true;
    bool monitoredPlayers = true;
    std::set<std::uint32_t> players;
};

class GameWatchGameDetails
{
public:
    template <class Archive>
    void serialize(Archive& ar, const unsigned int)
    {
        ar & main & advanced & detailFlag & detailValue1 & detailValue2 & detailText;
    }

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
    // The details from version 1 on; empty before.
    template <class Archive>
    void serialize(Archive& ar, const unsigned int version)
    {
        ar & serviceCode & gameId & avatarId & text & flag;
        if (version >= 1)
            ar & details;
    }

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
    template <class Archive>
    void serialize(Archive& ar, const unsigned int)
    {
        ar & serviceCode & gameId & avatarId;
    }

    std::string serviceCode;
    std::uint32_t gameId = 0;
    std::uint32_t avatarId = 0;
};

class GameWatchEventGameOpen
{
public:
    template <class Archive>
    void serialize(Archive& ar, const unsigned int)
    {
        ar & serviceCode & gameId & tournamentName & lowRank & highRank & matchType & gameType & maxNumberOfPlayers &
            numberOfTeams & spectatorFee & passwordRequired;
    }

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
    template <class Archive>
    void serialize(Archive& ar, const unsigned int)
    {
        ar & serviceCode & gameId;
    }

    std::string serviceCode;
    std::uint32_t gameId = 0;
};

} // namespace GameServerService
} // namespace MESSAGE
