/*
 * Fetches the module's logger once, on first use.
 */
#include "library/dev/src/msg/notify/client/NotLog.h"

namespace Notify {

const SYS::LoggerPtr& GetLogger()
{
    static const SYS::LoggerPtr logger = SYS::Log::GetLogger("Quarrow.NOT");
    return logger;
}

} // namespace Notify
