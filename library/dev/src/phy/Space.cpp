/*
 * Wraps ODE spaces and turns overlapping geoms into recorded contacts and contact joints. The
 * Collide methods hand the contact group to ODE, which passes it to NearCallback for each
 * candidate pair. NearCallback discards pairs that must not meet and sends the rest to
 * CollideMatchingPair, once for each direction whose bits match. That method records the contacts
 * on the first geom and makes joints only when the solver is active and a world exists. All pair
 * tests share one static buffer, so they must not run at the same time.
 */
#include "library/dev/src/phy/Space.h"

#include "library/dev/src/phy/Body.h"
#include "library/dev/src/phy/ContactRecord.h"
#include "library/dev/src/phy/Geom.h"
#include "library/dev/src/phy/PhyLog.h"
#include "library/dev/src/phy/PhysicManager.h"
#include "library/dev/src/sys/Log.h"

namespace PHY {

namespace {

// The most contacts one pair test can yield; it sizes the buffer and is also the limit given to
// dCollide, so the two must stay equal.
const int kMaxContacts = 64;
bool dumpActive = false;

// The output of every pair test, made on first use and kept for the process.
ContactRecord* ContactBuffer()
{
    // Holds the result of one pair at a time: the next test overwrites it.
    static ContactRecord* const buffer = new ContactRecord[kMaxContacts];
    return buffer;
}

dSpaceID ParentSpace(Space* parent)
{
    return parent ? parent->GetOdeSpace() : nullptr;
}

} // namespace

Space::Space(Space* parent) : space(dSimpleSpaceCreate(ParentSpace(parent)))
{
    Setup();
}

// Takes over a space that already exists, so that derived classes can choose its kind; the
// destructor destroys it all the same.
Space::Space(dSpaceID space, Adopt) : space(space)
{
    Setup();
}

void Space::Setup()
{
    // With cleanup off, destroying the space leaves its geoms alive; otherwise ODE would destroy
    // geoms that their wrappers still point to.
    dSpaceSetCleanup(space, 0);
    // ODE treats a space as a geom too, which makes the cast valid. FromOde reads this pointer
    // back, so it works just for spaces set up here.
    dGeomSetData(reinterpret_cast<dGeomID>(space), this);
}

Space::~Space()
{
    dSpaceDestroy(space);
}

HashSpace::HashSpace(Space* parent) : Space(dHashSpaceCreate(ParentSpace(parent)), Adopt()) {}

namespace {

dSpaceID CreateQuadTree(Space* parent, const SPM::V3d& centre, const SPM::V3d& extents, int depth)
{
    dVector3 c = {centre.x, centre.y, centre.z, 0.0};
    dVector3 e = {extents.x, extents.y, extents.z, 0.0};
    return dQuadTreeSpaceCreate(ParentSpace(parent), c, e, depth);
}

} // namespace

QuadTreeSpace::QuadTreeSpace(const SPM::V3d& centre, const SPM::V3d& extents)
    : Space(CreateQuadTree(nullptr, centre, extents, 4), Adopt())
{
}

QuadTreeSpace::QuadTreeSpace(Space* parent, const SPM::V3d& centre, const SPM::V3d& extents, int depth)
    : Space(CreateQuadTree(parent, centre, extents, depth), Adopt())
{
}

Space* Space::FromOde(dSpaceID space)
{
    return space ? static_cast<Space*>(dGeomGetData(reinterpret_cast<dGeomID>(space))) : nullptr;
}

void Space::Add(Geoms::Geom* geom)
{
    dSpaceAdd(space, geom->GetOdeGeom());
}

void Space::Remove(Geoms::Geom* geom)
{
    dSpaceRemove(space, geom->GetOdeGeom());
}

void Space::Collide()
{
    if (contactGroup)
        dSpaceCollide(space, contactGroup, &NearCallback);
}

void Space::CollideGeoms(Geoms::Geom* g1, Geoms::Geom* g2)
{
    if (contactGroup && g1->GetOdeGeom() && g2->GetOdeGeom())
        dSpaceCollide2(g1->GetOdeGeom(), g2->GetOdeGeom(), contactGroup, &NearCallback);
}

void Space::CollideGeom(Geoms::Geom* geom)
{
    // A geom without an ODE geom is skipped, as ODE would be handed a null one.
    if (contactGroup && geom->GetOdeGeom())
        dSpaceCollide2(geom->GetOdeGeom(), reinterpret_cast<dGeomID>(space), contactGroup, &NearCallback);
}

void Space::Clean()
{
    dSpaceClean(space);
}

void Space::NearCallback(void* data, dGeomID o1, dGeomID o2)
{
    const bool space1 = dGeomIsSpace(o1);
    const bool space2 = dGeomIsSpace(o2);
    if (space1 || space2) {
        // A static geom is never tested against a space.
        if ((!space1 && !dGeomGetBody(o1)) || (!space2 && !dGeomGetBody(o2)))
            return;
        // Tests pairs across the two operands, calling back here for each. Pairs inside one and
        // the same nested space are not covered by this call.
        dSpaceCollide2(o1, o2, data, &NearCallback);
        return;
    }
    const dBodyID b1 = dGeomGetBody(o1);
    const dBodyID b2 = dGeomGetBody(o2);
    // Two geoms without a body cannot move, and two on one body cannot move against each other.
    if ((!b1 && !b2) || b1 == b2)
        return;
    // Which pair tests would pass their bit test is known from the ODE geoms:
    // without one, the wrappers need not be read at all.
    const bool oneAgainstTwo = (dGeomGetCollideBits(o1) & dGeomGetCategoryBits(o2)) != 0;
    const bool twoAgainstOne = (dGeomGetCollideBits(o2) & dGeomGetCategoryBits(o1)) != 0;
    if (!oneAgainstTwo && !twoAgainstOne)
        return;
    Geoms::Geom* const a = static_cast<Geoms::Geom*>(dGeomGetData(o1));
    Geoms::Geom* const b = static_cast<Geoms::Geom*>(dGeomGetData(o2));
    if (!a || !b)
        return;
    // Geoms of one element do not collide among themselves. A null element does not count as
    // shared, so two geoms without one are still tested.
    const Element* const element = a->GetElement();
    if (element && element == b->GetElement())
        return;
    // Bodies held together by a joint are left alone. Contact joints are excluded from the
    // question, or a pair already touching would lose its further contacts.
    if (b1 && b2 && dAreConnectedExcluding(b1, b2, dJointTypeContact))
        return;
    ContactGroup* const group = static_cast<ContactGroup*>(data);
    // The directions are independent. If A has category 1 and collide bits 2, and B category 2 and
    // collide bits 0, then 2 & 2 passes and 0 & 1 does not: A records the contacts and B gets
    // none.
    if (oneAgainstTwo)
        CollideMatchingPair(a, b, b1, b2, group);
    if (twoAgainstOne)
        CollideMatchingPair(b, a, b2, b1, group);
}

void Space::CollidePair(Geoms::Geom* a, Geoms::Geom* b, ContactGroup* group)
{
    const dGeomID geomA = a->GetOdeGeom();
    const dGeomID geomB = b->GetOdeGeom();
    // Tests one direction and skips NearCallback's checks on bodies, elements and joints; the
    // other direction takes a second call with the geoms swapped.
    if (dGeomGetCollideBits(geomA) & dGeomGetCategoryBits(geomB))
        CollideMatchingPair(a, b, dGeomGetBody(geomA), dGeomGetBody(geomB), group);
}

void Space::CollideMatchingPair(Geoms::Geom* a, Geoms::Geom* b, dBodyID bodyA, dBodyID bodyB, ContactGroup* group)
{
    ContactRecord* const buffer = ContactBuffer();
    // The stride is the size of a whole record, so ODE writes each contact's geometry straight
    // into its own record and leaves the rest of the record alone.
    const int n =
        dCollide(a->GetOdeGeom(), b->GetOdeGeom(), kMaxContacts, &buffer[0].contact.geom, int(sizeof(ContactRecord)));
    if (n <= 0)
        return;
    if (dumpActive)
        DumpContactDetection(a, b);
    // Recording comes before the solver and world tests, so contacts are reported even when no
    // joints are made.
    a->RecordContacts(buffer, n);

    const PhysicManager* const manager =
        group && group->GetManager() ? group->GetManager() : PhysicManager::PeekInstance();
    if (!manager || !manager->IsSolverActive())
        return;
    // Surfaces must be filled in before the joints are made, because a joint takes its contact as
    // it is at creation.
    for (int i = 0; i < n; ++i)
        a->ApplyMaterialToContact(b, buffer[i]);
    World* const world = group ? group->GetWorld() : nullptr;
    if (!world)
        return;
    // The joints take the ODE bodies themselves: going through their wrappers
    // costs a cache miss a contact, and the near callback has already kept a
    // body from meeting itself.
    Joints::JointGroup& joints = group->GetJointGroup();
    const dWorldID odeWorld = world->GetOdeWorld();
    // A's body goes first, matching the normal that dCollide gives. B's may be null, which ODE
    // takes as the static environment.
    if (bodyA) {
        for (int i = 0; i < n; ++i)
            joints.CreateContact(odeWorld, buffer[i].contact, bodyA, bodyB);
        return;
    }
    for (int i = 0; i < n; ++i) {
        // B's body becomes the joint's first body, so the normal, which
        // points from B towards A, must point into B instead: as it is the
        // joint would hold B inside the static geom.
        ContactRecord reversed(buffer[i]);
        // Flipped in a copy, so the buffer keeps the normal as A sees it: (0, 1, 0) there becomes
        // (0, -1, 0) for the joint.
        for (int axis = 0; axis < 3; ++axis)
            reversed.contact.geom.normal[axis] = -reversed.contact.geom.normal[axis];
        joints.CreateContact(odeWorld, reversed.contact, bodyB, nullptr);
    }
}

void Space::SetDumpActive(bool active)
{
    dumpActive = active;
}

bool Space::IsDumpActive()
{
    return dumpActive;
}

void Space::DumpContactDetection(const Geoms::Geom* a, const Geoms::Geom* b)
{
    SYS_LOG_INFO(logger, "Space", " -- Collision detected between geoms :");
    DumpGeom(a);
    DumpGeom(b);
    SYS_LOG_INFO(logger, "Space", " --  --");
}

void Space::DumpGeom(const Geoms::Geom* geom)
{
    // The bits are printed as signed numbers, so a mask with all 32 bits set shows as -1.
    SYS_LOG_INFO(logger, "Space", "'%s' ( category = %d, collide = %d )", geom->GetName().c_str(),
                 int(int32_t(dGeomGetCategoryBits(geom->GetOdeGeom()))),
                 int(int32_t(dGeomGetCollideBits(geom->GetOdeGeom()))));
}

} // namespace PHY
