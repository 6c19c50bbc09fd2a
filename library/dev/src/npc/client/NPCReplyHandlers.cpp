/*
 * Turns incoming NPC service messages into calls on the client's request handler. HandleMessage
 * first has the message admitted, then runs the subclass's Decode, which reads the body, finds the
 * correlator and passes a callback to Finish. Finish stops the request's timer and runs the
 * callback. The state replies carry their correlator in the body, while the quest answers take it
 * from the session header. The handlers share no state beyond the client they point to.
 */
#include "library/dev/src/npc/client/NPCReplyHandlers.h"

#include <exception>

#include "library/dev/src/net/Message.h"
#include "library/dev/src/npc/client/NPCClient.h"
#include "library/dev/src/npc/client/NPCLog.h"
#include "library/dev/src/npc/client/ReplyCodes.h"

namespace npc {
namespace client {

// The client must not be null, as its handle is taken here. That handle is stored as a weak
// pointer, so a registered handler does not prolong the client's life.
NPCAnswerHandler::NPCAnswerHandler(NET::NetworkInterface* owner, std::uint8_t type, NPCClient* client_,
                                   std::string catalogueName_)
    : NET::MessageHandler(owner, type, 0, false)
    , client(client_->GetHandle())
    , catalogueName(std::move(catalogueName_))
{
}

void NPCAnswerHandler::HandleMessage(unsigned int streamId, const NET::RefCountedMessage& message)
{
    // The downcast holds because the handle was taken from an NPCClient in the constructor. A null
    // result means the reply was not admitted, and it is dropped without touching any timer.
    auto* const target = static_cast<NPCClient*>(MESSAGE::AdmitReply(client, streamId, catalogueName));
    if (!target)
        return;
    try {
        // The try block also covers the request handler's own call, since Decode runs it through
        // Finish. An exception from there is logged as well, but by then the request's timer is
        // gone and no time-out follows.
        Decode(message, *target);
    } catch (const std::exception& error) {
        if (MayLogFailure())
            SYS_LOG_ERROR(GetLogger(), "NPCAnswerHandler", "Exception [%s]", error.what());
    }
}

unsigned int NPCAnswerHandler::HeaderCorrelator(const NET::RefCountedMessage& message)
{
    const NET::SessionLayer& session = message.GetSessionLayer();
    // 0 stands for a header without a correlator. The client's numbers start at 1, so 0 normally
    // matches no waiting request, yet the request handler is still told.
    return session.HasFlag(NET::SessionLayer::kCorrelatorFlag) ? session.GetCorrelator() : 0;
}

void NPCAnswerHandler::Finish(NPCClient& client, unsigned int correlator,
                              const std::function<void(RequestHandler&)>& tell)
{
    // The timer goes first, so an answered request cannot also be reported as timed out, and it
    // goes even when there is no request handler.
    client.RemoveRequestTimer(correlator);
    // The callback runs before Finish returns. The Decode methods rely on this, because their
    // lambdas capture local variables by reference.
    if (RequestHandler* const handler = client.GetNPCRequestHandler())
        tell(*handler);
}

ReplyHandler::ReplyHandler(NET::NetworkInterface* owner, NPCClient* client)
    : NPCAnswerHandler(owner, 91, client, "[NPCServer] NPC Server Reply")
{
}

void ReplyHandler::Decode(const NET::RefCountedMessage& message, NPCClient& client)
{
    common::ReplyData reply;
    message.Read(reply);
    // The code is compared as signed: 0 and 1 are logged as DEBUG and 2 or more as ERROR, while
    // 4294967295 counts as -1 and so as DEBUG. This affects only the log; the request handler gets
    // the code either way.
    if (static_cast<std::int32_t>(reply.code) <= 1)
        SYS_LOG_DEBUG(GetLogger(), "ReplyHandler", "Reply Code [%s]", GetReplyCodeText(reply.code));
    else
        SYS_LOG_ERROR(GetLogger(), "ReplyHandler", "Error Code [%s]", GetReplyCodeText(reply.code));
    Finish(client, reply.correlator, [&](RequestHandler& h) { h.HandleReply(reply.correlator, reply.code); });
}

MissionReplyHandler::MissionReplyHandler(NET::NetworkInterface* owner, NPCClient* client)
    : NPCAnswerHandler(owner, 92, client, "[NPCServer] NPCReplyMissionStates")
{
}

void MissionReplyHandler::Decode(const NET::RefCountedMessage& message, NPCClient& client)
{
    common::MissionStatesData states;
    message.Read(states);
    // The request handler takes the states by value, so it works on its own copy and may change or
    // keep it.
    Finish(client, states.correlator, [&](RequestHandler& h) { h.HandleMissionStates(states.correlator, states); });
}

NPCReplyHandler::NPCReplyHandler(NET::NetworkInterface* owner, NPCClient* client)
    : NPCAnswerHandler(owner, 201, client, "[NPCServer] NPC Server Mission States Reply")
{
}

void NPCReplyHandler::Decode(const NET::RefCountedMessage& message, NPCClient& client)
{
    common::NPCStates states;
    message.Read(states);
    // Here the states are passed by reference to a local, valid only during the call; a request
    // handler that needs them later must copy them.
    Finish(client, states.correlator, [&](RequestHandler& h) { h.HandleNPCStates(states.correlator, states); });
}

QuestMessageHandler::QuestMessageHandler(NET::NetworkInterface* owner, NPCClient* client)
    : NPCAnswerHandler(owner, 46, client, "[NPCServer] NPC Quest")
{
}

void QuestMessageHandler::Decode(const NET::RefCountedMessage& message, NPCClient& client)
{
    std::uint32_t questId = 0;
    message.Read(questId);
    // The body is a bare quest id with no room for a correlator, hence the header.
    const unsigned int c = HeaderCorrelator(message);
    Finish(client, c, [&](RequestHandler& h) { h.HandleQuest(c, questId); });
}

QuestByPoolMessageHandler::QuestByPoolMessageHandler(NET::NetworkInterface* owner, NPCClient* client)
    : NPCAnswerHandler(owner, 57, client, "[NPCServer] NPC Quests By Pool")
{
}

void QuestByPoolMessageHandler::Decode(const NET::RefCountedMessage& message, NPCClient& client)
{
    std::map<std::int32_t, std::int32_t> quests;
    message.Read(quests);
    const unsigned int c = HeaderCorrelator(message);
    Finish(client, c, [&](RequestHandler& h) { h.HandleQuestByPool(c, quests); });
}

ComboQuestMessageHandler::ComboQuestMessageHandler(NET::NetworkInterface* owner, NPCClient* client)
    : NPCAnswerHandler(owner, 18, client, "[NPCServer] NPC Combo Quests")
{
}

void ComboQuestMessageHandler::Decode(const NET::RefCountedMessage& message, NPCClient& client)
{
    common::ComboQuestStates states;
    message.Read(states);
    const unsigned int c = HeaderCorrelator(message);
    Finish(client, c, [&](RequestHandler& h) { h.HandleComboQuests(c, states); });
}

// Types 20 and 19 both carry a single bool, so the message type alone separates "available" from
// "prerequisites completed". Swapping the two numbers would still decode but report the wrong
// thing.
IsPoolAvailableForAvatarMessageHandler::IsPoolAvailableForAvatarMessageHandler(NET::NetworkInterface* owner,
                                                                               NPCClient* client)
    : NPCAnswerHandler(owner, 20, client, "[NPCServer] NPC Pool Available")
{
}

void IsPoolAvailableForAvatarMessageHandler::Decode(const NET::RefCountedMessage& message, NPCClient& client)
{
    bool available = false;
    message.Read(available);
    const unsigned int c = HeaderCorrelator(message);
    Finish(client, c, [&](RequestHandler& h) { h.HandlePoolAvailable(c, available); });
}

HasPoolPrerequisitesBeenCompletedMessageHandler::HasPoolPrerequisitesBeenCompletedMessageHandler(
    NET::NetworkInterface* owner, NPCClient* client)
    : NPCAnswerHandler(owner, 19, client, "[NPCServer] NPC Pool prerequises")
{
}

void HasPoolPrerequisitesBeenCompletedMessageHandler::Decode(const NET::RefCountedMessage& message,
                                                             NPCClient& client)
{
    bool completed = false;
    message.Read(completed);
    const unsigned int c = HeaderCorrelator(message);
    Finish(client, c, [&](RequestHandler& h) { h.HandlePoolPrerequisites(c, completed); });
}

PrerequisitesCompletedMessageHandler::PrerequisitesCompletedMessageHandler(NET::NetworkInterface* owner,
                                                                           NPCClient* client)
    : NPCAnswerHandler(owner, 170, client, "[NPCServer] NPC Prerequisites Completed")
{
}

// This body has the same map type as that of HasPoolsPrerequisitesBeenCompletedMessageHandler; the
// two differ in message type and in the request handler method they call.
void PrerequisitesCompletedMessageHandler::Decode(const NET::RefCountedMessage& message, NPCClient& client)
{
    std::map<std::int32_t, bool> completed;
    message.Read(completed);
    const unsigned int c = HeaderCorrelator(message);
    Finish(client, c, [&](RequestHandler& h) { h.HandlePrerequisitesCompleted(c, completed); });
}

// 27 is also the command that IsSelectablePools sends; here it is the type of an incoming message.
HasPoolsPrerequisitesBeenCompletedMessageHandler::HasPoolsPrerequisitesBeenCompletedMessageHandler(
    NET::NetworkInterface* owner, NPCClient* client)
    : NPCAnswerHandler(owner, 27, client, "[NPCServer] NPC Pools prerequises")
{
}

void HasPoolsPrerequisitesBeenCompletedMessageHandler::Decode(const NET::RefCountedMessage& message,
                                                              NPCClient& client)
{
    std::map<std::int32_t, bool> completed;
    message.Read(completed);
    const unsigned int c = HeaderCorrelator(message);
    Finish(client, c, [&](RequestHandler& h) { h.HandlePoolsPrerequisites(c, completed); });
}

} // namespace client
} // namespace npc
