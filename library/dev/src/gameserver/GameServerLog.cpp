/*
 * Looks the logger up on first use and shares it afterwards.
 */
#include "library/dev/src/gameserver/GameServerLog.h"

namespace GameServer {

const SYS::LoggerPtr& GetLogger()
{
    static const SYS::LoggerPtr logger = SYS::Log::GetLogger("Quarrow.GameServer");
    return logger;
}

} // namespace GameServer
