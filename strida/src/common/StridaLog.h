#pragma once

#include "library/dev/src/sys/Log.h"

namespace Strida {

// "Quarrow.Strida".
const SYS::LoggerPtr& GetLogger();

} // namespace Strida
