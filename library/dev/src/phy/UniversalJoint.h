#pragma once

#include "library/dev/src/phy/Joint.h"
#include "library/dev/src/phy/OdeMath.h"

namespace PHY {
namespace Joints {

class Universal : public Joint
{
public:
    explicit Universal(World& world);
    Universal(World& world, JointGroup& group);

    int GetType() const override { return 5; }

    void SetAnchor(const SPM::V3d& origin) override
    {
        if (!CheckAttached("library/dev/src/phy/UniversalJoint", __LINE__))
            return;
        const SPM::V3d anchor = origin + GetAnchorOffset();
        if (!CheckPoint(anchor))
            return;
        dJointSetUniversalAnchor(joint, anchor.x, anchor.y, anchor.z);
    }

    void GetAnchor(SPM::V3d& out) const override
    {
        out = SPM::V3d();
        if (!CheckAttached("library/dev/src/phy/UniversalJoint", __LINE__))
            return;
        dVector3 anchor;
        dJointGetUniversalAnchor(joint, anchor);
        out = V3dFromOde(anchor) - GetAnchorOffset();
    }

    // ODE's step ends the process when the two axes are parallel: an axis
    // parallel to the other is refused.
    void SetAxis1(const SPM::V3d& axis)
    {
        if (!CheckAttached("library/dev/src/phy/UniversalJoint", __LINE__) || !CheckAxis(axis))
            return;
        dVector3 other;
        dJointGetUniversalAxis2(joint, other);
        if (!CheckIndependent(axis, V3dFromOde(other)))
            return;
        dJointSetUniversalAxis1(joint, axis.x, axis.y, axis.z);
    }

    void SetAxis2(const SPM::V3d& axis)
    {
        if (!CheckAttached("library/dev/src/phy/UniversalJoint", __LINE__) || !CheckAxis(axis))
            return;
        dVector3 other;
        dJointGetUniversalAxis1(joint, other);
        if (!CheckIndependent(V3dFromOde(other), axis))
            return;
        dJointSetUniversalAxis2(joint, axis.x, axis.y, axis.z);
    }

    // Both, checked as a pair: on the way ODE may see them parallel for a
    // moment, which it only reports.
    void SetAxes(const SPM::V3d& axis1, const SPM::V3d& axis2)
    {
        if (!CheckAttached("library/dev/src/phy/UniversalJoint", __LINE__) || !CheckAxis(axis1) || !CheckAxis(axis2) ||
            !CheckIndependent(axis1, axis2))
            return;
        dJointSetUniversalAxis1(joint, axis1.x, axis1.y, axis1.z);
        dJointSetUniversalAxis2(joint, axis2.x, axis2.y, axis2.z);
    }
};

} // namespace Joints
} // namespace PHY
