#pragma once

#include "phy/Joint.h"

namespace PHY {

struct ContactRecord;

namespace Joints {

// A contact has no anchor: ODE's ball-anchor calls reject it, so it keeps the
// base's SetAnchor (nothing) and GetAnchor (the zero vector).
class Contact : public Joint
{
public:
    Contact(World& world, const ContactRecord& record);
    Contact(World& world, JointGroup& group, const ContactRecord& record);

    int GetType() const override { return 4; }
};

} // namespace Joints
} // namespace PHY
