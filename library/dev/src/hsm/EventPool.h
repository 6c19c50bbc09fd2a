#pragma once

#include <cstddef>
#include <deque>
#include <string>
#include <vector>

#include "library/dev/src/hsm/ParameterValue.h"

namespace HSM {

class Event;
class EventDef;

// Released events kept for reuse; a stack, so the most recently released
// event serves the next creation.
class EventPool
{
public:
    EventPool() = default;
    virtual ~EventPool();
    EventPool(const EventPool&) = delete;
    EventPool& operator=(const EventPool&) = delete;

    // A reused event (reinitialised, count 0) or a new one.
    Event* GetEvent(EventDef* definition, const std::string& source, const std::string& destination,
                    const std::vector<ParameterValue>& values);
    void PutEvent(Event* event) { freeEvents.push_back(event); }
    // Deletes every pooled event.
    void Clear();

    std::size_t GetFreeEventCount() const { return freeEvents.size(); }
    bool Contains(const Event* event) const;

private:
    std::deque<Event*> freeEvents;
};

} // namespace HSM
