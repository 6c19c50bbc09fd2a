#include "net/ClientNetworkInterface.h"

#include <string>

#include <ace/Guard_T.h>

#include "net/ClockSource.h"
#include "net/ConnectionHandler.h"
#include "net/EventHandler.h"
#include "net/MessageHandler.h"
#include "net/NetLog.h"

namespace NET {

namespace {

using Guard = ACE_Guard<ACE_Recursive_Thread_Mutex>;

} // namespace

ClientNetworkInterface::ClientNetworkInterface()
    : lastTimeoutCheck(GetTime())
{
    if (!GetMessageHandler(204))
        AddMessageHandler(new InactivityProbeMessageHandler(this));
}

std::uint32_t ClientNetworkInterface::PushMessage(std::uint32_t streamId, Message& message)
{
    Guard guard(GetLock());
    SessionLayer& session = message.GetSessionLayer();
    if (!session.HasFlag(SessionLayer::kCorrelatorFlag))
        session.SetCorrelator(NextCorrelator());
    const std::uint32_t correlator = session.GetCorrelator();
    PushMessageToStream(streamId, message);
    return correlator;
}

void ClientNetworkInterface::PushMessageToStream(std::uint32_t streamId, Message& message)
{
    Guard guard(GetLock());
    ClientIdentificationData identity;
    GetClientIdentificationData(streamId, identity);
    PushMessageNoLock(streamId, message, identity, true);
}

void ClientNetworkInterface::PushMessageToPeer(std::uint32_t streamId, Message& message, const ClientIdBase& id,
                                               bool countAsActivity)
{
    Guard guard(GetLock());
    PushMessageNoLock(streamId, message, id, countAsActivity);
}

void ClientNetworkInterface::PushMessageNoLock(std::uint32_t streamId, Message& message, const ClientIdBase& id,
                                               bool countAsActivity)
{
    if (!id.handler) {
        SYS_LOG_ERROR(GetLogger(), "ClientNetworkInterface",
                      "[PushMessage] Trying to send something to NULL EventHandler %u", streamId);
        return;
    }
    if (id.handler->CanSend(message))
        id.handler->SendMessage(streamId, message, id.peerKey, countAsActivity);
}

void ClientNetworkInterface::DetectTimeout(std::uint64_t now)
{
    Guard guard(GetLock());
    const std::uint64_t timeout = GetInactivityTimeout();
    if (now - lastTimeoutCheck < timeout)
        return;
    lastTimeoutCheck = now;
    for (const std::uint32_t streamId : GetStreamIds()) {
        ClientIdentificationData identity;
        if (!GetClientIdentificationData(streamId, identity))
            continue;
        const std::uint64_t received = GetReceiveDateOfLastPacket(streamId);
        if (received > now || now - received <= timeout)
            continue;
        const char* const host = identity.address.get_host_addr();
        SYS_LOG_INFO(GetLogger(), "ClientNetworkInterface", "[DetectTimeout]: Detecting timeout on stream %u(%s:%u)",
                     streamId, host ? host : "", unsigned(identity.address.get_port_number()));
        if (CloseHandler* const closeHandler = GetCloseHandler())
            closeHandler->StreamTimedOut(streamId);
        CloseConnection(streamId, true);
    }
}

} // namespace NET
