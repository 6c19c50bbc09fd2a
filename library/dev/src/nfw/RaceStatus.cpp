/*
 * Implements the part of a racer's status that sports share: comparison, export to a Lua table,
 * and the updates of a run. BeginRun stamps the start and raises isInRun, SetPhysic refreshes the
 * motion, and RaceStatus::EndRun lowers the flag again.
 */
#include "library/dev/src/nfw/RaceStatus.h"

#include "library/dev/src/lua/ScriptValues.h"

namespace NFW {
namespace Common {

RacerStatus::~RacerStatus() = default;

bool RacerStatus::SharedFieldsEqual(const RacerStatus& other) const
{
    return isDiscarded == other.isDiscarded && isWithdrawal == other.isWithdrawal && SPM::SameBits(pos, other.pos)
           && SPM::SameBits(speed, other.speed) && SPM::SameBits(dirUp, other.dirUp)
           && SPM::SameBits(dirAt, other.dirAt)
           && lastPhysicUpdateDate == other.lastPhysicUpdateDate && runStartDate == other.runStartDate
           && isInRun == other.isInRun;
}

void RacerStatus::ToLua(LuaPlus::LuaObject& table) const
{
    LuaPlus::LuaState* const state = table.GetState();
    table.SetBoolean("isDiscarded", isDiscarded);
    table.SetBoolean("isWithdrawal", isWithdrawal);
    table.SetObject("pos", LUA::CreateVectorTable(state, pos));
    table.SetObject("dirAt", LUA::CreateVectorTable(state, dirAt));
    table.SetObject("dirUp", LUA::CreateVectorTable(state, dirUp));
    table.SetObject("speed", LUA::CreateVectorTable(state, speed));
    table.SetNumber("lastPhysicUpdateDate", LuaPlus::ToLuaNumber(lastPhysicUpdateDate));
    table.SetNumber("runStartDate", LuaPlus::ToLuaNumber(runStartDate));
    table.SetBoolean("isInRun", isInRun);
}

// Position, vectors and lastPhysicUpdateDate keep their earlier values until the next SetPhysic.
void RacerStatus::BeginRun(std::uint64_t date)
{
    runStartDate = date;
    isInRun = true;
}

// Up comes before forward and both have one type, so swapped arguments would compile and silently
// exchange dirUp and dirAt.
void RacerStatus::SetPhysic(std::uint64_t date, const SPM::V3d& position, const SPM::V3d& velocity,
                            const SPM::V3d& up, const SPM::V3d& forward)
{
    pos = position;
    speed = velocity;
    dirUp = up;
    dirAt = forward;
    lastPhysicUpdateDate = date;
}

} // namespace Common
} // namespace NFW
