#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <ace/INET_Addr.h>

#include "net/ServerNetworkInterface.h"
#include "nfw/Client.h"

namespace NET {
class ClientNetworkInterface;
}

class ACE_Reactor;

namespace NFWTEST {

// A match server on 127.0.0.1 at a port the system chooses, answering from a
// table: Entry (69) → start-load (230); Ready (89) → StartingStatus (58) and
// Start (83); an Action (65) is echoed. Keep-alives (16) go out when asked
// and the client's answers are kept. After the client's Abort (219) it
// answers nothing more. Its handlers are queued: Pump drains them.
class MatchServerStub
{
public:
    explicit MatchServerStub(ACE_Reactor* reactor);
    ~MatchServerStub();
    MatchServerStub(const MatchServerStub&) = delete;
    MatchServerStub& operator=(const MatchServerStub&) = delete;

    const ACE_INET_Addr& GetAddress() const { return address; }
    // The stream of the last client heard from; 0 before.
    std::uint32_t GetClientStream() const { return clientStream; }
    void HandleQueuedMessages() { server.HandleQueuedMessages(); }
    // A keep-alive to the client carrying that lag estimation.
    void SendKeepAlive(std::uint16_t lagEstimation);

    // Codes received, in order.
    std::vector<std::uint8_t> received;
    // sentDate of each keep-alive answer.
    std::vector<std::uint64_t> keepAliveAnswers;
    bool aborted = false;

private:
    friend class StubHandler;
    void OnMessage(std::uint32_t streamId, std::uint8_t code, const std::string& body);
    void Send(std::uint8_t code, const std::string& body);

    NET::ServerNetworkInterface server;
    ACE_INET_Addr address;
    std::uint32_t clientStream = 0;
};

// A match client on a TCP stream of the given interface to the server.
class TcpMatchClient : public NFW::Client::Client
{
public:
    TcpMatchClient(NET::ClientNetworkInterface& connection, const ACE_INET_Addr& server);
    ~TcpMatchClient() override;
    bool HasHeaderExtension() override { return false; }
    std::string GetHeaderExtension() override { return std::string(3, '\0'); }
    void InitializeConnection() override;

private:
    NET::ClientNetworkInterface& connection;
    ACE_INET_Addr server;
};

} // namespace NFWTEST
