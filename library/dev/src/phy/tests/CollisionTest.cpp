/*
 * Drives the collision pass of the physics manager over a small scene and checks which geoms
 * record contacts, which contacts become joints, what surface they get and how long they are kept.
 * The fixture puts a box with a body and a floor plane without one into the manager's space; a
 * test sets their bits, calls CollideWorld and reads the contacts through the geoms. Contacts and
 * joints add up from call to call, so a test that collides again from a clean state calls
 * ClearAllCollisions first. Tests that simulate turn the solver on and repeat collide, compute and
 * clear in that order.
 */
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "library/dev/src/phy/Actor.h"
#include "library/dev/src/phy/BallJoint.h"
#include "library/dev/src/phy/ContactStore.h"
#include "library/dev/src/phy/Body.h"
#include "library/dev/src/phy/Element.h"
#include "library/dev/src/phy/Geom.h"
#include "library/dev/src/phy/GeomDef.h"
#include "library/dev/src/phy/MaterialDef.h"
#include "library/dev/src/phy/PhysicManager.h"
#include "library/dev/src/phy/Space.h"
#include "library/dev/src/phy/tests/support/PhysicsFixture.h"
#include "library/dev/src/testsupport/LogCapture.h"

namespace {

using PHYTEST::At;
using SPM::V3d;

// A dynamic box resting half a unit into a static floor plane.
class CollisionTest : public PHYTEST::PhysicsFixture
{
protected:
    // The base SetUp comes first because the geoms join the space of the manager it provides. The
    // box is 2 high with its centre at y 0.5, so its underside lies at 0.5 - 1 = -0.5, half a unit
    // below the plane y = 0.
    void SetUp() override
    {
        PhysicsFixture::SetUp();
        actor.reset(new PHY::ActiveActor);
        box = new PHY::Geoms::Box(2.0f, 2.0f, 2.0f);
        box->SetName("box");
        actor->AddGeom(box);
        box->SetMatrix(At(V3d(0.0f, 0.5f, 0.0f)));
        floor.reset(new PHY::Geoms::Plane(0.0f, 1.0f, 0.0f, 0.0f));
        floor->SetName("floor");
        box->AddToSpace(manager->GetSpace());
        floor->AddToSpace(manager->GetSpace());
    }
    // Contacts and contact joints are dropped while the geoms and the body they refer to still
    // exist. The geoms and the actor then go before the base class takes the manager down.
    void TearDown() override
    {
        manager->ClearAllCollisions();
        floor.reset();
        actor.reset();
        PhysicsFixture::TearDown();
    }

    // Geom A is tested against B when A's collide bits share a bit with B's category bits. The
    // reverse direction is decided separately from B's collide bits and A's category.
    static void SetBits(PHY::Geoms::Geom& geom, uint32_t category, uint32_t collide)
    {
        geom.SetCategoryBits(category);
        geom.SetCollideBits(collide);
    }
    // Number of contact joints waiting in the manager's contact group; it stays 0 while the solver
    // is off.
    std::size_t Joints() const { return manager->GetContactGroup()->GetJointGroup().GetJoints().size(); }

    std::unique_ptr<PHY::ActiveActor> actor;
    // Handed to the actor in SetUp and never deleted here; it must not be used after the actor is
    // reset.
    PHY::Geoms::Box* box = nullptr;
    std::unique_ptr<PHY::Geoms::Plane> floor;
};

} // namespace

