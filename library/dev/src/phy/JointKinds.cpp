/*
 * Creates the ODE joints behind the wrappers and manages the memory of contacts. Contacts made
 * with plain new take blocks from a free chain shared by the whole program, while Contact::Create
 * builds them in their group's room. The chain has no lock, so contacts must be made and deleted
 * on one thread.
 */
#include <new>

#include "library/dev/src/phy/BallJoint.h"
#include "library/dev/src/phy/ContactJoint.h"
#include "library/dev/src/phy/ContactRecord.h"
#include "library/dev/src/phy/FixedJoint.h"
#include "library/dev/src/phy/Hinge2Joint.h"
#include "library/dev/src/phy/HingeJoint.h"
#include "library/dev/src/phy/PhysicManager.h"
#include "library/dev/src/phy/SliderJoint.h"
#include "library/dev/src/phy/UniversalJoint.h"

namespace PHY {
namespace Joints {

// Without a group the wrapper destroys its own ODE joint. With one, Add lists the wrapper and
// JointGroup::Empty later deletes it, so it has to come from new, never from the stack.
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

namespace {

// Contact blocks come in contiguous slabs that are never returned: the
// joints of one step then share cache lines, and the blocks stay for the
// next step. Free blocks are chained through their first word.
const std::size_t kSlabBlocks = 256;

struct FreeBlock
{
    FreeBlock* next;
};

FreeBlock* freeContacts = nullptr;

void AddSlab()
{
    char* const slab = static_cast<char*>(::operator new(kSlabBlocks * sizeof(Contact)));
    // Handed out from the slab's start.
    for (std::size_t i = kSlabBlocks; i-- > 0;) {
        FreeBlock* const block = reinterpret_cast<FreeBlock*>(slab + i * sizeof(Contact));
        block->next = freeContacts;
        freeContacts = block;
    }
}

} // namespace

void* Contact::operator new(std::size_t size)
{
    // A larger derived class would not fit a block and goes to the global heap.
    if (size != sizeof(Contact))
        return ::operator new(size);
    if (!freeContacts)
        AddSlab();
    FreeBlock* const block = freeContacts;
    freeContacts = block->next;
    return block;
}

void Contact::operator delete(void* block, std::size_t size)
{
    // Joint's virtual destructor makes this the size of the real object, even when deleted through
    // a Joint pointer, so the choice matches the one in operator new.
    if (size != sizeof(Contact)) {
        ::operator delete(block);
        return;
    }
    FreeBlock* const freed = static_cast<FreeBlock*>(block);
    freed->next = freeContacts;
    freeContacts = freed;
}

Contact::Contact(World& world, const ContactRecord& record)
    : Joint(dJointCreateContact(world.GetOdeWorld(), nullptr, record.view))
{
}

Contact* Contact::Create(World& world, JointGroup& group, const ContactRecord& record)
{
    // The result must not be deleted: its memory belongs to the group, and Empty drops it without
    // running the destructor.
    return ::new (group.TakeContactRoom()) Contact(world, group, record);
}

Contact::Contact(World& world, JointGroup& group, const ContactRecord& record)
    : Joint(dJointCreateContact(world.GetOdeWorld(), group.GetOdeGroup(), record.view))
{
    group.Add(this);
}

} // namespace Joints
} // namespace PHY
