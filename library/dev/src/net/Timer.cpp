#include "net/Timer.h"

#include <ace/Guard_T.h>
#include <ace/Reactor.h>

#include "net/NetworkInterface.h"

namespace NET {

namespace {

ACE_Time_Value ToTimeValue(std::uint64_t milliseconds)
{
    ACE_Time_Value value;
    value.set_msec(static_cast<ACE_UINT64>(milliseconds));
    return value;
}

const void* ToAct(std::uint32_t id)
{
    return reinterpret_cast<const void*>(static_cast<std::uintptr_t>(id));
}

} // namespace

Timer::~Timer() = default;

void Timer::HandleScheduledEvent(std::uint32_t)
{
}

TimerHandler::TimerHandler(NetworkInterface* owner_, ACE_Reactor* reactor_)
    : owner(owner_)
    , reactorOfTimers(reactor_ ? reactor_ : (owner_ ? owner_->GetReactor() : ACE_Reactor::instance()))
{
}

TimerHandler::~TimerHandler()
{
    ACE_Guard<ACE_Recursive_Thread_Mutex> guard(mutex);
    for (const auto& timer : timers)
        reactorOfTimers->cancel_timer(timer.second.reactorId, nullptr, 1);
    timers.clear();
}

std::uint32_t TimerHandler::ScheduleTimer(Timer* timer, std::uint64_t delay)
{
    ACE_Guard<ACE_Recursive_Thread_Mutex> guard(mutex);
    std::uint32_t id = ++lastId;
    while (id == 0 || timers.count(id))
        id = ++lastId;
    const long reactorId = reactorOfTimers->schedule_timer(this, ToAct(id), ToTimeValue(delay));
    if (reactorId == -1)
        return 0;
    timers[id] = Entry{timer, reactorId};
    timer->currentTimerId = id;
    return id;
}

void TimerHandler::CancelTimer(std::uint32_t timerId)
{
    ACE_Guard<ACE_Recursive_Thread_Mutex> guard(mutex);
    const auto found = timers.find(timerId);
    if (found == timers.end())
        return;
    reactorOfTimers->cancel_timer(found->second.reactorId, nullptr, 1);
    timers.erase(found);
}

bool TimerHandler::IsScheduled(std::uint32_t timerId) const
{
    ACE_Guard<ACE_Recursive_Thread_Mutex> guard(mutex);
    return timers.count(timerId) != 0;
}

std::size_t TimerHandler::CountTimers() const
{
    ACE_Guard<ACE_Recursive_Thread_Mutex> guard(mutex);
    return timers.size();
}

int TimerHandler::handle_timeout(const ACE_Time_Value&, const void* act)
{
    const auto id = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(act));
    Timer* timer = nullptr;
    {
        ACE_Guard<ACE_Recursive_Thread_Mutex> guard(mutex);
        const auto found = timers.find(id);
        if (found == timers.end())
            return 0;
        timer = found->second.timer;
    }
    if (timer->repeatCount != 0) {
        if (owner)
            owner->RunScheduledEvent(timer, id);
        else
            timer->HandleScheduledEvent(id);
    }
    ACE_Guard<ACE_Recursive_Thread_Mutex> guard(mutex);
    const auto found = timers.find(id);
    // Cancelled, or scheduled anew, while it ran.
    if (found == timers.end() || found->second.timer != timer)
        return 0;
    if (timer->period == 0 || timer->repeatCount == 0) {
        timers.erase(found);
        return 0;
    }
    if (timer->repeatCount > 0)
        --timer->repeatCount;
    const long reactorId = reactorOfTimers->schedule_timer(this, act, ToTimeValue(timer->period));
    if (reactorId == -1)
        timers.erase(found);
    else
        found->second.reactorId = reactorId;
    return 0;
}

} // namespace NET
