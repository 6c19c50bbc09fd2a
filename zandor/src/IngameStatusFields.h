#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "library/dev/src/net/Serializer.h"
#include "library/dev/src/spm/V3d.h"

namespace LuaPlus { class LuaObject; }

namespace Zandor {

// What the soccer and basketball in-game status records share: the score
// pairs, the scores by period, positions and the per-avatar look-up.
using ScorePair = std::vector<std::int32_t>;
using PeriodScores = std::vector<ScorePair>;

// One pair [0, 0] for the first period.
PeriodScores DefaultPeriodScores();

// Three F32: x, y, z.
void SerializeV3d(NET::Serializer::OArchive& ar, const SPM::V3d& value);
void SerializeV3d(NET::Serializer::IArchive& ar, SPM::V3d& value);

// table[key] = {[1] = first, [2] = second}: a host may send fewer than two
// values, and what is missing exports as 0.
void ScorePairToLua(LuaPlus::LuaObject& table, const char* key, const ScorePair& score);
// table[key] indexed from 0 by period, each entry a pair as above.
void PeriodScoresToLua(LuaPlus::LuaObject& table, const char* key, const PeriodScores& periods);

// ERROR "<operation> called on game begin state" on "Quarrow.NFW".
void LogRefusedOnGameBegin(const char* operation);

// Adds the points of one team (1 or 2) to a period (from 1): the last period
// is updated in place, naming another one resizes the list to that period
// and restarts it from [0, 0]. A period 0 or another team would write outside
// the list or the pair: ERROR on "Quarrow.NFW", nothing changed, false.
bool UpdatePeriodScore(PeriodScores& periods, std::uint32_t period, std::uint16_t team, std::uint32_t points);

// ERROR "No ingame avatar status found with avatarId <id>" on "Quarrow.NFW".
void LogMissingAvatarStatus(std::uint32_t avatarId);

template <class Status>
Status* FindAvatarStatus(std::map<std::uint32_t, Status>& avatars, std::uint32_t avatarId)
{
    const auto found = avatars.find(avatarId);
    if (found == avatars.end()) {
        LogMissingAvatarStatus(avatarId);
        return nullptr;
    }
    return &found->second;
}

} // namespace Zandor
