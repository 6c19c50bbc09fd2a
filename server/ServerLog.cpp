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

bool WarningLimit::Admit(Clock::time_point now)
{
    if (written && now - last < period) {
        ++heldBack;
        return false;
    }
    written = true;
    last = now;
    return true;
}

unsigned WarningLimit::TakeHeldBack(Clock::time_point now)
{
    if (heldBack == 0 || now - last < period)
        return 0;
    const unsigned count = heldBack;
    heldBack = 0;
    last = now;
    return count;
}

} // namespace BriskServer
