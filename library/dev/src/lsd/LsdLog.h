#pragma once

#include "library/dev/src/sys/Log.h"

namespace LSD {

// "Quarrow.LSD": every file of the level and element engine logs here.
const SYS::LoggerPtr& Logger();
// "Quarrow.LSD_VideoRecorder": the recorders and the video library's own
// messages.
const SYS::LoggerPtr& VideoRecorderLogger();

} // namespace LSD
