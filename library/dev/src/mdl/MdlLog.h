#pragma once

#include "library/dev/src/sys/Log.h"

namespace MDL {

// The module's loggers, one set for all its files: a module is compiled a few
// files at a time as one unit, where file-local names must not repeat.
inline const SYS::LoggerPtr logger = SYS::Log::GetLogger("Quarrow.MDL");
// Reading of model and animation archives.
inline const SYS::LoggerPtr loadingLogger = SYS::Log::GetLogger("Quarrow.MDL.Loading");
// Sounds and custom events of animations.
inline const SYS::LoggerPtr animEventLogger = SYS::Log::GetLogger("Quarrow.MDL.AnimEvent");

} // namespace MDL
