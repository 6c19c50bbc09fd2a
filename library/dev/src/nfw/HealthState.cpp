/*
 * Maps health states to their names and back, with the health service's own table as the single
 * source, so the reverse lookup needs no second list.
 */
#include "library/dev/src/nfw/HealthState.h"

#include <map>

#include "library/dev/src/javanet/AvatarHealthNames.h"

namespace NFW {
namespace Common {

const char* HealthStateName(HealthState state)
{
    return JavaNET::AvatarHealthService::HealthStateToString(state);
}

bool HealthStateFromName(const std::string& name, HealthState& state)
{
    // Built once, on first use, from the value-to-name table.
    static const std::map<std::string, HealthState> byName = [] {
        std::map<std::string, HealthState> table;
        for (std::int32_t value = 0;; ++value) {
            const char* const text = HealthStateName(static_cast<HealthState>(value));
            // The first null ends the table, so values must run from 0 without a gap: 0 to 7 are
            // stored and 8 stops the loop.
            if (!text)
                break;
            table.emplace(text, static_cast<HealthState>(value));
        }
        return table;
    }();
    // Exact, case-sensitive match.
    const auto found = byName.find(name);
    if (found == byName.end())
        return false;
    state = found->second;
    return true;
}

} // namespace Common
} // namespace NFW
