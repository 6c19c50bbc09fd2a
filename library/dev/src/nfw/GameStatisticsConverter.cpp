/*
 * Turns a statistics vector into a map by name and back, using a name list and a name-to-position
 * index that AddStatistic fills together. Both conversions register the names first, so the
 * derived class's order is fixed before a position is used. A failed conversion logs and returns
 * an empty container, not a partial one.
 */
#include "library/dev/src/nfw/GameStatisticsConverter.h"

#include "library/dev/src/nfw/NFWLog.h"

namespace NFW {
namespace Common {

GameStatisticsConverter::GameStatisticsConverter() = default;
GameStatisticsConverter::~GameStatisticsConverter() = default;

void GameStatisticsConverter::AddStatistic(const std::string& name)
{
    // The size before the push is the new name's position: the third name gets 2. A name added
    // twice would keep only its later position here.
    index[name] = static_cast<std::int32_t>(names.size());
    names.push_back(name);
}

void GameStatisticsConverter::EnsureRegistered()
{
    // Registration waits for a conversion because a base constructor cannot reach the derived
    // override.
    if (initialised)
        return;
    RegisterStatistics();
    initialised = true;
}

GameStatisticsConverter::StatsMap GameStatisticsConverter::ConvertStatsVectorToMap(const StatsVector& values)
{
    EnsureRegistered();
    StatsMap result;
    if (values.size() != names.size()) {
        SYS_LOG_ERROR(GetLogger(), "GameStatisticsConverter",
                      "Vector size does not match the number of known statistics (%zu/%zu). Update your "
                      "GameStatisticsConverter.",
                      values.size(), names.size());
        return result;
    }
    for (std::size_t i = 0; i < names.size(); ++i)
        result[names[i]] = values[i];
    return result;
}

GameStatisticsConverter::StatsVector GameStatisticsConverter::ConvertStatsMapToVector(const StatsMap& stats)
{
    EnsureRegistered();
    StatsVector result(names.size(), 0.0f);
    bool unknown = false;
    for (const auto& stat : stats) {
        const auto found = index.find(stat.first);
        if (found == index.end()) {
            SYS_LOG_ERROR(GetLogger(), "GameStatisticsConverter", "Unknown statistic %s!", stat.first.c_str());
            unknown = true;
            // Goes on after an unknown name so that one call logs all of them.
            continue;
        }
        result[static_cast<std::size_t>(found->second)] = stat.second;
    }
    if (unknown) {
        SYS_LOG_ERROR(GetLogger(), "GameStatisticsConverter",
                      "Unknown statistics were found. Add them to your GameStats converter, or verify they're "
                      "spelled correctly. An empty stat vector is returned for now.");
        return StatsVector();
    }
    return result;
}

} // namespace Common
} // namespace NFW
