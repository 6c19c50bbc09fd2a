#include "phy/BallJoint.h"
#include "phy/ContactJoint.h"
#include "phy/ContactRecord.h"
#include "phy/FixedJoint.h"
#include "phy/Hinge2Joint.h"
#include "phy/HingeJoint.h"
#include "phy/PhysicManager.h"
#include "phy/SliderJoint.h"
#include "phy/UniversalJoint.h"

namespace PHY {
namespace Joints {

#define PHY_DEFINE_JOINT_CONSTRUCTORS(Kind, create)                                                      \
    Kind::Kind(World& world) : Joint(create(world.GetOdeWorld(), nullptr)) {}                            \
    Kind::Kind(World& world, JointGroup& group) : Joint(create(world.GetOdeWorld(), group.GetOdeGroup())) \
    {                                                                                                    \
        group.Add(this);                                                                                 \
    }

PHY_DEFINE_JOINT_CONSTRUCTORS(Ball, dJointCreateBall)
PHY_DEFINE_JOINT_CONSTRUCTORS(Hinge, dJointCreateHinge)
PHY_DEFINE_JOINT_CONSTRUCTORS(Slider, dJointCreateSlider)
PHY_DEFINE_JOINT_CONSTRUCTORS(Universal, dJointCreateUniversal)
PHY_DEFINE_JOINT_CONSTRUCTORS(Hinge2, dJointCreateHinge2)
PHY_DEFINE_JOINT_CONSTRUCTORS(Fixed, dJointCreateFixed)

#undef PHY_DEFINE_JOINT_CONSTRUCTORS

Contact::Contact(World& world, const ContactRecord& record)
    : Joint(dJointCreateContact(world.GetOdeWorld(), nullptr, record.view))
{
}

Contact::Contact(World& world, JointGroup& group, const ContactRecord& record)
    : Joint(dJointCreateContact(world.GetOdeWorld(), group.GetOdeGroup(), record.view))
{
    group.Add(this);
}

} // namespace Joints
} // namespace PHY
