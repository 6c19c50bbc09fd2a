#include "javanet/ErrorMessageHandler.h"

#include <exception>

#include "javanet/JavaNETLog.h"
#include "javanet/RequestManager.h"
#include "javanet/ResponseHandler.h"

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

} // namespace JavaNET
