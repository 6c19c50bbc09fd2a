#pragma once

#include "sys/Log.h"

namespace Quillon {

// "Quarrow.Quillon".
const SYS::LoggerPtr& GetLogger();

} // namespace Quillon
