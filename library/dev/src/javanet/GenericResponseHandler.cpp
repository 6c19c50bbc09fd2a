#include "library/dev/src/javanet/GenericResponseHandler.h"

#include "library/dev/src/javanet/JavaNETLog.h"

namespace JavaNET {

BaseSingleResponseHandler::BaseSingleResponseHandler(const ErrorCallback& errorCallback_,
                                                     const TimeoutCallback& timeoutCallback_)
    : errorCallback(errorCallback_)
    , timeoutCallback(timeoutCallback_)
{
}

BaseSingleResponseHandler::~BaseSingleResponseHandler() = default;

namespace Detail {

void LogNoResponseHandler(unsigned int correlator)
{
    SYS_LOG_WARN(GetLogger(), "GenericResponseHandler", "No response handler found for correlator %u", correlator);
}

void LogDuplicateCorrelator(unsigned int correlator)
{
    SYS_LOG_WARN(GetLogger(), "GenericResponseHandler",
                 "Response handler already filed for correlator %u: the new call is refused", correlator);
}

void LogInvalidHandlerType()
{
    SYS_LOG_WARN(GetLogger(), "GenericResponseHandler", "ResponseHandler is of unknown type");
}

} // namespace Detail

} // namespace JavaNET
