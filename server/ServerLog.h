#pragma once

#include <chrono>
#include <string>

#include "library/dev/src/sys/Log.h"

namespace BriskServer {

// "Quarrow.Server".
const SYS::LoggerPtr& GetLogger();
// "Quarrow.Server." + the service's name: one child a service.
SYS::LoggerPtr GetServiceLogger(const std::string& service);

// One line a period for a warning a flood repeats: the lines held back
// meanwhile are counted, to be told in one summary line once the period is
// over. Not locked: its owner's thread or lock.
class WarningLimit
{
public:
    using Clock = std::chrono::steady_clock;
    explicit WarningLimit(Clock::duration period = std::chrono::seconds(1)) : period(period) {}
    // True: write the line now; false: it is counted.
    bool Admit(Clock::time_point now);
    // The lines held back, once the period of the last line written is
    // over (the summary then counts as that period's line); else 0.
    unsigned TakeHeldBack(Clock::time_point now);

private:
    Clock::duration period;
    Clock::time_point last;
    bool written = false;
    unsigned heldBack = 0;
};

} // namespace BriskServer
