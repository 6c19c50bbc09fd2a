#pragma once

#include "sys/Log.h"

namespace Inventory {

// "Quarrow.INV".
const SYS::LoggerPtr& GetLogger();

} // namespace Inventory
