#include "net/NetworkInterface.h"

#include <ace/INET_Addr.h>
#include <ace/Guard_T.h>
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

std::uint32_t NetworkInterface::FindOrCreateStreamId(const SessionLayer&, const ACE_INET_Addr&, EventHandler*)
{
    return 0;
}

bool NetworkInterface::ReadPacket(std::uint32_t, Message&)
{
    return true;
}

void NetworkInterface::NumberOutgoingPacket(EventHandler*, std::uint32_t, Message&)
{
}

void NetworkInterface::MarkReliableIfNeeded(std::uint32_t, Message&)
{
}

void NetworkInterface::ApplyPreSendHook(std::uint32_t, Message&)
{
}

void NetworkInterface::SetReceiveDateOfLastPacketNoLock(std::uint32_t)
{
}

bool NetworkInterface::GetClientIdentificationData(std::uint32_t, ClientIdentificationData&)
{
    return false;
}

bool NetworkInterface::FindStreamOfHandlerByAddress(EventHandler*, const ACE_INET_Addr&, std::uint32_t&)
{
    return false;
}

CloseHandler* NetworkInterface::GetCloseHandler()
{
    return nullptr;
}

void NetworkInterface::CloseConnection(std::uint32_t, bool)
{
}

void NetworkInterface::ForgetStream(std::uint32_t)
{
}

void NetworkInterface::ForgetEventHandler(EventHandler*)
{
}

void NetworkInterface::CountReceivedBytes(std::uint32_t)
{
}

void NetworkInterface::CountSentBytes(std::uint32_t)
{
}

MessageHandler* NetworkInterface::GetMessageHandler(std::uint8_t)
{
    return nullptr;
}

void NetworkInterface::AddLiveHandler(EventHandler* handler)
{
    ACE_Guard<ACE_Recursive_Thread_Mutex> guard(lock);
    liveHandlers.insert(handler);
}

void NetworkInterface::RemoveLiveHandler(EventHandler* handler)
{
    ACE_Guard<ACE_Recursive_Thread_Mutex> guard(lock);
    liveHandlers.erase(handler);
}

bool NetworkInterface::IsLiveHandler(EventHandler* handler) const
{
    ACE_Guard<ACE_Recursive_Thread_Mutex> guard(lock);
    return liveHandlers.count(handler) != 0;
}

} // namespace NET
