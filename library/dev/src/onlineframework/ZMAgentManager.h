#pragma once

#include "zonemanagement/EventHandlerBase.h"

namespace OnlineFramework {

// Where the zone client asks for avatar positions; no agent is known here
// until the city's agents answer.
class ZMAgentManager : public ZoneManagement::AgentManager
{
public:
    SPM::V3d GetAgentPosition(std::uint32_t avatarId) override;
};

} // namespace OnlineFramework
