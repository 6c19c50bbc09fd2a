#pragma once

#include "sys/Log.h"

namespace GameServer {

// "Quarrow.GameServer".
const SYS::LoggerPtr& GetLogger();

} // namespace GameServer
