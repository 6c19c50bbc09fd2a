/*
 * Ball joint on ODE's ball-anchor calls. Anchors are shifted by GetAnchorOffset() on the way in
 * and back on the way out, so callers read the position they set while the offset stays the same.
 */
#pragma once

#include "library/dev/src/phy/Joint.h"
#include "library/dev/src/phy/OdeMath.h"

namespace PHY {
namespace Joints {

class Ball : public Joint
{
public:
    explicit Ball(World& world);
    Ball(World& world, JointGroup& group);

    int GetType() const override { return 1; }

    void SetAnchor(const SPM::V3d& origin) override
    {
        if (!CheckAttached("library/dev/src/phy/BallJoint", __LINE__))
            return;
        const SPM::V3d anchor = origin + GetAnchorOffset();
        // The shifted point is checked, as that is what ODE receives; a refused one leaves the old
        // anchor.
        if (!CheckPoint(anchor))
            return;
        dJointSetBallAnchor(joint, anchor.x, anchor.y, anchor.z);
    }

    void GetAnchor(SPM::V3d& out) const override
    {
        out = SPM::V3d();
        if (!CheckAttached("library/dev/src/phy/BallJoint", __LINE__))
            return;
        dVector3 anchor;
        dJointGetBallAnchor(joint, anchor);
        out = V3dFromOde(anchor) - GetAnchorOffset();
    }
};

} // namespace Joints
} // namespace PHY
