#pragma once

#include <cstddef>
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <utility>

#include "library/dev/src/net/Data.h"
#include "library/dev/src/p2p/ClientInfo.h"
#include "library/dev/src/p2p/ClientRepository.h"
#include "library/dev/src/p2p/MessagesBuffer.h"

namespace NET {
class ClientServerNetworkInterface;
}

namespace P2P {

struct BroadcastServerId;
class MsgBufferRepository;
struct NewConnectMessage;
class NewClientBuffer;
struct NewClientInfo;
class P2pClient;

// Everything the client keeps for one server destination. Owns what it holds.
class ServerInfo
{
public:
    // Type and body of a message held for a broadcast server.
    using HeldMessage = std::pair<std::uint8_t, NET::Data>;

    ServerInfo(NET::ClientServerNetworkInterface* networkInterface, const std::string& destination,
               P2pClient* p2pClient);
    ~ServerInfo();
    ServerInfo(const ServerInfo&) = delete;
    ServerInfo& operator=(const ServerInfo&) = delete;

    bool AddClient(std::uint32_t streamId, const ClientInfo& info);
    // The first member of that id and, unless listId is 0, in that list; 0
    // when none.
    std::uint32_t GetStreamId(std::uint32_t listId, std::uint32_t clientId) const;
    // The stream itself stays open.
    bool RemoveClientWithServerInfo(std::uint32_t clientId, std::uint32_t listId);
    // The member goes with its last list.
    void RemoveDiffusionListToClient(std::uint32_t clientId, std::uint32_t listId);
    void AddNewConnectToBuffer(const std::uint32_t streamId, const ClientInfo& info);
    // Queued while this client's id is not known.
    void ConnectToP2PClient(const ClientInfo& info, std::uint32_t listId);
    void ConnectPendingClients();
    void UpdateClient(const ClientInfo& info, std::uint32_t listId);
    void AssignClientToDiffusionList(std::uint32_t clientId, std::uint32_t listId);
    // Type 51 on the client's main stream.
    void SendRemoveDiffusionList(std::uint32_t listId);
    ClientRepository::Clients GetClients() const;
    ClientInfo GetClientInfo(std::uint32_t streamId) const;
    std::uint32_t GetClientIdOfStream(std::uint32_t streamId) const;

    // The NewConnect buffer.
    bool ContainsClientNewConnectResponse(std::uint32_t clientId) const;
    const NewClientInfo& GetNewClientInfo(std::uint32_t clientId) const;
    void ClearNewClientBuffer();
    // The message buffers.
    void CreateMessageBuffer(std::uint32_t listId);
    bool HasClient(std::uint32_t clientId) const;
    const MessagesBuffer::Messages& GetBufferizedMessagesFor(std::uint32_t clientId) const;
    void ClientServed(std::uint32_t clientId);
    void DeleteMsgBuffer(std::uint32_t listId);

    NET::ClientServerNetworkInterface* GetNetworkInterface() const { return networkInterface; }
    ClientInfo& GetOwnClientInfo() { return ownClientInfo; }
    const ClientInfo& GetOwnClientInfo() const { return ownClientInfo; }
    std::uint32_t GetMyClientId() const { return myClientId; }
    void SetMyClientId(std::uint32_t id) { myClientId = id; }
    const std::string& GetDestination() const { return destination; }
    ClientRepository& GetClientRepository() { return clientRepository; }
    const std::list<ClientInfo>& GetPendingClients() const { return pendingClients; }
    NewClientBuffer& GetNewClientBuffer() { return *newClientBuffer; }
    MsgBufferRepository& GetMsgBufferRepository() { return *msgBufferRepository; }
    P2pClient* GetP2pClient() const { return p2pClient; }

    // Broadcast-server links. A UDP stream per list, recorded as a member and
    // introduced with NewConnect until it acknowledges.
    void AssignBroadcastServer(unsigned int listId, const BroadcastServerId& id);
    // Held until the stream acknowledges; at most kMaxHeldForBS a stream.
    void BufferMsgForBS(unsigned int streamId, char type, const NET::Data& body);
    // What was held goes out in one packet.
    void BroadcastServerAck(unsigned int streamId, const NewConnectMessage& message);
    // Resends NewConnect to every stream still awaiting.
    void BSAckTimer();
    void DisconnectBroadcastOfDiffList(const unsigned int listId);
    // Empty when the list has no broadcast server.
    ClientInfo GetBroadcastServerInfo(unsigned int listId) const;
    static constexpr std::size_t kMaxHeldForBS = 1024;

    std::map<std::uint32_t, std::uint32_t>& GetBsAwaitingAck() { return bsAwaitingAck; }
    std::multimap<std::uint32_t, HeldMessage>& GetBsPendingMessages() { return bsPendingMessages; }
    std::map<std::uint32_t, std::uint32_t>& GetBsStreamByDiffList() { return bsStreamByDiffList; }

private:
    NET::ClientServerNetworkInterface* networkInterface;
    ClientInfo ownClientInfo;
    std::uint32_t myClientId = 0;
    std::string destination;
    ClientRepository clientRepository;
    std::list<ClientInfo> pendingClients;
    std::unique_ptr<NewClientBuffer> newClientBuffer;
    std::unique_ptr<MsgBufferRepository> msgBufferRepository;
    P2pClient* p2pClient;
    // Stream → list id of the broadcast servers whose NewConnect is not yet
    // acknowledged, and what is held for them.
    std::map<std::uint32_t, std::uint32_t> bsAwaitingAck;
    std::multimap<std::uint32_t, HeldMessage> bsPendingMessages;
    // List id → stream of its broadcast server.
    std::map<std::uint32_t, std::uint32_t> bsStreamByDiffList;
    // Streams whose held messages overflowed, warned once.
    std::map<std::uint32_t, bool> bsOverflowWarned;
};

} // namespace P2P
