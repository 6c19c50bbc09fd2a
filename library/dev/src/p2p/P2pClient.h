#pragma once

#include <cstddef>
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <set>
#include <string>

#include <ace/INET_Addr.h>

#include "library/dev/src/net/ConnectionHandler.h"
#include "library/dev/src/net/Timer.h"

namespace NET {
class ClientServerNetworkInterface;
class Message;
class RefCountedMessage;
} // namespace NET

namespace P2P {

struct BroadcastServerId;
class ClientInfo;
struct NewConnectMessage;
class P2pClient;
class ServerInfo;

// Sends keep-alives on silent member streams.
class KeepAliveTimer : public NET::Timer
{
public:
    explicit KeepAliveTimer(P2pClient* client) : client(client) {}
    void HandleScheduledEvent(std::uint32_t timerId) override;

private:
    P2pClient* client;
};

// Resends NewConnect to broadcast servers until they acknowledge.
class BSConnectTimer : public NET::Timer
{
public:
    explicit BSConnectTimer(P2pClient* client) : client(client) { period = 2000; }
    void HandleScheduledEvent(std::uint32_t timerId) override;

private:
    P2pClient* client;
};

// Events of the TCP link to the broadcast server.
class TCPConnectionHandler : public NET::ConnectionHandler
{
public:
    explicit TCPConnectionHandler(P2pClient* client) : client(client) {}
    void ConnectionError(std::uint32_t streamId) override;
    void ConnectionAttemptFailed(std::uint32_t streamId) override;
    void ConnectionDrop(std::uint32_t streamId) override;
    void ConnectionComplete(std::uint32_t streamId) override;

private:
    P2pClient* client;
};

// The peer-to-peer client of a zone connection: one ServerInfo per server
// destination, the lists joined there and their members.
class P2pClient
{
public:
    // The interface is not owned.
    P2pClient(NET::ClientServerNetworkInterface* networkInterface, unsigned int mainStreamId,
              unsigned short firstPort, unsigned int keepAliveDelay);
    virtual ~P2pClient();
    P2pClient(const P2pClient&) = delete;
    P2pClient& operator=(const P2pClient&) = delete;

    void Subscribe(const std::string& destination, const unsigned int listId);
    void Unsubscribe(const std::string& destination, unsigned int listId);
    bool HasDiffusionList(const std::string& destination, unsigned int listId) const;
    // Leaves the list without telling the server.
    void ClearDiffusionList(const std::string& destination, unsigned int listId);
    // To every member of every server, once each.
    void Broadcast(const NET::Message& message);
    void Broadcast(const std::string& destination, const unsigned int listId, const NET::Message& message);
    void SetAvatarId(std::uint32_t id) { avatarId = id; }
    void UnsubscribeAll();
    void EraseAllDiffusionLists();
    // Null when no server has the destination's code value.
    ServerInfo* GetServerByDestination(const std::string& destination) const;
    ServerInfo* AddServer(const std::string& destination, unsigned int listId);
    // A list named by the server or a peer; nothing is sent.
    void AssociateDiffList(const std::string& destination, unsigned int listId);
    void EraseDiffusionList(const std::string& destination, unsigned int listId);
    // Leaves the list and tells the server.
    void RemoveDiffusionList(const std::string& destination, unsigned int listId);
    void SendMessageToClient(const std::string& destination, unsigned int listId, std::uint32_t clientId,
                             std::uint32_t streamId, const NET::Message& message);
    void SendConnectToDiffList(const std::string& destination, unsigned int listId);
    void SendConnectToP2PClient(const std::string& destination, std::uint32_t streamId, const ClientInfo& info);
    void SendAllBufferizedMsgToClient(const std::string& destination, std::uint32_t streamId);
    // Also closes the member's stream.
    void RemoveClient(const std::string& destination, unsigned int listId, std::uint32_t clientId);
    void CloseAllConnections();
    void HandleKeepAliveEvent();
    // The bound port, 0 when none of the 102 tried could be listened on.
    unsigned short StartListening(unsigned short firstPort);
    void SetKeepAliveDelay(std::uint64_t milliseconds);

