#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "library/dev/src/avatar/AvatarMessages.h"
#include "library/dev/src/net/Serializer.h"
#include "library/dev/src/nfw/HealthState.h"

namespace LuaPlus {
class LuaObject;
}

namespace NFW {
namespace Common {

class GameStatisticsConverter;

// While the players gather.
class StartingStatus
{
public:
    StartingStatus();
    virtual ~StartingStatus();

    // "_numWantedPlayers", "_numPlayers", "_numWantedSpectators",
    // "_numSpectators" and "_timeoutDate".
    virtual void ToLua(LuaPlus::LuaObject table) const;

    template <class Archive>
    void serialize(Archive& ar, const unsigned int)
    {
        ar & numWantedPlayers & numPlayers & numWantedSpectators & numSpectators & timeoutDate;
    }

    std::uint32_t numWantedPlayers = 0;
    std::uint32_t numPlayers = 0;
    std::uint32_t numWantedSpectators = 0;
    std::uint32_t numSpectators = 0;
    // Synchronised-clock milliseconds.
    std::uint64_t timeoutDate = 0;
};

// One player's statistics, one value a statistic in the order of the
// sport's converter.
class GameStatistics
{
public:
    using StatsMap = std::map<std::string, float>;

    GameStatistics();
    virtual ~GameStatistics();

    // "id", "isFromTimeOut" and "statsMap".
    void ToLua(LuaPlus::LuaObject table, GameStatisticsConverter* converter) const;
    // The values from a table of names and numbers; the avatar id and the
    // time-out flag are not read.
    void FromLua(LuaPlus::LuaObject table, GameStatisticsConverter* converter);
    StatsMap GetStatsMap(GameStatisticsConverter* converter) const;

    template <class Archive>
    void serialize(Archive& ar, const unsigned int)
    {
        ar & avatarId & values & isFromTimeOut;
    }

    std::uint32_t avatarId = 0;
    std::vector<float> values;
    bool isFromTimeOut = false;
};

// Every player's statistics after the match, by avatar id.
class AfterMatchGameStatistics
{
public:
    AfterMatchGameStatistics();
    virtual ~AfterMatchGameStatistics();

    // A sub-table under each avatar id.
    void ToLua(LuaPlus::LuaObject table, GameStatisticsConverter* converter) const;

    template <class Archive>
    void serialize(Archive& ar, const unsigned int)
    {
        ar & statistics;
    }

    std::map<std::uint32_t, GameStatistics> statistics;
};

// An avatar's health before or after the match.
struct HealthInfo
{
    template <class Archive>
    void serialize(Archive& ar, const unsigned int)
    {
        ar & currentHealth & maxHealth & regeneration;
        SerializeEnum(ar, healthState);
        ar & healthMalus;
    }

    std::int32_t currentHealth = 0;
    std::int32_t maxHealth = 0;
    double regeneration = 0;
    HealthState healthState = HealthState::HEALTHY;
    double healthMalus = 0;
};

struct RankPair
{
    template <class Archive>
    void serialize(Archive& ar, const unsigned int)
    {
        ar & rankingPoints & rank;
    }

    std::int32_t rankingPoints = 0;
    std::uint32_t rank = 0;
};

// Old sport, new sport, old multisport, new multisport.
struct RankInfo
{
    template <class Archive>
    void serialize(Archive& ar, const unsigned int)
    {
        ar & oldSport & newSport & oldMultisport & newMultisport;
    }

    RankPair oldSport;
    RankPair newSport;
    RankPair oldMultisport;
    RankPair newMultisport;
};

// 0 "EXPERIENCE_POINTS", 1 "AVATAR_MONEY", 2 "GOOD"; null for any other.
const char* RewardTypeName(std::int32_t type);

// The fifth value and the two learn maps are carried, never shown.
struct Reward
{
    using LearnMap = std::map<std::int32_t, MESSAGE::CharacteristicExperience>;

    template <class Archive>
    void serialize(Archive& ar, const unsigned int)
    {
        ar & type & code & quantity & id & extra & characteristics & domains;
    }

    std::int32_t type = 0;
    std::string code;
    std::int32_t quantity = 0;
    std::int64_t id = 0;
    std::int32_t extra = 0;
    LearnMap characteristics;
    LearnMap domains;
};

// What closes a match for one player: ranks, money, rewards, experience and
// health.
class RankingAndAttributeMessage
{
public:
    using Rewards = std::map<std::string, std::vector<Reward>>;

    RankingAndAttributeMessage();
    virtual ~RankingAndAttributeMessage();

    // The learn results need the avatar bimap; without it they are left out.
    void ToLua(LuaPlus::LuaObject table) const;

    // After the version word, which the caller reads and hands in.
    template <class Archive>
    void serialize(Archive& ar, const unsigned int version)
    {
        ar & rankInfo & gold & challengeGain & challengeFee & spectatorGain & clubTeamId & contributionPoints
            & rewards & learnResults;
        if (version >= 2)
            ar & xpGain;
        if (version >= 3)
            ar & healthBefore & healthAfter;
    }

    HealthInfo healthBefore;
    HealthInfo healthAfter;
    MESSAGE::LearnResultMessage learnResults;
    RankInfo rankInfo;
    std::int32_t xpGain = 0;
    std::uint32_t gold = 0;
    std::uint32_t challengeGain = 0;
    std::uint32_t challengeFee = 0;
    std::uint32_t spectatorGain = 0;
    std::uint32_t clubTeamId = 0;
    std::uint32_t contributionPoints = 0;
    Rewards rewards;
};

} // namespace Common
} // namespace NFW
