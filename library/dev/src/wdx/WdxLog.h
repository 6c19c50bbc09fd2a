#pragma once

#include "sys/Log.h"

namespace WDX {

// The module's logger, "Quarrow.WDX", one for all its files.
inline const SYS::LoggerPtr logger = SYS::Log::GetLogger("Quarrow.WDX");

} // namespace WDX
