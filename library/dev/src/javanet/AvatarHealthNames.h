#pragma once

#include "javanet/AvatarHealthService.h"

namespace JavaNET {
namespace AvatarHealthService {

// The name the client uses for a health state; nullptr for a value the
// service does not define (the readers pass any value on).
const char* HealthStateToString(HealthState state);

} // namespace AvatarHealthService
} // namespace JavaNET
