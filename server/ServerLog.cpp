#include "server/ServerLog.h"

namespace BriskServer {

const SYS::LoggerPtr& GetLogger()
{
    static const SYS::LoggerPtr logger = SYS::Log::GetLogger("Quarrow.Server");
    return logger;
}

SYS::LoggerPtr GetServiceLogger(const std::string& service)
{
    return SYS::Log::GetLogger("Quarrow.Server." + service);
}

} // namespace BriskServer
