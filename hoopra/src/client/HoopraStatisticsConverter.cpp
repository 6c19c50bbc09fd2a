/*
 * Names the values of a statistics vector by position, so that a bare row of floats can be turned
 * into a map and back. The table's order is the contract with the host: inserting, removing or
 * moving a name shifts the meaning of what follows it.
 */
#include "hoopra/src/client/HoopraStatisticsConverter.h"

namespace Hoopra {

namespace {

// The host's order: the index is the position in the vector.
const char* const kStatisticNames[] = {
    "Total_BestAvatarValue",
    "Total_Points",
    "Total_Shoot",
    "Total_Shoot_Success",
    "Total_Shoot_Failed",
    "Total_Dunk",
    "Total_Dunk_Success",
    "Total_Dunk_Failed",
    "Total_Shoot2Points",
    "Total_Shoot2Points_Success",
    "Total_Shoot2Points_Failed",
    "Total_Shoot3Points",
    "Total_Shoot3Points_Success",
    "Total_Shoot3Points_Failed",
    "Total_FreeThrow",
    "Total_FreeThrow_Success",
    "Total_FreeThrow_Failed",
    "Total_Foul",
    "Total_Foul_Steal",
    "Total_Foul_BackInZone",
    "Total_Foul_BallOut",
    "Total_Foul_Traveling",
    "Total_Steal",
    "Total_Steal_Success",
    "Total_Steal_Failed",
    "Total_Bash",
    "Total_Bash_Success",
    "Total_Bash_Failed",
    "Total_Intercept",
    "Total_Intercept_Success",
    "Total_Intercept_Failed",
    "Total_TurnOver",
    "Total_ReboundOffensive",
    "Total_ReboundDefensive",
    "Total_Assist",
    "Total_Deflect",
    "RunTimeInMs",
    "PossessionTimeInSecs",
    "Total_Pass",
    "Total_Jump",
};

} // namespace

StatisticsConverter::~StatisticsConverter() = default;

void StatisticsConverter::RegisterStatistics()
{
    // Each name takes the next position: "Total_BestAvatarValue" gets 0, "Total_Points" 1 and
    // "Total_Jump" 39. A vector of another length than the table is refused.
    for (const char* const name : kStatisticNames)
        AddStatistic(name);
}

} // namespace Hoopra
