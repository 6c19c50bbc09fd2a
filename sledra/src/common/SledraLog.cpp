/*
 * Looks the logger up on the first call and returns that same one afterwards.
 */
#include "sledra/src/common/SledraLog.h"

namespace Sledra {

const SYS::LoggerPtr& GetLogger()
{
    static const SYS::LoggerPtr logger = SYS::Log::GetLogger("Quarrow.Sledra");
    return logger;
}

} // namespace Sledra
