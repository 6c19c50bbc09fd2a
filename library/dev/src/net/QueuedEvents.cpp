/*
 * Holds the process-wide set of live event owners and passes each request to forget queued events
 * on to all of them. One mutex covers registration and broadcast, so Unregister cannot return
 * while a broadcast is still calling an owner. An owner must unregister before it is destroyed, as
 * the set keeps bare addresses.
 */
#include "library/dev/src/net/QueuedEvents.h"

#include <mutex>
#include <set>

namespace NET {

namespace {

// Never freed: timers may die during static destruction.
struct Owners
{
    std::mutex mutex;
    std::set<QueuedEventOwner_ABC*> owners;
};

Owners& GetOwners()
{
    static Owners* const owners = new Owners;
    return *owners;
}

} // namespace

namespace QueuedEvents {

void Register(QueuedEventOwner_ABC& owner)
{
    Owners& live = GetOwners();
    std::lock_guard<std::mutex> guard(live.mutex);
    live.owners.insert(&owner);
}

void Unregister(QueuedEventOwner_ABC& owner)
{
    Owners& live = GetOwners();
    std::lock_guard<std::mutex> guard(live.mutex);
    live.owners.erase(&owner);
}

void ForgetTimerEvents(Timer* timer, std::uint32_t timerId)
{
    Owners& live = GetOwners();
    std::lock_guard<std::mutex> guard(live.mutex);
    // The mutex is held through these calls and is not recursive: an owner's drop method must not
    // call back into QueuedEvents.
    for (QueuedEventOwner_ABC* const owner : live.owners)
        owner->DropTimerEvents(timer, timerId);
}

void ForgetConnectionEvents(ConnectionHandler* handler, std::uint32_t streamId)
{
    Owners& live = GetOwners();
    std::lock_guard<std::mutex> guard(live.mutex);
    for (QueuedEventOwner_ABC* const owner : live.owners)
        owner->DropConnectionEvents(handler, streamId);
}

} // namespace QueuedEvents

} // namespace NET