// With category 1 and collide 1 on both geoms the two directions match, so the same n contacts are
// recorded once on each side.
TEST_F(CollisionTest, BitsMatchingBothWaysStoreEachContactTwice)
{
    SetBits(*box, 1, 1);
    SetBits(*floor, 1, 1);
    manager->CollideWorld();
    const std::size_t n = box->GetContacts().size();
    EXPECT_GT(n, 0u);
    EXPECT_EQ(floor->GetContacts().size(), n);
    // Each record has to point at its own storage, not at that of a record it was copied from.
    for (const PHY::ContactRecord& contact : box->GetContacts()) {
        EXPECT_EQ(contact.geometry, &contact.contact.geom);
        EXPECT_EQ(contact.view, &contact.contact);
        EXPECT_NEAR(contact.GetPosition().y, -0.5f, 1e-4f); // the deepest corners
        EXPECT_NEAR(contact.GetDepth(), 0.5f, 1e-4f);
    }
    // Contacts pile up until they are cleared.
    manager->CollideWorld();
    // The second pass finds the same n contacts and appends them to the unread or already read
    // ones, hence 2n.
    EXPECT_EQ(box->GetContacts().size(), 2 * n);
    manager->ClearAllCollisions();
    EXPECT_TRUE(box->GetContacts().empty());
    EXPECT_TRUE(floor->GetContacts().empty());
}

TEST_F(CollisionTest, EachDirectionNeedsItsCollideBitsToMeetTheOthersCategory)
{
    // The box's collide 2 meets the floor's category 2, while the floor's collide 0 meets nothing,
    // so only the box records contacts, with itself as first geom.
    SetBits(*box, 1, 2);
    SetBits(*floor, 2, 0);
    manager->CollideWorld();
    EXPECT_FALSE(box->GetContacts().empty());
    EXPECT_TRUE(floor->GetContacts().empty());
    for (const PHY::ContactRecord& contact : box->GetContacts()) {
        EXPECT_EQ(contact.GetGeom1(), box);
        EXPECT_EQ(contact.GetGeom2(), floor.get());
    }
    manager->ClearAllCollisions();
    // Collide 4 against category 2 shares no bit, and the floor still looks at nothing, so neither
    // direction is left.
    SetBits(*box, 1, 4);
    manager->CollideWorld();
    EXPECT_TRUE(box->GetContacts().empty());
}

TEST_F(CollisionTest, TwoStaticGeomsNeverCollide)
{
    std::unique_ptr<PHY::Geoms::Box> a(new PHY::Geoms::Box(2, 2, 2));
    std::unique_ptr<PHY::Geoms::Box> b(new PHY::Geoms::Box(2, 2, 2));
    a->SetMatrix(At(V3d(10, 0, 0)));
    b->SetMatrix(At(V3d(10.5f, 0, 0)));
    a->AddToSpace(manager->GetSpace());
    b->AddToSpace(manager->GetSpace());
    // Takes the fixture's box out of the test. The remaining geoms, a, b and the floor, have no
    // body.
    SetBits(*box, 0, 0);
    manager->CollideWorld();
    EXPECT_TRUE(a->GetContacts().empty());
    EXPECT_TRUE(b->GetContacts().empty());
    PHY::ContactRecord overlap[4];
    // Calls ODE directly, past the manager's filtering, to show that the empty lists above are not
    // due to distance: the boxes are 2 wide and 0.5 apart, so they overlap by 1.5. The stride is
    // the size of a whole record because ODE writes each geometry into the next array element.
    EXPECT_GT(dCollide(a->GetOdeGeom(), b->GetOdeGeom(), 4, &overlap[0].contact.geom, int(sizeof(PHY::ContactRecord))),
              0); // they do overlap
}

