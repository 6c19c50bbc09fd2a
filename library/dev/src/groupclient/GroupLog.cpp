/*
 * Looks the logger up once, on the first call, and returns that same static reference afterwards.
 */
#include "library/dev/src/groupclient/GroupLog.h"

namespace Group {

const SYS::LoggerPtr& GetLogger()
{
    static const SYS::LoggerPtr logger = SYS::Log::GetLogger("Quarrow.GRP");
    return logger;
}

} // namespace Group
