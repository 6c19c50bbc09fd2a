#include "library/dev/src/net/SelectReactor.h"

#include <cerrno>

#include <ace/OS_NS_Thread.h>
#include <ace/Thread.h>
#include <ace/Timer_Queue.h>

namespace NET {

long SelectReactor::schedule_timer(ACE_Event_Handler* handler, const void* arg, const ACE_Time_Value& delay,
                                   const ACE_Time_Value& interval)
{
    if (!timer_queue_) {
        errno = ESHUTDOWN;
        return -1;
    }
    const long id = timer_queue_->schedule(handler, arg, timer_queue_->gettimeofday() + delay, interval);
    if (id != -1)
        WakeForTimers();
    return id;
}

int SelectReactor::reset_timer_interval(long timerId, const ACE_Time_Value& interval)
{
    if (!timer_queue_) {
        errno = ESHUTDOWN;
        return -1;
    }
    const int result = timer_queue_->reset_interval(timerId, interval);
    if (result == 0)
        WakeForTimers();
    return result;
}

int SelectReactor::cancel_timer(long timerId, const void** arg, int dontCallHandleClose)
{
    // No wake-up: a reactor that wakes for a cancelled timer finds nothing due.
    if (!timer_queue_)
        return 0;
    return timer_queue_->cancel(timerId, arg, dontCallHandleClose);
}

void SelectReactor::WakeForTimers()
{
    // The holder of the token reckons its wait after its dispatch; a free
    // token's next holder reckons it after the queue changed.
    const ACE_thread_t holder = token_.current_owner();
    if (ACE_OS::thr_equal(holder, ACE_OS::NULL_thread) || ACE_OS::thr_equal(holder, ACE_Thread::self()))
        return;
    // Never waits on a full pipe: a full pipe wakes the reactor anyway.
    ACE_Time_Value noWait = ACE_Time_Value::zero;
    notify(nullptr, ACE_Event_Handler::EXCEPT_MASK, &noWait);
}

} // namespace NET
