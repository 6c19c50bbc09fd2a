#pragma once

#include "phy/Joint.h"
#include "phy/OdeMath.h"

namespace PHY {
namespace Joints {

class Hinge2 : public Joint
{
public:
    explicit Hinge2(World& world);
    Hinge2(World& world, JointGroup& group);

    int GetType() const override { return 6; }

    void SetAnchor(const SPM::V3d& origin) override
    {
        if (!CheckAttached("library/dev/src/phy/Hinge2Joint", __LINE__))
            return;
        const SPM::V3d anchor = origin + GetAnchorOffset();
        dJointSetHinge2Anchor(joint, anchor.x, anchor.y, anchor.z);
    }

    void GetAnchor(SPM::V3d& out) const override
    {
        out = SPM::V3d();
        if (!CheckAttached("library/dev/src/phy/Hinge2Joint", __LINE__))
            return;
        dVector3 anchor;
        dJointGetHinge2Anchor(joint, anchor);
        out = V3dFromOde(anchor) - GetAnchorOffset();
    }

    // One axis at a time through dJointSetHinge2Axes, which replaced the
    // single-axis setters.
    void SetAxis1(const SPM::V3d& axis)
    {
        if (!CheckAttached("library/dev/src/phy/Hinge2Joint", __LINE__) || !CheckAxis(axis))
            return;
        dVector3 value;
        ToOde(axis, value);
        dJointSetHinge2Axes(joint, value, nullptr);
    }

    void SetAxis2(const SPM::V3d& axis)
    {
        if (!CheckAttached("library/dev/src/phy/Hinge2Joint", __LINE__) || !CheckAxis(axis))
            return;
        dVector3 value;
        ToOde(axis, value);
        dJointSetHinge2Axes(joint, nullptr, value);
    }
};

} // namespace Joints
} // namespace PHY
