#pragma once

#include "library/dev/src/sys/Log.h"

namespace Quillon {

// "Quarrow.Quillon".
const SYS::LoggerPtr& GetLogger();

} // namespace Quillon
