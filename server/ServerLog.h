#pragma once

#include <string>

#include "sys/Log.h"

namespace BriskServer {

// "Quarrow.Server".
const SYS::LoggerPtr& GetLogger();
// "Quarrow.Server." + the service's name: one child a service.
SYS::LoggerPtr GetServiceLogger(const std::string& service);

} // namespace BriskServer
