#include "gametools/EventTimer.h"

#include "hsm/Dispatcher.h"

namespace GameTools {

EventTimer::EventTimer(const std::string& name, double expiryDate, const HSM::EventPtr& event)
    : name(name), expiryDate(expiryDate), event(event)
{
}

bool EventTimer::Update(double now, HSM::Dispatcher& dispatcher)
{
    if (expired || now < expiryDate)
        return false;
    expired = true;
    HSM::EventPtr expiring;
    expiring = std::move(event);
    dispatcher.SendEventFromTimerManager(expiring, name);
    return true;
}

} // namespace GameTools
