#include "zandor/src/IngameStatusFields.h"

#include "library/dev/src/lua/ScriptValues.h"
#include "platform/luaplus/LuaObject.h"
#include "library/dev/src/nfw/NFWLog.h"

namespace Zandor {

namespace {

void SetPair(LuaPlus::LuaObject& pair, const ScorePair& score)
{
    pair.SetNumber(1, score.size() > 0 ? score[0] : 0);
    pair.SetNumber(2, score.size() > 1 ? score[1] : 0);
}

} // namespace

PeriodScores DefaultPeriodScores()
{
    return PeriodScores{ScorePair{0, 0}};
}

void SerializeV3d(NET::Serializer::OArchive& ar, const SPM::V3d& value)
{
    ar & value.x & value.y & value.z;
}

// The three floats at once: the alignment and failure text of three reads,
// one bounds check (a status carries a few dozen vectors).
void SerializeV3d(NET::Serializer::IArchive& ar, SPM::V3d& value)
{
    ACE_CDR::Float xyz[3];
    if (!ar.read_float_array(xyz, 3))
        NET::Serializer::Fail("Read Failed: float");
    value = SPM::V3d(xyz[0], xyz[1], xyz[2]);
}

void ScorePairToLua(LuaPlus::LuaObject& table, const char* key, const ScorePair& score)
{
    LuaPlus::LuaObject pair = table.CreateTable(key);
    SetPair(pair, score);
}

void PeriodScoresToLua(LuaPlus::LuaObject& table, const char* key, const PeriodScores& periods)
{
    LuaPlus::LuaObject periodsTable = table.CreateTable(key);
    for (std::size_t i = 0; i < periods.size(); ++i) {
        LuaPlus::LuaObject pair = periodsTable.CreateTable(static_cast<int>(i));
        SetPair(pair, periods[i]);
    }
}

void LogRefusedOnGameBegin(const char* operation)
{
    SYS_LOG_ERROR(NFW::GetLogger(), "IngameStatus", "%s called on game begin state", operation);
}

bool UpdatePeriodScore(PeriodScores& periods, std::uint32_t period, std::uint16_t team, std::uint32_t points)
{
    if (period == 0 || team < 1 || team > 2) {
        SYS_LOG_ERROR(NFW::GetLogger(), "IngameStatus", "UpdatePeriodScore: period %u or team %u out of range",
                      period, static_cast<unsigned>(team));
        return false;
    }
    ScorePair pair{0, 0};
    if (period == periods.size())
        pair = periods.back();
    else
        periods.resize(period);
    // A copied entry may be short (an empty period, a host's single value).
    if (pair.size() < 2)
        pair.resize(2, 0);
    // In the wire's 32 bits: a host's huge values wrap, as they do on its side.
    pair[team - 1] = static_cast<std::int32_t>(static_cast<std::uint32_t>(pair[team - 1]) + points);
    periods[period - 1] = pair;
    return true;
}

void LogMissingAvatarStatus(std::uint32_t avatarId)
{
    SYS_LOG_ERROR(NFW::GetLogger(), "IngameStatus", "No ingame avatar status found with avatarId %u", avatarId);
}

} // namespace Zandor
