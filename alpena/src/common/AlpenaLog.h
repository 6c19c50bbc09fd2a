#pragma once

#include "library/dev/src/sys/Log.h"

namespace Alpena {

// "Quarrow.Alpena".
const SYS::LoggerPtr& GetLogger();

} // namespace Alpena
