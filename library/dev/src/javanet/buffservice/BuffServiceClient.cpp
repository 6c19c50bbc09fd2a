#include "library/dev/src/javanet/buffservice/BuffServiceClient.h"

#include <ace/Reactor.h>

namespace JavaNET {
namespace BuffService {

BuffServiceClient::BuffServiceClient()
    : BuffServiceCallbacks(ACE_Reactor::instance())
{
}

// The container deletes the proxy before the registry goes: nothing pending runs.
BuffServiceClient::~BuffServiceClient() = default;

} // namespace BuffService
} // namespace JavaNET
