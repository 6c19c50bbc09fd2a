/*
 * Looks up the zone client's logger once and hands out that same one.
 */
#include "library/dev/src/zonemanagement/ZoneLog.h"

namespace ZoneManagement {

const SYS::LoggerPtr& GetLogger()
{
    static const SYS::LoggerPtr logger = SYS::Log::GetLogger("Quarrow.ZMClient");
    return logger;
}

} // namespace ZoneManagement
