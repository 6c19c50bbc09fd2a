#pragma once

#include <string>

namespace JavaNET {

// The listener base of every back-end service: what ends a request without
// its result. Each service's listener derives from it virtually and adds one
// operation per call.
class ResponseHandler
{
public:
    virtual ~ResponseHandler();
    // category and code as the back end sent them, or the client's own
    // (0, 2: a reply that did not decode; 255, 1: a transport failure).
    virtual void HandleError(unsigned int correlator, int category, int code, const std::string& message) = 0;
    // The request timed out and was not sent again.
    virtual void HandleTimeout(unsigned int correlator) = 0;
};

} // namespace JavaNET
