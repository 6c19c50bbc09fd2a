#pragma once

#include <cstdint>

#include "library/dev/src/sys/Timer.h"

namespace IPT {

// The input layer's time in milliseconds: the system timer's current time.
inline uint32_t Now()
{
    return SYS::Timer::Instance().GetCurrentTime();
}

} // namespace IPT
