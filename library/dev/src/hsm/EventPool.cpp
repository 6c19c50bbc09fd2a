/*
 * Hands out events by reusing released ones before allocating, and owns whatever sits in the free
 * list, so clearing or destroying the pool deletes those events.
 */
#include "library/dev/src/hsm/EventPool.h"

#include <algorithm>

#include "library/dev/src/hsm/Event.h"

namespace HSM {

EventPool::~EventPool()
{
    Clear();
}

Event* EventPool::GetEvent(EventDef* definition, const std::string& source, const std::string& destination,
                           const std::vector<ParameterValue>& values)
{
    if (freeEvents.empty())
        return new Event(source, definition, destination, values);
    // The event is taken off the list before it is handed out, otherwise Clear would delete it
    // while in use.
    Event* const event = freeEvents.back();
    freeEvents.pop_back();
    event->Reinitialise(definition, source, destination, values);
    return event;
}

void EventPool::Clear()
{
    for (Event* event : freeEvents)
        delete event;
    freeEvents.clear();
}

bool EventPool::Contains(const Event* event) const
{
    return std::find(freeEvents.begin(), freeEvents.end(), event) != freeEvents.end();
}

} // namespace HSM
