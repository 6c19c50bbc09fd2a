/*
 * Checks how physics XML is read into a definition, which may be empty or already filled. Read
 * wraps the given elements in a "physicmodel" root, parses them and passes the tree to
 * ReadFromXML; Geom then fetches the result by actor name, geom name and type. Elements that name
 * an existing object amend it, and the tests pin what happens to values that are absent or
 * malformed. No world or serializer is needed, so these are plain tests without the physics
 * fixture.
 */
#include "library/dev/src/phy/PhysicsXml.h"

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "library/dev/src/phy/ActorDef.h"
#include "library/dev/src/phy/ElementDef.h"
#include "library/dev/src/phy/GeomDef.h"
#include "library/dev/src/phy/MaterialDef.h"
#include "library/dev/src/phy/tests/support/PhysicsFixture.h"
#include "library/dev/src/testsupport/LogCapture.h"

namespace {

using PHYTEST::ExpectNear;
using PHYTEST::XmlText;
using SPM::V3d;

// The children of a "physicmodel" element read into a definition.
void Read(const std::string& children, PHY::ElementDef& definition)
{
    const XmlText xml("<physicmodel>" + children + "</physicmodel>");
    // Text that does not parse ends Read here, not the calling test, whose definition then stays
    // as it was.
    ASSERT_NE(xml.root, nullptr) << children;
    PHY::ElementDef::ReadFromXML(xml.root, definition);
}

// Gives null for a missing actor, a missing geom and a geom of another kind alike, so one check
// against null covers both presence and type.
template <class Kind>
const Kind* Geom(const PHY::ElementDef& definition, const std::string& actor, const std::string& geom)
{
    const PHY::ActorDef* found = definition.FindActor(actor);
    return found ? dynamic_cast<const Kind*>(found->FindGeom(geom)) : nullptr;
}

} // namespace

TEST(XmlTest, VectorsAndMatrices)
{
    // The components are found by name and not by position, blanks around a number are accepted,
    // and text that is no number gives 0.
    const XmlText xml("<v><x>1.5</x><z> -2 </z><y>oops</y></v>");
    TST::LogCapture capture;
    EXPECT_EQ(PHY::ReadVectorFromXML(xml.root), V3d(1.5f, 0.0f, -2.0f));
    EXPECT_EQ(PHY::ReadVectorFromXML(nullptr), V3d());

    // The angles are in degrees, and the two that are left out count as 0.
    const XmlText placed("<a><pos><x>1</x><y>2</y><z>3</z></pos><rot><y>90</y></rot></a>");
    const SPM::Mtx4x3 m = PHY::ReadMatrixFromXML(placed.root);
    EXPECT_EQ(m.pos, V3d(1, 2, 3));
    ExpectNear(SPM::Mtx3().SetFromEulerAngles(0, 90, 0).at, m.at);
    // Without "pos" and "rot" the result is the identity at the origin.
    const XmlText bare("<a/>");
    const SPM::Mtx4x3 identity = PHY::ReadMatrixFromXML(bare.root);
    EXPECT_EQ(identity.pos, V3d());
    EXPECT_EQ(identity.right, V3d(1, 0, 0));
}

