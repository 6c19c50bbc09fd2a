#include "library/dev/src/msg/login/LoginLog.h"

namespace LoginService {

const SYS::LoggerPtr& GetLogger()
{
    static const SYS::LoggerPtr logger = SYS::Log::GetLogger("Quarrow.NET");
    return logger;
}

} // namespace LoginService
