#pragma once

#include "sys/Log.h"

namespace Exchange {

// "Quarrow.EXC".
const SYS::LoggerPtr& GetLogger();

} // namespace Exchange
