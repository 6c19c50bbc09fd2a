#pragma once

#include <cstdint>
#include <map>

#include "nfw/MatchRecords.h"

namespace Hoopra {

// The basketball part of the host's start-load record: the players' job
// positions, the AI players each team manager brings, and the match options.
class StartLoadingMessage : public NFW::Common::StartLoadBase
{
public:
    using Positions = std::map<std::uint32_t, std::int32_t>;
    using AIPositions = std::map<std::uint32_t, Positions>;

    StartLoadingMessage();
    ~StartLoadingMessage() override;

    // The base's keys, then "nbrPlayer", "humanPositionList",
    // "aiPositionList" (arrays from index 0) and "gameOptions".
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
    std::uint32_t quarterDuration = 0;
    std::uint32_t teamEquipment = 0;
    std::uint32_t aiLevel = 0;
    std::uint32_t dictionaryVersion = 0;

private:
    template <class Archive, class Self>
    static void SerializeFields(Archive& ar, Self& self);
};

} // namespace Hoopra
