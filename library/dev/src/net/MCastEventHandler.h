#pragma once

#include <cstdint>
#include <memory>

#include <ace/INET_Addr.h>
#include <ace/SOCK_Dgram.h>
#include <ace/SOCK_Dgram_Mcast.h>

#include "library/dev/src/net/EventHandler.h"

namespace NET {

class AcceptHandler;

// One multicast group as one stream: datagrams are read from the joined
// socket and each packet goes to the group at once, without an output buffer.
class MCastEventHandler : public EventHandler
{
public:
    // The accept handler is owned; it may be null.
    MCastEventHandler(NetworkInterface* owner, std::uint32_t maxInputSize, Protocol* protocol,
                      std::uint32_t maxOutputSize, AcceptHandler* acceptHandler = nullptr);
    ~MCastEventHandler() override;

    // Once, before the handler is registered; no local interface name lets
    // the system choose.
    void SetMCastAddr(const ACE_INET_Addr& group, const char* localInterface);
    bool RegisterInReactor() override;

    using EventHandler::SendData;
    void SendData(std::uint32_t streamId, const char* bytes, unsigned int size, bool flag) override;
    void CloseSocket() override;
    ACE_INET_Addr GetRemoteAddress(std::uint32_t streamId) override;
    ACE_INET_Addr GetLocalAddress() override;
    // The handler outlives its stream.
    void CloseStream(std::uint32_t streamId, bool notify) override;
    void DirectCopyToOutputBuffer(std::uint32_t streamId, const Message& message) override;
    // Probes are never sent to a group.
    bool CanSend(const Message& message) override;
    bool SendCountsAsActivity() override { return false; }

    // A datagram as if it had just been read from the group.
    void ReceiveDatagram(const char* bytes, std::uint32_t size, const ACE_INET_Addr& sender);

    ACE_HANDLE get_handle() const override;
    int handle_input(ACE_HANDLE) override;
    int handle_output(ACE_HANDLE) override { return 0; }
    int handle_close(ACE_HANDLE, ACE_Reactor_Mask) override { return 0; }

private:
    // Received bytes are in the free part of the buffer.
    void ProcessReceived(ssize_t received, const ACE_INET_Addr& sender);
    ssize_t SendToGroup(const char* bytes, std::size_t size);

    ACE_SOCK_Dgram_Mcast receiveSocket;
    ACE_SOCK_Dgram sendSocket;
    ACE_INET_Addr groupAddress;
    ACE_INET_Addr localSendAddress;
    std::unique_ptr<AcceptHandler> acceptHandler;
    std::uint32_t maxOutputSize;
};

} // namespace NET
