#pragma once

#include "sys/Log.h"

namespace OnlineFramework {

// "Quarrow.OFW".
const SYS::LoggerPtr& GetLogger();

} // namespace OnlineFramework
