#pragma once

#include "library/dev/src/sys/Log.h"

namespace Zandor {

// "Quarrow.Zandor": engine, agents and match.
const SYS::LoggerPtr& GetLogger();
// "Quarrow.Zandor.Network": the per-frame count of sent events.
const SYS::LoggerPtr& GetNetworkLogger();

} // namespace Zandor
