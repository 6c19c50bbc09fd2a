/*
 * Drives the process-wide reactor and ticks the registered interfaces, with a wait derived from
 * their inactivity time-outs. HandleEvents holds `mutex` over the wait, the replay of deferred
 * changes and the ticks, so a change from another thread normally blocks until the pump returns. A
 * change from the reactor's own thread during the pass goes to `deferredChanges` instead, guarded
 * by `passMutex`. Additions lower the period, removals may raise it again, and the next wait is at
 * most half of it.
 */
#include "library/dev/src/net/NetworkInterfaceManager.h"

#include <limits>

#include <ace/Guard_T.h>
#include <ace/OS_NS_Thread.h>
#include <ace/Reactor.h>
#include <boost/container/small_vector.hpp>

#include "library/dev/src/net/ClockSource.h"
#include "library/dev/src/net/NetworkInterface.h"

namespace NET {

namespace {

using Guard = ACE_Guard<ACE_Recursive_Thread_Mutex>;

// Caps the period until the first recompute: an addition can only lower it, so a first time-out of
// 3600000 ms leaves 1800 s in place.
const time_t kInitialPeriodSeconds = 1800;
const time_t kUnboundedWaitSeconds = 86400;

// A time-out above 4294967295 ms, about 49.7 days, has no effect on the period; its interface is
// still registered and ticked.
bool FitsPeriod(std::uint64_t timeout)
{
    return timeout <= std::numeric_limits<std::uint32_t>::max();
}

// 1500 ms becomes 1 s and 500000 us.
ACE_Time_Value FromMilliseconds(std::uint64_t milliseconds)
{
    return ACE_Time_Value(time_t(milliseconds / 1000), suseconds_t((milliseconds % 1000) * 1000));
}

// A recompute leaves max_time when no interface has a time-out that fits.
bool IsUnbounded(const ACE_Time_Value& period)
{
    return period == ACE_Time_Value::max_time;
}

} // namespace

NetworkInterfaceManager* NetworkInterfaceManager::GetInstance()
{
    static NetworkInterfaceManager* const instance = new NetworkInterfaceManager;
    return instance;
}

NetworkInterfaceManager::NetworkInterfaceManager()
    : period(kInitialPeriodSeconds)
{
}

NetworkInterfaceManager::~NetworkInterfaceManager() = default;

void NetworkInterfaceManager::AddInterface(NetworkInterface* networkInterface)
{
    const Change change{ChangeKind::Add, networkInterface, networkInterface->GetInactivityTimeout(),
                        ACE_OS::thr_self()};
    // Asked before locking: the pump holds `mutex` for the whole pass, so a handler on a reactor
    // thread other than the pumping one would block on it.
    if (DeferDuringPass(change))
        return;
    Guard guard(mutex);
    Apply(change);
}

void NetworkInterfaceManager::RemoveInterface(NetworkInterface* networkInterface)
{
    const Change change{ChangeKind::Remove, networkInterface, networkInterface->GetInactivityTimeout(),
                        ACE_OS::thr_self()};
    if (DeferDuringPass(change))
        return;
    Guard guard(mutex);
    Apply(change);
}

void NetworkInterfaceManager::RecomputePeriod()
{
    if (DeferDuringPass(Change{ChangeKind::Recompute, nullptr, 0, ACE_OS::thr_self()}))
        return;
    Guard guard(mutex);
    RecomputePeriodLocked();
}

// Takes `passMutex` rather than `mutex`, so the test works while a pump holds the latter.
bool NetworkInterfaceManager::DeferDuringPass(const Change& change)
{
    std::lock_guard<std::mutex> lock(passMutex);
    if (!passInProgress || !ACE_OS::thr_equal(ACE_OS::thr_self(), passThread))
        return false;
    deferredChanges.push_back(change);
    return true;
}

void NetworkInterfaceManager::Apply(const Change& change)
{
    switch (change.kind) {
    case ChangeKind::Add:
        if (FitsPeriod(change.inactivityTimeout)) {
            const ACE_Time_Value timeout = FromMilliseconds(change.inactivityTimeout);
            if (timeout < period)
                period = timeout;
        }
        Register(change);
        break;
    case ChangeKind::Remove:
        // Erased before any recompute, which calls into every interface left in the map.
        interfaces.erase(change.networkInterface);
        // Only the smallest time-out can raise the period by leaving. With 30000 and 60000 ms
        // registered, removing the second keeps 30 s, while removing the first walks the map and
        // gives 60 s.
        if (FitsPeriod(change.inactivityTimeout) && FromMilliseconds(change.inactivityTimeout) == period)
            RecomputePeriodLocked();
        break;
    case ChangeKind::Recompute:
        RecomputePeriodLocked();
        break;
    }
}

void NetworkInterfaceManager::ApplyDeferredChanges()
{
    std::vector<Change> changes;
    {
        // The flag is cleared and the list taken under one lock, so no change can be deferred
        // after the swap and left behind.
        std::lock_guard<std::mutex> lock(passMutex);
        passInProgress = false;
        changes.swap(deferredChanges);
    }
    if (changes.empty())
        return;
    // An interface may have been created and destroyed in the pass: only the
    // registrations are replayed, then the period is computed over the
    // interfaces still alive.
    for (const Change& change : changes) {
        if (change.kind == ChangeKind::Add) {
            // Made by a handler of the pass, which has returned: whole.
            Register(change);
            interfaces[change.networkInterface].complete = true;
        }
        else if (change.kind == ChangeKind::Remove)
            interfaces.erase(change.networkInterface);
    }
    RecomputePeriodLocked();
}

// Adding a known pointer again replaces its entry: it gets a new, higher number and counts as
// incomplete.
void NetworkInterfaceManager::Register(const Change& change)
{
    interfaces[change.networkInterface] = Registration{++registrations, change.creator, false};
}

void NetworkInterfaceManager::MarkComplete(NetworkInterface* networkInterface)
{
    Guard guard(mutex);
    const auto found = interfaces.find(networkInterface);
    if (found != interfaces.end())
        found->second.complete = true;
}

// The caller holds `mutex`.
void NetworkInterfaceManager::RecomputePeriodLocked()
{
    period = ACE_Time_Value::max_time;
    for (const auto& registered : interfaces) {
        const std::uint64_t timeout = registered.first->GetInactivityTimeout();
        if (FitsPeriod(timeout) && FromMilliseconds(timeout) < period)
            period = FromMilliseconds(timeout);
    }
}

int NetworkInterfaceManager::HandleEvents(const ACE_Time_Value& bound)
{
    Guard guard(mutex);
    // A local copy, since the reactor takes the wait by reference and may reduce it by the time
    // spent.
    ACE_Time_Value wait = GetWaitFor(bound);
    ACE_Reactor* const reactor = ACE_Reactor::instance();
    {
        std::lock_guard<std::mutex> lock(passMutex);
        // If the owner can't be read, the flag stays false and nothing is deferred in this pass.
        passInProgress = reactor->owner(&passThread) == 0;
    }
    // A failed pass does not stop the pump: the replay and the ticks still run, and the result
    // goes back to the caller.
    const int result = reactor->handle_events(wait);
    ApplyDeferredChanges();

    // Read after the wait and once, so every tick of this walk gets the same time.
    const std::uint64_t now = GetTime();
    // An interface this thread made has left its constructors by now; one
    // made on another thread may still be in them and waits for MarkComplete.
    const ACE_thread_t self = ACE_OS::thr_self();
    for (auto& registered : interfaces)
        if (!registered.second.complete && ACE_OS::thr_equal(registered.second.creator, self))
            registered.second.complete = true;
    // A tick may add or remove interfaces: walk a copy, skipping those gone.
    // On the stack: this runs every frame, and the city's client holds
    // a score of interfaces.
    boost::container::small_vector<std::pair<NetworkInterface*, std::uint64_t>, 32> ticked;
    for (const auto& registered : interfaces)
        if (registered.second.complete)
            ticked.emplace_back(registered.first, registered.second.number);
    for (const auto& registered : ticked) {
        // If number 3 is destroyed by an earlier tick and number 7 is created at its address, the
        // lookup finds 7, not 3, and skips it until the next pump.
        const auto found = interfaces.find(registered.first);
        if (found != interfaces.end() && found->second.number == registered.second)
            registered.first->Tick(now);
    }
    return result;
}

ACE_Time_Value NetworkInterfaceManager::GetPeriod() const
{
    Guard guard(mutex);
    return period;
}

// A period of 30 s gives a wait of 15 s, and one of 1 ms rounds down to 0, a poll. With no
// interfaces or an unbounded period the wait is a day, unless `bound` is smaller.
ACE_Time_Value NetworkInterfaceManager::GetWaitFor(const ACE_Time_Value& bound) const
{
    Guard guard(mutex);
    ACE_Time_Value wait(kUnboundedWaitSeconds);
    if (!interfaces.empty() && !IsUnbounded(period))
        wait = FromMilliseconds((std::uint64_t(period.sec()) * 1000 + std::uint64_t(period.usec()) / 1000) / 2);
    if (bound < wait)
        wait = bound;
    return wait;
}

// Counts incomplete interfaces too, but additions deferred during a pass only after its replay.
std::size_t NetworkInterfaceManager::CountInterfaces() const
{
    Guard guard(mutex);
    return interfaces.size();
}

} // namespace NET
