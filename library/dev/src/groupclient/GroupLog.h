#pragma once

#include "sys/Log.h"

namespace Group {

// "Quarrow.GRP".
const SYS::LoggerPtr& GetLogger();

} // namespace Group
