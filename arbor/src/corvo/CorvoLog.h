#pragma once

#include "library/dev/src/sys/Log.h"

namespace Corvo {

// "Quarrow.Corvo": every file of the city engine module logs there.
const SYS::LoggerPtr& GetLogger();

} // namespace Corvo
