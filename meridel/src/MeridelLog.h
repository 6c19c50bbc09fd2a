#pragma once

#include <string>

#include "library/dev/src/sys/Log.h"

namespace Meridel {

// "Quarrow.Meridel." followed by the class name: every file of the city
// engine logs through here.
const SYS::LoggerPtr& Logger(const std::string& className);
// "Quarrow.Meridel" itself.
const SYS::LoggerPtr& Logger();

} // namespace Meridel
