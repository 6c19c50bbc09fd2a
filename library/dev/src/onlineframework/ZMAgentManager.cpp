#include "onlineframework/ZMAgentManager.h"

namespace OnlineFramework {

SPM::V3d ZMAgentManager::GetAgentPosition(std::uint32_t)
{
    return SPM::V3d(0, 0, 0);
}

} // namespace OnlineFramework
