#pragma once

#include "sys/Log.h"

namespace Achievement {

// "Quarrow.ACH".
const SYS::LoggerPtr& GetLogger();

} // namespace Achievement
