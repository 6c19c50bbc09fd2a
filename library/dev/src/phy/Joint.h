#pragma once

#include <cstddef>
#include <vector>

#include <ode/ode.h>

#include "library/dev/src/spm/V3d.h"
#include "library/dev/src/sys/GarbageCollector.h"

namespace PHY {

class Body;
class World;

namespace Joints {

class JointDef;

// Wrapper of one ODE joint; the ODE joint's user data is the wrapper.
class Joint
{
public:
    virtual ~Joint();
    virtual void DebugDraw();
    // ODE's joint-type number; -1 in the base.
    virtual int GetType() const;
    virtual void GetAnchor(SPM::V3d& out) const;
    virtual void SetAnchor(const SPM::V3d& origin);
    // The definition's "AnchorPosition"; zero without definition.
    virtual SPM::V3d GetAnchorOffset() const;

    Joint(const Joint&) = delete;
    Joint& operator=(const Joint&) = delete;

    // A joint never has a second body without a first.
    void Attach(Body* b1, Body* b2);
    // Index 0 or 1; null when none.
    Body* GetBody(int index) const;
    static Joint* FromOde(dJointID joint);

    dJointID GetOdeJoint() const { return joint; }
    // The ODE joint is gone (its body's destruction, its group's emptying).
    void ForgetOdeJoint() { joint = nullptr; }
    const JointDef* GetDefinition() const { return definition; }
    void SetDefinition(const JointDef* value) { definition = value; }

protected:
    explicit Joint(dJointID joint);

    // ODE ends the process on anchor and axis calls it cannot serve: these
    // report through the error hook and answer false instead.
    bool CheckAttached(const char* file, int line) const;
    static bool CheckAxis(const SPM::V3d& axis);
    // A finite anchor: ODE's solver ends the process on undefined values.
    static bool CheckPoint(const SPM::V3d& point);
    // Two axes that are not parallel (both usable).
    static bool CheckIndependent(const SPM::V3d& a, const SPM::V3d& b);

    dJointID joint;
    const JointDef* definition = nullptr;
};

// An ODE joint group and the wrappers made in it.
class JointGroup
{
public:
    JointGroup();
    virtual ~JointGroup();
    JointGroup(const JointGroup&) = delete;
    JointGroup& operator=(const JointGroup&) = delete;

    virtual void DebugDraw();

    dJointGroupID GetOdeGroup() const { return group; }
    void Add(Joint* joint)
    {
        // Contacts made before it without their wrappers come first.
        if (!pendingContacts.empty())
            MakePendingWrappers();
        joints.push_back(joint);
    }
    // Destroys the ODE joints and the wrappers made in the group.
    void Empty();
    const std::vector<Joint*>& GetJoints() const
    {
        // The group is never a constant object: only reading is constant.
        if (!pendingContacts.empty())
            const_cast<JointGroup*>(this)->MakePendingWrappers();
        return joints;
    }

    // A contact joint of the group from the record's contact, attached to the
    // two bodies (a first one, the second maybe null), whose wrapper is made
    // only when the group's joints are read (GetJoints, DebugDraw, Add, and
    // Joint::FromOde of the ODE joint): the pair tests make thousands a step,
    // which mostly nothing reads.
    void CreateContact(dWorldID world, const dContact& contact, dBodyID first, dBodyID second)
    {
        const dJointID made = dJointCreateContact(world, group, &contact);
        dJointAttach(made, first, second);
        if (pendingContacts.empty())
            NotePendingContacts();
        pendingContacts.push_back(made);
    }
    // The wrappers of the contacts of every group made without one.
    static void MakeAllPendingWrappers();

    // Room for one Contact (Contact::Create) that the group keeps from one
    // emptying to the next: the pair tests make thousands every step.
    void* TakeContactRoom();

private:
    bool IsInContactRoom(const Joint* joint) const;
    void MakePendingWrappers();
    // Lists the group as one with contacts without wrappers, or no longer.
    void NotePendingContacts();
    void ForgetPendingContacts();

    dJointGroupID group;
    // In creation order; contact steps add thousands a second.
    std::vector<Joint*> joints;
    // Blocks of contact room, handed out in order from the start after every
    // emptying, so that the contacts of a step lie side by side.
    std::vector<char*> contactRoom;
    std::size_t roomTaken = 0;
    // Contacts of CreateContact without their wrappers yet, in creation
    // order, all after the joints listed. The handles point into ODE's own
    // heap, never the collector's.
    SYS::PointerFreeVector<dJointID> pendingContacts;
};

} // namespace Joints
} // namespace PHY
