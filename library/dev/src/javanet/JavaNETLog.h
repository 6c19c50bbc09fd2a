#pragma once

#include "library/dev/src/sys/Log.h"

namespace JavaNET {

// "Quarrow.JavaNET": the back-end client, its transports and proxies.
const SYS::LoggerPtr& GetLogger();

} // namespace JavaNET
