#pragma once

#include "library/dev/src/sys/Log.h"

namespace GAF {

// The module's logger, "Quarrow.GAF", one for all its files: a module is compiled
// a few files at a time as one unit, where file-local names must not repeat.
inline const SYS::LoggerPtr logger = SYS::Log::GetLogger("Quarrow.GAF");

} // namespace GAF
