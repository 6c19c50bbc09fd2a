#include "library/dev/src/javanet/questservice/QuestServiceClient.h"

#include <ace/Reactor.h>

namespace JavaNET {
namespace QuestService {

QuestServiceClient::QuestServiceClient()
    : QuestServiceCallbacks(ACE_Reactor::instance())
{
}

// The container deletes the proxy before the registry goes: nothing pending runs.
QuestServiceClient::~QuestServiceClient() = default;

} // namespace QuestService
} // namespace JavaNET
