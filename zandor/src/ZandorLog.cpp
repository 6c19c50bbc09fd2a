/*
 * Hands out two named loggers; each is fetched on the first call and kept for later ones.
 */
#include "zandor/src/ZandorLog.h"

namespace Zandor {

const SYS::LoggerPtr& GetLogger()
{
    static const SYS::LoggerPtr logger = SYS::Log::GetLogger("Quarrow.Zandor");
    return logger;
}

const SYS::LoggerPtr& GetNetworkLogger()
{
    static const SYS::LoggerPtr logger = SYS::Log::GetLogger("Quarrow.Zandor.Network");
    return logger;
}

} // namespace Zandor
