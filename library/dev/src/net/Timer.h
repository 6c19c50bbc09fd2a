#pragma once

#include <cstdint>
#include <map>

#include <ace/Event_Handler.h>
#include <ace/Recursive_Thread_Mutex.h>

class ACE_Reactor;

namespace NET {

class NetworkInterface;

// Base of every timed object of the network layer.
class Timer
{
public:
    Timer() = default;
    virtual ~Timer();

    // Called on the reactor's thread when a timer scheduled for it fires.
    virtual void HandleScheduledEvent(std::uint32_t timerId);

    // Milliseconds between firings; 0 fires once.
    std::uint64_t period = 0;
    // -1 without limit, 0 no more firings.
    std::int32_t repeatCount = -1;
    std::uint32_t currentTimerId = 0;
};

// The reactor-side owner of timers. Ids are its own (never 0), kept for the
// whole life of a repeating timer.
class TimerHandler : public ACE_Event_Handler
{
public:
    // Owner and reactor of the interface; without an owner, the process-wide
    // reactor and the timers are run directly.
    explicit TimerHandler(NetworkInterface* owner, ACE_Reactor* reactor = nullptr);
    ~TimerHandler() override;
    TimerHandler(const TimerHandler&) = delete;
    TimerHandler& operator=(const TimerHandler&) = delete;

    // A one-shot reactor timer after `delay`; the id is stored in the timer.
    // 0 when the reactor refuses it.
    std::uint32_t ScheduleTimer(Timer* timer, std::uint64_t delay);
    // An unknown id, 0 included, does nothing.
    void CancelTimer(std::uint32_t timerId);
    bool IsScheduled(std::uint32_t timerId) const;
    std::size_t CountTimers() const;

    int handle_timeout(const ACE_Time_Value& now, const void* act) override;

private:
    struct Entry
    {
        Timer* timer;
        long reactorId;
    };

    NetworkInterface* owner;
    ACE_Reactor* reactorOfTimers;
    // The timer mutex; never held while a timer runs (callers hold their
    // interface lock before this one).
    mutable ACE_Recursive_Thread_Mutex mutex;
    std::map<std::uint32_t, Entry> timers;
    std::uint32_t lastId = 0;
};

} // namespace NET
