#pragma once

#include "library/dev/src/phy/Joint.h"
#include "library/dev/src/phy/OdeMath.h"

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
        if (!CheckPoint(anchor))
            return;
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
    // single-axis setters. ODE ends the process when the two axes become
    // parallel, even for a moment: an axis parallel to the other is refused.
    void SetAxis1(const SPM::V3d& axis)
    {
        if (!CheckAttached("library/dev/src/phy/Hinge2Joint", __LINE__) || !CheckAxis(axis))
            return;
        dVector3 other;
        dJointGetHinge2Axis2(joint, other);
        if (!CheckIndependent(axis, V3dFromOde(other)))
            return;
        dVector3 value;
        ToOde(axis, value);
        dJointSetHinge2Axes(joint, value, nullptr);
    }

    void SetAxis2(const SPM::V3d& axis)
    {
        if (!CheckAttached("library/dev/src/phy/Hinge2Joint", __LINE__) || !CheckAxis(axis))
            return;
        dVector3 other;
        dJointGetHinge2Axis1(joint, other);
        if (!CheckIndependent(V3dFromOde(other), axis))
            return;
        dVector3 value;
        ToOde(axis, value);
        dJointSetHinge2Axes(joint, nullptr, value);
    }

    // Both at once, so that no parallel pair is passed on the way.
    void SetAxes(const SPM::V3d& axis1, const SPM::V3d& axis2)
    {
        if (!CheckAttached("library/dev/src/phy/Hinge2Joint", __LINE__) || !CheckAxis(axis1) || !CheckAxis(axis2) ||
            !CheckIndependent(axis1, axis2))
            return;
        dVector3 first, second;
        ToOde(axis1, first);
        ToOde(axis2, second);
        dJointSetHinge2Axes(joint, first, second);
    }
};

} // namespace Joints
} // namespace PHY
