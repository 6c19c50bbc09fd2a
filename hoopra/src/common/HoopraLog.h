#pragma once

#include "library/dev/src/sys/Log.h"

namespace Hoopra {

// "Quarrow.Hoopra".
const SYS::LoggerPtr& GetLogger();

} // namespace Hoopra
