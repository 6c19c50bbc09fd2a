/*
 * Creates the framework's logger on first use, then shares that one.
 */
#include "library/dev/src/onlineframework/OFWLog.h"

namespace OnlineFramework {

const SYS::LoggerPtr& GetLogger()
{
    static const SYS::LoggerPtr logger = SYS::Log::GetLogger("Quarrow.OFW");
    return logger;
}

} // namespace OnlineFramework
