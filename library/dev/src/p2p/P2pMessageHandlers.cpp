/*
 * Turns incoming peer-to-peer messages into calls on P2pClient and its ServerInfo objects. Each
 * handler is built for one message type and first passes the stream id through Admit, which yields
 * no client when the client is gone or when a server-only message came in on a stream other than
 * the main one. The body is then read inside a try block, and an exception ends the handling of
 * that message without leaving the handler. The handlers meet in the client's state: the id set by
 * OkConnect is what RemoveDiffusionList compares against, and the lists associated by
 * DiffusionListState are the ones NewConnect looks for.
 */
#include "library/dev/src/p2p/P2pMessageHandlers.h"

#include <exception>
#include <list>

#include <ace/INET_Addr.h>

#include "library/dev/src/net/ClientServerNetworkInterface.h"
#include "library/dev/src/net/Message.h"
#include "library/dev/src/p2p/Destination.h"
#include "library/dev/src/p2p/DiffusionListState.h"
#include "library/dev/src/p2p/LogUtils.h"
#include "library/dev/src/p2p/MsgBufferRepository.h"
#include "library/dev/src/p2p/MsgFactory.h"
#include "library/dev/src/p2p/P2pClient.h"
#include "library/dev/src/p2p/P2pLog.h"
#include "library/dev/src/p2p/P2pMessages.h"
#include "library/dev/src/p2p/ServerInfo.h"

