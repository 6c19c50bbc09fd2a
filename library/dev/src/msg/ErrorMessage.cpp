/*
 * Turns a service's error reply into a RequestError call on the request handler, and gives the
 * reply handlers one common log line for failures.
 */
#include "library/dev/src/msg/ErrorMessage.h"

#include "library/dev/src/msg/MsgLog.h"
#include "library/dev/src/net/MessageDescriptions.h"

namespace MESSAGE {

void LogDeserializationError(const std::exception& error)
{
    SYS_LOG_ERROR(GetLogger(), "BaseMessageHandler", "Error during message deserialization: %s", error.what());
}

ErrorMessageHandler::ErrorMessageHandler(NET::NetworkInterface* owner, std::uint8_t filter, BaseClient* client,
                                         BaseRequestHandler* requestHandler_)
    : BaseMessageHandler<ErrorMessage>(owner, filter, client, NET::MessageDescriptions::GetInstance().Describe(filter))
    , requestHandler(requestHandler_)
{
}

// The base class removes the request's timer before calling this, so an answered request does not
// time out as well.
void ErrorMessageHandler::DoHandleMessage(unsigned int, const ErrorMessage& message)
{
    if (requestHandler)
        requestHandler->RequestError(message.correlator, message.errorCode);
}

} // namespace MESSAGE
