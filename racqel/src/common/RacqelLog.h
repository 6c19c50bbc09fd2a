#pragma once

#include "library/dev/src/sys/Log.h"

namespace Racqel {

// "Quarrow.Racqel".
const SYS::LoggerPtr& GetLogger();

} // namespace Racqel
