#pragma once

#include "sys/Log.h"

namespace Racqel {

// "Quarrow.Racqel".
const SYS::LoggerPtr& GetLogger();

} // namespace Racqel
