#pragma once

#include "library/dev/src/sys/Log.h"

namespace P2P {

// "Quarrow.P2P".
const SYS::LoggerPtr& GetLogger();

} // namespace P2P
