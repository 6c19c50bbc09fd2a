#pragma once

#include "sys/Log.h"

namespace Friend {

// "Quarrow.FRI".
const SYS::LoggerPtr& GetLogger();

} // namespace Friend
