/*
 * Builds definitions of elements, actors, geoms, joints and materials, and checks what comes of
 * them. Some tests fill an ElementDef, call CreateElement and compare the live element with its
 * source; others stay with the definitions and watch reference counts, replacements and lookups by
 * name. CreateElement reads the definition as it is at that call, so an edit shows in elements
 * built later and leaves earlier ones alone. Elements point back into their definition, which is
 * why each is declared after it and destroyed before it.
 */
#include "library/dev/src/phy/ElementDef.h"

#include <memory>

#include <gtest/gtest.h>

#include "library/dev/src/phy/Actor.h"
#include "library/dev/src/phy/ActorDef.h"
#include "library/dev/src/phy/Element.h"
#include "library/dev/src/phy/Geom.h"
#include "library/dev/src/phy/GeomDef.h"
#include "library/dev/src/phy/JointDef.h"
#include "library/dev/src/phy/MaterialDef.h"
#include "library/dev/src/phy/tests/support/PhysicsFixture.h"
#include "library/dev/src/testsupport/LogCapture.h"

namespace {

using SPM::V3d;

class DefinitionTest : public PHYTEST::PhysicsFixture
{
};

// Counts its own deletion.
struct CountedMaterial : PHY::MaterialDef
{
    // Keeps a reference to the test's own counter, so that int must be declared before whatever
    // may delete the material, and outlive it.
    explicit CountedMaterial(int& deleted) : deleted(deleted) {}
    ~CountedMaterial() override { ++deleted; }
    int& deleted;
};

} // namespace

TEST_F(DefinitionTest, RootIsTheNamedActorOrTheSmallestName)
{
    PHY::ElementDef definition;
    // An empty definition still gives an element. Its root is null, so code that takes a root for
    // granted has to check first.
    std::unique_ptr<PHY::Element> empty(definition.CreateElement());
    EXPECT_TRUE(empty->GetActors().empty());
    EXPECT_EQ(empty->GetRootActor(), nullptr);
    EXPECT_EQ(empty->GetDefinition(), &definition);

    // 'B' is 0x42, 'a' 0x61 and 'b' 0x62. Adding "B" second of three rules out both first-added
    // and last-added as the rule for the root.
    definition.CreateActor<PHY::PassiveActorDef>("b");
    definition.CreateActor<PHY::ActiveActorDef>("B");
    definition.CreateActor<PHY::PassiveActorDef>("a");
    std::unique_ptr<PHY::Element> element(definition.CreateElement());
    ASSERT_EQ(element->GetActors().size(), 3u);
    EXPECT_EQ(element->GetRootActor()->GetName(), "B"); // byte-wise order
    EXPECT_NE(element->GetRootActor()->GetBody(), nullptr);

    // A root named in the definition goes before the smallest name. The new element is built
    // before reset deletes the old one, so two elements of one definition exist for a moment.
    definition.RootActor = definition.FindActor("b");
    element.reset(definition.CreateElement());
    EXPECT_EQ(element->GetRootActor()->GetName(), "b");
    EXPECT_EQ(element->GetRootActor()->GetDefinition(), definition.FindActor("b"));
}

TEST_F(DefinitionTest, ActorsAreBuiltFromTheirDefinitions)
{
    PHY::ElementDef definition;
    PHY::ActiveActorDef* actor = definition.CreateActor<PHY::ActiveActorDef>("car");
    // For a pure shift the inverse is the opposite shift: (0, 1, 0) gives (0, -1, 0). Reading both
    // below shows that the cached inverse follows the definition too.
    actor->SetLocalMatrix(SPM::Mtx4x3(V3d(0, 1, 0)));
    actor->Mass = 12.0f;
    PHY::Geoms::BoxDef* box = actor->CreateGeom<PHY::Geoms::BoxDef>("chassis");
    box->Size = V3d(2, 1, 4);
    // Nonzero on purpose, so that the 0 read from ODE at the end cannot be this value passed on.
    box->categoryBits = 5;
    actor->CreateGeom<PHY::Geoms::SphereDef>("wheel")->Radius = 0.5f;
    std::unique_ptr<PHY::Element> element(definition.CreateElement());
    const PHY::Actor* made = element->FindActorByName("car");
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetLocalMatrix().pos, V3d(0, 1, 0));
    EXPECT_EQ(made->GetInverseLocalMatrix().pos, V3d(0, -1, 0));
    EXPECT_FLOAT_EQ(made->GetMass(), 12.0f);
    ASSERT_EQ(made->GetGeoms().size(), 2u);
    const auto* chassis = dynamic_cast<const PHY::Geoms::Box*>(element->FindGeomByName("chassis"));
    ASSERT_NE(chassis, nullptr);
    EXPECT_EQ(chassis->GetGeomDef(), box);
    EXPECT_EQ(chassis->GetLengths(), V3d(2, 1, 4));
    EXPECT_EQ(chassis->GetBody(), made->GetBody());
    // The element's own bits (0 here) replace the geom definitions'.
    EXPECT_EQ(dGeomGetCategoryBits(chassis->GetOdeGeom()), 0u);
}

