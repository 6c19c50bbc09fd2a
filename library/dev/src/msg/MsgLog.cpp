/*
 * Looks the message layer's logger up on first use and keeps it.
 */
#include "library/dev/src/msg/MsgLog.h"

namespace MESSAGE {

const SYS::LoggerPtr& GetLogger()
{
    static const SYS::LoggerPtr logger = SYS::Log::GetLogger("Quarrow.NET");
    return logger;
}

} // namespace MESSAGE
