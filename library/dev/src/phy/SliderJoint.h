#pragma once

#include "library/dev/src/phy/Joint.h"

namespace PHY {
namespace Joints {

// No anchor: the base's SetAnchor and GetAnchor.
class Slider : public Joint
{
public:
    explicit Slider(World& world);
    Slider(World& world, JointGroup& group);

    int GetType() const override { return 3; }

    void SetAxis(const SPM::V3d& axis)
    {
        if (!CheckAttached("library/dev/src/phy/SliderJoint", __LINE__) || !CheckAxis(axis))
            return;
        dJointSetSliderAxis(joint, axis.x, axis.y, axis.z);
    }
};

} // namespace Joints
} // namespace PHY
