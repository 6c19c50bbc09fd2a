/*
 * Creates the logger on the first call and returns the same one thereafter.
 */
#include "library/dev/src/p2p/P2pLog.h"

namespace P2P {

const SYS::LoggerPtr& GetLogger()
{
    static const SYS::LoggerPtr logger = SYS::Log::GetLogger("Quarrow.P2P");
    return logger;
}

} // namespace P2P
