#pragma once

#include <cstdint>
#include <map>

#include "library/dev/src/nfw/MatchRecords.h"

namespace Zandor {

// What the soccer and basketball start-load records share: the game type,
// the players' job positions, the AI players each team manager brings, the
// player count, the mission and the winner rule. The sport adds its options
// after them, on the wire and in "gameOptions".
class SportStartLoading : public NFW::Common::StartLoadBase
{
public:
    using Positions = std::map<std::uint32_t, std::int32_t>;
    using AIPositions = std::map<std::uint32_t, Positions>;

    // The base's keys, then "nbrPlayer", "humanPositionList" and
    // "aiPositionList" (arrays from index 0 in ascending ids) and
    // "gameOptions" with the shared options and the sport's.
    void ToLua(LuaPlus::LuaObject table) const override;
    void SerializeDerived(NET::Serializer::OArchive& ar, unsigned int version) const override;
    void SerializeDerived(NET::Serializer::IArchive& ar, unsigned int version) override;

    // Host side: each adds one player.
    void AddHumanPosition(std::uint32_t avatarId, std::int32_t jobPosition);
    void AddAIPosition(std::uint32_t managerId, std::uint32_t avatarId, std::int32_t jobPosition);

    std::uint32_t gameType = 0;
    Positions positionHumanAvatars_;
    AIPositions positionAIAvatars_;
    std::uint32_t nbrPlayer = 0;
    std::uint32_t missionId = 0;
    std::uint32_t fastWinnerDecision = 0;

protected:
    // The sport's options after the shared ones, then "teamEquipment",
    // "aiLevel" and "dictionaryVersion" travel last in both sports.
    virtual void WriteOptions(NET::Serializer::OArchive& ar) const = 0;
    virtual void ReadOptions(NET::Serializer::IArchive& ar) = 0;
    virtual void OptionsToLua(LuaPlus::LuaObject& options) const = 0;

private:
    template <class Archive, class Self>
    static void SerializeHead(Archive& ar, Self& self);
};

} // namespace Zandor
