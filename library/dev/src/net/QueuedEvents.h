#pragma once

#include <cstdint>

// Engines queue timer expiries and connection events for the loop thread
// with the timer or handler's address: when one of those is cancelled or
// destroyed, its queued events must go from every live engine. The engines
// register here, so that timers, handlers and interfaces reach them without
// depending on the engine.

namespace NET {

class ConnectionHandler;
class Timer;

class QueuedEventOwner_ABC
{
public:
    virtual ~QueuedEventOwner_ABC() = default;
    // The owner's queued expiries of the timer (any timer when null) with
    // that id (every id when 0).
    virtual void DropTimerEvents(Timer* timer, std::uint32_t timerId) = 0;
    // The owner's queued events of the handler for the stream (every stream
    // when 0).
    virtual void DropConnectionEvents(ConnectionHandler* handler, std::uint32_t streamId) = 0;
};

namespace QueuedEvents {

void Register(QueuedEventOwner_ABC& owner);
void Unregister(QueuedEventOwner_ABC& owner);
// In every registered owner.
void ForgetTimerEvents(Timer* timer, std::uint32_t timerId);
void ForgetConnectionEvents(ConnectionHandler* handler, std::uint32_t streamId);

} // namespace QueuedEvents

} // namespace NET
