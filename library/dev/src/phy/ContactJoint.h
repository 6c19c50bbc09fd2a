#pragma once

#include <cstddef>

#include "library/dev/src/phy/Joint.h"

namespace PHY {

struct ContactRecord;

namespace Joints {

// A contact has no anchor: ODE's ball-anchor calls reject it, so it keeps the
// base's SetAnchor (nothing) and GetAnchor (the zero vector).
class Contact : public Joint
{
public:
    Contact(World& world, const ContactRecord& record);
    // The wrapper of a contact joint made without one (JointGroup::CreateContact).
    explicit Contact(dJointID made) : Joint(made) {}
    Contact(World& world, JointGroup& group, const ContactRecord& record);
    // A contact of the group in the group's own room: it goes when the group
    // is emptied, and is never deleted by itself.
    static Contact* Create(World& world, JointGroup& group, const ContactRecord& record);

    int GetType() const override { return 4; }

    // Attach without the checks of Joint::Attach, for the pair tests' own
    // contacts: their bodies are known to differ, and a contact takes one body.
    void AttachBodies(dBodyID first, dBodyID second)
    {
        if (joint)
            dJointAttach(joint, first, second);
    }

    // Contacts made one by one keep their blocks for reuse (main loop thread
    // only, as all of the physics); the pair tests' contacts use the group's
    // room instead (Create). A class derived from Contact is allocated as usual.
    static void* operator new(std::size_t size);
    static void operator delete(void* block, std::size_t size);
};

} // namespace Joints
} // namespace PHY
