#pragma once

#include "sys/Log.h"

namespace Notify {

// "Quarrow.NOT".
const SYS::LoggerPtr& GetLogger();

} // namespace Notify
