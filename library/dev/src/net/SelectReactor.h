#pragma once

#include <ace/Select_Reactor.h>

namespace NET {

// The network thread's select reactor. ACE's own takes the reactor token to
// arm a timer, and the token is held for the whole of a dispatch: a thread
// that arms a timer while holding a lock that a dispatched handler waits for
// would never get it back. Timers go straight into the timer queue, which
// has a lock of its own (never held while a timer is dispatched), and a
// reactor waiting in select is woken so that it counts the new timer in its
// wait. Cancelling one timer by its id goes straight to the queue too: a
// thread cancelling while it holds a lock a dispatched handler waits for
// must not wait for that dispatch to end. Cancelling every timer of a handler
// still takes the token, so that its caller knows none of them is running
// when it returns (the handler is about to be deleted).
class SelectReactor : public ACE_Select_Reactor
{
public:
    // No handler is ever registered for a signal: the handle sets change
    // without signals blocked around each change, two system calls saved
    // at every registration and every pass. Above all, a store into the
    // reactor that the incremental collector's write protection faults on
    // reaches the collector's handler; with every signal held, the fault
    // would end the process.
    SelectReactor()
        : ACE_Select_Reactor(nullptr, nullptr, ACE_DISABLE_NOTIFY_PIPE_DEFAULT, nullptr, false)
    {
    }
    using ACE_Select_Reactor::ACE_Select_Reactor;

    long schedule_timer(ACE_Event_Handler* handler, const void* arg, const ACE_Time_Value& delay,
                        const ACE_Time_Value& interval = ACE_Time_Value::zero) override;
    int reset_timer_interval(long timerId, const ACE_Time_Value& interval) override;
    using ACE_Select_Reactor::cancel_timer;
    // 1 when the timer was in the queue, 0 when it was not (fired, being
    // dispatched or cancelled).
    int cancel_timer(long timerId, const void** arg = nullptr, int dontCallHandleClose = 1) override;

private:
    // Wakes a select entered by another thread before the change.
    void WakeForTimers();
};

} // namespace NET
