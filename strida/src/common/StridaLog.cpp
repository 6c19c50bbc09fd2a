/*
 * Looks up the logger on first use and then reuses it.
 */
#include "strida/src/common/StridaLog.h"

namespace Strida {

const SYS::LoggerPtr& GetLogger()
{
    static const SYS::LoggerPtr logger = SYS::Log::GetLogger("Quarrow.Strida");
    return logger;
}

} // namespace Strida
