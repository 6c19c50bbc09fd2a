#pragma once

#include "sys/Log.h"

namespace GhostAndReplay {

// "Quarrow.GhostAndReplay".
const SYS::LoggerPtr& GetLogger();

} // namespace GhostAndReplay
