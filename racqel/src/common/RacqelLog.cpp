/*
 * Looks up the tennis logger on the first call and returns the same one afterwards.
 */
#include "racqel/src/common/RacqelLog.h"

namespace Racqel {

const SYS::LoggerPtr& GetLogger()
{
    static const SYS::LoggerPtr logger = SYS::Log::GetLogger("Quarrow.Racqel");
    return logger;
}

} // namespace Racqel
