#pragma once

#include "javanet/BuffServiceCallbacks.h"

namespace JavaNET {
namespace BuffService {

// The buff service "BUF" through callbacks: each call takes its request
// values, then the result, error and time-out callbacks, and returns the
// correlator; exactly one of the three runs, once.
class BuffServiceClient : public BuffServiceCallbacks
{
public:
    // The proxy runs on the process-wide reactor.
    BuffServiceClient();
    ~BuffServiceClient() override;
};

} // namespace BuffService
} // namespace JavaNET
