#pragma once

#include <cstdint>

namespace NET {
class ClientServerNetworkInterface;
class Message;
} // namespace NET

namespace P2P {

// The peer-to-peer client of a zone connection. Only the interface and the
// main stream are kept so far, for what the server records send.
class P2pClient
{
public:
    // The interface is not owned; the first port and the keep-alive delay
    // are taken but not used yet.
    P2pClient(NET::ClientServerNetworkInterface* networkInterface, unsigned int mainStreamId,
              unsigned short firstPort, unsigned int keepAliveDelay);
    virtual ~P2pClient();
    P2pClient(const P2pClient&) = delete;
    P2pClient& operator=(const P2pClient&) = delete;

    // On the main stream as it is: a copy sharing the bodies, flags untouched.
    void SendMessageToServer(const NET::Message& message);

    NET::ClientServerNetworkInterface* GetNetworkInterface() const { return networkInterface; }
    std::uint32_t GetMainStreamId() const { return mainStreamId; }

private:
    NET::ClientServerNetworkInterface* networkInterface;
    std::uint32_t mainStreamId;
};

} // namespace P2P