    // Forwarders to the server of the destination; nothing (or 0) when unknown.
    void AddClient(const std::string& destination, std::uint32_t streamId, const ClientInfo& info);
    void AddNewConnectToBuffer(const std::string& destination, std::uint32_t streamId, const ClientInfo& info);
    std::uint32_t GetStreamId(const std::string& destination, std::uint32_t clientId) const;
    void RemoveDiffusionListToClient(const std::string& destination, std::uint32_t clientId, unsigned int listId);
    // The destination is the message's.
    void BroadcastServerAck(const NewConnectMessage& message, std::uint32_t streamId);

    // Broadcast-server links: a UDP stream per list in its server, one TCP
    // link per client to the broadcast server of the last changed address.
    void AssignBroadcastServerToDiffusionList(const std::string& destination, unsigned int listId,
                                              const BroadcastServerId& id);
    void ActiveBSTimer();
    void BSAckTimer();
    bool InitTCPConnectionToBS(const std::string& destination, unsigned int listId);
    void TCPConnectionComplete(unsigned int streamId);
    // Waits in the TCP buffer, sent in order once the link is up.
    void BufferizeTCPMessageToBroadcastServer(const NET::Message& message);
    void SendTCPMessageToBroadcastServer(const NET::Message& message);
    // Only on a connected link; otherwise the messages stay.
    void SendBufferizedTCPMessages();
    void SetConnectedToBS(bool connected) { _isConnectedToBS = connected; }
    bool IsConnectedToBS() const { return _isConnectedToBS; }
    std::uint32_t GetStreamIdBS() const { return _streamIdBS; }
    std::size_t CountTCPBuffered() const { return tcpBuffer.size(); }
    const std::list<NET::RefCountedMessage>& GetTCPBuffered() const { return tcpBuffer; }
    bool IsBSAckTimerActive() const { return bsAckTimerActive; }
    BSConnectTimer& GetBSConnectTimer() { return *bsConnectTimer; }
    static constexpr std::size_t kMaxTCPBuffered = 1024;

    // A copy with its own layers; session flag 0x4 cleared unless the stream
    // runs in acknowledged mode.
    void SendMessageToStream(const NET::Message& message, std::uint32_t streamId);
    // On the main stream as it is: a copy sharing the bodies, flags untouched.
    void SendMessageToServer(const NET::Message& message);

    // What the handlers hold: it expires with this client.
    std::weak_ptr<P2pClient> GetHandle() const { return self; }
    NET::ClientServerNetworkInterface* GetNetworkInterface() const { return networkInterface; }
    std::uint32_t GetMainStreamId() const { return mainStreamId; }
    // The main connection came back under another stream.
    void SetMainStreamId(std::uint32_t id) { mainStreamId = id; }
    std::uint16_t GetListeningPort() const { return listeningPort; }
    std::uint32_t GetLocalAddress() const { return localAddress; }
    std::uint64_t GetKeepAliveDelay() const { return keepAliveDelay; }
    std::uint32_t GetAvatarId() const { return avatarId; }
    std::map<std::string, std::uint32_t>& GetClientIdByDestination() { return clientIdByDestination; }
    const std::set<ServerInfo*>& GetServers() const { return servers; }
    NET::TimerHandler& GetTimerHandler() { return *timerHandler; }
    KeepAliveTimer& GetKeepAliveTimer() { return *keepAliveTimer; }

private:
    void QueueForTCP(const NET::Message& message);

    NET::ClientServerNetworkInterface* networkInterface;
    std::uint32_t mainStreamId;
    TCPConnectionHandler tcpConnectionHandler;
    std::uint64_t keepAliveDelay;
    std::unique_ptr<NET::TimerHandler> timerHandler;
    std::set<ServerInfo*> servers;
    std::uint16_t listeningPort = 0;
    std::uint32_t localAddress = 0;
    std::map<std::string, std::uint32_t> clientIdByDestination;
    std::unique_ptr<BSConnectTimer> bsConnectTimer;
    std::unique_ptr<KeepAliveTimer> keepAliveTimer;
    bool bsAckTimerActive = false;
    ACE_INET_Addr bsAddress;
    std::uint32_t _streamIdBS = 0;
    bool _isConnectedToBS = false;
    // First in, first out.
    std::list<NET::RefCountedMessage> tcpBuffer;
    bool tcpBufferOverflowWarned = false;
    std::uint32_t avatarId = 0;
    // Owns nothing: the deleter does nothing.
    std::shared_ptr<P2pClient> self;
};

} // namespace P2P
