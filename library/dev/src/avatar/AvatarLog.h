#pragma once

#include "library/dev/src/sys/Log.h"

namespace Avatar {

// "Quarrow.Avatar".
const SYS::LoggerPtr& GetLogger();

} // namespace Avatar
