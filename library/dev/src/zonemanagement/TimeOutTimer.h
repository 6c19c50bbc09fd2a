#pragma once

#include <cstdint>

#include "library/dev/src/net/Timer.h"

namespace ZoneManagement {

class EventHandlerBase;

// The time-out of a spawn-like request: tells the listener.
class TimeOutTimer : public NET::Timer
{
public:
    explicit TimeOutTimer(EventHandlerBase* listener) : listener(listener) {}
    void HandleScheduledEvent(std::uint32_t timerId) override;

private:
    EventHandlerBase* listener;
};

} // namespace ZoneManagement
