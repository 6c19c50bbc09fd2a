#include "net/NetworkInterface.h"

#include "net/NetworkInterfaceManager.h"

namespace NET {

NetworkInterface::NetworkInterface()
{
    NetworkInterfaceManager::GetInstance()->AddInterface(this);
}

NetworkInterface::~NetworkInterface()
{
    NetworkInterfaceManager::GetInstance()->RemoveInterface(this);
}

void NetworkInterface::SetInactivityTimeout(std::uint64_t milliseconds)
{
    inactivityTimeout = milliseconds;
    NetworkInterfaceManager::GetInstance()->RecomputePeriod();
}

void NetworkInterface::Tick(std::uint64_t)
{
}

} // namespace NET
