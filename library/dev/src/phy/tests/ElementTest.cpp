/*
 * Checks how a live element passes placement, velocity, bits, space and its enabled state down to
 * actors and geoms, and how it finds them again by name. Tests either add actors by hand to the
 * fixture's empty element or put one built from a definition in its place. The root actor is the
 * link for reading back: velocities come from it, and the element's matrix can be worked out again
 * from its placement. The element has to be gone before the base fixture tears down, and TearDown
 * sees to that order.
 */
#include "library/dev/src/phy/Element.h"

#include <memory>

#include <gtest/gtest.h>

#include "library/dev/src/phy/Actor.h"
#include "library/dev/src/phy/ActorDef.h"
#include "library/dev/src/phy/Body.h"
#include "library/dev/src/phy/ElementDef.h"
#include "library/dev/src/phy/Geom.h"
#include "library/dev/src/phy/GeomDef.h"
#include "library/dev/src/phy/OdeMath.h"
#include "library/dev/src/phy/Space.h"
#include "library/dev/src/phy/tests/support/PhysicsFixture.h"

namespace {

using PHYTEST::At;
using PHYTEST::ExpectNear;
using SPM::V3d;

class ElementTest : public PHYTEST::PhysicsFixture
{
protected:
    void TearDown() override
    {
        // As a member the element would otherwise live until the fixture object is destroyed,
        // which is after TearDown. Its bodies and geoms must go before the base class takes down
        // what it set up.
        element.reset();
        PhysicsFixture::TearDown();
    }

    // An actor of the element with one sphere of that name.
    template <class Kind>
    Kind* AddActor(const char* geomName)
    {
        // The sphere gets its name and its actor before the actor joins the element. The element
        // holds the actor from then on, so the returned pointer must not be deleted by the test.
        Kind* const actor = new Kind;
        auto* const sphere = new PHY::Geoms::Sphere(1.0f);
        sphere->SetName(geomName);
        actor->AddGeom(sphere);
        element->AddActor(actor);
        return actor;
    }

    // GoogleTest makes a new fixture object for each test, so each begins with an empty element.
    // It is constructed before SetUp runs.
    std::unique_ptr<PHY::Element> element{new PHY::Element};
};

} // namespace

TEST_F(ElementTest, VelocitiesAreTheRootActorsEvenWhenPassive)
{
    EXPECT_EQ(element->GetLinearVelocity(), V3d());
    element->SetLinearVelocity(V3d(1, 2, 3)); // no actors: nothing
    // The first actor added becomes the root without SetRootActor, so the velocities set next
    // reach it.
    PHY::ActiveActor* active = AddActor<PHY::ActiveActor>("moving");
    element->SetLinearVelocity(V3d(1, 2, 3));
    element->SetAngularVelocity(V3d(0, 0, 1));
    ExpectNear(V3d(1, 2, 3), element->GetLinearVelocity());
    ExpectNear(V3d(0, 0, 1), element->GetAngularVelocity());
    PHY::PassiveActor* passive = AddActor<PHY::PassiveActor>("still");
    element->SetRootActor(passive);
    EXPECT_EQ(element->GetRootActor(), passive);
    EXPECT_EQ(element->GetLinearVelocity(), V3d());
    // With a passive root this has no effect and is not passed on to other actors: the active one
    // keeps (1, 2, 3).
    element->SetLinearVelocity(V3d(9, 9, 9));
    ExpectNear(V3d(1, 2, 3), active->GetLinearVelocity());
}

TEST_F(ElementTest, MatrixReadBackFromARootWithoutGeoms)
{
    auto* root = new PHY::PassiveActor;
    const SPM::Mtx4x3 local(SPM::Mtx3::RotY(30.0f), V3d(1, 2, 3));
    root->SetLocalMatrix(local);
    element->AddRootActor(root);
    // This placement is meant to be lost. The root has no geom to read a world matrix from, so it
    // reads as identity, and the element's matrix becomes the inverse of the root's local matrix,
    // without the 50.
    element->SetMatrix(At(V3d(50, 0, 0)));
    element->UpdateMatrixFromRootActor();
    const SPM::Mtx4x3 inverse = local.GetInverse();
    ExpectNear(inverse.pos, element->GetMatrix().pos);
    ExpectNear(inverse.right, element->GetMatrix().right);
}

