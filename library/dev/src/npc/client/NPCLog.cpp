/*
 * Hands out one shared logger, fetched on first use and then kept.
 */
#include "library/dev/src/npc/client/NPCLog.h"

namespace npc {
namespace client {

const SYS::LoggerPtr& GetLogger()
{
    static const SYS::LoggerPtr logger = SYS::Log::GetLogger("Quarrow.NPC");
    return logger;
}

} // namespace client
} // namespace npc
