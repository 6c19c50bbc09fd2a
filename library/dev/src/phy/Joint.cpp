/*
 * Ties ODE joints to their wrappers through the joint's user data and stops calls that ODE would
 * answer by ending the process. A group's contacts may start as bare ODE handles; reading the
 * group, adding to it or looking up such a handle turns them into wrappers inside the group's own
 * memory blocks. Emptying a group destroys the ODE joints first and drops the wrappers after,
 * keeping the blocks for reuse. The list of groups with bare handles is shared by all groups and
 * has no lock.
 */
#include "library/dev/src/phy/Joint.h"

#include <algorithm>
#include <new>

#include "library/dev/src/phy/Body.h"
#include "library/dev/src/phy/ContactJoint.h"
#include "library/dev/src/phy/JointDef.h"
#include "library/dev/src/phy/OdeMath.h"
#include "library/dev/src/phy/PhyLog.h"
#include "library/dev/src/phy/PhysicManager.h"
#include "library/dev/src/sys/Log.h"

namespace PHY {
namespace Joints {

namespace {
}

// A null handle is accepted: Attach then does nothing, GetBody gives null and CheckAttached
// reports.
Joint::Joint(dJointID joint) : joint(joint)
{
    if (joint)
        dJointSetData(joint, this);
}

Joint::~Joint()
{
    // The handle is null after ForgetOdeJoint, when ODE has already freed the joint and a second
    // destruction would reach dead memory.
    if (joint)
        dJointDestroy(joint);
    joint = nullptr;
}

void Joint::DebugDraw() {}

int Joint::GetType() const
{
    return -1;
}

void Joint::GetAnchor(SPM::V3d& out) const
{
    out = SPM::V3d();
}

void Joint::SetAnchor(const SPM::V3d& /*origin*/) {}

SPM::V3d Joint::GetAnchorOffset() const
{
    return definition ? definition->AnchorPosition : SPM::V3d();
}

void Joint::Attach(Body* b1, Body* b2)
{
    if (!joint)
        return;
    dBodyID first = b1 ? b1->GetOdeBody() : nullptr;
    dBodyID second = b2 ? b2->GetOdeBody() : nullptr;
    // A lone body is moved to the front: Attach(null, b) becomes (b, null). With both null the
    // joint ends up detached, and CheckAttached refuses it from then on.
    if (!first) {
        first = second;
        second = nullptr;
    }
    // ODE ends the process for a body joined to itself, and for a double
    // hinge with one body.
    if (first && first == second) {
        SYS_LOG_ERROR(logger, "Joint", "Joint between a body and itself: not attached");
        return;
    }
    if (first && !second && dJointGetType(joint) == dJointTypeHinge2) {
        SYS_LOG_ERROR(logger, "Joint", "Double hinge with one body: not attached");
        return;
    }
    dJointAttach(joint, first, second);
}

Body* Joint::GetBody(int index) const
{
    if (!joint || index < 0 || index > 1)
        return nullptr;
    const dBodyID body = dJointGetBody(joint, index);
    return body ? Body::FromOde(body) : nullptr;
}

Joint* Joint::FromOde(dJointID joint)
{
    if (!joint)
        return nullptr;
    void* data = dJointGetData(joint);
    // A contact of JointGroup::CreateContact gets its wrapper when first asked for.
    if (!data && dJointGetType(joint) == dJointTypeContact) {
        // This makes the wrappers of all listed groups, not just this joint's. The second read
        // counts on the wrapper's constructor having stored itself as user data.
        JointGroup::MakeAllPendingWrappers();
        data = dJointGetData(joint);
    }
    return static_cast<Joint*>(data);
}

bool Joint::CheckAttached(const char* file, int line) const
{
    // One body is enough, in either place.
    if (joint && (dJointGetBody(joint, 0) || dJointGetBody(joint, 1)))
        return true;
    ReportOdeError("Joint not attached to any bodies - call Attach(...) first (%s:%d)", file, line);
    return false;
}

bool Joint::CheckAxis(const SPM::V3d& axis)
{
    if (IsUsableDirection(axis))
        return true;
    SYS_LOG_ERROR(logger, "Joint", "Joint axis (%g, %g, %g) cannot be normalised: ignored", double(axis.x),
                  double(axis.y), double(axis.z));
    return false;
}

bool Joint::CheckPoint(const SPM::V3d& point)
{
    if (point.IsFinite())
        return true;
    SYS_LOG_ERROR(logger, "Joint", "Joint anchor (%g, %g, %g) ignored", double(point.x), double(point.y),
                  double(point.z));
    return false;
}

bool Joint::CheckIndependent(const SPM::V3d& a, const SPM::V3d& b)
{
    // The squared cross product is the squared lengths times the squared sine of the angle, so the
    // lengths cancel out and the sine must exceed 1e-5. Axes (1, 0, 0) and (0, 2, 0) give 4
    // against a scale of 4 and pass; (1, 0, 0) and (3, 0, 0) give 0 and are refused, as is a zero
    // axis.
    const double cross = SPM::V3d::Cross(a, b).GetSquaredLength();
    const double scale = double(a.GetSquaredLength()) * double(b.GetSquaredLength());
    if (cross > 1e-10 * scale)
        return true;
    SYS_LOG_ERROR(logger, "Joint", "Joint axes (%g, %g, %g) and (%g, %g, %g) are parallel: ignored", double(a.x),
                  double(a.y), double(a.z), double(b.x), double(b.y), double(b.z));
    return false;
}

namespace {
const std::size_t kContactsPerRoomBlock = 512;
const std::size_t kRoomBlockBytes = kContactsPerRoomBlock * sizeof(Contact);

// The groups with contacts still without wrappers (main loop thread only, as
// all of the physics); mostly the manager's contact group alone.
std::vector<JointGroup*>& GroupsWithPendingContacts()
{
    // Never deleted, so that a group destroyed while the program exits still finds the list.
    static std::vector<JointGroup*>* const groups = new std::vector<JointGroup*>;
    return *groups;
}
} // namespace

JointGroup::JointGroup() : group(dJointGroupCreate(0)) {}

JointGroup::~JointGroup()
{
    // Must come before the blocks are released: Empty compares wrapper addresses with them to tell
    // what it may delete.
    Empty();
    dJointGroupDestroy(group);
    for (char* block : contactRoom)
        ::operator delete(block);
}

void JointGroup::DebugDraw()
{
    for (Joint* joint : GetJoints())
        joint->DebugDraw();
}

void JointGroup::Empty()
{
    // Pending contacts die here with the others, so their handles are dropped without wrappers
    // being made.
    dJointGroupEmpty(group);
    if (!pendingContacts.empty())
        ForgetPendingContacts();
    // The contacts in the group's room go with it, unvisited: their
    // destructor would only destroy the ODE joint, gone with the group's.
    if (roomTaken != joints.size()) {
        // Equal counts mean that all listed joints lie in the room and nothing needs deleting.
        // With 500 places taken and 501 joints listed, the loop runs to find the one made with
        // new.
        for (Joint* joint : joints) {
            if (IsInContactRoom(joint))
                continue;
            // Without this the destructor would hand dJointDestroy a joint that the group's
            // emptying has already freed.
            joint->ForgetOdeJoint();
            delete joint;
        }
    }
    joints.clear();
    roomTaken = 0;
}

void* JointGroup::TakeContactRoom()
{
    // Place 1000 falls in block 1 at slot 488. The count grows by one at a time, so at most one
    // new block is needed. The memory is raw: the caller must construct a Contact in it.
    const std::size_t block = roomTaken / kContactsPerRoomBlock;
    if (block == contactRoom.size())
        contactRoom.push_back(static_cast<char*>(::operator new(kRoomBlockBytes)));
    char* const room = contactRoom[block] + (roomTaken % kContactsPerRoomBlock) * sizeof(Contact);
    ++roomTaken;
    return room;
}

void JointGroup::MakePendingWrappers()
{
    for (const dJointID contact : pendingContacts) {
        // The global placement form is needed because Contact has its own operator new. The
        // wrapper is listed directly, since Add would call back into this method while handles are
        // still pending.
        Contact* const wrapper = ::new (TakeContactRoom()) Contact(contact);
        joints.push_back(wrapper);
    }
    ForgetPendingContacts();
}

void JointGroup::MakeAllPendingWrappers()
{
    // Making a group's wrappers takes it off the list.
    while (!GroupsWithPendingContacts().empty())
        GroupsWithPendingContacts().back()->MakePendingWrappers();
}

void JointGroup::NotePendingContacts()
{
    // CreateContact calls this only for the first pending contact, which keeps a group from being
    // listed twice.
    GroupsWithPendingContacts().push_back(this);
}

void JointGroup::ForgetPendingContacts()
{
    pendingContacts.clear();
    std::vector<JointGroup*>& groups = GroupsWithPendingContacts();
    groups.erase(std::remove(groups.begin(), groups.end(), this), groups.end());
}

bool JointGroup::IsInContactRoom(const Joint* joint) const
{
    const char* const at = reinterpret_cast<const char*>(joint);
    for (const char* block : contactRoom)
        if (at >= block && at < block + kRoomBlockBytes)
            return true;
    return false;
}

} // namespace Joints
} // namespace PHY
