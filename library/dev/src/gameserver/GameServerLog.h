#pragma once

#include "library/dev/src/sys/Log.h"

namespace GameServer {

// "Quarrow.GameServer".
const SYS::LoggerPtr& GetLogger();

} // namespace GameServer