// Contacts are recorded either way; the solver flag only decides whether joints are made from them
// as well.
TEST_F(CollisionTest, JointsAreMadeOnlyWhileTheSolverRuns)
{
    SetBits(*box, 1, 2);
    SetBits(*floor, 2, 0);
    manager->CollideWorld();
    const std::size_t n = box->GetContacts().size();
    // Asserted because with n at 0 the joint counts below would match without proving anything.
    ASSERT_GT(n, 0u);
    EXPECT_EQ(Joints(), 0u);

    manager->ClearAllCollisions();
    manager->SetSolverActive(true);
    manager->CollideWorld();
    ASSERT_EQ(Joints(), n);
    for (PHY::Joints::Joint* joint : manager->GetContactGroup()->GetJointGroup().GetJoints()) {
        // Contact joints have type 4 in ODE's numbering. A null second body ties the first one to
        // the static world.
        EXPECT_EQ(joint->GetType(), 4);
        EXPECT_EQ(joint->GetBody(0), actor->GetBody());
        EXPECT_EQ(joint->GetBody(1), nullptr);
    }
    // With the floor's bits turned round the static side comes first:
    // attached to the box's body alone all the same.
    manager->ClearAllCollisions();
    // Now the floor's collide 2 meets the box's category 2 and the box looks at nothing. One
    // direction still matches, so the joint count is n again, not 2n.
    SetBits(*box, 2, 0);
    SetBits(*floor, 1, 2);
    manager->CollideWorld();
    ASSERT_EQ(Joints(), n);
    for (PHY::Joints::Joint* joint : manager->GetContactGroup()->GetJointGroup().GetJoints()) {
        EXPECT_EQ(joint->GetBody(0), actor->GetBody());
        EXPECT_EQ(joint->GetBody(1), nullptr);
    }
    manager->ClearAllCollisions();
    EXPECT_EQ(Joints(), 0u);
}

TEST_F(CollisionTest, ABoxRestsOnTheFloorWhicheverSideSeesTheOther)
{
    manager->SetSolverActive(true);
    for (const bool floorFirst : {false, true}) {
        SCOPED_TRACE(floorFirst ? "floor sees the box" : "box sees the floor");
        // First pass: box collide 2 meets floor category 2, and floor collide is 0. Second pass:
        // floor collide 1 meets box category 1, and box collide is 0. Exactly one direction is
        // active each time.
        SetBits(*box, 1, floorFirst ? 0 : 2);
        SetBits(*floor, 2, floorFirst ? 1 : 0);
        // Puts the box back with its underside exactly on the plane. The velocity is reset too, so
        // the second pass does not inherit the motion of the first.
        box->SetMatrix(At(V3d(0.0f, 1.0f, 0.0f)));
        actor->SetLinearVelocity(V3d());
        // Compute needs the joints that CollideWorld has just made, and they must be cleared
        // before the next step or old contacts would be solved again.
        for (int step = 0; step < 400; ++step) {
            manager->CollideWorld();
            manager->Compute();
            manager->ClearAllCollisions();
        }
        SPM::Mtx4x3 m;
        box->GetMatrix(m);
        // Soft contacts let it sink a little, never through.
        EXPECT_GT(m.pos.y, 0.0f);
        // The centre of a box at rest lies at y 1.0, so the upper bound also catches contacts that
        // throw it upwards.
        EXPECT_LT(m.pos.y, 1.01f);
    }
}

// The spheres belong to two actors with separate bodies, so sharing a body cannot be what keeps
// them apart; belonging to one element is.
TEST_F(CollisionTest, GeomsOfOneElementNeverCollide)
{
    PHY::Element* element = new PHY::Element;
    auto* first = new PHY::ActiveActor;
    auto* second = new PHY::ActiveActor;
    auto* a = new PHY::Geoms::Sphere(1.0f);
    auto* b = new PHY::Geoms::Sphere(1.0f);
    first->AddGeom(a);
    second->AddGeom(b);
    element->AddActor(first);
    element->AddActor(second);
    element->SetSpace(manager->GetSpace());
    // Moves the whole element. Both spheres end up at the same point, as deep in each other as
    // they can be, and at height 20 they are far from the floor.
    element->SetMatrix(At(V3d(20, 20, 0)));
    SetBits(*box, 0, 0);
    manager->CollideWorld();
    EXPECT_TRUE(a->GetContacts().empty());

    // The same two spheres in separate elements do.
    std::unique_ptr<PHY::ActiveActor> loose(new PHY::ActiveActor);
    auto* c = new PHY::Geoms::Sphere(1.0f);
    loose->AddGeom(c);
    // Half a unit from the centre of a, with both radii 1, so the two overlap clearly. This
    // sphere's actor is in no element.
    c->SetMatrix(At(V3d(20.5f, 20, 0)));
    c->AddToSpace(manager->GetSpace());
    manager->CollideWorld();
    EXPECT_FALSE(a->GetContacts().empty());
    manager->ClearAllCollisions();
    delete element;
}

