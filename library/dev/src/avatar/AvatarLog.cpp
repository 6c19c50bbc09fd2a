#include "library/dev/src/avatar/AvatarLog.h"

namespace Avatar {

const SYS::LoggerPtr& GetLogger()
{
    static const SYS::LoggerPtr logger = SYS::Log::GetLogger("Quarrow.Avatar");
    return logger;
}

} // namespace Avatar
