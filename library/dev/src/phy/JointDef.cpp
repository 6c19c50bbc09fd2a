/*
 * Turns a joint definition into a live joint of an element. The freedom flags pick the kind, then
 * the wrapper is made, attached and listed, and only after that are axes and anchor set. That
 * order matters because the hinge setters refuse a joint without bodies. A refused setter does not
 * stop the creation: the joint is still returned, with ODE's earlier values.
 */
#include "library/dev/src/phy/JointDef.h"

#include "library/dev/src/phy/BallJoint.h"
#include "library/dev/src/phy/Element.h"
#include "library/dev/src/phy/FixedJoint.h"
#include "library/dev/src/phy/Hinge2Joint.h"
#include "library/dev/src/phy/HingeJoint.h"
#include "library/dev/src/phy/PhyLog.h"
#include "library/dev/src/phy/PhysicManager.h"
#include "library/dev/src/phy/SliderJoint.h"
#include "library/dev/src/phy/UniversalJoint.h"
#include "library/dev/src/sys/Log.h"

namespace PHY {
namespace Joints {

namespace {

enum class Kind
{
    Ball,
    Hinge,
    Slider,
    Universal,
    Hinge2,
    Fixed
};

// The first matching row of the freedom patterns.
Kind ChooseKind(const JointDef& d)
{
    // Only zero or non-zero counts, so -1 frees a direction just as 1 does.
    const bool tx = d.TransDOFTypeX != 0, ty = d.TransDOFTypeY != 0, tz = d.TransDOFTypeZ != 0;
    const bool rx = d.RotDOFTypeX != 0, ry = d.RotDOFTypeY != 0, rz = d.RotDOFTypeZ != 0;
    const bool noTranslation = !tx && !ty && !tz;
    if (noTranslation && rx && ry && rz)
        return Kind::Ball;
    // Exactly one of X and Y may be free; with both free the pattern goes on to the universal row.
    if (noTranslation && !rz && rx != ry)
        return Kind::Hinge;
    if (!rx && !ry && !rz && tx && !ty && !tz)
        return Kind::Slider;
    if (noTranslation && rx && ry && !rz)
        return Kind::Universal;
    // The one row that needs a free translation and a free rotation together, both on Y.
    if (!tx && ty && !tz && !rx && ry && !rz)
        return Kind::Hinge2;
    // Whatever matches no row is locked, for instance translation along Y alone.
    return Kind::Fixed;
}

// Wrapper made, definition stored, attached and listed before the set-up.
template <class T>
T* Make(World& world, const JointDef& definition, Element& element)
{
    // Made without a group, so the wrapper's destructor is what destroys the ODE joint.
    T* const joint = new T(world);
    // Only the pointer is kept, and GetAnchorOffset reads through it later: the definition must
    // outlive the joint.
    joint->SetDefinition(&definition);
    element.AttachJoint(joint);
    element.AddJoint(joint);
    return joint;
}

} // namespace

JointDef::JointDef() = default;

JointDef::~JointDef() = default;

Joint* JointDef::CreateJoint(Element& element) const
{
    PhysicManager* const manager = PhysicManager::PeekInstance();
    World* const world = manager ? manager->GetWorld() : nullptr;
    if (!world) {
        SYS_LOG_ERROR(logger, "JointDef", "Joint made without a physics world: skipped");
        return nullptr;
    }
    switch (ChooseKind(*this)) {
    case Kind::Ball: {
        Ball* const joint = Make<Ball>(*world, *this, element);
        joint->SetAnchor(AnchorPosition);
        return joint;
    }
    case Kind::Hinge: {
        Hinge* const joint = Make<Hinge>(*world, *this, element);
        // The flags only choose the kind. The axis is AnchorDirection whether X or Y was the free
        // rotation.
        joint->SetAxis(AnchorDirection);
        joint->SetAnchor(AnchorPosition);
        return joint;
    }
    case Kind::Slider: {
        Slider* const joint = Make<Slider>(*world, *this, element);
        joint->SetAxis(AnchorDirection);
        return joint;
    }
    case Kind::Universal: {
        // Checked as a pair, as for the double hinge below.
        Universal* const joint = Make<Universal>(*world, *this, element);
        joint->SetAxes(AnchorDirection, AnchorDirection2);
        return joint;
    }
    case Kind::Hinge2: {
        // Both axes in one call: setting the first alone may make it
        // parallel to ODE's default second axis for a moment.
        Hinge2* const joint = Make<Hinge2>(*world, *this, element);
        joint->SetAxes(AnchorDirection, AnchorDirection2);
        joint->SetAnchor(AnchorPosition);
        return joint;
    }
    case Kind::Fixed:
        break;
    }
    return Make<Fixed>(*world, *this, element);
}

} // namespace Joints
} // namespace PHY
