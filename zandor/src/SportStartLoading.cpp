/*
 * Carries the start data shared by the sports between host and client and turns it into a Lua
 * table. The host fills the positions with the Add methods; the record then goes through
 * SerializeDerived, shared fields first and the sport's options after them, and ToLua lays the
 * result out for the scripts.
 */
#include "zandor/src/SportStartLoading.h"

#include "platform/luaplus/LuaObject.h"

namespace Zandor {

namespace {

void PositionsToLua(const SportStartLoading::Positions& positions, LuaPlus::LuaObject list)
{
    int index = 0;
    // The map iterates in ascending avatar id, so the indices do not depend on the order in which
    // players were added.
    for (const auto& [avatarId, jobPosition] : positions) {
        LuaPlus::LuaObject entry = list.CreateTable(index++);
        entry.SetNumber("_jobPosition", jobPosition);
        entry.SetNumber("_avatarId", static_cast<double>(avatarId));
    }
}

} // namespace

template <class Archive, class Self>
void SportStartLoading::SerializeHead(Archive& ar, Self& self)
{
    // One field order serves writing and reading, so the two cannot drift apart. Moving or adding
    // a field changes the wire layout for both ends.
    ar & self.gameType & self.positionHumanAvatars_ & self.positionAIAvatars_ & self.nbrPlayer & self.missionId
        & self.fastWinnerDecision;
}

void SportStartLoading::SerializeDerived(NET::Serializer::OArchive& ar, unsigned int) const
{
    SerializeHead(ar, *this);
    WriteOptions(ar);
}

void SportStartLoading::SerializeDerived(NET::Serializer::IArchive& ar, unsigned int)
{
    SerializeHead(ar, *this);
    ReadOptions(ar);
}

void SportStartLoading::AddHumanPosition(std::uint32_t avatarId, std::int32_t jobPosition)
{
    positionHumanAvatars_[avatarId] = jobPosition;
    // Counts calls, not map entries, so each avatar must be added once. Humans and AI players
    // share the counter: two humans and one AI give 3.
    ++nbrPlayer;
}

void SportStartLoading::AddAIPosition(std::uint32_t managerId, std::uint32_t avatarId, std::int32_t jobPosition)
{
    // The first player of a manager creates that manager's inner map.
    positionAIAvatars_[managerId][avatarId] = jobPosition;
    ++nbrPlayer;
}

void SportStartLoading::ToLua(LuaPlus::LuaObject table) const
{
    NFW::Common::StartLoadBase::ToLua(table);
    table.SetNumber("nbrPlayer", nbrPlayer);
    PositionsToLua(positionHumanAvatars_, table.CreateTable("humanPositionList"));
    LuaPlus::LuaObject managers = table.CreateTable("aiPositionList");
    int index = 0;
    for (const auto& [managerId, positions] : positionAIAvatars_) {
        LuaPlus::LuaObject entry = managers.CreateTable(index++);
        entry.SetNumber("_manager", static_cast<double>(managerId));
        PositionsToLua(positions, entry.CreateTable("_aiPositions"));
    }
    LuaPlus::LuaObject options = table.CreateTable("gameOptions");
    options.SetNumber("missionId", missionId);
    options.SetNumber("fastWinnerDecision", fastWinnerDecision);
    options.SetNumber("gameType", gameType);
    OptionsToLua(options);
}

} // namespace Zandor
