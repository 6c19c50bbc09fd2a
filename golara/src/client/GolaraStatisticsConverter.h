#pragma once

#include "library/dev/src/nfw/GameStatisticsConverter.h"

namespace Golara {

// The names of the soccer statistics vector, 35 in wire order.
class StatisticsConverter : public NFW::Common::GameStatisticsConverter
{
public:
    ~StatisticsConverter() override;

protected:
    void RegisterStatistics() override;
};

} // namespace Golara
