#pragma once

#include "sys/Log.h"

namespace NFW {

// "Quarrow.NFW".
const SYS::LoggerPtr& GetLogger();

} // namespace NFW
