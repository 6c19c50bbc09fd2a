/*
 * Looks up each logger on its first request and hands later callers the same cached reference.
 */
#include "library/dev/src/nfw/NFWLog.h"

namespace NFW {

const SYS::LoggerPtr& GetLogger()
{
    static const SYS::LoggerPtr logger = SYS::Log::GetLogger("Quarrow.NFW");
    return logger;
}

const SYS::LoggerPtr& GetLagLogger()
{
    static const SYS::LoggerPtr logger = SYS::Log::GetLogger("Quarrow.NFW.Lag");
    return logger;
}

} // namespace NFW
