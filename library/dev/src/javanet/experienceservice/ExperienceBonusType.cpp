/*
 * Turns a bonus kind into its fixed name, using the enum value as a table index.
 */
#include "library/dev/src/javanet/experienceservice/ExperienceBonusType.h"

#include <array>

namespace JavaNET {
namespace ExperienceService {

const char* ExperienceBonusTypeToString(ExperienceBonusType type)
{
    static constexpr std::array<const char*, 5> bonusNames = {"BUFF_ITEM", "BOOST_ITEM", "BUFF_BONUS_CERTIFICATE",
                                                              "PREMIUM", "SCHEDULED"};
    const auto value = static_cast<std::int32_t>(type);
    // Values 0 to 4 have names: 3 gives PREMIUM, while -1 and 5 give null.
    return value >= 0 && value < static_cast<std::int32_t>(bonusNames.size()) ? bonusNames[value] : nullptr;
}

} // namespace ExperienceService
} // namespace JavaNET
