#pragma once

#include "javanet/QuestService.h"

namespace JavaNET {
namespace QuestService {

// The name of a reward kind as scripts see it; null for a value without one.
const char* UnifiedRewardTypeToString(UnifiedRewardType type);

} // namespace QuestService
} // namespace JavaNET
