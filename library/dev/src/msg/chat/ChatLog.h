#pragma once

#include "sys/Log.h"

namespace Chat {

// "Quarrow.CHAT".
const SYS::LoggerPtr& GetLogger();

} // namespace Chat
