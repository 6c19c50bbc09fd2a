/*
 * Runs this peer's side of its sessions, with one ServerInfo per destination code held in servers.
 * Subscribing announces the peer on the main stream and opens a message buffer; broadcasts then go
 * straight to known members and also into the buffers, from which SendAllBufferizedMsgToClient
 * serves those who arrive later. Losing its last diffusion list deletes a ServerInfo, so no
 * pointer into one may be used after EraseDiffusionList. A single TCP link to the broadcast server
 * is shared by all destinations and has its own queue, flushed once the link is up.
 */
#include "library/dev/src/p2p/P2pClient.h"

#include <netinet/in.h>

#include <ace/INET_Addr.h>

#include <list>
#include <vector>

#include "library/dev/src/net/ClientServerNetworkInterface.h"
#include "library/dev/src/net/ClockSource.h"
#include "library/dev/src/net/Message.h"
#include "library/dev/src/net/ProtocolRepository.h"
#include "library/dev/src/p2p/ClientInfo.h"
#include "library/dev/src/p2p/Destination.h"
#include "library/dev/src/p2p/DiffusionListState.h"
#include "library/dev/src/p2p/LogUtils.h"
#include "library/dev/src/p2p/MsgFactory.h"
#include "library/dev/src/p2p/P2pMessages.h"
#include "library/dev/src/p2p/P2pLog.h"
#include "library/dev/src/p2p/P2pMessageHandlers.h"
#include "library/dev/src/p2p/ServerInfo.h"