// The sphere spans y 0.5 to 2.5 and the box reaches up to 1.5, so they overlap by 1. The floor is
// switched off, which leaves the sphere as the only possible source of contacts on the box.
TEST_F(CollisionTest, BodiesJoinedByAJointDoNotCollide)
{
    std::unique_ptr<PHY::ActiveActor> other(new PHY::ActiveActor);
    auto* sphere = new PHY::Geoms::Sphere(1.0f);
    other->AddGeom(sphere);
    sphere->SetMatrix(At(V3d(0.0f, 1.5f, 0.0f)));
    sphere->AddToSpace(manager->GetSpace());
    SetBits(*floor, 0, 0);
    manager->CollideWorld();
    EXPECT_FALSE(sphere->GetContacts().empty());
    manager->ClearAllCollisions();

    // Declared after both actors, so it is destroyed before the sphere's body is.
    PHY::Joints::Ball joint(*manager->GetWorld());
    joint.Attach(actor->GetBody(), other->GetBody());
    manager->CollideWorld();
    EXPECT_TRUE(sphere->GetContacts().empty());
    EXPECT_TRUE(box->GetContacts().empty());
}

TEST_F(CollisionTest, StaticGeomsAreNotTestedAgainstSubSpaces)
{
    PHY::HashSpace sub(manager->GetSpace());
    std::unique_ptr<PHY::Geoms::Box> wall(new PHY::Geoms::Box(2, 2, 2));
    // The wall spans z 0.5 to 2.5 and the box -1 to 1, an overlap of 0.5 between a geom in the
    // outer space and one in the sub-space.
    wall->SetMatrix(At(V3d(0.0f, 0.5f, 1.5f)));
    wall->AddToSpace(&sub);
    SetBits(*floor, 0, 0);
    manager->CollideWorld();
    // The dynamic box reaches the static wall inside the sub-space, the
    // static floor does not even look.
    EXPECT_FALSE(box->GetContacts().empty());
    EXPECT_FALSE(wall->GetContacts().empty());
    manager->ClearAllCollisions();
    // With the box far away only the two static geoms are left. The wall then reaches 1 below the
    // plane, so they do overlap, and the missing contacts come from the filtering.
    box->SetMatrix(At(V3d(50, 50, 50)));
    wall->SetMatrix(At(V3d(0, 0, 0)));
    SetBits(*floor, 1, 1);
    manager->CollideWorld();
    EXPECT_TRUE(wall->GetContacts().empty());
    EXPECT_TRUE(floor->GetContacts().empty());
    // The wall leaves the sub-space while both still exist; a space does not destroy its geoms.
    wall->RemoveFromSpace(&sub);
}

TEST_F(CollisionTest, OneGeomAgainstTheWorld)
{
    SetBits(*box, 1, 1);
    SetBits(*floor, 1, 1);
    // Tests one geom against the rest, but still in both directions: the floor gets as many
    // contacts as the box.
    manager->CollideGeomWithWorld(box);
    EXPECT_FALSE(box->GetContacts().empty());
    EXPECT_EQ(floor->GetContacts().size(), box->GetContacts().size());
    manager->ClearAllCollisions();
    // Same query started from the actor, which reaches the box through its own geoms.
    actor->CollideWithWorld();
    EXPECT_FALSE(box->GetContacts().empty());
}

