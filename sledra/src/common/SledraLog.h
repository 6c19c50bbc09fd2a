#pragma once

#include "sys/Log.h"

namespace Sledra {

// "Quarrow.Sledra".
const SYS::LoggerPtr& GetLogger();

} // namespace Sledra
