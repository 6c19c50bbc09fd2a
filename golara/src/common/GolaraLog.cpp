/*
 * Hands out one shared logger, fetched on the first call.
 */
#include "golara/src/common/GolaraLog.h"

namespace Golara {

const SYS::LoggerPtr& GetLogger()
{
    static const SYS::LoggerPtr logger = SYS::Log::GetLogger("Quarrow.Golara");
    return logger;
}

} // namespace Golara
