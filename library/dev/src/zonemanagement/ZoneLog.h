#pragma once

#include "library/dev/src/sys/Log.h"

namespace ZoneManagement {

// "Quarrow.ZMClient".
const SYS::LoggerPtr& GetLogger();

} // namespace ZoneManagement
