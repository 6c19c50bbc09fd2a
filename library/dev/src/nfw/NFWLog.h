#pragma once

#include "library/dev/src/sys/Log.h"

namespace NFW {

// "Quarrow.NFW".
const SYS::LoggerPtr& GetLogger();
// "Quarrow.NFW.Lag".
const SYS::LoggerPtr& GetLagLogger();

} // namespace NFW
