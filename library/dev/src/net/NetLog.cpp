/*
 * Hands out three loggers by reference, each looked up by its name on the first call and then kept
 * in a function-local static.
 */
#include "library/dev/src/net/NetLog.h"

namespace NET {

const SYS::LoggerPtr& GetLogger()
{
    static const SYS::LoggerPtr logger = SYS::Log::GetLogger("Quarrow.NET");
    return logger;
}

const SYS::LoggerPtr& GetSyncLogger()
{
    static const SYS::LoggerPtr logger = SYS::Log::GetLogger("Quarrow.NET.Sync");
    return logger;
}

const SYS::LoggerPtr& GetBandwidthLogger()
{
    static const SYS::LoggerPtr logger = SYS::Log::GetLogger("Quarrow.NET.Bandwidth");
    return logger;
}

} // namespace NET
