#pragma once

#include "library/dev/src/sys/Log.h"

namespace Inventory {

// "Quarrow.INV".
const SYS::LoggerPtr& GetLogger();

} // namespace Inventory
