#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <shared_mutex>

#include <ace/Event_Handler.h>
#include <ace/Thread_Mutex.h>

class ACE_Reactor;

namespace NET {

class NetworkInterface;

// Anything that wants a delayed or periodic callback. Plain objects, never
// collected: the reactor holds only their timer ids.
class Timer
{
public:
    Timer() = default;
    virtual ~Timer();

    // On the thread that runs the handler's reactor (or wherever the
    // handler's interface moves it) when a scheduling of this timer fires.
    virtual void HandleScheduledEvent(std::uint32_t timerId);

    std::uint64_t GetPeriod() const { return period; }
    void SetPeriod(std::uint64_t milliseconds) { period = milliseconds; }
    std::int32_t GetRepeatCount() const { return repeatCount; }
    void SetRepeatCount(std::int32_t count) { repeatCount = count; }
    std::uint32_t GetTimerId() const { return timerId; }
    void SetTimerId(std::uint32_t id) { timerId = id; }

protected:
    // Milliseconds between firings after the first; 0 fires once.
    std::uint64_t period = 0;
    // Firings still allowed: -1 without limit.
    std::int32_t repeatCount = -1;
    // The latest scheduling, 0 when none.
    std::uint32_t timerId = 0;
};

// Turns Timers into reactor timers: a timer id per scheduling (1, 2, 3, ...,
// never reused), a one-shot reactor timer re-armed here for periodic timers.
// The reactor is handed the id itself, never a pointer the handler might free.
// The mutex is never held while the reactor is called or a callback runs, so
// a callback may schedule and cancel on its own handler.
class TimerHandler : public ACE_Event_Handler
{
public:
    // On the process-wide reactor; callbacks are made directly.
    TimerHandler();
    // On the interface's reactor; callbacks go through its RunScheduledEvent.
    explicit TimerHandler(NetworkInterface* owner);
    ~TimerHandler() override;
    TimerHandler(const TimerHandler&) = delete;
    TimerHandler& operator=(const TimerHandler&) = delete;

    // The first firing after delay ms (0: at the reactor's next pass). The
    // id is stored in the timer; 0 and an ERROR when the reactor refuses it.
    std::uint32_t ScheduleTimer(Timer* timer, std::uint64_t delay);
    // True when the id belonged to a scheduled timer. From any thread: on the
    // network layer's reactors it never waits for a dispatch to end, so the
    // timer's callback may still be running on the reactor's thread when it
    // returns; it is not called again for this id.
    bool CancelTimer(std::uint32_t timerId);
    bool IsScheduled(std::uint32_t timerId) const;
    std::size_t CountTimers() const;

    // Called by the bound interface before it deletes `going`: when the
    // timers are armed there, they are disarmed and forgotten (never to
    // fire) and the reactor is called no more; later schedulings fail.
    void LeaveReactor(ACE_Reactor* going);
    // Called by the bound interface as it is destroyed: firings go straight
    // to the timers from then on.
    void ForgetInterface();

    ACE_HANDLE get_handle() const override;
    int handle_timeout(const ACE_Time_Value& now, const void* act) override;

private:
    struct Entry
    {
        Timer* timer;
        // -1 until the reactor has armed it.
        long reactorId;
    };

    // Outside the mutex; -1 with an ERROR on failure.
    long Arm(std::uint32_t id, std::uint64_t delay);
    // Stores what the reactor returned for an arming of id; when the id is
    // gone (or the arming failed) the entry goes and the reactor timer is
    // cancelled.
    void StoreArming(std::uint32_t id, long reactorId);

    std::atomic<NetworkInterface*> owner;
    // Held shared across every call into the reactor, exclusively while it
    // is left, so that no call can meet a reactor being deleted.
    mutable std::shared_mutex reactorLock;
    ACE_Reactor* reactorOfTimers;
    ACE_HANDLE socket;
    mutable ACE_Thread_Mutex mutex;
    std::uint32_t lastId = 0;
    std::map<std::uint32_t, Entry> entries;
};

} // namespace NET
