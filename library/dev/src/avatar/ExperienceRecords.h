#pragma once

#include <cstdint>
#include <map>
#include <unordered_map>
#include <vector>

#include "library/dev/src/net/Serializer.h"

// The experience records the avatar service shares with the sport match
// framework, as far as the learn result carries them.
namespace MESSAGE {

// One technique's level.
struct LevelDetails
{
    template <class Archive>
    void serialize(Archive& ar, const unsigned int)
    {
        ar & level & progression & xpPoints & remainingPoints;
    }

    std::uint32_t level = 1;
    std::uint32_t progression = 0;
    std::uint32_t xpPoints = 0;
    std::uint32_t remainingPoints = 0;
};

// An avatar's and its sport's experience, with its techniques by
// attribute-type id.
struct ExperienceDetails
{
    template <class Archive>
    void serialize(Archive& ar, const unsigned int)
    {
        ar & avatarLevel & avatarProgression & avatarXP & avatarRemainingPoints & sportLevel & sportProgression
            & sportXP & sportRemainingPoints & techniques;
    }

    std::uint32_t avatarLevel = 1;
    std::uint32_t avatarProgression = 0;
    std::uint32_t avatarXP = 0;
    std::uint32_t avatarRemainingPoints = 0;
    std::uint32_t sportLevel = 1;
    std::uint32_t sportProgression = 0;
    std::uint32_t sportXP = 0;
    std::uint32_t sportRemainingPoints = 0;
    std::unordered_map<std::uint32_t, LevelDetails> techniques;
};

enum ExperienceBonusType : std::int32_t
{
    BUFF_ITEM = 0,
    BOOST_ITEM = 1,
    BUFF_BONUS_CERTIFICATE = 2,
    PREMIUM = 3,
    SCHEDULED = 4,
};

// "BUFF_ITEM" ... "SCHEDULED"; null for a value without a name.
const char* ExperienceBonusTypeName(ExperienceBonusType type);

// One bonus applied to an experience gain.
struct ExperienceBonus
{
    template <class Archive>
    void serialize(Archive& ar, const unsigned int)
    {
        std::int32_t code = type;
        ar & code;
        type = static_cast<ExperienceBonusType>(code);
        ar & xpBoost & hasBeenGiven;
    }

    ExperienceBonusType type = BUFF_ITEM;
    std::int32_t xpBoost = 0;
    bool hasBeenGiven = false;
};

// The experience gained in one characteristic or one domain. The bonuses
// travel before the experience table.
struct CharacteristicExperience
{
    template <class Archive>
    void serialize(Archive& ar, const unsigned int)
    {
        ar & initialLevel & initialXP & givenXP & bonuses & xpTable;
    }

    std::int32_t initialLevel = 0;
    std::int32_t initialXP = 0;
    std::int32_t givenXP = 0;
    // Level to experience points.
    std::map<std::int32_t, std::int32_t> xpTable;
    std::vector<ExperienceBonus> bonuses;
};

} // namespace MESSAGE
