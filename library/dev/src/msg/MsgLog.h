#pragma once

#include "library/dev/src/sys/Log.h"

namespace MESSAGE {

// "Quarrow.NET": the message layer logs with the network layer.
const SYS::LoggerPtr& GetLogger();

} // namespace MESSAGE
