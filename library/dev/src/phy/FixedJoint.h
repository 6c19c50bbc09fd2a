#pragma once

#include "library/dev/src/phy/Joint.h"

namespace PHY {
namespace Joints {

// No anchor: the base's SetAnchor and GetAnchor.
class Fixed : public Joint
{
public:
    explicit Fixed(World& world);
    Fixed(World& world, JointGroup& group);

    int GetType() const override { return 7; }

    // Keeps the bodies' current relative placement.
    void SetFixed()
    {
        if (!CheckAttached("FixedJoint", __LINE__))
            return;
        dJointSetFixed(joint);
    }
};

} // namespace Joints
} // namespace PHY
