#pragma once

#include "javanet/TrainingMachinesServiceCallbacks.h"

namespace JavaNET {
namespace TrainingMachinesService {

// The training-machine service "TMS" through callbacks: each call takes its request
// values, then the result, error and time-out callbacks, and returns the
// correlator; exactly one of the three runs, once.
class TrainingMachinesServiceClient : public TrainingMachinesServiceCallbacks
{
public:
    // The proxy runs on the process-wide reactor.
    TrainingMachinesServiceClient();
    ~TrainingMachinesServiceClient() override;
};

} // namespace TrainingMachinesService
} // namespace JavaNET
