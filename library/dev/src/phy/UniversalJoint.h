#pragma once

#include "phy/Joint.h"
#include "phy/OdeMath.h"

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

    void SetAxis1(const SPM::V3d& axis)
    {
        if (!CheckAttached("library/dev/src/phy/UniversalJoint", __LINE__) || !CheckAxis(axis))
            return;
        dJointSetUniversalAxis1(joint, axis.x, axis.y, axis.z);
    }

    void SetAxis2(const SPM::V3d& axis)
    {
        if (!CheckAttached("library/dev/src/phy/UniversalJoint", __LINE__) || !CheckAxis(axis))
            return;
        dJointSetUniversalAxis2(joint, axis.x, axis.y, axis.z);
    }
};

} // namespace Joints
} // namespace PHY
