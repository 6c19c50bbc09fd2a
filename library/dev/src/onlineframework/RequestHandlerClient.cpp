/*
 * Writes the log lines for request handlers and closes failed avatar requests. Errors and
 * time-outs look the correlator up in the pending map, log the avatar if it is found, and then end
 * the request.
 */
#include "library/dev/src/onlineframework/RequestHandlerClient.h"

#include "library/dev/src/onlineframework/OFWLog.h"

namespace OnlineFramework {

namespace Detail {

void LogUnknownReply(const char* service, unsigned int correlator)
{
    SYS_LOG_ERROR(GetLogger(), "RequestHandler", "%s - Reply for unknown correlator : %u", service, correlator);
}

} // namespace Detail

void AvatarRequestMap::LogError(unsigned int correlator, int errorCode, const std::string& details)
{
    const auto found = GetRequests().find(correlator);
    // An unknown correlator has no avatar to name and no entry to end, so the line shows the
    // correlator instead.
    if (found == GetRequests().end()) {
        SYS_LOG_ERROR(GetLogger(), "RequestHandler", "%s - Error : %d (%s) for unknown correlator : %u", GetService(),
                      errorCode, details.c_str(), correlator);
        return;
    }
    SYS_LOG_ERROR(GetLogger(), "RequestHandler", "%s - Error : %d (%s) for avatar : %d", GetService(), errorCode,
                  details.c_str(), found->second);
    // Comes after the log line, which still reads the avatar through the iterator that this
    // invalidates.
    EndRequest(correlator);
}

void AvatarRequestMap::LogTimeout(unsigned int correlator)
{
    const auto found = GetRequests().find(correlator);
    if (found == GetRequests().end()) {
        SYS_LOG_ERROR(GetLogger(), "RequestHandler", "%s - Timeout for unknown correlator : %u", GetService(),
                      correlator);
        return;
    }
    SYS_LOG_ERROR(GetLogger(), "RequestHandler", "%s - Timeout for avatar : %d", GetService(), found->second);
    EndRequest(correlator);
}

} // namespace OnlineFramework
