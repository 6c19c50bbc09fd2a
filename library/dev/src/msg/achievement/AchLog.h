#pragma once

#include "library/dev/src/sys/Log.h"

namespace Achievement {

// "Quarrow.ACH".
const SYS::LoggerPtr& GetLogger();

} // namespace Achievement
