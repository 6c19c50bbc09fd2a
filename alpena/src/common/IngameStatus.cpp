/*
 * Adds gate counts and time trial results to the shared race status. Comparing, exporting to Lua,
 * archiving and starting a run combine the base class's work with the fields added here, and
 * updates for a single skier go through GetAvatarStatus.
 */
#include "alpena/src/common/IngameStatus.h"

#include <cstring>

#include "platform/luaplus/LuaObject.h"

namespace Alpena {
namespace Common {

bool AvatarIngameStatus::operator==(const AvatarIngameStatus& other) const
{
    return SharedFieldsEqual(other) && numGatesPassed == other.numGatesPassed
           && numGatesMissed == other.numGatesMissed;
}

void AvatarIngameStatus::ToLua(LuaPlus::LuaObject& table) const
{
    RacerStatus::ToLua(table);
    table.SetNumber("numGatesPassed", numGatesPassed);
    table.SetNumber("numGatesMissed", numGatesMissed);
}

void AvatarIngameStatus::BeginRun(std::uint64_t date)
{
    // The base resets its own part of the run; the gate counts are unknown to it and are cleared
    // here.
    RacerStatus::BeginRun(date);
    numGatesPassed = 0;
    numGatesMissed = 0;
}

GameResult::~GameResult() = default;

bool GameResult::operator==(const GameResult& other) const
{
    // Times are compared by their bits, so a NaN time equals an identical copy of itself.
    return avatarId == other.avatarId && std::memcmp(&timeInSecs, &other.timeInSecs, sizeof timeInSecs) == 0
           && nbGatesPassed == other.nbGatesPassed && finishExtra == other.finishExtra;
}

void GameResult::ToLua(LuaPlus::LuaObject& table) const
{
    table.SetNumber("avatarId", avatarId);
    table.SetNumber("timeInSecs", timeInSecs);
    table.SetNumber("nbGatesPassed", nbGatesPassed);
}

void IngameStatus::ToLua(LuaPlus::LuaObject table) const
{
    if (!table.IsTable())
        return;
    // Puts the Lua stack back to its present height on return, whatever the export leaves on it.
    const LuaPlus::LuaStackTopRestore restore(table.GetCState());
    RaceStatus::ToLua(table);
    LuaPlus::LuaObject trials = table.CreateTable("timeTrialResults");
    ResultsToLua(timeTrialResults, trials);
}

void IngameStatus::WriteDerived(NET::Serializer::OArchive& ar, unsigned int version) const
{
    // ReadDerived has to follow this same order, base first and results after, or the archive is
    // misread.
    RaceStatus::WriteDerived(ar, version);
    ar & timeTrialResults;
}

void IngameStatus::ReadDerived(NET::Serializer::IArchive& ar, unsigned int version)
{
    // Cleared before the base reads, so results of an earlier state are gone even if that read
    // throws.
    timeTrialResults.clear();
    RaceStatus::ReadDerived(ar, version);
    ar & timeTrialResults;
}

void IngameStatus::UpdatePhysic(std::uint32_t avatarId, std::uint64_t date, const SPM::V3d& position,
                                const SPM::V3d& speed, const SPM::V3d& up, const SPM::V3d& forward)
{
    // An id without a status is ignored, and no entry is made for it here.
    if (AvatarIngameStatus* const avatar = GetAvatarStatus(avatarId))
        avatar->SetPhysic(date, position, speed, up, forward);
}

void IngameStatus::SetGatesCount(std::uint32_t avatarId, std::uint32_t passed, std::uint32_t missed)
{
    if (AvatarIngameStatus* const avatar = GetAvatarStatus(avatarId)) {
        avatar->numGatesPassed = passed;
        avatar->numGatesMissed = missed;
    }
}

void IngameStatus::AddTimeTrialResult(const GameResult& result)
{
    // Results are kept in order of arrival, and a second one for the same avatar does not replace
    // the first.
    timeTrialResults.push_back(result);
}

} // namespace Common
} // namespace Alpena
