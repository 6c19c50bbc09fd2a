/*
 * Each generator fills a body, which MessageOfBody serializes into a new message as a single
 * application entry under the given type. The destination then travels in one of two ways:
 * connect, disconnect and add-list messages have it set on the finished message, while the remove,
 * ok-connect and new-connect bodies carry it as a field. The factory holds no state, and sending
 * is left to the caller.
 */
#include "library/dev/src/p2p/MsgFactory.h"

#include "library/dev/src/net/Data.h"
#include "library/dev/src/net/Serializer.h"
#include "library/dev/src/p2p/ClientInfo.h"
#include "library/dev/src/p2p/Destination.h"
#include "library/dev/src/p2p/DiffusionListState.h"
#include "library/dev/src/p2p/P2pLog.h"
#include "library/dev/src/p2p/P2pMessages.h"

namespace P2P {

namespace {

// Body may be whatever the serializer accepts, from the message structs down to the bare bool of
// the keep-alive. The type is not checked against the body, so each caller has to pair them
// correctly.
template <class Body>
NET::Message MessageOfBody(std::uint8_t type, const Body& body)
{
    NET::Data data;
    NET::Serializer::ToData(body, data);
    NET::Message message;
    message.Create();
    message.GetApplicationLayer().AddMessage(type, data);
    return message;
}

} // namespace

MsgFactory& MsgFactory::GetInstance()
{
    // Never deleted, so code running during static destruction can still use it. The language
    // makes the first call's initialization thread-safe.
    static MsgFactory* const instance = new MsgFactory;
    return *instance;
}

NET::Message MsgFactory::GenerateP2pConnectMsg(const ClientInfo& info, const std::string& destination) const
{
    P2pConnectMessage body;
    body.clientInfo = info;
    NET::Message message = MessageOfBody(kP2pConnect, body);
    SetDestinationServiceCode(message, destination);
    return message;
}

NET::Message MsgFactory::GenerateP2pDisconnectMsg(const std::string& destination) const
{
    NET::Message message = MessageOfBody(kP2pDisconnect, P2pDisconnectMessage());
    SetDestinationServiceCode(message, destination);
    return message;
}

NET::Message MsgFactory::GenerateRemoveDiffusionListMsg(const std::string& destination, std::uint32_t clientId,
                                                        std::uint32_t diffusionListId) const
{
    RemoveDiffusionListMessage body;
    body.destination = destination;
    body.clientId = clientId;
    body.diffusionListId = diffusionListId;
    return MessageOfBody(kRemoveDiffusionList, body);
}

NET::Message MsgFactory::GenerateAddClientMsg(const ClientInfo& info, const std::string& text,
                                              std::uint32_t value) const
{
    AddClientMessage body;
    body.clientInfo = info;
    body.text = text;
    body.value = value;
    return MessageOfBody(kAddClient, body);
}

// Only the serverStreamId of info is sent, as the client id.
NET::Message MsgFactory::GenerateRemoveClientMsg(const std::string& destination, const ClientInfo& info) const
{
    RemoveClientMessage body;
    body.clientId = info.serverStreamId;
    body.destination = destination;
    return MessageOfBody(kRemoveClient, body);
}

NET::Message MsgFactory::GenerateOkConnectMsg(const std::string& destination, std::uint32_t clientId) const
{
    SYS_LOG_DEBUG(GetLogger(), "MsgFactory", "GenerateOkConnectMsg for StreamID[%u] clientId[%u]", clientId,
                  clientId);
    OkConnectMessage body;
    body.clientId = clientId;
    body.destination = destination;
    return MessageOfBody(kOkConnect, body);
}

// Wraps the id in a one-element list, so one list and several share the same body layout.
NET::Message MsgFactory::GenerateAddDiffusionListMsg(const ClientInfo& info, std::uint32_t diffusionListId,
                                                     const std::string& destination) const
{
    return GenerateAddDiffusionListMsg(info, std::list<std::uint32_t>(1, diffusionListId), destination);
}

// Takes just the id from info. The lists already in info.diffusionLists are not sent; the receiver
// learns of those in diffusionListIds alone.
NET::Message MsgFactory::GenerateAddDiffusionListMsg(const ClientInfo& info,
                                                     const std::list<std::uint32_t>& diffusionListIds,
                                                     const std::string& destination) const
{
    AddDiffusionListMessage body;
    body.clientId = info.serverStreamId;
    body.diffusionListIds = diffusionListIds;
    NET::Message message = MessageOfBody(kAddDiffusionList, body);
    SetDestinationServiceCode(message, destination);
    return message;
}

NET::Message MsgFactory::GenerateNewConnectMsg(const std::string& destination, const ClientInfo& info) const
{
    NewConnectMessage body;
    body.clientInfo = info;
    body.destination = destination;
    return MessageOfBody(kNewConnect, body);
}

// The flag is the whole body: P2pClient sends true right after introducing itself to a peer and
// false from its periodic check.
NET::Message MsgFactory::GenerateKeepAliveMsg(bool answerRequested) const
{
    return MessageOfBody(kKeepAlive, answerRequested);
}

NET::Message MsgFactory::GenerateDiffusionListStateMsg(const DiffusionListState& state) const
{
    return MessageOfBody(kDiffusionListState, state);
}

} // namespace P2P
