#pragma once

#include "library/dev/src/sys/Log.h"

namespace Exchange {

// "Quarrow.EXC".
const SYS::LoggerPtr& GetLogger();

} // namespace Exchange
