#pragma once

#include "library/dev/src/sys/Log.h"

namespace Sledra {

// "Quarrow.Sledra".
const SYS::LoggerPtr& GetLogger();

} // namespace Sledra
