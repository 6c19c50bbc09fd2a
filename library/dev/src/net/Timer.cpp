/*
 * Runs timers as one-shot reactor timers keyed by a numeric id. Scheduling records an entry under
 * the id, arms the reactor and then stores the reactor's own id in the entry; an expiry looks the
 * entry up, makes the callback and, for a periodic timer, arms the same id again. Cancelling
 * removes the entry, so an expiry or arming still under way finds the id gone and ends there. Two
 * locks take part: one guards the entries, the other keeps the reactor alive during calls into it.
 * Where both are held, the reactor lock is taken first.
 */
#include "library/dev/src/net/Timer.h"

#include <cstdint>
#include <vector>

#include <ace/Guard_T.h>
#include <ace/OS_NS_sys_socket.h>
#include <ace/Reactor.h>

#include "library/dev/src/net/NetLog.h"
#include "library/dev/src/net/NetworkInterface.h"
#include "library/dev/src/net/QueuedEvents.h"

namespace NET {

namespace {

using PlainGuard = ACE_Guard<ACE_Thread_Mutex>;
using ReactorUse = std::shared_lock<std::shared_mutex>;

ACE_Time_Value ToTimeValue(std::uint64_t milliseconds)
{
    // The remainder goes in as microseconds: 2500 ms becomes 2 s and 500000 us.
    return ACE_Time_Value(static_cast<time_t>(milliseconds / 1000),
                          static_cast<suseconds_t>((milliseconds % 1000) * 1000));
}

const void* ToAct(std::uint32_t id)
{
    return reinterpret_cast<const void*>(static_cast<std::uintptr_t>(id));
}

std::uint32_t FromAct(const void* act)
{
    return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(act));
}

} // namespace

Timer::~Timer()
{
    // An expiry queued for another thread must not reach a dead timer.
    QueuedEvents::ForgetTimerEvents(this, 0);
}

void Timer::HandleScheduledEvent(std::uint32_t)
{
}

TimerHandler::TimerHandler()
    : owner(nullptr)
    , reactorOfTimers(ACE_Reactor::instance())
    , socket(ACE_OS::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0))
{
    reactor(reactorOfTimers);
}

TimerHandler::TimerHandler(NetworkInterface* owner_)
    : owner(owner_)
    , reactorOfTimers(owner_->GetReactor())
    , socket(ACE_OS::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0))
{
    reactor(reactorOfTimers);
    owner_->BindTimerHandler(this);
}

TimerHandler::~TimerHandler()
{
    {
        // Emptied first, so an expiry that looks up its id after this finds nothing and makes no
        // callback.
        PlainGuard guard(mutex);
        entries.clear();
    }
    {
        // Every timer of this handler, armed ones whose id is not stored yet too.
        ReactorUse use(reactorLock);
        if (reactorOfTimers)
            reactorOfTimers->cancel_timer(this, 1);
    }
    // Still bound until here: the interface must not delete the reactor
    // while the timers above are being cancelled in it.
    if (NetworkInterface* const bound = owner.load())
        bound->UnbindTimerHandler(this);
    if (socket != ACE_INVALID_HANDLE) {
        ACE_OS::shutdown(socket, ACE_SHUTDOWN_WRITE);
        ACE_OS::closesocket(socket);
    }
}

ACE_HANDLE TimerHandler::get_handle() const
{
    return socket;
}

long TimerHandler::Arm(std::uint32_t id, std::uint64_t delay)
{
    ReactorUse use(reactorLock);
    if (!reactorOfTimers) {
        SYS_LOG_ERROR(GetLogger(), "TimerHandler", "[TimerHandler]: timer %u not armed, its reactor is gone", id);
        return -1;
    }
    const long reactorId = reactorOfTimers->schedule_timer(this, ToAct(id), ToTimeValue(delay));
    if (reactorId == -1)
        SYS_LOG_ERROR(GetLogger(), "TimerHandler", "[TimerHandler]: the reactor refused timer %u (delay %llu ms)", id,
                      static_cast<unsigned long long>(delay));
    return reactorId;
}

void TimerHandler::StoreArming(std::uint32_t id, long reactorId)
{
    bool cancelled = false;
    {
        PlainGuard guard(mutex);
        const auto found = entries.find(id);
        if (found != entries.end() && reactorId != -1) {
            found->second.reactorId = reactorId;
            return;
        }
        if (found != entries.end()) {
            if (found->second.timer->GetTimerId() == id)
                found->second.timer->SetTimerId(0);
            entries.erase(found);
        } else {
            cancelled = reactorId != -1;
        }
    }
    // Cancelled while the reactor armed it.
    if (cancelled) {
        ReactorUse use(reactorLock);
        if (reactorOfTimers)
            reactorOfTimers->cancel_timer(reactorId, nullptr, 1);
    }
}

