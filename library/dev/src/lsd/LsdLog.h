#pragma once

#include "sys/Log.h"

namespace LSD {

// "Quarrow.LSD": every file of the level and element engine logs here.
const SYS::LoggerPtr& Logger();

} // namespace LSD
