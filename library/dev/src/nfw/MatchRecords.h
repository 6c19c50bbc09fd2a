#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "library/dev/src/net/Serializer.h"
#include "library/dev/src/nfw/AvatarCharacteristics.h"
#include "library/dev/src/nfw/HealthState.h"

namespace LuaPlus {
class LuaObject;
}

namespace NFW {
namespace Common {

// A record a sport sends as a match action; its kind travels as the first
// byte of the Action message body, each sport numbering its own kinds.
class ActionBase
{
public:
    using Type = std::uint8_t;

    virtual ~ActionBase();
};

// The game result of one avatar.
class ResultBase
{
public:
    ResultBase() = default;
    explicit ResultBase(std::uint32_t avatarId) : avatarId(avatarId) {}
    virtual ~ResultBase();

    std::uint32_t GetAvatarId() const { return avatarId; }
    void SetAvatarId(std::uint32_t id) { avatarId = id; }

protected:
    std::uint32_t avatarId = 0;
};

// A status of the running match. Each sport writes and reads its own
// fields, and its copy of the flag where it sends one.
class AbstractIngameStatus
{
public:
    AbstractIngameStatus();
    virtual ~AbstractIngameStatus();

    // "isInAftermatch"; a sport adds its own keys.
    virtual void ToLua(LuaPlus::LuaObject table) const;
    virtual void serialize(NET::Serializer::OArchive& ar, unsigned int version) const;
    virtual void serialize(NET::Serializer::IArchive& ar, unsigned int version);

    void SetInAftermatch(bool value) { isInAftermatch = value; }
    bool IsInAftermatch() const { return isInAftermatch; }

protected:
    bool isInAftermatch = false;
};

// The upper threshold of one health state; `extra` travels unread.
struct HealthStateStep
{
    template <class Archive>
    void serialize(Archive& ar, const unsigned int)
    {
        SerializeEnum(ar, state);
        ar & upperStep & extra;
    }

    HealthState state = HealthState::HEALTHY;
    double upperStep = 0;
    double extra = 0;
};

struct ClubTeamMember
{
    template <class Archive>
    void serialize(Archive& ar, const unsigned int)
    {
        ar & avatarId & position & isInFreeMode;
    }

    std::uint32_t avatarId = 0;
    std::uint16_t position = 0;
    bool isInFreeMode = false;
};

struct ClubTeam
{
    template <class Archive>
    void serialize(Archive& ar, const unsigned int)
    {
        ar & members & clubId & clubTeamId;
    }

    std::vector<ClubTeamMember> members;
    std::uint32_t clubId = 0;
    std::uint32_t clubTeamId = 0;
};

// `extra` travels unread.
struct FixedTournamentTeam
{
    template <class Archive>
    void serialize(Archive& ar, const unsigned int)
    {
        ar & extra & teamName & overrideItemTypeIds;
    }

    std::int32_t extra = 0;
    std::string teamName;
    std::vector<std::int64_t> overrideItemTypeIds;
};

struct BuffsMaxPercentageGain
{
    template <class Archive>
    void serialize(Archive& ar, const unsigned int)
    {
        ar & XP & Silver & Characteristics;
    }

    std::int32_t XP = 0;
    std::int32_t Silver = 0;
    std::int32_t Characteristics = 0;
};

// What the game host sends every participant before the match loads. A
// sport derives its own record and adds its part through SerializeDerived,
// which the base calls between the avatars and the game score.
class StartLoadBase
{
public:
    using Avatars = std::map<std::uint32_t, AvatarCharacteristics>;

    StartLoadBase();
    virtual ~StartLoadBase();

    // Missing tables are logged and leave their part as it was.
    virtual void CreateFromLua(LuaPlus::LuaObject& table);
    virtual void ToLua(LuaPlus::LuaObject table) const;
    virtual void SerializeDerived(NET::Serializer::OArchive& ar, unsigned int version) const;
    virtual void SerializeDerived(NET::Serializer::IArchive& ar, unsigned int version);

    // The body after its version word, which the caller reads and hands in.
    void serialize(NET::Serializer::OArchive& ar, unsigned int version) const;
    void serialize(NET::Serializer::IArchive& ar, unsigned int version);

    Avatars avatars;
    std::string gameScoreOwner;
    std::uint32_t gameScore = 0;
    std::vector<HealthStateStep> healthStatesUpperStep;
    std::vector<ClubTeam> teamComposition;
    std::vector<FixedTournamentTeam> fixedTournamentTeam;
    BuffsMaxPercentageGain buffsMaxPercentageGain;

private:
    void AvatarsFromLua(const LuaPlus::LuaObject& table);
    void FixedTournamentTeamFromLua(const LuaPlus::LuaObject& table);
    void TeamCompositionFromLua(const LuaPlus::LuaObject& table);
    void HealthStepsFromLua(const LuaPlus::LuaObject& table);
    void PlayersHighScoreFromLua(const LuaPlus::LuaObject& table);
    void GameHighScoreFromLua(const LuaPlus::LuaObject& table);

    // One field list for both archives.
    template <class Archive, class Self>
    static void SerializeFields(Archive& ar, Self& self, unsigned int version);
};

} // namespace Common
} // namespace NFW