std::uint32_t TimerHandler::ScheduleTimer(Timer* timer, std::uint64_t delay)
{
    std::uint32_t id = 0;
    {
        PlainGuard guard(mutex);
        // Skips 0, which means "not scheduled", and ids still in use once the counter wraps: after
        // 4294967295 comes 1, or 2 if 1 still has an entry.
        do
            id = ++lastId;
        while (id == 0 || entries.count(id));
        // Must be stored before arming: with delay 0 the reactor's thread may look the id up
        // before Arm returns, and without an entry that expiry would be dropped.
        entries[id] = Entry{timer, -1};
        timer->SetTimerId(id);
    }
    const long reactorId = Arm(id, delay);
    StoreArming(id, reactorId);
    // A short timer may already have fired (or been cancelled) on the reactor's
    // thread before its arming was stored: it was still scheduled.
    return reactorId != -1 ? id : 0;
}

bool TimerHandler::CancelTimer(std::uint32_t timerId)
{
    long reactorId = -1;
    // An expiry already handed to another thread is cancelled there too,
    // fired one-shots included.
    if (NetworkInterface* const bound = owner.load())
        bound->ForgetScheduledEvent(timerId);
    {
        PlainGuard guard(mutex);
        const auto found = entries.find(timerId);
        if (found == entries.end())
            return false;
        reactorId = found->second.reactorId;
        // The timer may have been scheduled again since: if it went out as 4 and then as 5,
        // cancelling 4 leaves 5 in place.
        if (found->second.timer->GetTimerId() == timerId)
            found->second.timer->SetTimerId(0);
        entries.erase(found);
    }
    if (reactorId != -1) {
        ReactorUse use(reactorLock);
        if (reactorOfTimers)
            reactorOfTimers->cancel_timer(reactorId, nullptr, 1);
    }
    return true;
}

// Also true while the callback runs or an arming is under way, since the entry is there
// throughout.
bool TimerHandler::IsScheduled(std::uint32_t timerId) const
{
    PlainGuard guard(mutex);
    return entries.count(timerId) != 0;
}

std::size_t TimerHandler::CountTimers() const
{
    PlainGuard guard(mutex);
    return entries.size();
}

void TimerHandler::LeaveReactor(ACE_Reactor* going)
{
    // Waits for calls into the reactor that are under way and holds off new ones, which then find
    // the pointer null.
    std::unique_lock<std::shared_mutex> leaving(reactorLock);
    if (!going || reactorOfTimers != going)
        return;
    {
        PlainGuard guard(mutex);
        for (const auto& entry : entries)
            if (entry.second.timer->GetTimerId() == entry.first)
                entry.second.timer->SetTimerId(0);
        entries.clear();
    }
    going->cancel_timer(this, 1);
    reactorOfTimers = nullptr;
    // The ACE base class destructor purges notifications through a reactor that is still set, so
    // this pointer must not outlive it.
    reactor(nullptr);
}

void TimerHandler::ForgetInterface()
{
    owner.store(nullptr);
}

int TimerHandler::handle_timeout(const ACE_Time_Value&, const void* act)
{
    const std::uint32_t id = FromAct(act);
    Timer* timer = nullptr;
    {
        PlainGuard guard(mutex);
        const auto found = entries.find(id);
        if (found == entries.end())
            return 0;
        timer = found->second.timer;
    }
    // Both are read before the callback, so a period changed in the callback counts from the next
    // expiry on. With a count of 2 and a period of 100, two expiries make the callback and leave
    // 1, then 0; the third finds 0 and only removes the entry.
    const std::int32_t repeats = timer->GetRepeatCount();
    const std::uint64_t period = timer->GetPeriod();
    if (repeats != 0) {
        if (NetworkInterface* const bound = owner.load())
            bound->RunScheduledEvent(timer, id);
        else
            timer->HandleScheduledEvent(id);
    }
    {
        PlainGuard guard(mutex);
        const auto found = entries.find(id);
        // Cancelled while it ran.
        if (found == entries.end())
            return 0;
        // Finished, or scheduled anew by its callback: this scheduling ends.
        if (period == 0 || repeats == 0 || timer->GetTimerId() != id) {
            entries.erase(found);
            return 0;
        }
        // The old reactor id is used up. A cancel that comes before the new one is stored sees -1,
        // leaves the reactor alone and erases the entry; StoreArming then misses the entry and
        // cancels the new arming.
        found->second.reactorId = -1;
        if (repeats != -1)
            timer->SetRepeatCount(repeats - 1);
    }
    // Armed only after the callback or hand-over has returned, so its running time adds to the
    // period.
    StoreArming(id, Arm(id, period));
    // A return of -1 would make ACE cancel this handler's other timers too.
    return 0;
}

} // namespace NET
