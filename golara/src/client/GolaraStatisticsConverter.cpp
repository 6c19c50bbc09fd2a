/*
 * Registers the soccer statistics by name, one after another, so that a value's place in the
 * vector is the place of its name in the list.
 */
#include "golara/src/client/GolaraStatisticsConverter.h"

namespace Golara {

StatisticsConverter::~StatisticsConverter() = default;

void StatisticsConverter::RegisterStatistics()
{
    // The order is the wire format: PossessionTimeInSecs has index 0 and Total_Preloaded_Pass
    // index 34. Inserting or removing a name shifts the ones after it.
    for (const char* name :
         {"PossessionTimeInSecs", "TotalPossessionTimeInSecs", "TeamPossessionTimeInSecs", "RunDistanceInMeters",
          "RunTimeInMs", "Total_Assist", "Total_BestAvatarValue", "Total_Corners", "Total_Foul", "Total_Foul_BallOut",
          "Total_Foul_Steal", "Total_FreeKicks", "Total_Intercept", "Total_Intercept_Failed",
          "Total_Intercept_Success", "Total_Pass", "Total_PenaltyKicks", "Total_PenaltyKicks_Scored",
          "Total_PenaltyShootouts", "Total_PenaltyShootouts_Scored", "Total_RedCards", "Total_Shoot",
          "Total_Shoot_Failed", "Total_Shoot_Scored", "Total_Shoot_Success", "Total_Steal", "Total_Steal_Failed",
          "Total_Steal_Success", "Total_Tackle", "Total_Tackle_Failed", "Total_Tackle_Success", "Total_ThrowsIn",
          "Total_LoadingValue", "Total_Loadings", "Total_Preloaded_Pass"})
        AddStatistic(name);
}

} // namespace Golara