TEST_F(DefinitionTest, MaterialsCountTheirHolders)
{
    int deleted = 0;
    PHY::ElementDef definition;
    auto* shared = new CountedMaterial(deleted);
    // Storing a pointer in MaterialDefMap counts nothing by itself. The map's share has to be
    // added by hand, or the material would be deleted while the map still points to it.
    shared->AddReference();
    definition.MaterialDefMap["ice"] = shared;
    PHY::ActorDef* first = definition.CreateActor<PHY::PassiveActorDef>("first");
    PHY::ActorDef* second = definition.CreateActor<PHY::PassiveActorDef>("second");
    PHY::Geoms::GeomDef* a = first->CreateGeom<PHY::Geoms::BoxDef>("a");
    PHY::Geoms::GeomDef* b = second->CreateGeom<PHY::Geoms::BoxDef>("b");
    // A new geom definition owns a "Default" material of its own.
    EXPECT_EQ(a->GetMaterial()->name, "Default");
    EXPECT_EQ(a->GetMaterial()->GetReferenceCount(), 1);
    EXPECT_EQ(a->GetMaterial()->GetDebugText(), "PHY::MaterialDef Unreferenced");
    a->SetMaterial(shared);
    b->SetMaterial(shared);
    // Setting the same material again must not count twice: one holder is the map, one is a and
    // one is b, which makes 3.
    a->SetMaterial(shared);
    EXPECT_EQ(shared->GetReferenceCount(), 3);
    EXPECT_EQ(definition.GetMaterial("ice"), shared);

    // Taken out of the map before the delete, so that the definition is not left with a dangling
    // pointer. Deleting the actor definition also gives up its geom's share, and the count goes
    // from 3 to 2.
    definition.ActorDefMap.erase("first");
    delete first;
    EXPECT_EQ(shared->GetReferenceCount(), 2);
    EXPECT_EQ(deleted, 0);
    auto* alone = new CountedMaterial(deleted);
    // The change releases the old material and takes the new one. Shared falls to 1, the map's
    // share, while b is the sole holder of alone, so the null below deletes it.
    b->SetMaterial(alone);
    EXPECT_EQ(shared->GetReferenceCount(), 1);
    b->SetMaterial(nullptr);
    EXPECT_EQ(deleted, 1);
    EXPECT_EQ(b->GetMaterial(), nullptr);

    // An unknown name does not give null: GetMaterial makes a material of that name, with one
    // reference.
    PHY::MaterialDef* made = definition.GetMaterial("rubber");
    EXPECT_EQ(made->name, "rubber");
    EXPECT_EQ(made->GetReferenceCount(), 1);
    EXPECT_EQ(made->CFM, 1.0f);
    EXPECT_EQ(made->ERP, 1.0f);
}

TEST_F(DefinitionTest, DefinitionDeletesItsMaterialsWithItsActors)
{
    int deleted = 0;
    {
        // The inner block ends the definition's life while the counter outside it can still be
        // read.
        PHY::ElementDef definition;
        auto* shared = new CountedMaterial(deleted);
        shared->AddReference();
        definition.MaterialDefMap["m"] = shared;
        definition.CreateActor<PHY::PassiveActorDef>("x")->CreateGeom<PHY::Geoms::SphereDef>("s")->SetMaterial(shared);
        definition.CreateActor<PHY::PassiveActorDef>("x"); // replaces: the old one stays alive
        // The replaced actor still holds its share beside the map's, hence 2. The destructor must
        // give back both, and the material is then deleted exactly once.
        EXPECT_EQ(shared->GetReferenceCount(), 2);
    }
    EXPECT_EQ(deleted, 1);
}

