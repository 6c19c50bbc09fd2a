#pragma once

#include "library/dev/src/sys/Log.h"

namespace Golara {

// "Quarrow.Golara".
const SYS::LoggerPtr& GetLogger();

} // namespace Golara
