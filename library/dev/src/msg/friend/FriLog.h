#pragma once

#include "library/dev/src/sys/Log.h"

namespace Friend {

// "Quarrow.FRI".
const SYS::LoggerPtr& GetLogger();

} // namespace Friend
