#include "library/dev/src/net/testing/ManualTimerClock.h"

#include <ace/Reactor.h>
#include <ace/Select_Reactor.h>
#include <ace/Timer_Heap.h>

namespace NETTEST {

namespace {

// Far from 0, so that no computed deadline underflows.
ACE_Time_Value manualNow(1000000, 0);

ACE_Time_Value ManualTimeOfDay()
{
    return manualNow;
}

} // namespace

ManualTimerClock::ManualTimerClock(bool processWide)
{
    auto* const queue = new ACE_Timer_Heap();
    queue->gettimeofday(&ManualTimeOfDay);
    timerQueue = queue;
    reactor = new ACE_Reactor(new ACE_Select_Reactor(nullptr, queue), true);
    if (processWide) {
        // The default one exists first, so there is one to put back.
        ACE_Reactor::instance();
        previous = ACE_Reactor::instance(reactor);
    }
}

ManualTimerClock::~ManualTimerClock()
{
    if (previous)
        ACE_Reactor::instance(previous);
    delete reactor;
    // Not the reactor's to delete: it was handed in.
    delete static_cast<ACE_Timer_Heap*>(timerQueue);
}

void ManualTimerClock::Advance(std::uint64_t milliseconds)
{
    ACE_Time_Value step;
    step.set_msec(static_cast<ACE_UINT64>(milliseconds));
    manualNow += step;
}

ACE_Time_Value ManualTimerClock::Now() const
{
    return manualNow;
}

int ManualTimerClock::RunPass()
{
    ACE_Time_Value noWait = ACE_Time_Value::zero;
    return reactor->handle_events(&noWait);
}

void ManualTimerClock::RunFor(std::uint64_t milliseconds, std::uint64_t step)
{
    for (std::uint64_t done = 0; done < milliseconds; done += step) {
        Advance(step);
        RunPass();
    }
}

} // namespace NETTEST
