#pragma once

#include "library/dev/src/sys/Log.h"

namespace LoginService {

// "Quarrow.NET": the login client logs with the message layer.
const SYS::LoggerPtr& GetLogger();

} // namespace LoginService