TEST_F(ElementTest, MatrixPlacesTheActorsAndReadsBack)
{
    PHY::ActiveActor* actor = AddActor<PHY::ActiveActor>("ball");
    actor->SetLocalMatrix(At(V3d(0, 1, 0)));
    element->SetMatrix(At(V3d(10, 0, 0)));
    SPM::Mtx4x3 world;
    actor->GetWorldMatrix(world);
    // The actor's local matrix comes first and the element's second: (0, 1, 0) moved by (10, 0, 0)
    // is (10, 1, 0). The ODE body must stand at the same place.
    ExpectNear(V3d(10, 1, 0), world.pos);
    ExpectNear(V3d(10, 1, 0), PHY::V3dFromOde(dBodyGetPosition(actor->GetBody()->GetOdeBody())));
    element->SetPosition(V3d(0, 0, 0));
    element->SetEulerAngles(0.0f, 90.0f, 0.0f);
    ExpectNear(V3d(0, 90, 0), element->GetEulerAngles());
    // The actor is at (0, 1, 0), as a turn about y leaves a point on that axis alone. Reading back
    // takes the local matrix off again, which gives the origin; without that step it would be (0,
    // 1, 0).
    element->UpdateMatrixFromRootActor();
    ExpectNear(V3d(0, 0, 0), element->GetMatrix().pos);
}

TEST_F(ElementTest, BitsAndTheirFlag)
{
    PHY::ActiveActor* actor = AddActor<PHY::ActiveActor>("ball");
    element->SetCategoryBits(4);
    // The flag follows the collide bits alone; setting category bits must leave it false.
    EXPECT_FALSE(element->AreCollideBitsSet());
    element->SetCollideBits(8);
    EXPECT_TRUE(element->AreCollideBitsSet());
    const dGeomID geom = actor->FirstGeom()->GetOdeGeom();
    EXPECT_EQ(dGeomGetCategoryBits(geom), 4u);
    EXPECT_EQ(dGeomGetCollideBits(geom), 8u);
    // Takes a Geom member function and its argument, and calls it on the actors' geoms.
    element->ApplyToActors(&PHY::Geoms::Geom::SetCollideBits, 16u);
    EXPECT_EQ(dGeomGetCollideBits(geom), 16u);
}

TEST_F(ElementTest, FindsGeomsByNameAndPart)
{
    // Comes first so that the searches below have to step over an actor without geoms.
    element->AddActor(new PHY::PassiveActor); // no geoms
    AddActor<PHY::PassiveActor>("wheel_left");
    PHY::Geoms::TransformDef transformDef;
    auto* child = new PHY::Geoms::SphereDef;
    child->name = "sensor";
    transformDef.SetGeomDefTransformed(child);
    auto* transform = transformDef.CreateGeom();
    // The child has its name from its definition, while the transform is named by hand here.
    transform->SetName("mount");
    auto* holder = new PHY::PassiveActor;
    holder->SetName("holder");
    holder->AddGeom(transform);
    element->AddActor(holder);

    const PHY::Geoms::Geom* sensor = element->FindGeomByName("sensor");
    ASSERT_NE(sensor, nullptr);
    EXPECT_EQ(sensor->GetParentTransform(), transform);
    EXPECT_EQ(element->FindGeomByName("missing"), nullptr);
    EXPECT_EQ(element->FindActorByName("holder"), holder);
    EXPECT_EQ(element->FindActorByName("nobody"), nullptr);

    const PHY::Actor* first = element->FirstActorWithGeoms();
    ASSERT_NE(first, nullptr);
    // An empty text is part of any name, so the search stops at the first geom it meets.
    EXPECT_EQ(element->FindGeomContaining(""), first->FirstGeom());
    EXPECT_EQ(element->FindGeomContaining("left")->GetName(), "wheel_left");
    EXPECT_EQ(element->FindGeomContaining("ens"), sensor);
    std::vector<PHY::Geoms::Geom*> found;
    // Both "mount" and "sensor" contain an "o". The list holds the transform alone, whereas
    // FindGeomContaining above did find "sensor" inside it.
    element->FindGeomsContaining("o", found); // transform children are not looked into
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0], transform);
}

