#pragma once

#include "sys/Log.h"

namespace ZoneManagement {

// "Quarrow.ZMClient".
const SYS::LoggerPtr& GetLogger();

} // namespace ZoneManagement
