/*
 * Call order is the index: in a vector of values, the one at 1 is NumberOfFalls.
 */
#include "alpena/src/common/StatisticsConverter.h"

namespace Alpena {
namespace Common {

StatisticsConverter::~StatisticsConverter() = default;

void StatisticsConverter::RegisterStatistics()
{
    AddStatistic("SchussTimeInSecs");
    AddStatistic("NumberOfFalls");
    AddStatistic("RaceTimeInSecs");
    AddStatistic("MaxSpeedKMH");
}

} // namespace Common
} // namespace Alpena