TEST(XmlTest, AWholeModel)
{
    PHY::ElementDef definition;
    Read("<material name='ice'><cfm>0.5</cfm><erp>0.25</erp></material>"
         "<actor name='sled' type='active'>"
         "  <pos><y>1</y></pos><mass>75</mass>"
         "  <box name='hull'><size><x>2</x><y>0.5</y><z>4</z></size><material name='wood'><cfm>0.1</cfm></material></box>"
         "  <sphere name='head'><radius>0.3</radius></sphere>"
         "  <capsule name='arm'><radius>0.1</radius><length>0.6</length></capsule>"
         "  <ray name='eye'><pos><z>1</z></pos><origin><x>1</x></origin><dir><x>0</x><y>3</y><z>4</z></dir></ray>"
         "  <cylinder name='ignored'/>"
         "  <material name='ice'/>"
         "</actor>"
         "<actor name='track' type='passive'><plane name='ground'><normal><y>1</y></normal><distance>-1</distance></plane></actor>"
         "<unknown/>",
         definition);

    const PHY::MaterialDef* ice = definition.MaterialDefMap.at("ice");
    EXPECT_EQ(ice->name, "ice");
    EXPECT_EQ(ice->CFM, 0.5f);
    EXPECT_EQ(ice->ERP, 0.25f);

    const auto* sled = dynamic_cast<const PHY::ActiveActorDef*>(definition.FindActor("sled"));
    ASSERT_NE(sled, nullptr);
    EXPECT_EQ(sled->Mass, 75.0f);
    EXPECT_EQ(sled->LocalMatrix.pos, V3d(0, 1, 0));
    // The four are the hull, the head, the arm and the transform around the eye. The cylinder is
    // not a known kind and is skipped.
    EXPECT_EQ(sled->GeomDefMap.size(), 4u);
    EXPECT_EQ(sled->FindGeom("ignored"), nullptr);

    const auto* hull = Geom<PHY::Geoms::BoxDef>(definition, "sled", "hull");
    ASSERT_NE(hull, nullptr);
    EXPECT_EQ(hull->Size, V3d(2, 0.5f, 4));
    EXPECT_EQ(hull->name, "hull");
    // The geom's own material comes after the actor's.
    EXPECT_EQ(hull->GetMaterial(), definition.MaterialDefMap.at("wood"));
    EXPECT_EQ(hull->GetMaterial()->CFM, 0.1f);
    // The XML gives this material no "erp", so the value it was created with stays.
    EXPECT_EQ(hull->GetMaterial()->ERP, 1.0f);
    const auto* head = Geom<PHY::Geoms::SphereDef>(definition, "sled", "head");
    ASSERT_NE(head, nullptr);
    EXPECT_EQ(head->Radius, 0.3f);
    // The actor's material applies to this geom although its element stands after the geom's in
    // the text.
    EXPECT_EQ(head->GetMaterial(), ice);
    const auto* arm = Geom<PHY::Geoms::CapsuleDef>(definition, "sled", "arm");
    ASSERT_NE(arm, nullptr);
    EXPECT_EQ(arm->Rayon_, 0.1f);
    EXPECT_EQ(arm->Length_, 0.6f);

    // A ray is placed inside a transform named "Transform" plus the ray's name. Its "pos" goes to
    // the transform, while "origin" stays with the ray.
    const auto* mount = Geom<PHY::Geoms::TransformDef>(definition, "sled", "Transformeye");
    ASSERT_NE(mount, nullptr);
    EXPECT_EQ(mount->localMatrix.pos, V3d(0, 0, 1));
    const auto* eye = dynamic_cast<const PHY::Geoms::RayDef*>(mount->GetChild());
    ASSERT_NE(eye, nullptr);
    EXPECT_EQ(eye->name, "eye");
    EXPECT_EQ(eye->Origin, V3d(1, 0, 0));
    // The vector (0, 3, 4) has length 5, so it is split into the unit direction (0, 0.6, 0.8) and
    // the length 5.
    ExpectNear(V3d(0, 0.6f, 0.8f), eye->Direction, 1e-5f);
    EXPECT_NEAR(eye->Length, 5.0f, 1e-5f);

    const auto* ground = Geom<PHY::Geoms::PlaneDef>(definition, "track", "ground");
    ASSERT_NE(ground, nullptr);
    EXPECT_EQ(ground->Normal, V3d(0, 1, 0));
    EXPECT_EQ(ground->Distance, -1.0f);
    EXPECT_NE(dynamic_cast<const PHY::PassiveActorDef*>(definition.FindActor("track")), nullptr);
}

TEST(XmlTest, AmendingALoadedDefinition)
{
    PHY::ElementDef definition;
    PHY::ActorDef* actor = definition.CreateActor<PHY::PassiveActorDef>("a");
    actor->LocalMatrix.pos = V3d(5, 5, 5);
    actor->CreateGeom<PHY::Geoms::SphereDef>("ball")->Radius = 2.0f;
    actor->CreateGeom<PHY::Geoms::BoxDef>("crate")->Size = V3d(1, 2, 3);
    PHY::Geoms::PlaneDef* plane = actor->CreateGeom<PHY::Geoms::PlaneDef>("floor");
    plane->Normal = V3d(0, 0, 1);
    plane->Distance = 4.0f;
    PHY::MaterialDef* ice = definition.GetMaterial("ice");
    ice->CFM = 0.5f;

    // The names match what was built above, so the objects are changed in place and the pointers
    // taken earlier stay usable.
    Read("<actor name='a'><sphere name='ball'/><box name='crate'/><plane name='floor'/></actor>"
         "<material name='ice'><erp>0.75</erp><cfm>bad</cfm></material>",
         definition);
    EXPECT_EQ(actor->LocalMatrix.pos, V3d()); // reset without "pos" and "rot"
    // Absent values are not treated alike: the sphere's radius and the plane's distance go back to
    // 0, while the box's size and the plane's normal are kept.
    EXPECT_EQ(Geom<PHY::Geoms::SphereDef>(definition, "a", "ball")->Radius, 0.0f);
    EXPECT_EQ(Geom<PHY::Geoms::BoxDef>(definition, "a", "crate")->Size, V3d(1, 2, 3));
    EXPECT_EQ(plane->Normal, V3d(0, 0, 1));
    EXPECT_EQ(plane->Distance, 0.0f);
    // A malformed number leaves the material's old value, whereas in a vector it gives 0.
    EXPECT_EQ(ice->CFM, 0.5f);
    EXPECT_EQ(ice->ERP, 0.75f);
}

