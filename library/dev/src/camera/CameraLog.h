#pragma once

#include "library/dev/src/sys/Log.h"

namespace Camera {

// "Quarrow.Camera": every file of the camera module logs here.
const SYS::LoggerPtr& Logger();

} // namespace Camera
