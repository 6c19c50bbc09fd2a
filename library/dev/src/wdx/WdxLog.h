#pragma once

#include "library/dev/src/sys/Log.h"

namespace WDX {

// The module's logger, "Quarrow.WDX", one for all its files.
inline const SYS::LoggerPtr logger = SYS::Log::GetLogger("Quarrow.WDX");
// Test harnesses watch page loads on their own logger.
inline const SYS::LoggerPtr testInLogger = SYS::Log::GetLogger("Quarrow.Test.In");

} // namespace WDX
