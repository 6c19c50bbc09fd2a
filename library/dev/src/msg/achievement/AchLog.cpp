/*
 * Looks the achievement logger up on the first call and keeps it.
 */
#include "library/dev/src/msg/achievement/AchLog.h"

namespace Achievement {

const SYS::LoggerPtr& GetLogger()
{
    static const SYS::LoggerPtr logger = SYS::Log::GetLogger("Quarrow.ACH");
    return logger;
}

} // namespace Achievement
