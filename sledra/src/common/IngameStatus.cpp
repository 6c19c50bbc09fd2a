#include "sledra/src/common/IngameStatus.h"

#include <cstring>

#include "sledra/src/common/SledraLog.h"
#include "library/dev/src/lua/ScriptValues.h"
#include "platform/luaplus/LuaObject.h"
#include "library/dev/src/nfw/LuaFields.h"

namespace Sledra {
namespace Common {

namespace {

bool SameVector(const SPM::V3d& a, const SPM::V3d& b)
{
    return std::memcmp(&a.x, &b.x, sizeof(float)) == 0 && std::memcmp(&a.y, &b.y, sizeof(float)) == 0
           && std::memcmp(&a.z, &b.z, sizeof(float)) == 0;
}

} // namespace

AvatarIngameStatus::AvatarIngameStatus() = default;
AvatarIngameStatus::~AvatarIngameStatus() = default;

bool AvatarIngameStatus::operator==(const AvatarIngameStatus& other) const
{
    return isDiscarded == other.isDiscarded && isWithdrawal == other.isWithdrawal && SameVector(pos, other.pos)
           && SameVector(speed, other.speed) && SameVector(dirUp, other.dirUp) && SameVector(dirAt, other.dirAt)
           && inputs == other.inputs && prevLocatorIndex == other.prevLocatorIndex
           && lastPhysicUpdateDate == other.lastPhysicUpdateDate && runStartDate == other.runStartDate
           && isInRun == other.isInRun;
}

void AvatarIngameStatus::ToLua(LuaPlus::LuaObject& table) const
{
    LuaPlus::LuaState* const state = table.GetState();
    table.SetBoolean("isDiscarded", isDiscarded);
    table.SetBoolean("isWithdrawal", isWithdrawal);
    table.SetObject("pos", LUA::CreateVectorTable(state, pos));
    table.SetObject("dirAt", LUA::CreateVectorTable(state, dirAt));
    table.SetObject("dirUp", LUA::CreateVectorTable(state, dirUp));
    table.SetObject("speed", LUA::CreateVectorTable(state, speed));
    table.SetNumber("inputs", inputs);
    table.SetNumber("prevLocatorIndex", prevLocatorIndex);
    table.SetNumber("lastPhysicUpdateDate", LuaPlus::ToLuaNumber(lastPhysicUpdateDate));
    table.SetNumber("runStartDate", LuaPlus::ToLuaNumber(runStartDate));
    table.SetBoolean("isInRun", isInRun);
}

GameResult::~GameResult() = default;

bool GameResult::operator==(const GameResult& other) const
{
    return avatarId == other.avatarId && std::memcmp(&endTime, &other.endTime, sizeof endTime) == 0
           && pilotId == other.pilotId;
}

void GameResult::RemapReplayedIds(const GhostAndReplay::Client::GhostIdMap& ghostIds)
{
    ReplayableResultBase::RemapReplayedIds(ghostIds);
    pilotId = ghostIds(pilotId);
}

void GameResult::ToLua(LuaPlus::LuaObject& table) const
{
    table.SetNumber("avatarId", avatarId);
    table.SetNumber("pilotId", pilotId);
    table.SetNumber("endTime", endTime);
}

IngameStatus::IngameStatus() = default;
IngameStatus::~IngameStatus() = default;

void IngameStatus::serialize(NET::Serializer::OArchive& ar, unsigned int version) const
{
    ar & isInAftermatch;
    WriteDerived(ar, version);
}

void IngameStatus::serialize(NET::Serializer::IArchive& ar, unsigned int version)
{
    ar & isInAftermatch;
    ReadDerived(ar, version);
}

void IngameStatus::WriteDerived(NET::Serializer::OArchive& ar, unsigned int) const
{
    ar & avatars & finalResults;
}

void IngameStatus::ReadDerived(NET::Serializer::IArchive& ar, unsigned int)
{
    avatars.clear();
    finalResults.clear();
    ar & avatars & finalResults;
}

void IngameStatus::ResultsToLua(const Results& results, LuaPlus::LuaObject& array) const
{
    int index = 1;
    for (const GameResult& result : results) {
        LuaPlus::LuaObject entry = array.CreateTable(index++);
        result.ToLua(entry);
    }
}

void IngameStatus::ToLua(LuaPlus::LuaObject table) const
{
    if (!table.IsTable())
        return;
    const LuaPlus::LuaStackTopRestore restore(table.GetCState());
    AbstractIngameStatus::ToLua(table);
    LuaPlus::LuaObject avatarsTable = table.CreateTable("avatars");
    for (const auto& avatar : avatars) {
        LuaPlus::LuaObject avatarTable = NFW::Common::CreateTableAt(avatarsTable, avatar.first);
        avatar.second.ToLua(avatarTable);
    }
    LuaPlus::LuaObject results = table.CreateTable("finalResults");
    ResultsToLua(finalResults, results);
}

AvatarIngameStatus* IngameStatus::GetAvatarStatus(std::uint32_t avatarId)
{
    const auto found = avatars.find(avatarId);
    if (found == avatars.end()) {
        SYS_LOG_ERROR(GetLogger(), "IngameStatus", "No ingame avatar status found with avatarId %u", avatarId);
        return nullptr;
    }
    return &found->second;
}

void IngameStatus::AddAvatar(std::uint32_t avatarId)
{
    avatars[avatarId] = AvatarIngameStatus();
}

void IngameStatus::SetDiscarded(std::uint32_t avatarId)
{
    if (AvatarIngameStatus* const avatar = GetAvatarStatus(avatarId))
        avatar->isDiscarded = true;
}

void IngameStatus::StartRun(std::uint32_t avatarId, std::uint64_t date)
{
    if (AvatarIngameStatus* const avatar = GetAvatarStatus(avatarId)) {
        avatar->runStartDate = date;
        avatar->isInRun = true;
    }
}

void IngameStatus::EndRun(std::uint32_t avatarId)
{
    if (AvatarIngameStatus* const avatar = GetAvatarStatus(avatarId))
        avatar->isInRun = false;
}

void IngameStatus::UpdatePhysic(std::uint32_t avatarId, std::uint64_t date, const MoveAction& move)
{
    AvatarIngameStatus* const avatar = GetAvatarStatus(avatarId);
    if (!avatar)
        return;
    avatar->pos = move.pos;
    avatar->speed = move.speed;
    avatar->dirUp = move.dirUp;
    avatar->dirAt = move.dirAt;
    avatar->inputs = move.inputs;
    avatar->prevLocatorIndex = move.prevLocatorIndex;
    avatar->lastPhysicUpdateDate = date;
}

void IngameStatus::AddFinalResult(const GameResult& result)
{
    finalResults.push_back(result);
}

void IngameStatus::AddWithdrawal(const GameResult& result)
{
    finalResults.push_back(result);
    if (AvatarIngameStatus* const avatar = GetAvatarStatus(result.GetAvatarId()))
        avatar->isWithdrawal = true;
}

} // namespace Common
} // namespace Sledra
