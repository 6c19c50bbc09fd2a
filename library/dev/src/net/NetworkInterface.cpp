#include "net/NetworkInterface.h"

#include <ace/INET_Addr.h>
#include <ace/Reactor.h>

#include "net/Message.h"
#include "net/NetworkInterfaceManager.h"
#include "net/Timer.h"

namespace NET {

NetworkInterface::NetworkInterface()
    : reactor(ACE_Reactor::instance())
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

void NetworkInterface::PushMessageToStream(std::uint32_t, Message&)
{
}

void NetworkInterface::RemoveMsgFromAcknowledgeQueue(std::uint32_t, std::uint32_t)
{
}

void NetworkInterface::RecordReceivedSequenceNumbers(std::uint32_t, const Message&)
{
}

void NetworkInterface::StoreRemoteAddressForStreamId(std::uint32_t, const ACE_INET_Addr&)
{
}

void NetworkInterface::LagResponseReceived(std::uint32_t)
{
}

void NetworkInterface::BuildInactivityResponse(RefCountedMessage& out)
{
    out = RefCountedMessage(Message());
    out.GetApplicationLayer().AddMessage(205, Data());
}

void NetworkInterface::RunScheduledEvent(Timer* timer, std::uint32_t timerId)
{
    timer->HandleScheduledEvent(timerId);
}

} // namespace NET
