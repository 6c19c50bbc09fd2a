/*
 * Keeps the peer state for one destination: the members by stream, the messages waiting for them
 * and the links to broadcast servers. AssignBroadcastServer opens a UDP stream, records it and
 * introduces this client. BufferMsgForBS holds traffic until BroadcastServerAck flushes it, while
 * BSAckTimer repeats the introduction. DisconnectBroadcastOfDiffList and
 * RemoveClientWithServerInfo clear the waiting state of a stream. Membership changes go to the
 * client repository, and clients sharing a list with this one are also entered in the message
 * buffers.
 */
#include "library/dev/src/p2p/ServerInfo.h"

#include <ace/INET_Addr.h>

#include "library/dev/src/net/ClientServerNetworkInterface.h"
#include "library/dev/src/net/Message.h"
#include "library/dev/src/net/ProtocolRepository.h"
#include "library/dev/src/net/Serializer.h"
#include "library/dev/src/p2p/Destination.h"
#include "library/dev/src/p2p/DiffusionListState.h"
#include "library/dev/src/p2p/MsgFactory.h"
#include "library/dev/src/p2p/LogUtils.h"
#include "library/dev/src/p2p/MsgBufferRepository.h"
#include "library/dev/src/p2p/NewClientBuffer.h"
#include "library/dev/src/p2p/P2pClient.h"
#include "library/dev/src/p2p/P2pLog.h"
#include "library/dev/src/p2p/P2pMessages.h"

