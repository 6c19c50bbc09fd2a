#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "library/dev/src/msg/BaseClient.h"
#include "library/dev/src/net/MessageHandler.h"
#include "library/dev/src/npc/common/NPCMessages.h"

namespace npc {
namespace client {

class NPCClient;
class RequestHandler;

// One answer of the NPC service: admitted only from the client's stream while
// the client lives, decoded, its request's time-out stopped, then handed to
// the request handler. A body that does not decode logs "Exception [..]" and
// reaches nobody; its request ends by time-out.
class NPCAnswerHandler : public NET::MessageHandler
{
public:
    NPCAnswerHandler(NET::NetworkInterface* owner, std::uint8_t type, NPCClient* client, std::string catalogueName);
    void HandleMessage(unsigned int streamId, const NET::RefCountedMessage& message) override;

protected:
    // Decodes the body, then Finish.
    virtual void Decode(const NET::RefCountedMessage& message, NPCClient& client) = 0;
    // Stops the request's time-out, then tells the request handler, if any.
    static void Finish(NPCClient& client, unsigned int correlator, const std::function<void(RequestHandler&)>& tell);
    // The quest answers' correlator: the session header's when it has one.
    static unsigned int HeaderCorrelator(const NET::RefCountedMessage& message);

private:
    std::weak_ptr<MESSAGE::BaseClient> client;
    std::string catalogueName;
};

#define NPC_ANSWER_HANDLER(Name)                                                              \
    class Name : public NPCAnswerHandler                                                      \
    {                                                                                         \
    public:                                                                                   \
        Name(NET::NetworkInterface* owner, NPCClient* client);                                \
                                                                                              \
    protected:                                                                                \
        void Decode(const NET::RefCountedMessage& message, NPCClient& client) override;       \
    };

NPC_ANSWER_HANDLER(ReplyHandler)
NPC_ANSWER_HANDLER(MissionReplyHandler)
NPC_ANSWER_HANDLER(NPCReplyHandler)
NPC_ANSWER_HANDLER(QuestMessageHandler)
NPC_ANSWER_HANDLER(QuestByPoolMessageHandler)
NPC_ANSWER_HANDLER(ComboQuestMessageHandler)
NPC_ANSWER_HANDLER(IsPoolAvailableForAvatarMessageHandler)
NPC_ANSWER_HANDLER(HasPoolPrerequisitesBeenCompletedMessageHandler)
NPC_ANSWER_HANDLER(PrerequisitesCompletedMessageHandler)
NPC_ANSWER_HANDLER(HasPoolsPrerequisitesBeenCompletedMessageHandler)

#undef NPC_ANSWER_HANDLER

} // namespace client
} // namespace npc
