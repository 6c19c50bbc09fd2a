#pragma once

#include "sys/Log.h"

namespace LocationService {

// "Quarrow.LOC".
const SYS::LoggerPtr& GetLogger();

} // namespace LocationService
