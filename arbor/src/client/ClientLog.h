#pragma once

#include "library/dev/src/sys/Log.h"

namespace Arbor {
namespace Client {

// "Quarrow.Arbor.Client".
const SYS::LoggerPtr& GetLogger();

} // namespace Client
} // namespace Arbor
