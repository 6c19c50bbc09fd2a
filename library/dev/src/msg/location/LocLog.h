#pragma once

#include "library/dev/src/sys/Log.h"

namespace LocationService {

// "Quarrow.LOC".
const SYS::LoggerPtr& GetLogger();

} // namespace LocationService
