#pragma once

#include "library/dev/src/sys/Log.h"

namespace GhostAndReplay {

// "Quarrow.GhostAndReplay".
const SYS::LoggerPtr& GetLogger();

} // namespace GhostAndReplay
