#pragma once

#include "javanet/QuestServiceCallbacks.h"

namespace JavaNET {
namespace QuestService {

// The quest service "QLB" through callbacks: each call takes its request
// values, then the result, error and time-out callbacks, and returns the
// correlator; exactly one of the three runs, once.
class QuestServiceClient : public QuestServiceCallbacks
{
public:
    // The proxy runs on the process-wide reactor.
    QuestServiceClient();
    ~QuestServiceClient() override;
};

} // namespace QuestService
} // namespace JavaNET
