/*
 * Looks the logger up once, on the first call.
 */
#include "alpena/src/common/AlpenaLog.h"

namespace Alpena {

const SYS::LoggerPtr& GetLogger()
{
    static const SYS::LoggerPtr logger = SYS::Log::GetLogger("Quarrow.Alpena");
    return logger;
}

} // namespace Alpena
