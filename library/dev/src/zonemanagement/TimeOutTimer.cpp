#include "zonemanagement/TimeOutTimer.h"

#include "zonemanagement/EventHandlerBase.h"

namespace ZoneManagement {

void TimeOutTimer::HandleScheduledEvent(std::uint32_t)
{
    if (listener)
        listener->HandleError();
}

} // namespace ZoneManagement
