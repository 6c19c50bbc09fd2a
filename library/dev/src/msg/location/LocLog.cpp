/*
 * Provides the one logger that the location client's code writes to.
 */
#include "library/dev/src/msg/location/LocLog.h"

namespace LocationService {

// The static is set up on the first call, so later calls skip the lookup and the returned
// reference stays valid.
const SYS::LoggerPtr& GetLogger()
{
    static const SYS::LoggerPtr logger = SYS::Log::GetLogger("Quarrow.LOC");
    return logger;
}

} // namespace LocationService
