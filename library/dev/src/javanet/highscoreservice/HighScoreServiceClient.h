#pragma once

#include "javanet/HighScoreServiceCallbacks.h"

namespace JavaNET {
namespace HighScoreService {

// The high-score service "HSC" through callbacks: each call takes its request
// values, then the result, error and time-out callbacks, and returns the
// correlator; exactly one of the three runs, once.
class HighScoreServiceClient : public HighScoreServiceCallbacks
{
public:
    // The proxy runs on the process-wide reactor.
    HighScoreServiceClient();
    ~HighScoreServiceClient() override;
};

} // namespace HighScoreService
} // namespace JavaNET