TEST_F(DefinitionTest, CategoryAndCollideReachLaterElementsOnly)
{
    PHY::ElementDef definition;
    PHY::ActorDef* actor = definition.CreateActor<PHY::ActiveActorDef>("a");
    actor->CreateGeom<PHY::Geoms::SphereDef>("s");
    PHY::Geoms::TransformDef* transform = actor->CreateGeom<PHY::Geoms::TransformDef>("t");
    transform->SetGeomDefTransformed(new PHY::Geoms::SphereDef);
    // Built before the bits are changed, to show that a live geom keeps the 0 it was made with.
    std::unique_ptr<PHY::Element> before(definition.CreateElement());
    // This writes to the geom definitions and also sets the bits handed to new elements. The
    // latter matter for the 2 read from ODE below, since an element's bits replace those of its
    // geom definitions.
    definition.SetCategory(2);
    definition.SetCollide(3);
    EXPECT_EQ(actor->FindGeom("s")->categoryBits, 2);
    EXPECT_EQ(transform->collideBits, 3);
    EXPECT_EQ(transform->GetChild()->collideBits, -1); // wrapped ones are not visited
    std::unique_ptr<PHY::Element> after(definition.CreateElement());
    EXPECT_EQ(dGeomGetCategoryBits(before->FindGeomByName("s")->GetOdeGeom()), 0u);
    EXPECT_EQ(dGeomGetCategoryBits(after->FindGeomByName("s")->GetOdeGeom()), 2u);
    EXPECT_EQ(dGeomGetCollideBits(after->FindGeomByName("s")->GetOdeGeom()), 3u);
    EXPECT_EQ(after->GetCollideBits(), 3u);
}

TEST_F(DefinitionTest, GeomOfAnotherKindIsReplacedWithAWarning)
{
    PHY::PassiveActorDef actor;
    actor.Name = "hull";
    PHY::Geoms::SphereDef* sphere = actor.GetOrCreateGeom<PHY::Geoms::SphereDef>("part");
    EXPECT_EQ(actor.GetOrCreateGeom<PHY::Geoms::SphereDef>("part"), sphere);
    // Starts after the two calls of the same kind, so the warning can come from the change of kind
    // alone.
    TST::LogCapture capture;
    PHY::Geoms::BoxDef* box = actor.GetOrCreateGeom<PHY::Geoms::BoxDef>("part");
    EXPECT_EQ(actor.FindGeom("part"), box);
    EXPECT_EQ(box->name, "part");
    EXPECT_TRUE(capture.Contains("Geom 'part' of actor 'hull' is of another kind: replaced", "WARN", "Quarrow.PHY"));
    // The sphere definition is set aside in this list and not dropped.
    EXPECT_EQ(actor.replacedGeoms.size(), 1u);
}

TEST_F(DefinitionTest, ExistingActorKeepsItsClass)
{
    PHY::ElementDef definition;
    PHY::ActorDef* passive = definition.GetOrCreateActor<PHY::PassiveActorDef>("x");
    // The class asked for counts just when the name is new. A caller may get an actor definition
    // of another class back, unlike with geoms, where the old one is replaced.
    EXPECT_EQ(definition.GetOrCreateActor<PHY::ActiveActorDef>("x"), passive);
    EXPECT_EQ(dynamic_cast<PHY::ActiveActorDef*>(passive), nullptr);
    EXPECT_EQ(passive->Name, "x");
}

TEST_F(DefinitionTest, JointsAreMadeAfterTheActors)
{
    PHY::ElementDef definition;
    auto* joint = new PHY::Joints::JointDef;
    joint->ActorDef1 = definition.CreateActor<PHY::ActiveActorDef>("a");
    joint->ActorDef2 = definition.CreateActor<PHY::ActiveActorDef>("b");
    joint->RotDOFTypeX = 1;
    joint->AnchorDirection = V3d(0, 0, 1);
    definition.JointDefMap["hinge"] = joint;
    std::unique_ptr<PHY::Element> element(definition.CreateElement());
    ASSERT_EQ(element->GetJoints().size(), 1u);
    // Body 0 belongs to ActorDef1 and body 1 to ActorDef2. The joint needs both bodies to exist
    // already, which is why actors are made first.
    EXPECT_EQ(element->GetJoints().front()->GetBody(0), element->FindBodyByDef(joint->ActorDef1));
    EXPECT_EQ(element->GetJoints().front()->GetBody(1), element->FindBodyByDef(joint->ActorDef2));
}
