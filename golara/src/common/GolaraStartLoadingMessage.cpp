#include "common/GolaraStartLoadingMessage.h"

#include "luaplus/LuaObject.h"
#include "src/StartLoadPositions.h"

namespace Golara {

StartLoadingMessage::StartLoadingMessage() = default;
StartLoadingMessage::~StartLoadingMessage() = default;

template <class Archive, class Self>
void StartLoadingMessage::SerializeFields(Archive& ar, Self& self)
{
    ar & self.gameType & self.positionHumanAvatars_ & self.positionAIAvatars_ & self.nbrPlayer & self.missionId
        & self.fastWinnerDecision & self.useGoalKeeper & self.isTeamManagerMode & self.periodDuration
        & self.teamEquipment & self.aiLevel & self.dictionaryVersion;
}

void StartLoadingMessage::SerializeDerived(NET::Serializer::OArchive& ar, unsigned int) const
{
    SerializeFields(ar, *this);
}

void StartLoadingMessage::SerializeDerived(NET::Serializer::IArchive& ar, unsigned int)
{
    SerializeFields(ar, *this);
}

void StartLoadingMessage::AddHumanPosition(std::uint32_t avatarId, std::int32_t jobPosition)
{
    positionHumanAvatars_[avatarId] = jobPosition;
    ++nbrPlayer;
}

void StartLoadingMessage::AddAIPosition(std::uint32_t managerId, std::uint32_t avatarId, std::int32_t jobPosition)
{
    positionAIAvatars_[managerId][avatarId] = jobPosition;
    ++nbrPlayer;
}

void StartLoadingMessage::ToLua(LuaPlus::LuaObject table) const
{
    NFW::Common::StartLoadBase::ToLua(table);
    table.SetNumber("nbrPlayer", nbrPlayer);
    Zandor::PositionsToLua(positionHumanAvatars_, table.CreateTable("humanPositionList"));
    Zandor::ManagerPositionsToLua(positionAIAvatars_, table.CreateTable("aiPositionList"));
    LuaPlus::LuaObject options = table.CreateTable("gameOptions");
    options.SetNumber("teamEquipment", teamEquipment);
    options.SetNumber("aiLevel", aiLevel);
    options.SetNumber("missionId", missionId);
    options.SetNumber("fastWinnerDecision", fastWinnerDecision);
    options.SetNumber("useGoalKeeper", useGoalKeeper);
    options.SetNumber("isTeamManagerMode", isTeamManagerMode);
    options.SetNumber("periodDuration", periodDuration);
    options.SetNumber("gameType", gameType);
    options.SetNumber("dictionaryVersion", dictionaryVersion);
}

} // namespace Golara
