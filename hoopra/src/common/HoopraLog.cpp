/*
 * Looks the module's logger up on the first call and returns that same one afterwards.
 */
#include "hoopra/src/common/HoopraLog.h"

namespace Hoopra {

const SYS::LoggerPtr& GetLogger()
{
    static const SYS::LoggerPtr logger = SYS::Log::GetLogger("Quarrow.Hoopra");
    return logger;
}

} // namespace Hoopra
