/*
 * Passes the expiry of a request's timer to its listener as an error, if it has one.
 */
#include "library/dev/src/zonemanagement/TimeOutTimer.h"

#include "library/dev/src/zonemanagement/EventHandlerBase.h"

namespace ZoneManagement {

void TimeOutTimer::HandleScheduledEvent(std::uint32_t)
{
    if (listener)
        listener->HandleError();
}

} // namespace ZoneManagement
