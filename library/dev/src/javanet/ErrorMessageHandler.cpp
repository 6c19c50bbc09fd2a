#include "library/dev/src/javanet/ErrorMessageHandler.h"

#include <exception>

#include "library/dev/src/javanet/JavaNETLog.h"
#include "library/dev/src/javanet/RequestManager.h"
#include "library/dev/src/javanet/ResponseHandler.h"

namespace JavaNET {

ErrorMessageHandler::ErrorMessageHandler(NET::NetworkInterface* owner, ResponseHandler* listener_,
                                         RequestManager* requestManager_)
    : NET::MessageHandler(owner, kErrorCommand, 0, false)
    , listener(listener_)
    , requestManager(requestManager_)
{
}

void ErrorMessageHandler::HandleMessage(unsigned int, const NET::RefCountedMessage& message)
{
    const std::uint32_t correlator = message.GetSessionLayer().GetCorrelator();
    try {
        ErrorReply reply;
        message.Read(reply);
        // An error answers any request, but only one still in flight.
        if (requestManager->AcceptReply(correlator, kErrorCommand) == RequestManager::ReplyCheck::Unasked)
            return;
        if (listener)
            listener->HandleError(correlator, reply.category, reply.code, reply.message);
    } catch (const std::exception& error) {
        if (MayLogFailure())
            SYS_LOG_ERROR(GetLogger(), "ErrorMessageHandler", "%s", error.what());
    }
}

UnhandledReplyHandler::UnhandledReplyHandler(NET::NetworkInterface* owner, ResponseHandler* listener_,
                                             RequestManager* requestManager_)
    : NET::MessageHandler(owner, 0, 0, false)
    , listener(listener_)
    , requestManager(requestManager_)
{
}

void UnhandledReplyHandler::HandleMessage(unsigned int, const NET::RefCountedMessage& message)
{
    const NET::ApplicationLayer::Entry* const entry = message.GetEntry();
    if (!entry)
        return;
    const std::uint32_t correlator = message.GetSessionLayer().GetCorrelator();
    const int command = entry->first;
    if (requestManager->AcceptUnhandledReply(correlator, command) && listener)
        listener->HandleError(correlator, 0, 2, RequestManager::UnhandledCommandText(command));
}

} // namespace JavaNET
