#pragma once

#include <cstdint>

#include <ace/Time_Value.h>

class ACE_Reactor;

namespace NETTEST {

// A reactor whose timer queue reads a manual time of day: tests advance it
// and run passes, and no test sleeps for a time-out. Optionally stands in for
// the process-wide reactor while alive (start the network layer first: its
// start-up replaces the process-wide reactor). One at a time per process: the
// time of day is a plain function.
class ManualTimerClock
{
public:
    explicit ManualTimerClock(bool processWide = false);
    ~ManualTimerClock();
    ManualTimerClock(const ManualTimerClock&) = delete;
    ManualTimerClock& operator=(const ManualTimerClock&) = delete;

    ACE_Reactor* GetReactor() const { return reactor; }
    void Advance(std::uint64_t milliseconds);
    ACE_Time_Value Now() const;
    // One pass that does not wait: the timers due are fired. The reactor's result.
    int RunPass();
    // Advances by step and runs a pass until that much time has passed.
    void RunFor(std::uint64_t milliseconds, std::uint64_t step = 1);

private:
    ACE_Reactor* reactor;
    ACE_Reactor* previous = nullptr;
    void* timerQueue;
};

} // namespace NETTEST
