#pragma once

#include "javanet/TournamentService.h"

namespace JavaNET {
namespace TournamentService {

// The name shown for an access error code; nullptr for a value the service
// does not define (such values are still passed on as they are).
const char* AccessErrorCodeToString(AccessErrorCode code);

} // namespace TournamentService
} // namespace JavaNET