namespace P2P {

// The interface and the P2P client are borrowed: they are not deleted here, and the methods that
// call them test for null first. The two buffers are owned.
ServerInfo::ServerInfo(NET::ClientServerNetworkInterface* networkInterface, const std::string& destination,
                       P2pClient* p2pClient)
    : networkInterface(networkInterface)
    , destination(destination)
    , newClientBuffer(new NewClientBuffer)
    , msgBufferRepository(new MsgBufferRepository)
    , p2pClient(p2pClient)
{
}

// Defined here because the header only forward-declares the two buffer classes, and unique_ptr
// needs their full types to delete them.
ServerInfo::~ServerInfo() = default;

bool ServerInfo::AddClient(std::uint32_t streamId, const ClientInfo& info)
{
    SYS_LOG_DEBUG(GetLogger(), "ServerInfo", "AddClient ClientId[%u]", info.serverStreamId);
    return clientRepository.AddClient(streamId, info);
}

std::uint32_t ServerInfo::GetStreamId(std::uint32_t listId, std::uint32_t clientId) const
{
    const ClientRepository::Clients members = clientRepository.GetAll();
    for (const auto& entry : members) {
        // List 0 matches on the id alone. With list 7, a client that has the right id but is not
        // in list 7 is passed over.
        if (entry.second.serverStreamId == clientId && (listId == 0 || entry.second.HasDiffusionList(listId))) {
            SYS_LOG_INFO(GetLogger(), "ServerInfo", "GetStreamId contains [%u]", clientId);
            return entry.first;
        }
    }
    return 0;
}

bool ServerInfo::RemoveClientWithServerInfo(std::uint32_t clientId, std::uint32_t listId)
{
    // Looked up before the member is removed, since GetStreamId searches the same repository and
    // might no longer find it.
    const std::uint32_t stream = GetStreamId(listId, clientId);
    // Without this cleanup BSAckTimer would go on introducing this client to a member that has
    // been removed.
    if (stream != 0 && bsAwaitingAck.count(stream) != 0) {
        SYS_LOG_INFO(GetLogger(), "ServerInfo", "Remove Not connected BS, Messages discarded");
        bsAwaitingAck.erase(stream);
        bsPendingMessages.erase(stream);
        bsOverflowWarned.erase(stream);
    }
    return clientRepository.RemoveClient(listId, clientId);
}

void ServerInfo::RemoveDiffusionListToClient(std::uint32_t clientId, std::uint32_t listId)
{
    SYS_LOG_DEBUG(GetLogger(), "ServerInfo", "RemoveDiffusionListToClient clientId[%u] diffusionListId[%u]",
                  clientId, listId);
    // Points at the repository's own record, so the list is removed from the stored member and not
    // from a copy.
    ClientInfo* member = nullptr;
    if (!clientRepository.GetClient(clientId, member)) {
        SYS_LOG_WARN(GetLogger(), "ServerInfo", "Client not found");
        return;
    }
    if (!member->RemoveDiffusionList(listId)) {
        SYS_LOG_WARN(GetLogger(), "ServerInfo", "Client[%u] not in diffusionList[%u]", clientId, listId);
        return;
    }
    LogClientDiffList(*member);
    // A first list of 0 means none is left. The removal passes list 0 because the client is now in
    // no list by which it could be found. The member pointer must not be used after it.
    if (member->GetFirstDiffusionList() == 0) {
        SYS_LOG_INFO(GetLogger(), "ServerInfo", "No diffusion List, Remove client[%u]", clientId);
        RemoveClientWithServerInfo(clientId, 0);
    }
}

void ServerInfo::AddNewConnectToBuffer(const std::uint32_t streamId, const ClientInfo& info)
{
    SYS_LOG_INFO(GetLogger(), "ServerInfo", "AddNewConnectToBuffer [%u]", streamId);
    newClientBuffer->AddClient(streamId, info);
}

void ServerInfo::ConnectToP2PClient(const ClientInfo& info, std::uint32_t listId)
{
    // The copy is narrowed to the requested list, which lets ConnectPendingClients get listId back
    // from GetFirstDiffusionList when it replays the record.
    ClientInfo reduced = info;
    reduced.SetDiffusionList(listId);
    if (myClientId == 0) {
        pendingClients.push_back(reduced);
        return;
    }
    SYS_LOG_WARN(GetLogger(), "ServerInfo", "Your client has no P2P capability");
}

void ServerInfo::ConnectPendingClients()
{
    // Taken out first: with myClientId still 0 each record queues itself
    // again, and walking the live list would never end.
    std::list<ClientInfo> waiting;
    waiting.swap(pendingClients);
    for (const ClientInfo& record : waiting)
        ConnectToP2PClient(record, record.GetFirstDiffusionList());
}

void ServerInfo::UpdateClient(const ClientInfo& info, std::uint32_t listId)
{
    ClientInfo* member = nullptr;
    if (!clientRepository.GetClient(info.serverStreamId, member)) {
        SYS_LOG_ERROR(GetLogger(), "ServerInfo", "UpdateClient: Client Not found[ClientId %u]", info.serverStreamId);
        return;
    }
    SYS_LOG_DEBUG(GetLogger(), "ServerInfo", "Update Client[%u][%u]", info.serverStreamId, listId);
    member->AddDiffusionLists(info.diffusionLists);
    member->AddDiffusionList(listId);
    LogClientDiffList(*member);
    // The member's record is already updated for whatever list was named; this call also reaches
    // the message buffers, but only if this client is in the list itself.
    AssignClientToDiffusionList(info.serverStreamId, listId);
}

void ServerInfo::AssignClientToDiffusionList(std::uint32_t clientId, std::uint32_t listId)
{
    if (!ownClientInfo.HasDiffusionList(listId))
        return;
    ClientInfo* member = nullptr;
    if (clientRepository.GetClient(clientId, member))
        member->AddDiffusionList(listId);
    // Runs even when the lookup above finds no member, so a client can be assigned in the message
    // buffers before it is added to the repository.
    msgBufferRepository->AssignClientToDiffList(clientId, listId);
    SYS_LOG_DEBUG(GetLogger(), "ServerInfo", "Assigning Client (ssid:%u) to diff list (id:%u)", clientId, listId);
}

void ServerInfo::SendRemoveDiffusionList(std::uint32_t listId)
{
    RemoveDiffusionListMessage body;
    body.destination = destination;
    // This client names itself as the one leaving. The id is 0 until SetMyClientId has been
    // called.
    body.clientId = myClientId;
    body.diffusionListId = listId;
    NET::Data data;
    NET::Serializer::ToData(body, data);
    NET::Message message;
    message.Create();
    SetDestinationServiceCode(message, destination);
    message.GetApplicationLayer().AddMessage(kRemoveDiffusionListOnZoneLeave, data);
    if (!p2pClient) {
        SYS_LOG_ERROR(GetLogger(), "ServerInfo", "SendRemoveDiffusionList without P2P client");
        return;
    }
    p2pClient->SendMessageToServer(message);
}

ClientRepository::Clients ServerInfo::GetClients() const
{
    return clientRepository.GetAll();
}

ClientInfo ServerInfo::GetClientInfo(std::uint32_t streamId) const
{
    return clientRepository.GetClientInfo(streamId);
}

// Turns a stream number into the client id; despite its name, serverStreamId is the id that
// identifies a client here, not the key of the repository.
std::uint32_t ServerInfo::GetClientIdOfStream(std::uint32_t streamId) const
{
    return clientRepository.GetClientInfo(streamId).serverStreamId;
}

bool ServerInfo::ContainsClientNewConnectResponse(std::uint32_t clientId) const
{
    return newClientBuffer->ContainsClientNewConnectResponse(clientId);
}

const NewClientInfo& ServerInfo::GetNewClientInfo(std::uint32_t clientId) const
{
    return newClientBuffer->GetNewClientInfo(clientId);
}

void ServerInfo::ClearNewClientBuffer()
{
    newClientBuffer->Clear();
}

void ServerInfo::CreateMessageBuffer(std::uint32_t listId)
{
    msgBufferRepository->CreateMessageBuffer(listId);
}

// Asks the message buffers, not the member list: a client known to clientRepository may still give
// false here.
bool ServerInfo::HasClient(std::uint32_t clientId) const
{
    return msgBufferRepository->HasClient(clientId);
}

// Hands out a reference, so a caller that still needs the messages after ClientServed must copy
// them first, as AssignBroadcastServer does before its own RemoveClient.
const MessagesBuffer::Messages& ServerInfo::GetBufferizedMessagesFor(std::uint32_t clientId) const
{
    return msgBufferRepository->GetBufferizedMessagesFor(clientId);
}

// Ends the client's entry in the message buffers once its messages have been taken; its membership
// in clientRepository is not touched.
void ServerInfo::ClientServed(std::uint32_t clientId)
{
    msgBufferRepository->RemoveClient(clientId);
}

void ServerInfo::DeleteMsgBuffer(std::uint32_t listId)
{
    msgBufferRepository->DeleteMsgBuffer(listId);
}

void ServerInfo::AssignBroadcastServer(unsigned int listId, const BroadcastServerId& id)
{
    // Id 0 names no broadcast server, and an id already present in the message buffers is not
    // connected a second time.
    if (id.serverStreamId == 0 || msgBufferRepository->HasClient(id.serverStreamId))
        return;
    if (!networkInterface || !p2pClient)
        return;
    const ACE_INET_Addr address(id.port, id.ipAddress);
    const std::uint32_t stream =
        networkInterface->ConnectUDP(address, NET::ProtocolRepository::GetInstance()->GetDefaultProtocol());
    // Nothing is recorded under stream 0: it would stand for no link at all.
    if (stream == 0) {
        char host[64] = "";
        address.get_host_addr(host, sizeof host);
        SYS_LOG_ERROR(GetLogger(), "ServerInfo", "Broadcast Server (ssid:%u) at %s:%u unreachable for diff list (id:%u)",
                      id.serverStreamId, host, id.port, listId);
        return;
    }
    // Must precede the fetch of the held messages below, which asks for them by this id.
    msgBufferRepository->AssignClientToDiffList(id.serverStreamId, listId);
    SYS_LOG_DEBUG(GetLogger(), "ServerInfo", "Assigning Broadcast Server (ssid:%u) to diff list (id:%u)",
                  id.serverStreamId, listId);
    const ClientInfo member(id.serverStreamId, id.ipAddress, id.port, 0, std::list<std::uint32_t>{listId}, 0);
    // The three records serve different lookups: list to stream for disconnecting, stream to
    // member for the repository, and stream to list for the introductions still unanswered.
    bsStreamByDiffList[listId] = stream;
    AddClient(stream, member);
    bsAwaitingAck.insert(std::make_pair(stream, listId));

    // Works on a copy, so that narrowing the introduction to one list leaves this client's own
    // lists intact.
    ClientInfo introduction = ownClientInfo;
    introduction.SetDiffusionList(listId);
    const NET::Message connect = MsgFactory::GetInstance().GenerateNewConnectMsg(destination, introduction);

    // Copied because RemoveClient below drops the client's entry while the messages must remain
    // usable.
    const MessagesBuffer::Messages held = msgBufferRepository->GetBufferizedMessagesFor(id.serverStreamId);
    SYS_LOG_DEBUG(GetLogger(), "ServerInfo", "Sending all bufferized msg (%zu) for client %u", held.size(),
                  id.serverStreamId);
    // A packet can carry several application messages, and each is held separately with its own
    // type. Two packets with 2 and 3 messages become five entries, which the acknowledgement later
    // joins into one packet.
    for (const NET::RefCountedMessage& message : held) {
        for (const auto& entry : message.GetApplicationLayer().GetMessages())
            BufferMsgForBS(stream, static_cast<char>(entry.first), entry.second);
    }
    msgBufferRepository->RemoveClient(id.serverStreamId);

    // The introduction goes out without the reliable flag; if it is lost, BSAckTimer sends another
    // one while the stream is still awaiting.
    connect.GetSessionLayer().SetFlag(NET::SessionLayer::kReliableFlag, false);
    p2pClient->SendMessageToStream(connect, stream);
}

void ServerInfo::BufferMsgForBS(unsigned int streamId, char type, const NET::Data& body)
{
    SYS_LOG_DEBUG(GetLogger(), "ServerInfo", "Buffer msg[%c] for BS[%u]", type, streamId);
    // A broadcast server that never answers would otherwise keep every broadcast.
    if (bsPendingMessages.count(streamId) >= kMaxHeldForBS) {
        bsPendingMessages.erase(bsPendingMessages.lower_bound(streamId));
        bool& warned = bsOverflowWarned[streamId];
        if (!warned) {
            warned = true;
            SYS_LOG_WARN(GetLogger(), "ServerInfo", "Messages held for BS[%u] exceed %zu, dropping the oldest",
                         streamId, kMaxHeldForBS);
        }
    }
    // The cast undoes the passage through char: type 200 arrives as -56 where char is signed and
    // becomes 200 again.
    bsPendingMessages.insert(std::make_pair(streamId, HeldMessage(static_cast<std::uint8_t>(type), body)));
    if (p2pClient)
        p2pClient->ActiveBSTimer();
}

// The stream alone identifies who answered; the body is not read. A repeated acknowledgement, or
// one from an unknown stream, finds an empty range and sends nothing.
void ServerInfo::BroadcastServerAck(unsigned int streamId, const NewConnectMessage&)
{
    NET::Message combined;
    combined.Create();
    std::size_t collected = 0;
    const auto range = bsPendingMessages.equal_range(streamId);
    // Walks the entries in the order they were buffered, so the broadcast server gets them in
    // sequence.
    for (auto held = range.first; held != range.second; ++held) {
        combined.GetApplicationLayer().AddMessage(held->second.first, held->second.second);
        ++collected;
    }
    // The waiting state is cleared even when nothing was held, since the entry in bsAwaitingAck is
    // what keeps the introductions being resent.
    bsPendingMessages.erase(range.first, range.second);
    bsOverflowWarned.erase(streamId);
    bsAwaitingAck.erase(streamId);
    if (collected != 0 && p2pClient) {
        SYS_LOG_DEBUG(GetLogger(), "ServerInfo", "Send Buffered msgs to BS[%u]", streamId);
        p2pClient->SendMessageToStream(combined, streamId);
    }
}

void ServerInfo::BSAckTimer()
{
    if (!p2pClient)
        return;
    // Iterates over a copy, so the loop stays valid if an entry leaves bsAwaitingAck while a
    // message is being sent.
    const std::map<std::uint32_t, std::uint32_t> awaiting = bsAwaitingAck;
    for (const auto& entry : awaiting) {
        SYS_LOG_DEBUG(GetLogger(), "ServerInfo", "Resend Connect to BS[%u]", entry.first);
        ClientInfo introduction = ownClientInfo;
        // The mapped value is the list for which the stream was opened, so the repeat names the
        // same list as the first introduction.
        introduction.SetDiffusionList(entry.second);
        p2pClient->SendMessageToStream(MsgFactory::GetInstance().GenerateNewConnectMsg(destination, introduction),
                                       entry.first);
    }
}

void ServerInfo::DisconnectBroadcastOfDiffList(const unsigned int listId)
{
    const auto found = bsStreamByDiffList.find(listId);
    if (found == bsStreamByDiffList.end()) {
        SYS_LOG_WARN(GetLogger(), "ServerInfo",
                     "Trying to disconnect Broadcast of diffList[%u] which has no associated broadcast", listId);
        return;
    }
    // Saved by value because erasing the map entry below invalidates the iterator, and the stream
    // number is needed afterwards.
    const std::uint32_t stream = found->second;
    SYS_LOG_DEBUG(GetLogger(), "ServerInfo", "Disconnect Broadcast of diffList[%u] streamId[%u]", listId, stream);
    if (networkInterface)
        networkInterface->CloseConnection(stream, true);
    bsStreamByDiffList.erase(found);
    // Takes out the member that AssignBroadcastServer recorded under this stream, which would
    // otherwise still be found by GetStreamId.
    clientRepository.RemoveStream(stream);
    // A closed stream no longer awaits: the resend timer may stop.
    bsAwaitingAck.erase(stream);
    bsPendingMessages.erase(stream);
    bsOverflowWarned.erase(stream);
}

ClientInfo ServerInfo::GetBroadcastServerInfo(unsigned int listId) const
{
    // Goes from list to stream, then from stream to the member record, so the result is the
    // information given when the link was made plus any later updates to that member.
    const auto found = bsStreamByDiffList.find(listId);
    if (found == bsStreamByDiffList.end())
        return ClientInfo();
    return GetClientInfo(found->second);
}

} // namespace P2P
