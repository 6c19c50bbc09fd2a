#pragma once

#include "sys/Log.h"

namespace Avatar {

// "Quarrow.Avatar".
const SYS::LoggerPtr& GetLogger();

} // namespace Avatar
