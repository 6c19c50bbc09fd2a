#pragma once

#include "library/dev/src/sys/Log.h"

namespace Notify {

// "Quarrow.NOT".
const SYS::LoggerPtr& GetLogger();

} // namespace Notify