TEST_F(CollisionTest, DumpNamesBothGeomsWithTheirBits)
{
    SetBits(*box, 1, 2);
    SetBits(*floor, 2, 0);
    TST::LogCapture capture;
    manager->CollideWorld();
    EXPECT_EQ(capture.Count(" -- Collision detected between geoms :"), 0);
    // The switch is static and therefore shared by all spaces, so it is turned off again right
    // after the one pass of interest.
    PHY::Space::SetDumpActive(true);
    manager->CollideWorld();
    PHY::Space::SetDumpActive(false);
    std::vector<std::string> lines;
    // Other loggers and levels are skipped, so that unrelated output cannot disturb the exact
    // comparison.
    for (const TST::LogEntry& entry : capture.Entries())
        if (entry.logger == "Quarrow.PHY" && entry.level == "INFO")
            lines.push_back(entry.message);
    // One block for the pair, not one per contact, and none for the floor's direction, whose
    // collide bits are 0.
    const std::vector<std::string> expected = {" -- Collision detected between geoms :",
                                               "'box' ( category = 1, collide = 2 )",
                                               "'floor' ( category = 2, collide = 0 )", " --  --"};
    EXPECT_EQ(lines, expected);
}

namespace {

// One case of material settings and the contact surface expected from them. A slip1 of -1 means
// the field must be left as it was.
struct SurfaceRow
{
    const char* name;
    bool bounce;
    float dynamicFront;
    float staticFront;
    int mode;
    double mu;
    double slip1;
};

} // namespace

TEST_F(CollisionTest, SurfaceComesFromTheFirstGeomsMaterial)
{
    // Mode 0x18 is ODE's soft ERP and soft CFM flags, present in each row; bounce adds 0x04,
    // giving 0x1C. A non-zero front friction, dynamic or static, adds 0x3100 and sets both values:
    // dynamic goes to mu, static to slip1. So the static front row expects mu 0 and slip1 0.25,
    // while rows without friction keep mu infinite.
    const SurfaceRow rows[] = {
        {"soft only", false, 0.0f, 0.0f, 0x18, dInfinity, -1.0},
        {"bounce", true, 0.0f, 0.0f, 0x1C, dInfinity, -1.0},
        {"dynamic front", false, 0.5f, 0.0f, 0x18 | 0x3100, 0.5, 0.0},
        {"static front", false, 0.0f, 0.25f, 0x18 | 0x3100, 0.0, 0.25},
        {"bounce and friction", true, 0.5f, 0.25f, 0x1C | 0x3100, 0.5, 0.25},
    };
    for (const SurfaceRow& row : rows) {
        SCOPED_TRACE(row.name);
        PHY::Geoms::BoxDef definition;
        PHY::MaterialDef& material = *definition.GetMaterial();
        material.IsBounce = row.bounce;
        material.BounceRatio = 0.75f;
        material.minimumBounceRatio = 3.0f;
        material.DynamicFrictionFront = row.dynamicFront;
        material.StaticFrictionFront = row.staticFront;
        material.DynamicFrictionSide = 9.0f; // never applied
        material.CFM = 0.125f;
        material.ERP = 0.5f;
        box->SetGeomDef(&definition);
        PHY::ContactRecord record;
        // Marker values that no row's material contains: if they survive, the call did not write
        // these fields.
        record.contact.surface.slip1 = -1.0;
        record.contact.surface.mu2 = 42.0;
        box->ApplyMaterialToContact(floor.get(), record);
        const dSurfaceParameters& surface = record.contact.surface;
        EXPECT_EQ(surface.mode, row.mode);
        EXPECT_EQ(surface.mu, row.mu);
        EXPECT_EQ(surface.slip1, row.slip1);
        EXPECT_EQ(surface.mu2, 42.0);
        EXPECT_FLOAT_EQ(float(surface.soft_cfm), 0.125f);
        EXPECT_FLOAT_EQ(float(surface.soft_erp), 0.5f);
        // Without the bounce flag the two bounce values are not part of what is promised, so they
        // are left unchecked.
        if (row.bounce) {
            EXPECT_FLOAT_EQ(float(surface.bounce), 0.75f);
            EXPECT_FLOAT_EQ(float(surface.bounce_vel), 3.0f);
        }
        // Detached before the definition goes out of scope at the end of the pass.
        box->SetGeomDef(nullptr);
    }
}

