#include "onlineframework/AchievementHandler.h"

namespace OnlineFramework {

void AchievementHandler::HandleAchievementEvent(const Achievement::AchievementData&)
{
}

} // namespace OnlineFramework
