#pragma once

#include "library/dev/src/zonemanagement/EventHandlerBase.h"

namespace OnlineFramework {

class AvatarClient;

// Where the zone client asks for avatar positions: the physics body of the
// avatar's element in the current level.
class ZMAgentManager : public ZoneManagement::AgentManager
{
public:
    explicit ZMAgentManager(const AvatarClient& avatarClient) : avatarClient(avatarClient) {}

    // The zero vector for id 0 or an avatar without element.
    SPM::V3d GetAgentPosition(std::uint32_t avatarId) override;

private:
    const AvatarClient& avatarClient;
};

} // namespace OnlineFramework
