#pragma once

#include "library/dev/src/sys/Log.h"

namespace CosPlay {

// The module's one logger (its files are compiled together in units).
inline const SYS::LoggerPtr logger = SYS::Log::GetLogger("Quarrow.CosPlay");

} // namespace CosPlay