TEST_F(CollisionTest, AGeomWithoutMaterialContactsAsTheDefaultMaterial)
{
    PHY::ContactRecord record;
    // Fills the surface with junk, so the values checked below can only come from the call itself
    // and not from the record's initial state.
    std::memset(&record.contact.surface, 0x5A, sizeof record.contact.surface);
    box->ApplyMaterialToContact(floor.get(), record);
    EXPECT_EQ(record.contact.surface.mode, 0x18);
    EXPECT_EQ(record.contact.surface.mu, dInfinity);
    EXPECT_EQ(record.contact.surface.soft_cfm, 1.0);
    EXPECT_EQ(record.contact.surface.soft_erp, 1.0);
}

// A NaN compares unequal to 0, so a plain non-zero test would take it for friction. Here it counts
// as 0 and the mode stays 0x18 + 0x04 = 0x1C with infinite mu; the NaN bounce becomes 0 and the
// infinite CFM becomes 1.
TEST_F(CollisionTest, UndefinedMaterialValuesCountAsTheDefaults)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    PHY::Geoms::BoxDef definition;
    PHY::MaterialDef& material = *definition.GetMaterial();
    material.StaticFrictionFront = nan;
    material.IsBounce = true;
    material.BounceRatio = nan;
    material.CFM = std::numeric_limits<float>::infinity();
    box->SetGeomDef(&definition);
    PHY::ContactRecord record;
    box->ApplyMaterialToContact(floor.get(), record);
    EXPECT_EQ(record.contact.surface.mode, 0x1C);
    EXPECT_EQ(record.contact.surface.mu, dInfinity);
    EXPECT_EQ(record.contact.surface.bounce, 0.0);
    EXPECT_EQ(record.contact.surface.soft_cfm, 1.0);
    box->SetGeomDef(nullptr);
}

// Records hold pointers into themselves. A member-wise copy would leave them aimed at the source,
// which dangles once that record is gone, for instance when a vector of records grows.
TEST_F(CollisionTest, RecordCopiesPointAtThemselves)
{
    PHY::ContactRecord first;
    first.contact.geom.depth = 2.5;
    PHY::ContactRecord copy(first);
    EXPECT_EQ(copy.geometry, &copy.contact.geom);
    EXPECT_EQ(copy.view, &copy.contact);
    EXPECT_EQ(copy.GetDepth(), 2.5f);
    PHY::ContactRecord assigned;
    assigned = first;
    EXPECT_EQ(assigned.geometry, &assigned.contact.geom);
    EXPECT_EQ(assigned.GetGeom1(), nullptr);
}

// The pair tests keep each contact's geometry once, in the manager's store;
// a geom's records are made when it is read.
TEST_F(CollisionTest, RecordedContactsAreMadeWhenReadInTheOrderFound)
{
    SetBits(*box, 1, 1);
    manager->CollideWorld();
    PHY::ContactRecord added;
    added.contact.geom.depth = 7.0;
    added.contact.surface.mu = 3.0;
    // Takes a half-open range, here a single record. It has to land after the contacts found
    // before it, although those have not been read yet.
    box->AddContacts(&added, &added + 1);
    manager->CollideWorld();
    const std::vector<PHY::ContactRecord>& contacts = box->GetContacts();
    // n found, 1 added and n found again make 2n + 1, always odd. With n = 4 there would be 9
    // records and the hand-made one at index 4, which is the size halved.
    ASSERT_EQ(contacts.size() % 2, 1u);
    const std::size_t n = contacts.size() / 2;
    ASSERT_GT(n, 0u);
    // Found, added by hand, found again: the hand-made record keeps its surface.
    EXPECT_EQ(contacts[n].GetDepth(), 7.0f);
    EXPECT_EQ(contacts[n].contact.surface.mu, 3.0);
    for (std::size_t i = 0; i < contacts.size(); ++i) {
        const PHY::ContactRecord& contact = contacts[i];
        EXPECT_EQ(contact.geometry, &contact.contact.geom);
        EXPECT_EQ(contact.view, &contact.contact);
        if (i == n)
            continue;
        EXPECT_EQ(contact.GetGeom1(), box);
        EXPECT_EQ(contact.GetGeom2(), floor.get());
        EXPECT_NEAR(contact.GetDepth(), 0.5f, 1e-4f);
        // ODE's contact normal points into the first geom, here up from the floor into the box.
        PHYTEST::ExpectNear(V3d(0.0f, 1.0f, 0.0f), contact.GetNormal());
        // A record made on reading carries geometry only; no material has been applied to it.
        EXPECT_EQ(contact.contact.surface.mode, 0);
    }
    // Reading again makes nothing twice.
    EXPECT_EQ(box->GetContacts().size(), 2 * n + 1);
}

