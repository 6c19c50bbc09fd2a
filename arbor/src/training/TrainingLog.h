#pragma once

#include "library/dev/src/sys/Log.h"

namespace training {

// "Quarrow.Training": every file of the training module logs there.
const SYS::LoggerPtr& GetLogger();

} // namespace training