namespace P2P {

namespace {

// Next port StartListening tries, shared by the process; set by the first call.
bool listeningCounterSet = false;
unsigned int listeningCounter = 0;
// Ports tried after the first before giving up.
const int kListeningRetries = 101;

} // namespace

// The timer holds a bare pointer to the client, which is why the client's destructor cancels a
// scheduled timer.
void KeepAliveTimer::HandleScheduledEvent(std::uint32_t)
{
    client->HandleKeepAliveEvent();
}

void BSConnectTimer::HandleScheduledEvent(std::uint32_t)
{
    client->BSAckTimer();
}

void TCPConnectionHandler::ConnectionError(std::uint32_t streamId)
{
    SYS_LOG_ERROR(GetLogger(), "TCPConnectionHandler", "TCP Connection failed to streamId %u", streamId);
}

void TCPConnectionHandler::ConnectionAttemptFailed(std::uint32_t streamId)
{
    SYS_LOG_ERROR(GetLogger(), "TCPConnectionHandler", "TCP reonnection attempt failed to streamId %u", streamId);
}

void TCPConnectionHandler::ConnectionDrop(std::uint32_t streamId)
{
    SYS_LOG_DEBUG(GetLogger(), "TCPConnectionHandler", "TCP connection droped for streamId %u", streamId);
    client->SetConnectedToBS(false);
}

// Completion arrives here some time after ConnectNonBlocking returned; the client checks that the
// stream is still its current link before it flushes the queue.
void TCPConnectionHandler::ConnectionComplete(std::uint32_t streamId)
{
    SYS_LOG_DEBUG(GetLogger(), "TCPConnectionHandler", "TCP connection complete to  streamId %u", streamId);
    client->TCPConnectionComplete(streamId);
}

// The deleter of self does nothing, so the handlers can be given a smart pointer to a client whose
// lifetime belongs to someone else. A null interface is accepted: no handlers are registered, the
// listening port stays 0 and sends end in an error log.
P2pClient::P2pClient(NET::ClientServerNetworkInterface* networkInterface, unsigned int mainStreamId,
                     unsigned short firstPort, unsigned int keepAliveDelay)
    : networkInterface(networkInterface)
    , mainStreamId(mainStreamId)
    , tcpConnectionHandler(this)
    , keepAliveDelay(keepAliveDelay)
    , timerHandler(new NET::TimerHandler(networkInterface))
    , self(this, [](P2pClient*) {})
{
    SYS_LOG_INFO(GetLogger(), "P2pClient", "Initialization P2P Message Handler");
    if (networkInterface) {
        // The table owns them; they outlive this client harmlessly.
        networkInterface->AddMessageHandler(new RemoveClientMessageHandler(networkInterface, self));
        networkInterface->AddMessageHandler(new OkConnectMessageHandler(networkInterface, self));
        networkInterface->AddMessageHandler(new DiffusionListStateMessageHandler(networkInterface, self));
        networkInterface->AddMessageHandler(new NewConnectMessageHandler(networkInterface, self));
        networkInterface->AddMessageHandler(new KeepAliveMessageHandler(networkInterface, self));
        networkInterface->AddMessageHandler(new RemoveDiffusionListHandler(networkInterface, self));
        networkInterface->AddMessageHandler(new ConnectAckMessageHandler(networkInterface, self));
    }
    // Has to precede StartListening, which looks at localAddress to choose between loopback and
    // all interfaces.
    if (networkInterface)
        localAddress = networkInterface->GetLocalAddress(mainStreamId).get_ip_address();
    listeningPort = StartListening(firstPort);
    // Both timers are only created here. Subscribe or SetKeepAliveDelay starts the first and
    // ActiveBSTimer the second; a timer id of 0 is read as not scheduled.
    keepAliveTimer.reset(new KeepAliveTimer(this));
    bsConnectTimer.reset(new BSConnectTimer(this));
}

P2pClient::~P2pClient()
{
    self.reset();
    if (keepAliveTimer->GetTimerId() != 0)
        timerHandler->CancelTimer(keepAliveTimer->GetTimerId());
    if (bsAckTimerActive)
        timerHandler->CancelTimer(bsConnectTimer->GetTimerId());
    // The interface would otherwise report the link to the handler embedded here.
    if (_streamIdBS != 0 && networkInterface)
        networkInterface->CloseConnection(_streamIdBS, false);
    for (ServerInfo* server : servers)
        delete server;
    servers.clear();
}

// Returns the UDP port bound, or 0 without an interface or when the attempts run out. The port is
// later advertised to peers in each ClientInfo made by AddServer.
unsigned short P2pClient::StartListening(unsigned short firstPort)
{
    // The first client's firstPort counts for the whole process. If it binds 6000, a second client
    // asking for 7000 still starts at 6000, finds it taken and moves on to 6001.
    if (!listeningCounterSet) {
        listeningCounterSet = true;
        listeningCounter = firstPort;
    }
    if (!networkInterface)
        return 0;
    NET::Protocol* const protocol = NET::ProtocolRepository::GetInstance()->GetDefaultProtocol();
    for (int retries = 0;; ++retries) {
        // Peers of a session with a server on this machine are on it too:
        // nothing beyond it is to reach the peer socket.
        const bool loopback = (localAddress >> 24) == 127;
        ACE_INET_Addr address(static_cast<std::uint16_t>(listeningCounter),
                              static_cast<ACE_UINT32>(loopback ? INADDR_LOOPBACK : INADDR_ANY));
        if (networkInterface->ListenUDP(address, protocol, 0))
            return address.get_port_number();
        // Tested after the attempt, so 102 ports are tried in all: starting at 6000, the last one
        // is 6101.
        if (retries >= kListeningRetries) {
            SYS_LOG_ERROR(GetLogger(), "P2pClient", "P2PClient: No listening available port found in range (%u, %u)",
                          listeningCounter, listeningCounter + 100);
            return 0;
        }
        ++listeningCounter;
    }
}

// The delay is both the timer's period and the silence HandleKeepAliveEvent tolerates. Scheduling
// with 0 makes the first check come at once, whereas Subscribe waits a full delay.
void P2pClient::SetKeepAliveDelay(std::uint64_t milliseconds)
{
    keepAliveDelay = milliseconds;
    if (keepAliveTimer->GetTimerId() != 0)
        timerHandler->CancelTimer(keepAliveTimer->GetTimerId());
    keepAliveTimer->SetPeriod(milliseconds);
    timerHandler->ScheduleTimer(keepAliveTimer.get(), 0);
}

// Destinations are compared by their code, so two strings with the same code find the same
// ServerInfo. The set is searched linearly, and null means not subscribed.
ServerInfo* P2pClient::GetServerByDestination(const std::string& destination) const
{
    const std::uint32_t code = DestinationCodeValue(destination);
    for (ServerInfo* server : servers) {
        if (DestinationCodeValue(server->GetDestination()) == code)
            return server;
    }
    SYS_LOG_DEBUG(GetLogger(), "P2pClient", "No Server found for destination[%u]", code);
    return nullptr;
}

// Does not look for an existing record, so callers first make sure that GetServerByDestination
// finds none; a second record with the same code would make lookups ambiguous.
ServerInfo* P2pClient::AddServer(const std::string& destination, unsigned int listId)
{
    SYS_LOG_DEBUG(GetLogger(), "P2pClient", "Add Server[%u] for diffList [%u]", DestinationCodeValue(destination),
                  listId);
    ServerInfo* const server = new ServerInfo(networkInterface, destination, this);
    servers.insert(server);
    // Own info starts with this one list and with the port and address found at construction,
    // which is what peers are told to connect to.
    server->GetOwnClientInfo() =
        ClientInfo(server->GetMyClientId(), 0, listeningPort, localAddress, std::list<std::uint32_t>{listId}, avatarId);
    LogAddDiffusionList(listId);
    return server;
}

// A known destination just gets an AddDiffusionList message for the new list. A new one gets a
// P2pConnect, whose ClientInfo already contains the list, so no second message is needed. In both
// cases a buffer is created for the list, ready for broadcasts made before any member is known.
void P2pClient::Subscribe(const std::string& destination, const unsigned int listId)
{
    SYS_LOG_DEBUG(GetLogger(), "P2pClient", "Subscribe server do diffListId[%u]", listId);
    const MsgFactory& factory = MsgFactory::GetInstance();
    if (ServerInfo* const server = GetServerByDestination(destination)) {
        LogAddDiffusionList(listId);
        server->GetOwnClientInfo().AddDiffusionList(listId);
        SendMessageToStream(factory.GenerateAddDiffusionListMsg(server->GetOwnClientInfo(), listId, destination),
                            mainStreamId);
        server->CreateMessageBuffer(listId);
        return;
    }
    ServerInfo* const server = AddServer(destination, listId);
    server->CreateMessageBuffer(listId);
    LogConnectToP2PServer(server->GetOwnClientInfo());
    SendMessageToStream(factory.GenerateP2pConnectMsg(server->GetOwnClientInfo(), destination), mainStreamId);
    // Replacing the schedule keeps one expiry a period whatever the servers.
    if (keepAliveTimer->GetTimerId() != 0)
        timerHandler->CancelTimer(keepAliveTimer->GetTimerId());
    keepAliveTimer->SetPeriod(keepAliveDelay);
    timerHandler->ScheduleTimer(keepAliveTimer.get(), keepAliveDelay);
}

// Does the local half of Subscribe: the list and its buffer are set up, but nothing is sent and
// the keep-alive timer is not started.
void P2pClient::AssociateDiffList(const std::string& destination, unsigned int listId)
{
    const std::uint32_t code = DestinationCodeValue(destination);
    SYS_LOG_DEBUG(GetLogger(), "P2pClient", "AssociateDiffList server[%u] to diffList [%u]", code, listId);
    if (ServerInfo* const server = GetServerByDestination(destination)) {
        LogAddDiffusionList(listId);
        server->GetOwnClientInfo().AddDiffusionList(listId);
        server->CreateMessageBuffer(listId);
        return;
    }
    SYS_LOG_INFO(GetLogger(), "P2pClient", "Server[%u] not found", code);
    ServerInfo* const server = AddServer(destination, listId);
    server->CreateMessageBuffer(listId);
    // The subscript inserts 0 for a destination without a recorded id, and that 0 is then used.
    // The lookup goes by the string itself, not by its code.
    const std::uint32_t id = clientIdByDestination[destination];
    // The id is kept in two places that must agree: removal messages use GetMyClientId, while the
    // member loops recognise this peer by the serverStreamId of its own info.
    server->SetMyClientId(id);
    server->GetOwnClientInfo().serverStreamId = id;
}

bool P2pClient::HasDiffusionList(const std::string& destination, unsigned int listId) const
{
    SYS_LOG_DEBUG(GetLogger(), "P2pClient", "ThisClient[%p]HasDiffusionList serverID[%u] diffListId[%u]",
                  static_cast<const void*>(this), DestinationCodeValue(destination), listId);
    const ServerInfo* const server = GetServerByDestination(destination);
    return server && server->GetOwnClientInfo().HasDiffusionList(listId);
}

// Reaches the members of every destination, whichever lists they are in. A destination without
// members still gets the message into its buffers.
void P2pClient::Broadcast(const NET::Message& message)
{
    for (ServerInfo* server : servers) {
        SYS_LOG_DEBUG(GetLogger(), "P2pClient", "Broadcast message as clientId[%u]", server->GetMyClientId());
        // A copy, so that a change of membership during the sends cannot invalidate the loop. The
        // map key is the stream, and serverStreamId in the value is the client id.
        const ClientRepository::Clients members = server->GetClients();
        for (const auto& member : members)
            SendMessageToClient(server->GetDestination(), member.second.GetFirstDiffusionList(),
                                member.second.serverStreamId, member.first, message);
        server->GetMsgBufferRepository().StoreMessage(server->GetOwnClientInfo().diffusionLists, message);
    }
}

// Restricted to members that have listId and to the buffers of that list. For an unknown
// destination the message is dropped.
void P2pClient::Broadcast(const std::string& destination, const unsigned int listId, const NET::Message& message)
{
    SYS_LOG_DEBUG(GetLogger(), "P2pClient", "Broadcast message to diffListId[%u]", listId);
    ServerInfo* const server = GetServerByDestination(destination);
    if (!server)
        return;
    const ClientRepository::Clients members = server->GetClients();
    for (const auto& member : members) {
        if (member.second.HasDiffusionList(listId))
            SendMessageToClient(server->GetDestination(), listId, member.second.serverStreamId, member.first, message);
    }
    server->GetMsgBufferRepository().StoreMessage(listId, message);
}

void P2pClient::SendMessageToClient(const std::string& destination, unsigned int listId, std::uint32_t clientId,
                                    std::uint32_t streamId, const NET::Message& message)
{
    const auto& entries = message.GetApplicationLayer().GetMessages();
    const char type = entries.empty() ? 0 : static_cast<char>(entries.front().first);
    ServerInfo* const server = GetServerByDestination(destination);
    // While the stream still owes an acknowledgement, the message is held back in the ServerInfo.
    // Just the type and data of its first application entry are kept, or type 0 and empty data if
    // it has none.
    if (server && server->GetBsAwaitingAck().count(streamId) != 0) {
        SYS_LOG_DEBUG(GetLogger(), "P2pClient", "Buffer message for BS");
        server->BufferMsgForBS(streamId, type, entries.empty() ? NET::Data() : entries.front().second);
        return;
    }
    // The address serves the log line alone. Without an interface it stays at its default, and
    // SendMessageToStream then reports the failure.
    const ACE_INET_Addr remote =
        networkInterface ? networkInterface->GetRemoteAddress(streamId) : ACE_INET_Addr();
    char host[64] = "";
    remote.get_host_addr(host, sizeof host);
    SYS_LOG_DEBUG(GetLogger(), "P2pClient",
                  "Sending message %c to streamId %u %s:%uDestination[%u] DiffList[%u] ClientId[%u]", type, streamId,
                  host, remote.get_port_number(), DestinationCodeValue(destination), listId, clientId);
    SendMessageToStream(message, streamId);
}

void P2pClient::SendMessageToStream(const NET::Message& message, std::uint32_t streamId)
{
    if (!networkInterface) {
        SYS_LOG_ERROR(GetLogger(), "P2pClient", "SendMessageToStream without network interface");
        return;
    }
    // The flag is changed on a clone because the same message goes to several recipients. With a
    // reliable stream 5 and an unreliable stream 6, clearing it on the original at 6 would also
    // clear it for those that follow.
    NET::Message copy = message.Clone(true);
    if (!networkInterface->IsReliableStream(streamId))
        copy.GetSessionLayer().SetFlag(NET::SessionLayer::kReliableFlag, false);
    networkInterface->PushMessageToStream(streamId, copy);
}

// Goes to the main stream with its flags as given, without the reliability check of
// SendMessageToStream.
void P2pClient::SendMessageToServer(const NET::Message& message)
{
    if (!networkInterface) {
        SYS_LOG_ERROR(GetLogger(), "P2pClient", "SendMessageToServer without network interface");
        return;
    }
    NET::Message copy = message.Clone(false);
    networkInterface->PushMessageToStream(mainStreamId, copy);
}

// Introduces this peer to each known member of the list; members that arrive later are not covered
// by this call.
void P2pClient::SendConnectToDiffList(const std::string& destination, unsigned int listId)
{
    SYS_LOG_DEBUG(GetLogger(), "P2pClient", " SendConnectToDiffList diffListId[%u]", listId);
    ServerInfo* const server = GetServerByDestination(destination);
    if (!server)
        return;
    const ClientRepository::Clients members = server->GetClients();
    for (const auto& member : members) {
        if (member.second.HasDiffusionList(listId))
            SendConnectToP2PClient(destination, member.first, server->GetOwnClientInfo());
    }
}

// The introduction is pushed before the keep-alive, whose true asks the peer to answer.
void P2pClient::SendConnectToP2PClient(const std::string& destination, std::uint32_t streamId, const ClientInfo& info)
{
    SYS_LOG_INFO(GetLogger(), "P2pClient", "Send P2P information to other client (streamId:%u)", streamId);
    const MsgFactory& factory = MsgFactory::GetInstance();
    SendMessageToStream(factory.GenerateNewConnectMsg(destination, info), streamId);
    SendMessageToStream(factory.GenerateKeepAliveMsg(true), streamId);
}

void P2pClient::SendAllBufferizedMsgToClient(const std::string& destination, std::uint32_t streamId)
{
    ServerInfo* const server = GetServerByDestination(destination);
    if (!server || !networkInterface)
        return;
    const std::uint32_t clientId = server->GetClientIdOfStream(streamId);
    // Taken by value, so the messages outlive the repository's buffer should it be destroyed while
    // they are being sent. An unassigned client gives an empty list, and nothing is sent.
    const MessagesBuffer::Messages messages = server->GetBufferizedMessagesFor(clientId);
    SYS_LOG_DEBUG(GetLogger(), "P2pClient",
                  "ThisClient[%p]Sending all bufferized msg (%zu) for clientId[%u] streamdId[%u]",
                  static_cast<void*>(this), messages.size(), clientId, streamId);
    for (const auto& buffered : messages) {
        const std::uint32_t target = server->GetStreamId(0, clientId);
        NET::Message copy = buffered.Clone(true);
        if (!networkInterface->IsReliableStream(target))
            copy.GetSessionLayer().SetFlag(NET::SessionLayer::kReliableFlag, false);
        SYS_LOG_DEBUG(GetLogger(), "P2pClient", "ThisClient[%p]Sending bufferized msg to streamId[%u]",
                      static_cast<void*>(this), target);
        networkInterface->PushMessageToStream(target, copy);
    }
    // Reported after the loop, once everything kept for the client has been pushed.
    server->ClientServed(clientId);
}

void P2pClient::RemoveClient(const std::string& destination, unsigned int listId, std::uint32_t clientId)
{
    ServerInfo* const server = GetServerByDestination(destination);
    if (!server)
        return;
    // Looked up before the removal below, which may take the client's stream mapping with it. A
    // result of 0 means no stream is known, and then there is no connection to close.
    const std::uint32_t stream = server->GetStreamId(0, clientId);
    SYS_LOG_DEBUG(GetLogger(), "P2pClient",
                  "ThisClient[%p]RemoveClient[Server %u][DiffList %u][ClientId %u][StreamId %u]",
                  static_cast<void*>(this), DestinationCodeValue(destination), listId, clientId, stream);
    server->RemoveClientWithServerInfo(clientId, listId);
    if (stream != 0) {
        SYS_LOG_INFO(GetLogger(), "P2pClient", "Client[%u] Close Connection streamId[%u]", clientId, stream);
        if (networkInterface)
            networkInterface->CloseConnection(stream, true);
    }
}

// Leaves a list locally, without telling the server. Peers that share no other list with this one
// are disconnected; the others stay.
void P2pClient::ClearDiffusionList(const std::string& destination, unsigned int listId)
{
    ServerInfo* const server = GetServerByDestination(destination);
    if (!server)
        return;
    LogRemoveDiffusionList(listId);
    ClientInfo& own = server->GetOwnClientInfo();
    // Has to come before the loop, whose sharing test looks at the lists that remain. Having {3,
    // 5} and clearing 3, a peer in {3} is removed and a peer in {3, 5} stays because of 5.
    own.RemoveDiffusionList(listId);
    const ClientRepository::Clients members = server->GetClients();
    for (const auto& member : members) {
        if (member.second.serverStreamId == own.serverStreamId || !member.second.HasDiffusionList(listId))
            continue;
        SYS_LOG_DEBUG(GetLogger(), "P2pClient", "ThisClient[%p]Try Remove Client[%u]", static_cast<void*>(this),
                      member.second.serverStreamId);
        if (!ClientInfo::SharesDiffusionListWith(own.diffusionLists, member.second))
            RemoveClient(destination, listId, member.second.serverStreamId);
    }
    // Last, since it may delete the server that own refers into.
    EraseDiffusionList(destination, listId);
}

// Announces the departure on the main stream and takes the list off each member, without closing
// connections here. The ServerInfo survives even if this was its last list, so EraseDiffusionList
// has to follow, as in Unsubscribe.
void P2pClient::RemoveDiffusionList(const std::string& destination, unsigned int listId)
{
    ServerInfo* const server = GetServerByDestination(destination);
    // A list already left stops here, so a repeated call sends nothing.
    if (!server || !server->GetOwnClientInfo().HasDiffusionList(listId))
        return;
    LogRemoveDiffusionList(listId);
    ClientInfo& own = server->GetOwnClientInfo();
    own.RemoveDiffusionList(listId);
    const NET::Message message =
        MsgFactory::GetInstance().GenerateRemoveDiffusionListMsg(destination, server->GetMyClientId(), listId);
    // The factory puts the destination of this message in the body alone; the session header is
    // filled in here, before the send on the main stream.
    SetDestinationServiceCode(message, destination);
    SendMessageToStream(message, mainStreamId);
    const ClientRepository::Clients members = server->GetClients();
    for (const auto& member : members) {
        if (member.second.serverStreamId == own.serverStreamId || !member.second.HasDiffusionList(listId))
            continue;
        SYS_LOG_DEBUG(GetLogger(), "P2pClient", "ThisClient[%p] Try Remove Client[%u]", static_cast<void*>(this),
                      member.second.serverStreamId);
        server->RemoveDiffusionListToClient(member.second.serverStreamId, listId);
    }
}

// Deletes the ServerInfo when no list is left, which invalidates each pointer or reference callers
// hold into it. Nothing is sent, and a list that is not present changes nothing unless the record
// has none at all.
void P2pClient::EraseDiffusionList(const std::string& destination, unsigned int listId)
{
    ServerInfo* const server = GetServerByDestination(destination);
    if (!server)
        return;
    server->GetOwnClientInfo().RemoveDiffusionList(listId);
    if (!server->GetOwnClientInfo().diffusionLists.empty())
        return;
    SYS_LOG_DEBUG(GetLogger(), "P2pClient", "Remove Server[%u]", DestinationCodeValue(destination));
    servers.erase(server);
    delete server;
}

// The order matters: the broadcast server is disconnected and the departure announced while the
// ServerInfo still exists, because the final step may delete it.
void P2pClient::Unsubscribe(const std::string& destination, unsigned int listId)
{
    SYS_LOG_DEBUG(GetLogger(), "P2pClient", "Unsubscribe from diffListId[%u]", listId);
    if (ServerInfo* const server = GetServerByDestination(destination))
        server->DisconnectBroadcastOfDiffList(listId);
    RemoveDiffusionList(destination, listId);
    EraseDiffusionList(destination, listId);
}

void P2pClient::UnsubscribeAll()
{
    // Unsubscribing erases from servers, so the loop walks a copy. An iteration can delete just
    // its own server, hence the later pointers remain valid.
    const std::set<ServerInfo*> copy = servers;
    for (ServerInfo* server : copy) {
        // Destination and lists are copied out because each Unsubscribe shortens the lists and the
        // last one deletes the server.
        const std::string destination = server->GetDestination();
        const std::list<std::uint32_t> lists = server->GetOwnClientInfo().diffusionLists;
        for (std::uint32_t list : lists)
            Unsubscribe(destination, list);
    }
}

// Drops all records as UnsubscribeAll does, but sends no removal messages and leaves the
// connections to peers alone.
void P2pClient::EraseAllDiffusionLists()
{
    const std::set<ServerInfo*> copy = servers;
    for (ServerInfo* server : copy) {
        const std::string destination = server->GetDestination();
        const std::list<std::uint32_t> lists = server->GetOwnClientInfo().diffusionLists;
        for (std::uint32_t list : lists)
            EraseDiffusionList(destination, list);
    }
}

// Removes the peers and the introductions still waiting, while the subscriptions themselves stay,
// with their ServerInfo and lists.
void P2pClient::CloseAllConnections()
{
    SYS_LOG_INFO(GetLogger(), "P2pClient", "Closing all connections...");
    const std::set<ServerInfo*> copy = servers;
    for (ServerInfo* server : copy) {
        const ClientRepository::Clients members = server->GetClients();
        for (const auto& member : members)
            RemoveClient(server->GetDestination(), 0, member.second.serverStreamId);
        server->ClearNewClientBuffer();
    }
}

void P2pClient::HandleKeepAliveEvent()
{
    if (!networkInterface)
        return;
    const std::uint64_t now = NET::GetClockSource().GetTime();
    for (ServerInfo* server : servers) {
        const ClientRepository::Clients members = server->GetClients();
        for (const auto& member : members) {
            const std::uint64_t last = networkInterface->GetReceiveDateOfLastPacket(member.first);
            // Measures silence from the peer, not the time since the last send. With a delay of
            // 1000 and a last packet at 5000, a check at 6000 sends nothing and one at 6001 sends
            // a keep-alive that asks for no answer.
            if (now - last > keepAliveDelay) {
                SendMessageToStream(MsgFactory::GetInstance().GenerateKeepAliveMsg(false), member.first);
                SYS_LOG_DEBUG(GetLogger(), "P2pClient", "Sending keep alive to streamId %u", member.first);
            }
        }
    }
}

void P2pClient::AddClient(const std::string& destination, std::uint32_t streamId, const ClientInfo& info)
{
    if (ServerInfo* const server = GetServerByDestination(destination))
        server->AddClient(streamId, info);
}

void P2pClient::AddNewConnectToBuffer(const std::string& destination, std::uint32_t streamId, const ClientInfo& info)
{
    if (ServerInfo* const server = GetServerByDestination(destination))
        server->AddNewConnectToBuffer(streamId, info);
}

// Gives 0 for an unknown destination, the value that RemoveClient takes as having no stream.
std::uint32_t P2pClient::GetStreamId(const std::string& destination, std::uint32_t clientId) const
{
    const ServerInfo* const server = GetServerByDestination(destination);
    return server ? server->GetStreamId(0, clientId) : 0;
}

void P2pClient::RemoveDiffusionListToClient(const std::string& destination, std::uint32_t clientId,
                                            unsigned int listId)
{
    if (ServerInfo* const server = GetServerByDestination(destination))
        server->RemoveDiffusionListToClient(clientId, listId);
}

void P2pClient::BroadcastServerAck(const NewConnectMessage& message, std::uint32_t streamId)
{
    if (ServerInfo* const server = GetServerByDestination(message.destination))
        server->BroadcastServerAck(streamId, message);
}

// Records the list's broadcast server, then makes the shared TCP link match it. A new address
// replaces the link, while an unchanged one with a stream just flushes the queue. Assignments for
// different lists act on the same link, so the latest address wins.
void P2pClient::AssignBroadcastServerToDiffusionList(const std::string& destination, unsigned int listId,
                                                     const BroadcastServerId& id)
{
    ServerInfo* const server = GetServerByDestination(destination);
    if (!server) {
        SYS_LOG_ERROR(GetLogger(), "P2pClient", "Server not found[%u]", DestinationCodeValue(destination));
        return;
    }
    server->AssignBroadcastServer(listId, id);
    const ClientInfo bs = server->GetBroadcastServerInfo(listId);
    // A serverStreamId of 0 marks an empty record: no address to connect to is known, and the
    // present link is left as it is.
    if (bs.serverStreamId == 0) {
        SYS_LOG_DEBUG(GetLogger(), "P2pClient", "No broadcastServer found for diffListId[%u]", listId);
        return;
    }
    const ACE_INET_Addr address(bs.listeningPort, bs.ipAddress);
    char hostNew[64] = "";
    char hostCur[64] = "";
    address.get_host_addr(hostNew, sizeof hostNew);
    bsAddress.get_host_addr(hostCur, sizeof hostCur);
    SYS_LOG_DEBUG(GetLogger(), "P2pClient",
                  "ThisClient[%p]AssignBroadcastServerToDiffusionList diffListId[%u] ipNew[%s] ipCur[%s]",
                  static_cast<void*>(this), listId, hostNew, hostCur);
    // No link at the same address (a connect that failed): connect again
    // rather than send on stream 0.
    if (address != bsAddress || _streamIdBS == 0) {
        if (_streamIdBS != 0 && _isConnectedToBS) {
            SYS_LOG_DEBUG(GetLogger(), "P2pClient", "Closing TCP connection to Broadcast Server with streamId %u",
                          _streamIdBS);
            if (networkInterface)
                networkInterface->CloseConnection(_streamIdBS, true);
            _isConnectedToBS = false;
        }
        // Stored before the attempt and kept even if that fails, so the comparison above sees the
        // address last tried.
        bsAddress = address;
        InitTCPConnectionToBS(destination, listId);
        return;
    }
    // Does nothing while the connection is still being set up; TCPConnectionComplete then does the
    // flush.
    SendBufferizedTCPMessages();
}

// Calls made while the timer is active leave its schedule alone, so new waits do not push the
// pending expiry back.
void P2pClient::ActiveBSTimer()
{
    if (!bsAckTimerActive) {
        SYS_LOG_DEBUG(GetLogger(), "P2pClient", "BSAckTimer Schedule");
        timerHandler->ScheduleTimer(bsConnectTimer.get(), 2000);
    }
    bsAckTimerActive = true;
}

// Gives each server its turn and goes on until none has a stream awaiting acknowledgement.
void P2pClient::BSAckTimer()
{
    bool awaiting = false;
    const std::set<ServerInfo*> copy = servers;
    for (ServerInfo* server : copy) {
        // Runs before the test, so the last acknowledgement settled by this tick stops the timer
        // at once rather than one expiry later.
        server->BSAckTimer();
        awaiting = awaiting || !server->GetBsAwaitingAck().empty();
    }
    if (awaiting)
        return;
    SYS_LOG_DEBUG(GetLogger(), "P2pClient", "BSAckTimer Cancel");
    timerHandler->CancelTimer(bsConnectTimer->GetTimerId());
    // Lets ActiveBSTimer schedule the timer again for the next wait.
    bsAckTimerActive = false;
    bsConnectTimer->SetTimerId(0);
}

// True means that an attempt has started, not that the link is up: the connect does not block, and
// until TCPConnectionComplete confirms it, messages are queued.
bool P2pClient::InitTCPConnectionToBS(const std::string& destination, unsigned int listId)
{
    ServerInfo* const server = GetServerByDestination(destination);
    const ClientInfo bs = server ? server->GetBroadcastServerInfo(listId) : ClientInfo();
    const ACE_INET_Addr address(bs.listeningPort, bs.ipAddress);
    char host[64] = "";
    address.get_host_addr(host, sizeof host);
    SYS_LOG_INFO(GetLogger(), "P2pClient", "ThisClient[%p] InitTCPConnectionToBS  diffListBS[%u] adress[%s]",
                 static_cast<void*>(this), listId, host);
    _isConnectedToBS = false;
    _streamIdBS = networkInterface
                      ? networkInterface->ConnectNonBlocking(host, bs.listeningPort, &tcpConnectionHandler, true,
                                                             NET::ProtocolRepository::GetInstance()->GetDefaultProtocol())
                      : 0;
    if (_streamIdBS == 0) {
        SYS_LOG_ERROR(GetLogger(), "P2pClient", "Connection to Broadcast Server  Failed");
        return false;
    }
    return true;
}

void P2pClient::TCPConnectionComplete(unsigned int streamId)
{
    // A completion from an attempt that has since been replaced must not mark the current link as
    // up. The test for 0 is needed because _streamIdBS is itself 0 when there is no link.
    if (streamId != _streamIdBS || streamId == 0) {
        SYS_LOG_WARN(GetLogger(), "P2pClient", "Received Connection Complete from unknown streamId :  %u", streamId);
        return;
    }
    // Set before the flush, which returns at once while the link counts as down.
    _isConnectedToBS = true;
    SendBufferizedTCPMessages();
}

// Holds kMaxTCPBuffered messages at most, giving up the oldest for the newest. The overflow is
// logged once, then stays silent until a flush rearms the warning.
void P2pClient::QueueForTCP(const NET::Message& message)
{
    // A link that never comes up would otherwise keep everything.
    if (tcpBuffer.size() >= kMaxTCPBuffered) {
        tcpBuffer.pop_front();
        if (!tcpBufferOverflowWarned) {
            tcpBufferOverflowWarned = true;
            SYS_LOG_WARN(GetLogger(), "P2pClient", "TCP buffer to Broadcast Server exceeds %zu, dropping the oldest",
                         kMaxTCPBuffered);
        }
    }
    tcpBuffer.push_back(NET::RefCountedMessage(message));
}

// Queues even when the link is up; the message leaves with the next SendBufferizedTCPMessages.
void P2pClient::BufferizeTCPMessageToBroadcastServer(const NET::Message& message)
{
    SYS_LOG_DEBUG(GetLogger(), "P2pClient", "BufferizeTCPMessageToBroadcastServer _streamIdBS[%u], _isConnectedToBS[%d]",
                  _streamIdBS, _isConnectedToBS ? 1 : 0);
    QueueForTCP(message);
}

void P2pClient::SendTCPMessageToBroadcastServer(const NET::Message& message)
{
    SYS_LOG_DEBUG(GetLogger(), "P2pClient", "SendTCPMessageToBroadcastServer _streamIdBS[%u], _isConnectedToBS[%d]",
                  _streamIdBS, _isConnectedToBS ? 1 : 0);
    // Both parts are needed: a stream id exists from the start of the attempt, before anything can
    // be sent on it.
    if (_streamIdBS != 0 && _isConnectedToBS) {
        SendMessageToStream(message, _streamIdBS);
        return;
    }
    QueueForTCP(message);
    SYS_LOG_WARN(GetLogger(), "P2pClient", "SendTCPMessageToBroadcastServer :  Not yet connected . Buffering message ");
}

void P2pClient::SendBufferizedTCPMessages()
{
    // Kept for the next link that completes.
    if (_streamIdBS == 0 || !_isConnectedToBS)
        return;
    while (!tcpBuffer.empty()) {
        // Held by value, because a reference to the front would dangle after the pop.
        const NET::RefCountedMessage message = tcpBuffer.front();
        tcpBuffer.pop_front();
        SendMessageToStream(message, _streamIdBS);
    }
    tcpBufferOverflowWarned = false;
}

} // namespace P2P
