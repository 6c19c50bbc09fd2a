/*
 * Creates the exchange logger on first use and shares it afterwards.
 */
#include "library/dev/src/msg/exchange/ExcLog.h"

namespace Exchange {

const SYS::LoggerPtr& GetLogger()
{
    static const SYS::LoggerPtr logger = SYS::Log::GetLogger("Quarrow.EXC");
    return logger;
}

} // namespace Exchange
