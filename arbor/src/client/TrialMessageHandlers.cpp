/*
 * Decodes the two time-trial messages and passes their values to the action handler of the
 * time-trial client. Each constructor fixes the message code it answers to; Process then reads the
 * body at the message's own index and hands over the values with the stream id.
 */
#include "arbor/src/client/TrialMessageHandlers.h"

#include "arbor/src/client/SportClient.h"
#include "arbor/src/client/TimeTrialActionHandler.h"
#include "arbor/src/client/TimeTrialClient.h"
#include "library/dev/src/net/Message.h"

namespace Arbor {
namespace Client {

// The base is built before the member timeTrial is set, so the sport client is taken from the
// parameter.
TrialMessageHandler::TrialMessageHandler(NET::NetworkInterface* owner, std::uint8_t code, TimeTrialClient* timeTrial)
    : MatchMessageHandler(owner, code, timeTrial ? timeTrial->GetSportClient() : nullptr)
    , timeTrial(timeTrial)
{
}

StartTrialMessageHandler::StartTrialMessageHandler(NET::NetworkInterface* owner, TimeTrialClient* timeTrial)
    : TrialMessageHandler(owner, kStartTrialMessage, timeTrial)
{
}

void StartTrialMessageHandler::Process(unsigned int streamId, const NET::RefCountedMessage& message)
{
    StartTrialBody start;
    if (!ReadStartTrial(message, message.GetIndex(), start))
        return;
    // The action handler is fetched for each message; with none set, the decoded start is dropped
    // quietly.
    if (TimeTrialActionHandler* const handler = timeTrial->GetActionHandler())
        handler->OnTrialStart(start.avatarId, start.startDateInMs, streamId);
}

TrialOverMessageHandler::TrialOverMessageHandler(NET::NetworkInterface* owner, TimeTrialClient* timeTrial)
    : TrialMessageHandler(owner, kTrialOverMessage, timeTrial)
{
}

void TrialOverMessageHandler::Process(unsigned int streamId, const NET::RefCountedMessage& message)
{
    std::uint32_t avatarId = 0;
    if (!ReadTrialOver(message, message.GetIndex(), avatarId))
        return;
    if (TimeTrialActionHandler* const handler = timeTrial->GetActionHandler())
        handler->OnTrialOver(avatarId, streamId);
}

} // namespace Client
} // namespace Arbor
