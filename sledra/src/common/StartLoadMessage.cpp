/*
 * Exports the crews and computer-driven avatars to Lua, carries them in the message body, and
 * appends those of a recorded race to a live one. An avatar id of 0 marks an empty place: the
 * export leaves its key out, and the merge keeps it as 0 instead of mapping it.
 */
#include "sledra/src/common/StartLoadMessage.h"

#include "library/dev/src/ghostandreplay/GhostAndReplayManager.h"
#include "arbor/src/replay/ReplayableActionBase.h"
#include "platform/luaplus/LuaObject.h"

namespace Sledra {

StartLoadMessage::StartLoadMessage() = default;
StartLoadMessage::~StartLoadMessage() = default;

void StartLoadMessage::ToLua(LuaPlus::LuaObject table) const
{
    if (!table.IsTable())
        return;
    StartLoadBase::ToLua(table);
    LuaPlus::LuaObject teamsTable = table.CreateTable("Teams");
    int crewNumber = 1;
    for (const Crew& crew : teams) {
        // Stays nil until the crew's first pilot turns up, so an empty crew uses no number. Crews
        // {12, 0, 14}, {0, 0}, {21} give Teams[1] = {[1] = 12, [3] = 14} and Teams[2] = {[1] =
        // 21}.
        LuaPlus::LuaObject crewTable;
        int place = 0;
        for (const NFW::Common::ClubTeamMember& member : crew.members) {
            ++place;
            if (member.avatarId == 0)
                continue;
            if (crewTable.IsNil())
                crewTable = teamsTable.CreateTable(crewNumber++);
            crewTable.SetNumber(place, member.avatarId);
        }
    }
    LuaPlus::LuaObject aiTable = table.CreateTable("AiList");
    int index = 1;
    for (const std::uint32_t id : aiList)
        aiTable.SetNumber(index++, id);
}

void StartLoadMessage::SerializeDerived(NET::Serializer::OArchive& ar, unsigned int) const
{
    ar & teams & aiList;
}

void StartLoadMessage::SerializeDerived(NET::Serializer::IArchive& ar, unsigned int)
{
    teams.clear();
    aiList.clear();
    ar & teams & aiList;
}

void StartLoadMessage::MergeSpecificData(const ReplayableStartLoadBase& ghost, bool clearFirst)
{
    // Clearing comes before the checks below, so with `clearFirst` both lists end up empty even
    // when nothing can be merged.
    if (clearFirst) {
        teams.clear();
        aiList.clear();
    }
    const StartLoadMessage* const other = dynamic_cast<const StartLoadMessage*>(&ghost);
    GhostAndReplay::GhostAndReplayManager* const manager = GhostAndReplay::GhostAndReplayManager::PeekInstance();
    if (!other || !manager)
        return;
    // Each crew is taken by copy, so the recorded message keeps its own ids.
    for (Crew crew : other->teams) {
        for (NFW::Common::ClubTeamMember& member : crew.members) {
            if (member.avatarId != 0)
                member.avatarId = GhostAndReplay::Client::GhostAvatarIdOf(*manager, member.avatarId);
        }
        teams.push_back(std::move(crew));
    }
    for (const std::uint32_t id : other->aiList)
        aiList.push_back(GhostAndReplay::Client::GhostAvatarIdOf(*manager, id));
}

} // namespace Sledra
