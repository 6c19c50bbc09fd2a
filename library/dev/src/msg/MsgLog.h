#pragma once

#include "sys/Log.h"

namespace MESSAGE {

// "Quarrow.NET": the message layer logs with the network layer.
const SYS::LoggerPtr& GetLogger();

} // namespace MESSAGE
