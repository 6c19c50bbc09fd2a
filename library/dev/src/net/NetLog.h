#pragma once

#include "library/dev/src/sys/Log.h"

namespace NET {

// "Quarrow.NET" and its two children.
const SYS::LoggerPtr& GetLogger();
const SYS::LoggerPtr& GetSyncLogger();
const SYS::LoggerPtr& GetBandwidthLogger();

} // namespace NET
