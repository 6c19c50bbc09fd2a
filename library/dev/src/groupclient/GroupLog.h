#pragma once

#include "library/dev/src/sys/Log.h"

namespace Group {

// "Quarrow.GRP".
const SYS::LoggerPtr& GetLogger();

} // namespace Group
