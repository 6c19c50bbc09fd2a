#include "library/dev/src/javanet/trainingmachinesservice/TrainingMachinesServiceClient.h"

#include <ace/Reactor.h>

namespace JavaNET {
namespace TrainingMachinesService {

TrainingMachinesServiceClient::TrainingMachinesServiceClient()
    : TrainingMachinesServiceCallbacks(ACE_Reactor::instance())
{
}

// The container deletes the proxy before the registry goes: nothing pending runs.
TrainingMachinesServiceClient::~TrainingMachinesServiceClient() = default;

} // namespace TrainingMachinesService
} // namespace JavaNET
