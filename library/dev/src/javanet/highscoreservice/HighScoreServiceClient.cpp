#include "library/dev/src/javanet/highscoreservice/HighScoreServiceClient.h"

#include <ace/Reactor.h>

namespace JavaNET {
namespace HighScoreService {

HighScoreServiceClient::HighScoreServiceClient()
    : HighScoreServiceCallbacks(ACE_Reactor::instance())
{
}

// The container deletes the proxy before the registry goes: nothing pending runs.
HighScoreServiceClient::~HighScoreServiceClient() = default;

} // namespace HighScoreService
} // namespace JavaNET
