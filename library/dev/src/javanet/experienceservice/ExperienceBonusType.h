#pragma once

#include "javanet/ExperienceService.h"

namespace JavaNET {
namespace ExperienceService {

// The name of a bonus kind; null for a value without one.
const char* ExperienceBonusTypeToString(ExperienceBonusType type);

} // namespace ExperienceService
} // namespace JavaNET
