/*
 * Turns a health state into its name by using its number as an index, so the table must keep the
 * order of the enum.
 */
#include "library/dev/src/javanet/AvatarHealthNames.h"

namespace JavaNET {
namespace AvatarHealthService {

const char* HealthStateToString(HealthState state)
{
    static const char* const names[] = {"HEALTHY", "EXHAUSTED", "TIRED_1", "TIRED_2",
                                        "TIRED_3", "TIRED_4", "TIRED_5", "TIRED_6"};
    const auto value = static_cast<std::int32_t>(state);
    // With eight names, 0 to 7 pass; -1 and 8 both give nullptr.
    if (value < 0 || value >= static_cast<std::int32_t>(sizeof names / sizeof names[0]))
        return nullptr;
    return names[value];
}

} // namespace AvatarHealthService
} // namespace JavaNET
