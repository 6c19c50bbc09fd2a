#pragma once

#include "msg/achievement/AchievementClient.h"

namespace OnlineFramework {

// The listener of the achievement events the service pushes.
class AchievementHandler : public Achievement::RequestHandler
{
public:
    void HandleAchievementEvent(const Achievement::AchievementData& data) override;
};

} // namespace OnlineFramework
