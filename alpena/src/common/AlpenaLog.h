#pragma once

#include "sys/Log.h"

namespace Alpena {

// "Quarrow.Alpena".
const SYS::LoggerPtr& GetLogger();

} // namespace Alpena
