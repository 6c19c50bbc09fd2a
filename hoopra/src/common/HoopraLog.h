#pragma once

#include "sys/Log.h"

namespace Hoopra {

// "Quarrow.Hoopra".
const SYS::LoggerPtr& GetLogger();

} // namespace Hoopra