TEST(XmlTest, RaysOfOneNameShareOneTransform)
{
    PHY::ElementDef definition;
    Read("<actor name='a'><ray name='r'><dir><x>1</x></dir></ray><ray name='r'><dir><y>2</y></dir></ray></actor>",
         definition);
    const PHY::ActorDef* actor = definition.FindActor("a");
    // The second ray reuses the first one's transform, and its direction (0, 2, 0) wins, which
    // gives the unit Y axis and length 2.
    ASSERT_EQ(actor->GeomDefMap.size(), 1u);
    const auto* mount = Geom<PHY::Geoms::TransformDef>(definition, "a", "Transformr");
    ASSERT_NE(mount, nullptr);
    const auto* ray = dynamic_cast<const PHY::Geoms::RayDef*>(mount->GetChild());
    ASSERT_NE(ray, nullptr);
    ExpectNear(V3d(0, 1, 0), ray->Direction);
    EXPECT_NEAR(ray->Length, 2.0f, 1e-5f);
}

TEST(XmlTest, OnlyTheExactTypeActiveMakesAnActiveActor)
{
    const struct
    {
        // Carries its own quotes because it is pasted into the tag as it stands. Null leaves the
        // attribute out altogether.
        const char* type;
        bool active;
    } rows[] = {{"'active'", true}, {"'Active'", false}, {"'active '", false}, {"''", false}, {nullptr, false}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.type ? row.type : "no type");
        PHY::ElementDef definition;
        Read(std::string("<actor name='x'") + (row.type ? std::string(" type=") + row.type : "") +
                 "><mass>3</mass></actor>",
             definition);
        const auto* active = dynamic_cast<const PHY::ActiveActorDef*>(definition.FindActor("x"));
        EXPECT_EQ(active != nullptr, row.active);
        if (active) {
            EXPECT_EQ(active->Mass, 3.0f);
        }
    }
}

TEST(XmlTest, MassHasNowhereToGoInAPassiveActor)
{
    PHY::ElementDef definition;
    definition.CreateActor<PHY::PassiveActorDef>("x");
    // The class of an existing actor wins over the type in the XML. The mass is dropped, but the
    // position is still applied.
    Read("<actor name='x' type='active'><mass>3</mass><pos><x>1</x></pos></actor>", definition);
    const PHY::ActorDef* actor = definition.FindActor("x");
    EXPECT_NE(dynamic_cast<const PHY::PassiveActorDef*>(actor), nullptr);
    EXPECT_EQ(actor->LocalMatrix.pos, V3d(1, 0, 0));
}

TEST(XmlTest, MissingNamesAreEmptyNotThePreviousOnes)
{
    PHY::ElementDef definition;
    // In each pair the nameless element follows a named one, so a name carried over from the
    // element before would show.
    Read("<material name='first'/><material/>"
         "<actor name='named'><sphere name='s'/><sphere/></actor><actor><box/></actor>",
         definition);
    EXPECT_EQ(definition.MaterialDefMap.count(""), 1u);
    EXPECT_EQ(definition.FindActor("named")->GeomDefMap.count(""), 1u);
    ASSERT_NE(definition.FindActor(""), nullptr);
    EXPECT_NE(Geom<PHY::Geoms::BoxDef>(definition, "", ""), nullptr);
    EXPECT_EQ(Geom<PHY::Geoms::SphereDef>(definition, "named", "s")->name, "s");
}

TEST(XmlTest, GeomOfAnotherKindIsReplaced)
{
    PHY::ElementDef definition;
    definition.CreateActor<PHY::PassiveActorDef>("a")->CreateGeom<PHY::Geoms::SphereDef>("g");
    TST::LogCapture capture;
    // A box cannot amend a sphere, so the geom is replaced under the same name with a warning. The
    // new box starts from zero, which gives the size (1, 0, 0).
    Read("<actor name='a'><box name='g'><size><x>1</x></size></box></actor>", definition);
    const auto* box = Geom<PHY::Geoms::BoxDef>(definition, "a", "g");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->Size, V3d(1, 0, 0));
    EXPECT_TRUE(capture.Contains("Geom 'g' of actor 'a' is of another kind: replaced", "WARN"));
}
