#pragma once

#include "library/dev/src/nfw/GameStatisticsConverter.h"

namespace Alpena {
namespace Common {

// The ski race's statistics in wire order: "SchussTimeInSecs",
// "NumberOfFalls", "RaceTimeInSecs", "MaxSpeedKMH".
class StatisticsConverter : public NFW::Common::GameStatisticsConverter
{
public:
    ~StatisticsConverter() override;

protected:
    void RegisterStatistics() override;
};

} // namespace Common
} // namespace Alpena