namespace P2P {

// Holds the client through a weak handle, so a handler may outlive it. serverOnly is fixed per
// message type by the derived constructors and read in Admit.
P2pMessageHandler::P2pMessageHandler(NET::NetworkInterface* owner, std::uint8_t type,
                                     const std::weak_ptr<P2pClient>& client, const char* name, bool serverOnly)
    : NET::MessageHandler(owner, type, false)
    , client(client)
    , name(name)
    , serverOnly(serverOnly)
{
}

// Gate that the handlers call before touching the message. The main stream id is read afresh each
// time, because it changes when the main connection comes back: with main stream 5, a server-only
// message on stream 8 yields null, while a peer message on 8 passes.
P2pClient* P2pMessageHandler::Admit(unsigned int streamId) const
{
    const std::shared_ptr<P2pClient> alive = client.lock();
    if (!alive) {
        SYS_LOG_DEBUG(GetLogger(), "P2pMessageHandler", "Dropping %s: its client is gone", name);
        return nullptr;
    }
    // A peer on the listening port must not speak for the zone server.
    if (serverOnly && streamId != alive->GetMainStreamId()) {
        SYS_LOG_WARN(GetLogger(), "P2pMessageHandler", "Refusing %s from streamId %u: not the service stream", name,
                     streamId);
        return nullptr;
    }
    // The shared_ptr ends with this call and the client's handle owns nothing, so the raw pointer
    // does not prolong the client's life. Use it within the current message and don't store it.
    return alive.get();
}

RemoveDiffusionListHandler::RemoveDiffusionListHandler(NET::NetworkInterface* owner,
                                                       const std::weak_ptr<P2pClient>& client)
    : P2pMessageHandler(owner, kRemoveDiffusionList, client, "RemoveDiffusionListMessage", true)
{
}

// One message type serves two cases, told apart by the client id: this client is taken off a list,
// or another member is.
void RemoveDiffusionListHandler::HandleMessage(unsigned int streamId, const NET::RefCountedMessage& message)
{
    P2pClient* const p2p = Admit(streamId);
    if (!p2p)
        return;
    try {
        RemoveDiffusionListMessage body;
        if (!message.Read(body))
            return;
        SYS_LOG_INFO(GetLogger(), "RemoveDiffusionListHandler",
                     "Receive RemoveDiffusionList destination[%u] clientId [%u] diffusionListId[%u] avatarId[%u",
                     DestinationCodeValue(body.destination), body.clientId, body.diffusionListId, p2p->GetAvatarId());
        const ServerInfo* const server = p2p->GetServerByDestination(body.destination);
        // Without a server for the destination the own id counts as 0, so a nonzero client id
        // takes the else branch, where the forwarder does nothing for an unknown destination.
        const std::uint32_t myId = server ? server->GetMyClientId() : 0;
        // With an own id of 12, a message for client 12 unsubscribes this client from the list,
        // while one for client 15 takes that member off the list and leaves this client's
        // subscription alone.
        if (body.clientId == myId) {
            SYS_LOG_INFO(GetLogger(), "RemoveDiffusionListHandler", "Receive Unsubscribe[%u] By Server",
                         body.diffusionListId);
            p2p->Unsubscribe(body.destination, body.diffusionListId);
        } else {
            SYS_LOG_INFO(GetLogger(), "RemoveDiffusionListHandler", "Remove Client[%u] Diff List[%u]", body.clientId,
                         body.diffusionListId);
            p2p->RemoveDiffusionListToClient(body.destination, body.clientId, body.diffusionListId);
        }
    } catch (const std::exception&) {
        // The exception is swallowed whether or not MayLogFailure allows the line; it decides
        // about logging alone. The try block spans the client calls too, so an exception thrown by
        // them also ends here.
        if (MayLogFailure())
            SYS_LOG_ERROR(GetLogger(), "RemoveDiffusionListHandler",
                          "Error during RemoveDiffusionListHandler deserialization");
    }
}

RemoveClientMessageHandler::RemoveClientMessageHandler(NET::NetworkInterface* owner,
                                                       const std::weak_ptr<P2pClient>& client)
    : P2pMessageHandler(owner, kRemoveClient, client, "RemoveClientMessage", true)
{
}

// Removes a member at the server's request. This goes further than RemoveDiffusionListToClient, as
// RemoveClient also closes the member's stream.
void RemoveClientMessageHandler::HandleMessage(unsigned int streamId, const NET::RefCountedMessage& message)
{
    P2pClient* const p2p = Admit(streamId);
    if (!p2p)
        return;
    try {
        RemoveClientMessage body;
        message.Read(body);
        SYS_LOG_DEBUG(GetLogger(), "RemoveClientMessageHandler", "Receive Remove Client [%u]",
                      DestinationCodeValue(body.destination));
        p2p->RemoveClient(body.destination, 0, body.clientId);
    } catch (const std::exception&) {
        if (MayLogFailure())
            SYS_LOG_ERROR(GetLogger(), "RemoveClientMessageHandler", "Error during RemoveClientMessage deserialization");
    }
}

OkConnectMessageHandler::OkConnectMessageHandler(NET::NetworkInterface* owner, const std::weak_ptr<P2pClient>& client)
    : P2pMessageHandler(owner, kOkConnect, client, "OkConnectMessage", true)
{
}

// The server's answer that gives this client its id for one destination. Connects that had to wait
// for that id are released from here.
void OkConnectMessageHandler::HandleMessage(unsigned int streamId, const NET::RefCountedMessage& message)
{
    P2pClient* const p2p = Admit(streamId);
    if (!p2p)
        return;
    try {
        OkConnectMessage body;
        message.Read(body);
        // Recorded by destination before the server lookup, so the id is kept even when no
        // ServerInfo exists for it yet. A repeated answer overwrites the earlier id.
        p2p->GetClientIdByDestination()[body.destination] = body.clientId;
        if (ServerInfo* const server = p2p->GetServerByDestination(body.destination)) {
            server->SetMyClientId(body.clientId);
            server->GetOwnClientInfo().serverStreamId = body.clientId;
            // Must come after the two assignments above, so that the pending connects go out when
            // the new id is already in place.
            server->ConnectPendingClients();
        }
    } catch (const std::exception&) {
        if (MayLogFailure())
            SYS_LOG_ERROR(GetLogger(), "OkConnectMessageHandler", "Error during OkConnectMessage deserialization");
    }
}

NewConnectMessageHandler::NewConnectMessageHandler(NET::NetworkInterface* owner,
                                                   const std::weak_ptr<P2pClient>& client)
    : P2pMessageHandler(owner, kNewConnect, client, "NewConnectMessage", false)
{
}

// A peer introduces itself. The message is accepted from any stream, so the checks run before
// anything is created: it must name at least one list and a destination that already has a server.
// The peer is then either added as a member or stored for later.
void NewConnectMessageHandler::HandleMessage(unsigned int streamId, const NET::RefCountedMessage& message)
{
    P2pClient* const p2p = Admit(streamId);
    if (!p2p)
        return;
    SYS_LOG_DEBUG(GetLogger(), "NewConnectMessageHandler", "avatarId[%u]NewConnectMessageHandler from streamId[%u]",
                  p2p->GetAvatarId(), streamId);
    try {
        NewConnectMessage body;
        message.Read(body);
        ClientInfo& info = body.clientInfo;
        // Overwrites whatever address the message carried with the one the stream really comes
        // from.
        info.ipAddress = owner->GetRemoteAddress(streamId).get_ip_address();
        const std::uint32_t code = DestinationCodeValue(body.destination);
        // Besides dropping a useless message, this guards the front() call further down, which is
        // undefined on an empty list.
        if (info.diffusionLists.empty()) {
            SYS_LOG_WARN(GetLogger(), "NewConnectMessageHandler",
                         "NewConnect from streamId[%u] names no diffusion list, dropped", streamId);
            return;
        }
        // Any UDP sender could otherwise make this client build servers.
        if (!p2p->GetServerByDestination(body.destination)) {
            SYS_LOG_WARN(GetLogger(), "NewConnectMessageHandler",
                         "NewConnect from streamId[%u] for unknown destination[%u], dropped", streamId, code);
            return;
        }
        std::uint32_t chosen = 0;
        // Kept apart from chosen so that a list with id 0 still counts as a match.
        bool found = false;
        for (std::uint32_t id : info.diffusionLists) {
            SYS_LOG_DEBUG(GetLogger(), "NewConnectMessageHandler", "Looking for  diffListId[%u]", id);
            // The first joined list in the sender's order wins. For lists 7 and 9 with just 9
            // joined, chosen is 9; with neither joined, the fallback below takes 7 and associates
            // it.
            if (p2p->HasDiffusionList(body.destination, id)) {
                chosen = id;
                found = true;
                break;
            }
        }
        if (!found) {
            chosen = info.diffusionLists.front();
            SYS_LOG_INFO(GetLogger(), "NewConnectMessageHandler",
                         "No diffusion list found for new connect, associating to difflist[%u]", chosen);
            p2p->AssociateDiffList(body.destination, chosen);
        }
        SYS_LOG_DEBUG(GetLogger(), "NewConnectMessageHandler", "Receive NewConnect On diffList[%u] client[%u]", chosen,
                      info.serverStreamId);
        ServerInfo* const server = p2p->GetServerByDestination(body.destination);
        // A peer is expected when the server already knows its id as a client or a stream is
        // already recorded for it. GetStreamId returns 0 for an unknown destination, so 0 means no
        // stream.
        const bool expected = (server && server->HasClient(info.serverStreamId))
                              || p2p->GetStreamId(body.destination, info.serverStreamId) != 0;
        if (expected) {
            SYS_LOG_DEBUG(GetLogger(), "NewConnectMessageHandler", "Call AddClient[%u]", code);
            // Adding comes first, so that the member is bound to this stream before the messages
            // buffered for it are sent there.
            p2p->AddClient(body.destination, streamId, info);
            p2p->SendAllBufferizedMsgToClient(body.destination, streamId);
        } else {
            SYS_LOG_DEBUG(GetLogger(), "NewConnectMessageHandler", "Call Store New Connection[%u]", code);
            // The peer has connected before this client was told about it. Its stream and info are
            // stored instead of being refused, and no buffered messages are sent yet.
            p2p->AddNewConnectToBuffer(body.destination, streamId, info);
        }
    } catch (const std::exception&) {
        if (MayLogFailure())
            SYS_LOG_ERROR(GetLogger(), "NewConnectMessageHandler", "Error during NewConnectMessage deserialization");
    }
}

ConnectAckMessageHandler::ConnectAckMessageHandler(NET::NetworkInterface* owner,
                                                   const std::weak_ptr<P2pClient>& client)
    : P2pMessageHandler(owner, kConnectAck, client, "ConnectAckMessage", false)
{
}

// The acknowledgement is read into the same structure as NewConnect. The stream id is handed on
// with it, since the destination comes from the message but the answering stream does not.
void ConnectAckMessageHandler::HandleMessage(unsigned int streamId, const NET::RefCountedMessage& message)
{
    P2pClient* const p2p = Admit(streamId);
    if (!p2p)
        return;
    try {
        NewConnectMessage body;
        message.Read(body);
        p2p->BroadcastServerAck(body, streamId);
    } catch (const std::exception&) {
        if (MayLogFailure())
            SYS_LOG_ERROR(GetLogger(), "ConnectAckMessageHandler", "Error during ConnectAckMessage deserialization");
    }
}

KeepAliveMessageHandler::KeepAliveMessageHandler(NET::NetworkInterface* owner, const std::weak_ptr<P2pClient>& client)
    : P2pMessageHandler(owner, kKeepAlive, client, "KeepAliveMessage", false)
{
}

// Needs the client just to be alive, as the answer goes out through the owner. A keep-alive that
// requests no answer ends here, and so does an unreadable one, without an error line.
void KeepAliveMessageHandler::HandleMessage(unsigned int streamId, const NET::RefCountedMessage& message)
{
    if (!Admit(streamId))
        return;
    SYS_LOG_DEBUG(GetLogger(), "KeepAliveMessageHandler", "Receiving keep alive from streamId %u", streamId);
    bool answerRequested = false;
    try {
        message.Read(answerRequested);
    } catch (const std::exception&) {
        return;
    }
    if (!answerRequested)
        return;
    SYS_LOG_DEBUG(GetLogger(), "KeepAliveMessageHandler",
                  "Sending keep alive msg to %u in order to switch in stream mode", streamId);
    NET::Message first = MsgFactory::GetInstance().GenerateKeepAliveMsg(false);
    // The clone is made before the first push, so two separate message objects go out on the
    // stream for each request.
    NET::Message second = first.Clone(true);
    owner->PushMessageToStream(streamId, first);
    owner->PushMessageToStream(streamId, second);
}

DiffusionListStateMessageHandler::DiffusionListStateMessageHandler(NET::NetworkInterface* owner,
                                                                   const std::weak_ptr<P2pClient>& client)
    : P2pMessageHandler(owner, kDiffusionListState, client, "DiffusionListStateMessage", true)
{
}

// The server's picture of one or more lists of a destination. An empty state discards the buffers
// of the named lists; otherwise the lists are associated, connected and given their broadcast
// server, in that order.
void DiffusionListStateMessageHandler::HandleMessage(unsigned int streamId, const NET::RefCountedMessage& message)
{
    P2pClient* const p2p = Admit(streamId);
    if (!p2p)
        return;
    try {
        DiffusionListState state;
        message.Read(state);
        LogStateOf(state);
        std::list<std::uint32_t> ids = state.GetDiffusionListIds();
        // Sorts a local copy, so the lists are handled in ascending order whatever order they
        // arrived in: 9, 3, 5 becomes 3, 5, 9.
        ids.sort();
        const std::string& destination = state.GetDestination();
        const std::uint32_t code = DestinationCodeValue(destination);
        SYS_LOG_DEBUG(GetLogger(), "DiffusionListStateMessageHandler", "AvatarId[%u] Receive DiffusionListState [%u]",
                      p2p->GetAvatarId(), code);
        if (state.IsEmpty()) {
            SYS_LOG_DEBUG(GetLogger(), "DiffusionListStateMessageHandler",
                          "diffListState is empty => DestroyAssociatedBuffer ");
            SYS_LOG_DEBUG(GetLogger(), "DiffusionListStateMessageHandler", "\"Alone in the city\", discarding msgBuffer");
            // With nobody else on the lists there is no one to receive the waiting messages. An
            // unknown destination has no buffers to delete and is passed over, and in both cases
            // no list is associated.
            if (ServerInfo* const server = p2p->GetServerByDestination(destination)) {
                for (std::uint32_t id : ids)
                    server->DeleteMsgBuffer(id);
            }
            return;
        }
        for (std::uint32_t id : ids) {
            SYS_LOG_DEBUG(GetLogger(), "DiffusionListStateMessageHandler", "Associate Diff[%u] to dest[%u]", id, code);
            // The check leaves lists that are already joined untouched, so a repeated state
            // message does not associate them again.
            if (!p2p->HasDiffusionList(destination, id))
                p2p->AssociateDiffList(destination, id);
        }
        // Separate loops rather than one: association sends nothing, so all the lists are known
        // before the first connect goes out, and the broadcast server is assigned after the
        // connects.
        for (std::uint32_t id : ids)
            p2p->SendConnectToDiffList(destination, id);
        for (std::uint32_t id : ids)
            p2p->AssignBroadcastServerToDiffusionList(destination, id, state.GetBroadcastServer());
    } catch (const std::exception&) {
        if (MayLogFailure())
            SYS_LOG_ERROR(GetLogger(), "DiffusionListStateMessageHandler", "Error during diffListStateMsg deserialization");
    }
}

} // namespace P2P
