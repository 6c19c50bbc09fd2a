/*
 * Gives the module one shared logger, created on the first call.
 */
#include "library/dev/src/ghostandreplay/GhostAndReplayLog.h"

namespace GhostAndReplay {

const SYS::LoggerPtr& GetLogger()
{
    static const SYS::LoggerPtr logger = SYS::Log::GetLogger("Quarrow.GhostAndReplay");
    return logger;
}

} // namespace GhostAndReplay
