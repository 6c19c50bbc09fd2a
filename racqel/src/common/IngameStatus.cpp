/*
 * Moves the snapshot of a running match between an archive, its records in memory and a Lua table.
 * The serialize overloads put the aftermatch flag ahead of the tennis form, which Write and Read
 * handle in one field order. The setters for a single avatar go through GetAvatarStatus, so its
 * record must have been added or read first; for an unknown id they log an error and change
 * nothing.
 */
#include "racqel/src/common/IngameStatus.h"

#include "racqel/src/common/RacqelLog.h"
#include "library/dev/src/lua/ScriptValues.h"
#include "platform/luaplus/LuaObject.h"
#include "library/dev/src/nfw/LuaFields.h"

namespace Racqel {

IngameStatus::IngameStatus() = default;
IngameStatus::~IngameStatus() = default;

void IngameStatus::serialize(NET::Serializer::OArchive& ar, unsigned int) const
{
    ar & isInAftermatch;
    Write(ar);
}

void IngameStatus::serialize(NET::Serializer::IArchive& ar, unsigned int)
{
    ar & isInAftermatch;
    Read(ar);
}

// The order is the wire format: a field added or moved here needs the same change in Read.
void IngameStatus::Write(NET::Serializer::OArchive& ar) const
{
    score.Write(ar);
    ar & avatars & serviceId & servicePos.x & servicePos.y & servicePos.z & serviceDate & hasServed;
}

void IngameStatus::Read(NET::Serializer::IArchive& ar)
{
    score.Read(ar);
    // Of two records of one id the first stays.
    ar & avatars & serviceId & servicePos.x & servicePos.y & servicePos.z & serviceDate & hasServed;
}

AvatarIngameStatus* IngameStatus::GetAvatarStatus(std::uint32_t avatarId)
{
    // A lookup with operator[] would create a record for an unknown id.
    const auto found = avatars.find(avatarId);
    if (found == avatars.end()) {
        SYS_LOG_ERROR(GetLogger(), "IngameStatus", "No ingame avatar status found with avatarId %u", avatarId);
        return nullptr;
    }
    return &found->second;
}

void IngameStatus::AddAvatar(std::uint32_t avatarId)
{
    // Assigns in place, so an earlier pointer to this record stays valid but then sees the default
    // values.
    avatars[avatarId] = AvatarIngameStatus();
}

void IngameStatus::SetAvatarPos(std::uint32_t avatarId, const SPM::V3d& pos)
{
    if (AvatarIngameStatus* const avatar = GetAvatarStatus(avatarId))
        avatar->SetPos(pos);
}

void IngameStatus::SetAvatarState(std::uint32_t avatarId, std::int32_t state)
{
    if (AvatarIngameStatus* const avatar = GetAvatarStatus(avatarId))
        avatar->SetState(state);
}

void IngameStatus::SetAvatarReplacedByAi(std::uint32_t avatarId, bool flag)
{
    if (AvatarIngameStatus* const avatar = GetAvatarStatus(avatarId))
        avatar->SetReplacedByAi(flag);
}

// hasServed keeps its value, so a new service does not clear it.
void IngameStatus::SetService(std::uint32_t id, const SPM::V3d& pos, std::uint64_t date)
{
    serviceId = id;
    servicePos = pos;
    serviceDate = date;
}

void IngameStatus::ToLua(LuaPlus::LuaObject table) const
{
    if (!table.IsTable())
        return;
    const LuaPlus::LuaStackTopRestore restore(table.GetCState());
    AbstractIngameStatus::ToLua(table);
    // The cast below is needed because the registered methods can change the score: a script's
    // AddPointFromId moves this status's own score, although ToLua is const.
    LuaPlus::LuaObject scoreTable = table.CreateTable("score");
    // The scripts hand this table to the match's "ForceScore".
    const_cast<Score::Score&>(score).RegisterLuaMethods(scoreTable);
    LuaPlus::LuaObject avatarsTable = table.CreateTable("avatars");
    for (const auto& avatar : avatars) {
        LuaPlus::LuaObject avatarTable = NFW::Common::CreateTableAt(avatarsTable, avatar.first);
        avatar.second.ToLua(avatarTable);
    }
    table.SetNumber("serviceId", serviceId);
    table.SetObject("servicePos", LUA::CreateVectorTable(table.GetState(), servicePos));
    table.SetNumber("serviceDate", LuaPlus::ToLuaNumber(serviceDate));
    table.SetBoolean("hasServed", hasServed);
}

} // namespace Racqel
