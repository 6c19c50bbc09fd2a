/*
 * Finds an avatar's physical position through the avatar client's element.
 */
#include "library/dev/src/onlineframework/ZMAgentManager.h"

#include "library/dev/src/lsd/PhysicElement.h"
#include "library/dev/src/onlineframework/AvatarClient.h"

namespace OnlineFramework {

SPM::V3d ZMAgentManager::GetAgentPosition(std::uint32_t avatarId)
{
    if (avatarId == 0)
        return SPM::V3d(0, 0, 0);
    // dynamic_cast gives null both for a null element and for one of another type, so either case
    // yields the origin, as id 0 does.
    auto* const element = dynamic_cast<LSD::PhysicElement*>(avatarClient.FindAvatarElement(avatarId));
    return element ? element->GetPhysicPos() : SPM::V3d(0, 0, 0);
}

} // namespace OnlineFramework
