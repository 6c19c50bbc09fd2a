#pragma once

#include <string>

#include "hsm/Event.h"

namespace HSM {
class Dispatcher;
}

namespace GameTools {

// A delayed event: once its date has come, the event goes to the dispatcher
// as a timer's, under the timer's name. Least form: one event, one date.
class EventTimer
{
public:
    EventTimer(const std::string& name, double expiryDate, const HSM::EventPtr& event);

    // True when the timer expired at this call; an expired timer stays quiet.
    bool Update(double now, HSM::Dispatcher& dispatcher);

    const std::string& GetName() const { return name; }
    double GetExpiryDate() const { return expiryDate; }
    bool IsExpired() const { return expired; }

private:
    std::string name;
    double expiryDate;
    HSM::EventPtr event;
    bool expired = false;
};

} // namespace GameTools
