/*
 * Wraps ODE's one-axis hinge. Calls that would reach ODE first pass the base class checks, so an
 * unattached joint or an unusable vector leaves the hinge as it was.
 */
#pragma once

#include "library/dev/src/phy/Joint.h"
#include "library/dev/src/phy/OdeMath.h"

namespace PHY {
namespace Joints {

class Hinge : public Joint
{
public:
    explicit Hinge(World& world);
    Hinge(World& world, JointGroup& group);

    int GetType() const override { return 2; }

    void SetAnchor(const SPM::V3d& origin) override
    {
        if (!CheckAttached("library/dev/src/phy/HingeJoint", __LINE__))
            return;
        // ODE holds the origin shifted by the definition's offset, and GetAnchor takes the same
        // offset off again: origin (1, 0, 0) with offset (0, 2, 0) is stored as (1, 2, 0).
        const SPM::V3d anchor = origin + GetAnchorOffset();
        if (!CheckPoint(anchor))
            return;
        dJointSetHingeAnchor(joint, anchor.x, anchor.y, anchor.z);
    }

    void GetAnchor(SPM::V3d& out) const override
    {
        out = SPM::V3d();
        if (!CheckAttached("library/dev/src/phy/HingeJoint", __LINE__))
            return;
        dVector3 anchor;
        dJointGetHingeAnchor(joint, anchor);
        out = V3dFromOde(anchor) - GetAnchorOffset();
    }

    void SetAxis(const SPM::V3d& axis)
    {
        if (!CheckAttached("library/dev/src/phy/HingeJoint", __LINE__) || !CheckAxis(axis))
            return;
        dJointSetHingeAxis(joint, axis.x, axis.y, axis.z);
    }
};

} // namespace Joints
} // namespace PHY
