#include "library/dev/src/msg/friend/FriLog.h"

namespace Friend {

const SYS::LoggerPtr& GetLogger()
{
    static const SYS::LoggerPtr logger = SYS::Log::GetLogger("Quarrow.FRI");
    return logger;
}

} // namespace Friend
