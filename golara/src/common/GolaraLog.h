#pragma once

#include "sys/Log.h"

namespace Golara {

// "Quarrow.Golara".
const SYS::LoggerPtr& GetLogger();

} // namespace Golara
