#include "meridel/src/MeridelLog.h"

#include <map>

namespace Meridel {

const SYS::LoggerPtr& Logger(const std::string& className)
{
    // Main loop thread only, like every city class that logs.
    static std::map<std::string, SYS::LoggerPtr> loggers;
    SYS::LoggerPtr& logger = loggers[className];
    if (!logger)
        logger = SYS::Log::GetLogger("Quarrow.Meridel." + className);
    return logger;
}

const SYS::LoggerPtr& Logger()
{
    static const SYS::LoggerPtr logger = SYS::Log::GetLogger("Quarrow.Meridel");
    return logger;
}

} // namespace Meridel
