#pragma once

#include "library/dev/src/nfw/GameStatisticsConverter.h"

namespace Hoopra {

// The names of the 40 values of a basketball statistics vector, in wire
// order.
class StatisticsConverter : public NFW::Common::GameStatisticsConverter
{
public:
    ~StatisticsConverter() override;

protected:
    void RegisterStatistics() override;
};

} // namespace Hoopra
