#pragma once

#include <cstdint>

namespace NET {

// An endpoint of the network layer, as the interface manager sees it: it
// registers for its whole life, its inactivity time-out bounds the pump's
// wait, and it is ticked after every pass.
class NetworkInterface
{
public:
    NetworkInterface();
    virtual ~NetworkInterface();
    NetworkInterface(const NetworkInterface&) = delete;
    NetworkInterface& operator=(const NetworkInterface&) = delete;

    // Milliseconds; 1800000 by default.
    std::uint64_t GetInactivityTimeout() const { return inactivityTimeout; }
    // The manager recomputes its period.
    void SetInactivityTimeout(std::uint64_t milliseconds);

    // Once a frame, after the reactor's pass; `now` from NET::GetTime.
    virtual void Tick(std::uint64_t now);

private:
    std::uint64_t inactivityTimeout = 1800000;
};

} // namespace NET
