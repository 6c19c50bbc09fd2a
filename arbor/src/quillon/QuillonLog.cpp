/*
 * Looks up the module's logger on first use and keeps it for later calls.
 */
#include "arbor/src/quillon/QuillonLog.h"

namespace Quillon {

const SYS::LoggerPtr& GetLogger()
{
    static const SYS::LoggerPtr logger = SYS::Log::GetLogger("Quarrow.Quillon");
    return logger;
}

} // namespace Quillon
