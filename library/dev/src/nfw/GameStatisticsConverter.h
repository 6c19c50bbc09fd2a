#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace NFW {
namespace Common {

// Between the wire's statistics vector, whose meaning is the position, and
// the scripts' map by statistic name. A sport's converter registers its
// names in wire order; the registration runs once, on the first conversion.
class GameStatisticsConverter
{
public:
    using StatsVector = std::vector<float>;
    using StatsMap = std::map<std::string, float>;

    GameStatisticsConverter();
    virtual ~GameStatisticsConverter();

    // Logged and empty when the sizes differ.
    StatsMap ConvertStatsVectorToMap(const StatsVector& values);
    // Names left out stay 0; any unknown name gives an empty vector.
    StatsVector ConvertStatsMapToVector(const StatsMap& stats);

    const std::vector<std::string>& GetNames() const { return names; }

protected:
    // A sequence of AddStatistic calls, one a statistic, in wire order.
    virtual void RegisterStatistics() = 0;
    void AddStatistic(const std::string& name);

private:
    void EnsureRegistered();

    std::vector<std::string> names;
    std::map<std::string, std::int32_t> index;
    bool initialised = false;
};

} // namespace Common
} // namespace NFW