// A stored contact is shared by the geoms that have yet to read or clear it, and the store empties
// when the last of them lets go.
TEST_F(CollisionTest, TheStoreEmptiesOnceEveryGeomLetGoOfItsContacts)
{
    PHY::ContactStore& store = manager->GetContactStore();
    SetBits(*box, 1, 1);
    SetBits(*floor, 1, 1);
    // Geoms cleared one by one, as elements clear theirs, never by the manager.
    for (int step = 0; step < 3; ++step) {
        manager->CollideWorld();
        EXPECT_GT(store.GetContactCount(), 0u);
        box->ClearContacts();
        EXPECT_GT(store.GetContactCount(), 0u) << "the floor's are still pending";
        floor->ClearContacts();
        EXPECT_EQ(store.GetContactCount(), 0u);
    }
    // Reading lets go as well; the records stay on the geoms until cleared.
    manager->CollideWorld();
    const std::size_t n = box->GetContacts().size();
    EXPECT_EQ(floor->GetContacts().size(), n);
    EXPECT_EQ(store.GetContactCount(), 0u);
    // The second read finds nothing pending and returns the records made by the first.
    EXPECT_EQ(box->GetContacts().size(), n);
    // A geom that goes with contacts pending lets go of them.
    manager->CollideWorld();
    // Destroys the floor while it still has unread contacts. The box then has to let go of its own
    // before the count can reach 0; TearDown's later reset of the empty pointer does nothing.
    floor.reset();
    box->ClearContacts();
    EXPECT_EQ(store.GetContactCount(), 0u);
}

// Covers both states a clear can meet: contacts still pending in the store, and contacts already
// turned into records.
TEST_F(CollisionTest, ClearingAllCollisionsEndsPendingContactsUnread)
{
    SetBits(*box, 1, 1);
    manager->CollideWorld();
    manager->ClearAllCollisions();
    EXPECT_EQ(manager->GetContactStore().GetContactCount(), 0u);
    EXPECT_TRUE(box->GetContacts().empty());
    manager->CollideWorld();
    const std::size_t n = box->GetContacts().size();
    EXPECT_GT(n, 0u);
    manager->ClearAllCollisions();
    manager->CollideWorld();
    // A count of 2n would mean that the earlier step had survived the clear.
    EXPECT_EQ(box->GetContacts().size(), n) << "nothing of the cleared step comes back";
}

TEST_F(CollisionTest, ATransformRecordsItsContactsOnItsChild)
{
    auto* transform = new PHY::Geoms::Transform;
    auto* inner = new PHY::Geoms::Box(2.0f, 2.0f, 2.0f);
    // The child goes to the transform and the transform to the actor, so neither is deleted here.
    transform->SetChild(inner);
    actor->AddGeom(transform);
    transform->SetMatrix(At(V3d(10.0f, 0.5f, 0.0f)));
    transform->AddToSpace(manager->GetSpace());
    SetBits(*transform, 1, 1);
    manager->CollideWorld();
    EXPECT_FALSE(inner->GetContacts().empty());
    // Compares addresses: the transform hands out its child's list itself, not an equal copy.
    EXPECT_EQ(&transform->GetContacts(), &inner->GetContacts());
    for (const PHY::ContactRecord& contact : inner->GetContacts())
        EXPECT_NEAR(contact.GetPosition().x, 10.0f, 1.0f + 1e-4f);
    // Clearing works through the transform as well, and empties the child's list.
    transform->ClearContacts();
    EXPECT_TRUE(inner->GetContacts().empty());
}
