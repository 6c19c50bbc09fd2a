#pragma once

#include "library/dev/src/sys/Log.h"

namespace OnlineFramework {

// "Quarrow.OFW".
const SYS::LoggerPtr& GetLogger();

} // namespace OnlineFramework
