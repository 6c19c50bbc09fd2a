#pragma once

#include "sys/Log.h"

namespace Strida {

// "Quarrow.Strida".
const SYS::LoggerPtr& GetLogger();

} // namespace Strida
