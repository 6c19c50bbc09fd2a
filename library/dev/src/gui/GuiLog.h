#pragma once

#include "library/dev/src/sys/Log.h"

namespace GUI {

// The module's logger, "Quarrow.GUI", one for all its files: a module is compiled
// a few files at a time as one unit, where file-local names must not repeat.
inline const SYS::LoggerPtr logger = SYS::Log::GetLogger("Quarrow.GUI");

} // namespace GUI
