#include "library/dev/src/net/MCastEventHandler.h"
#include "library/dev/src/net/AddressUtils.h"
#include "library/dev/src/net/CloseOnExec.h"

#include <cerrno>
#include <cstring>
#include <string>

#include <net/if.h>
#include <netinet/in.h>

#include <ace/OS_NS_sys_socket.h>
#include <ace/Reactor.h>

#include "library/dev/src/net/ConnectionHandler.h"
#include "library/dev/src/net/Data.h"
#include "library/dev/src/net/Message.h"
#include "library/dev/src/net/NetLog.h"
#include "library/dev/src/net/NetworkInterface.h"
#include "library/dev/src/net/Protocol.h"

namespace NET {

namespace {

const std::uint8_t kInactivityProbeType = 204;

} // namespace

MCastEventHandler::MCastEventHandler(NetworkInterface* owner_, std::uint32_t maxInputSize, Protocol* protocol_,
                                     std::uint32_t maxOutputSize_, AcceptHandler* acceptHandler_)
    : EventHandler(owner_, maxInputSize, protocol_)
    , acceptHandler(acceptHandler_)
    , maxOutputSize(maxOutputSize_)
{
    if (sendSocket.open(ACE_Addr::sap_any, AF_INET, IPPROTO_UDP, 1) == -1)
        SYS_LOG_ERROR(GetLogger(), "MCastEventHandler", "Open failed [%s]", std::strerror(errno));
    SetCloseOnExec(sendSocket.get_handle());
}

MCastEventHandler::~MCastEventHandler()
{
    owner->RemoveHandlerFromReactor(this);
    CloseSocket();
}

void MCastEventHandler::SetMCastAddr(const ACE_INET_Addr& group, const char* localInterface)
{
    groupAddress = group;
    // Connected, the sending socket's sends need no address and its local
    // address tells this handler's own datagrams apart.
    if (ACE_OS::connect(sendSocket.get_handle(), reinterpret_cast<sockaddr*>(groupAddress.get_addr()),
                        groupAddress.get_size())
        == -1)
        SYS_LOG_ERROR(GetLogger(), "MCastEventHandler", "Connect failed [%s]", std::strerror(errno));
    sendSocket.get_local_addr(localSendAddress);
    // The system may still loop datagrams back: they are told apart by sender.
    unsigned char loop = 0;
    ACE_OS::setsockopt(receiveSocket.get_handle(), IPPROTO_IP, IP_MULTICAST_LOOP, reinterpret_cast<const char*>(&loop),
                       sizeof loop);
    if (localInterface && *localInterface) {
        // Sent on the interface joined, not wherever the default route leads.
        ip_mreqn request{};
        request.imr_ifindex = static_cast<int>(if_nametoindex(localInterface));
        sendSocket.set_option(IPPROTO_IP, IP_MULTICAST_IF, &request, sizeof request);
    }
    if (receiveSocket.join(groupAddress, 1, localInterface) == -1)
        SYS_LOG_ERROR(GetLogger(), "MCastEventHandler", "Join of %s failed [%s]", HostPort(groupAddress).c_str(),
                      std::strerror(errno));
    SetCloseOnExec(receiveSocket.get_handle());
    SetUpSocket(receiveSocket, GetMaxInputSize(), 131072);
    SetUpSocket(sendSocket, GetMaxInputSize(), static_cast<int>(maxOutputSize));
}

bool MCastEventHandler::RegisterInReactor()
{
    if (!reactor() || reactor()->register_handler(this, ACE_Event_Handler::READ_MASK) == -1) {
        SYS_LOG_ERROR(GetLogger(), "MCastEventHandler", "[Start]: Error while registering in ACE_Reactor");
        return false;
    }
    return true;
}

ssize_t MCastEventHandler::SendToGroup(const char* bytes, std::size_t size)
{
    return ACE_OS::send(sendSocket.get_handle(), bytes, size, MSG_NOSIGNAL);
}

void MCastEventHandler::SendData(std::uint32_t, const char* bytes, unsigned int size, bool)
{
    const ssize_t result = SendToGroup(bytes, size);
    SYS_LOG_DEBUG(GetLogger(), "MCastEventHandler", "[out]: Sent (%u/%zd bytes)", size, result);
    if (result > 0)
        owner->CountSentBytes(static_cast<std::uint32_t>(result));
}

void MCastEventHandler::DirectCopyToOutputBuffer(std::uint32_t, const Message& message)
{
    const unsigned int size = protocol->GetPacketSize(message);
    Data packet = Data::Allocate(size);
    if (!protocol->WritePacket(message, packet.GetWritableBytes(), size)) {
        message.SetDiscardFlag(true);
        return;
    }
    const ssize_t result = SendToGroup(packet.GetBytes(), size);
    SYS_LOG_DEBUG(GetLogger(), "MCastEventHandler", "[out]: Sent (%u/%zd bytes)", size, result);
    if (result > 0)
        owner->CountSentBytes(static_cast<std::uint32_t>(result));
}

bool MCastEventHandler::CanSend(const Message& message)
{
    const auto& messages = message.GetApplicationLayer().GetMessages();
    return !messages.empty() && messages[0].first != kInactivityProbeType;
}

void MCastEventHandler::CloseSocket()
{
    sendSocket.close();
    receiveSocket.close();
}

ACE_INET_Addr MCastEventHandler::GetRemoteAddress(std::uint32_t)
{
    return groupAddress;
}

ACE_INET_Addr MCastEventHandler::GetLocalAddress()
{
    return localSendAddress;
}

void MCastEventHandler::CloseStream(std::uint32_t streamId, bool)
{
    owner->ForgetStream(streamId);
}

ACE_HANDLE MCastEventHandler::get_handle() const
{
    return receiveSocket.get_handle();
}

int MCastEventHandler::handle_input(ACE_HANDLE)
{
    ACE_INET_Addr sender;
    if (!ResizeBufferIfNeeded(receiveSocket)) {
        // Left in the socket it would be reported readable for ever.
        char discard[1];
        receiveSocket.recv(discard, sizeof discard, sender);
        DropPacketBrokenByLostDatagram("MCastEventHandler");
        return 0;
    }
    const ssize_t received = receiveSocket.recv(GetFreePart(), GetFree(), sender);
    ProcessReceived(received, sender);
    return 0;
}

void MCastEventHandler::ReceiveDatagram(const char* bytes, std::uint32_t size, const ACE_INET_Addr& sender)
{
    if (!ResizeBufferFor(size)) {
        DropPacketBrokenByLostDatagram("MCastEventHandler");
        return;
    }
    std::memcpy(GetFreePart(), bytes, size);
    ProcessReceived(static_cast<ssize_t>(size), sender);
}

void MCastEventHandler::ProcessReceived(ssize_t received, const ACE_INET_Addr& sender)
{
    if (acceptHandler && !acceptHandler->Accept(sender)) {
        SYS_LOG_WARN(GetLogger(), "MCastEventHandler", "AcceptHandler refusing incomming connection from %s",
                     HostPort(sender).c_str());
        return;
    }
    if (received > 0 && sender != localSendAddress) {
        Consume(static_cast<std::uint32_t>(received));
        owner->CountReceivedBytes(static_cast<std::uint32_t>(received));
        SYS_LOG_INFO(GetLogger(), "MCastEventHandler", "[in]: Receiving Multicast UDP packet from host %s",
                     HostPort(sender).c_str());
        ParseInputData(sender);
    }
}

} // namespace NET