TEST_F(ElementTest, DisabledElementsCollideWithNothingButKeepMoving)
{
    manager->SetSolverActive(true);
    PHY::ActiveActor* actor = AddActor<PHY::ActiveActor>("ball");
    element->SetSpace(manager->GetSpace());
    std::unique_ptr<PHY::Geoms::Plane> floor(new PHY::Geoms::Plane(0, 1, 0, 0));
    floor->AddToSpace(manager->GetSpace());
    // A sphere of radius 1 with its centre at 0.5 reaches half a unit into the floor, so a missing
    // contact can only be due to the disabled state.
    element->SetMatrix(At(V3d(0, 0.5f, 0)));
    element->SetActorsFlag(false);
    EXPECT_FALSE(element->IsEnabled());
    manager->CollideWorld();
    EXPECT_TRUE(actor->FirstGeom()->GetContacts().empty());
    manager->Compute();
    // The body goes on falling while disabled: no contact holds it up, and disabling does not stop
    // its motion.
    EXPECT_LT(PHY::V3dFromOde(dBodyGetPosition(actor->GetBody()->GetOdeBody())).y, 0.5f);
    element->SetActorsFlag(true);
    manager->CollideWorld();
    EXPECT_FALSE(actor->FirstGeom()->GetContacts().empty());
    element->ClearContacts();
    EXPECT_TRUE(actor->FirstGeom()->GetContacts().empty());
    // Drops what the last CollideWorld left behind before the floor, a local of this test, is
    // destroyed.
    manager->ClearAllCollisions();
}

TEST_F(ElementTest, MassIsRecordedButOdeKeepsItsOwn)
{
    PHY::ElementDef definition;
    PHY::ActiveActorDef* heavy = definition.CreateActor<PHY::ActiveActorDef>("heavy");
    heavy->Mass = 80.0f;
    heavy->InertiaMatrix = SPM::Mtx3::Identity() * 2.0f;
    PHY::ActiveActorDef* light = definition.CreateActor<PHY::ActiveActorDef>("light");
    light->Mass = 20.0f;
    definition.CreateActor<PHY::PassiveActorDef>("still");
    element.reset(definition.CreateElement());
    // 80 and 20 add up to 100; the passive actor adds nothing.
    EXPECT_FLOAT_EQ(element->GetMass(), 100.0f);
    const auto* actor = static_cast<const PHY::ActiveActor*>(element->FindActorByName("heavy"));
    EXPECT_FLOAT_EQ(float(actor->GetMassRecord()->GetOdeMass().I[0]), 2.0f);
    dMass ode;
    dBodyGetMass(actor->GetBody()->GetOdeBody(), &ode);
    // ODE gives a new body mass 1, and the recorded 80 is not handed to it. Forces therefore act
    // on a mass of 1, whatever the definition says.
    EXPECT_EQ(ode.mass, 1.0);
}

TEST_F(ElementTest, OwnSpaceIsMadeInsideTheWorldsAndGoesWithTheElement)
{
    PHY::ElementDef definition;
    definition.ownSpace = true;
    definition.CreateActor<PHY::ActiveActorDef>("body")->CreateGeom<PHY::Geoms::SphereDef>("s")->Radius = 1.0f;
    element.reset(definition.CreateElement());
    PHY::Space* const own = element->GetSpace();
    ASSERT_NE(own, nullptr);
    EXPECT_NE(dynamic_cast<PHY::HashSpace*>(own), nullptr);
    // In ODE a space is itself a geom, so the cast is valid and the space containing it can be
    // asked for.
    EXPECT_EQ(PHY::Space::FromOde(dGeomGetSpace(reinterpret_cast<dGeomID>(own->GetOdeSpace()))), manager->GetSpace());
    EXPECT_EQ(element->FindGeomByName("s")->GetSpace(), own);
    // The world's space counts the element's space as one entry and does not count the sphere
    // within it.
    EXPECT_EQ(dSpaceGetNumGeoms(manager->GetSpace()->GetOdeSpace()), 1);
    element.reset();
    EXPECT_EQ(dSpaceGetNumGeoms(manager->GetSpace()->GetOdeSpace()), 0);
}
