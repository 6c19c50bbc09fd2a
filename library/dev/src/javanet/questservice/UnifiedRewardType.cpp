#include "library/dev/src/javanet/questservice/UnifiedRewardType.h"

#include <array>

namespace JavaNET {
namespace QuestService {

const char* UnifiedRewardTypeToString(UnifiedRewardType type)
{
    static constexpr std::array<const char*, 17> rewardNames = {
        "ACTION_POINTS", "ITEM", "VEHICLE", "BONUS_PACK", "GOLD", "TRICK", "BUFF_BONUS_CERTIFICATE", "RANDOM_REWARD",
        "TRICK_SLOT", "CONTRIBUTION_POINTS", "TITLE", "COMBO_INFO", "BOOST_ITEM", "BUFF_ITEM", "GOOD", "HEALTH_ITEM",
        "INVALID"};
    const auto value = static_cast<std::int32_t>(type);
    return value >= 0 && value < static_cast<std::int32_t>(rewardNames.size()) ? rewardNames[value] : nullptr;
}

} // namespace QuestService
} // namespace JavaNET
