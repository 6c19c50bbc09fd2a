/*
 * Checks the geom classes against the ODE objects behind them: sizes, placement, offsets, spaces,
 * contacts and debug drawing. SetMatrix splits a matrix into scale, which goes into the shape's
 * size where the shape allows it, and a rotation and position, which are combined with the
 * definition's local matrix. Values that ODE cannot take are stopped before they reach it and
 * logged, so a LogCapture has to exist before the call it observes. Geoms handed to an actor or a
 * transform are made with new, since the holder takes them over; geoms that stay alone are locals
 * of the test.
 */
#include "library/dev/src/phy/Geom.h"

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "library/dev/src/dpy/BatchRenderer.h"
#include "library/dev/src/phy/Actor.h"
#include "library/dev/src/phy/Body.h"
#include "library/dev/src/phy/Element.h"
#include "library/dev/src/phy/GeomDef.h"
#include "library/dev/src/phy/MaterialDef.h"
#include "library/dev/src/phy/OdeMath.h"
#include "library/dev/src/phy/Space.h"
#include "library/dev/src/phy/tests/support/PhysicsFixture.h"
#include "library/dev/src/testsupport/LogCapture.h"

namespace {

using PHYTEST::At;
using PHYTEST::ExpectNear;
using SPM::V3d;

class GeomTest : public PHYTEST::PhysicsFixture
{
};

// Two triangles of a unit square in the plane y = 0.
struct Square : PHY::Geoms::TriMeshDef
{
    // The corners are (0, 0, 0), (1, 0, 0), (0, 0, 1) and (1, 0, 1), and the triangles share the
    // edge from 1 to 2. Their winding matters: for the first one, (0, 0, 1) x (1, 0, 0) = (0, 1,
    // 0), which agrees with the normals given.
    Square()
    {
        VerticesVector = {0, 0, 0, 1, 0, 0, 0, 0, 1, 1, 0, 1};
        IndicesVector = {0, 2, 1, 1, 2, 3};
        // One normal of three values for each triangle, not for each corner.
        NormalsVector = {0, 1, 0, 0, 1, 0};
    }
};

} // namespace

TEST_F(GeomTest, BoxLengthsFollowTheScaleOfItsPlacement)
{
    PHY::Geoms::BoxDef definition;
    definition.Size = V3d(1, 2, 3);
    std::unique_ptr<PHY::Geoms::Box> box(static_cast<PHY::Geoms::Box*>(definition.CreateGeom()));
    box->SetGeomDef(&definition);
    // Each length is the definition's size times the scale: (1, 2, 3) becomes (2, 4, 6).
    box->SetMatrix(At(V3d(5, 0, 0), 2.0f));
    ExpectNear(V3d(2, 4, 6), box->GetLengths());
    ExpectNear(V3d(2, 2, 2), box->GetScale());
    box->SetMatrix(At(V3d(5, 0, 0)));
    // Scale is measured against the unscaled size and does not pile up, so a placement of scale 1
    // brings back the first lengths.
    ExpectNear(V3d(1, 2, 3), box->GetLengths());

    // Within the relative tolerance nothing changes at all.
    box->SetMatrix(At(V3d(), 1.000001f));
    // Compared exactly: a scale one millionth off must leave 1 stored, not 1.000001. Rounding
    // noise in a matrix thus does not resize the shape.
    EXPECT_EQ(box->GetScale(), V3d(1, 1, 1));
}

TEST_F(GeomTest, SphereAndCapsuleTakeTheirAxesOfTheScale)
{
    SPM::Mtx4x3 scaled;
    // Three different factors, so that each result tells which axis it came from.
    scaled.right = V3d(2, 0, 0);
    scaled.up = V3d(0, 3, 0);
    scaled.at = V3d(0, 0, 4);
    PHY::Geoms::Sphere sphere(1.5f);
    sphere.SetMatrix(scaled);
    // The sphere takes the scale of the right axis: 1.5 * 2 = 3. It stays round and ignores the 3
    // and the 4.
    EXPECT_NEAR(sphere.GetRadius(), 3.0f, 1e-4f);
    PHY::Geoms::CappedCylinder capsule(1.0f, 2.0f);
    capsule.SetMatrix(scaled);
    // The radius follows the right axis, 1 * 2 = 2, and the length follows the at axis, 2 * 4 = 8.
    EXPECT_NEAR(capsule.GetRadius(), 2.0f, 1e-4f);
    EXPECT_NEAR(capsule.GetLength(), 8.0f, 1e-4f);
    // The setters take final sizes, not multiplied by the scale of 2 or 4, and each leaves the
    // other size as it is.
    capsule.SetRadius(0.5f);
    EXPECT_NEAR(capsule.GetLength(), 8.0f, 1e-4f);
    capsule.SetLength(1.0f);
    EXPECT_NEAR(capsule.GetRadius(), 0.5f, 1e-4f);
}

TEST_F(GeomTest, PlacementAppliesTheDefinitionsLocalMatrixAndReadsBack)
{
    PHY::Geoms::SphereDef definition;
    definition.localMatrix = SPM::Mtx4x3(SPM::Mtx3::RotY(90.0f), V3d(1, 0, 0));
    PHY::Geoms::Sphere sphere(1.0f);
    sphere.SetGeomDef(&definition);
    sphere.SetMatrix(At(V3d(0, 10, 0)));
    SPM::Mtx4x3 m;
    sphere.GetMatrix(m);
    // The local matrix is applied first and the placement after it: (1, 0, 0) + (0, 10, 0).
    // GetMatrix gives the full world placement and does not take the local part off again.
    ExpectNear(V3d(1, 10, 0), m.pos);
    const SPM::Mtx3 expected = SPM::Mtx3::RotY(90.0f);
    ExpectNear(expected.right, m.right);
    ExpectNear(expected.at, m.at);
}

TEST_F(GeomTest, TriMeshKeepsItsShapeAndSaysSo)
{
    const Square mesh;
    PHY::Geoms::TriMesh geom(mesh);
    EXPECT_EQ(geom.GetTriangleCount(), 2);
    TST::LogCapture capture;
    geom.SetMatrix(At(V3d(), 2.0f));
    const TST::LogEntry* entry = capture.Find("No scale support on TriMesh");
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->level, "ERROR");
    EXPECT_EQ(entry->logger, "Quarrow.PHY");
    EXPECT_EQ(entry->source, "MGeomTrimesh");
    SPM::V3d corners[3];
    geom.GetTriangle(1, corners);
    // Still (1, 0, 1) and not (2, 0, 2): the scale is reported but not applied to the vertices.
    ExpectNear(V3d(1, 0, 1), corners[2]);
    ExpectNear(V3d(0, 1, 0), geom.GetTriangleNormal(0));
    // The same scale again is no change.
    geom.SetMatrix(At(V3d(), 2.0f));
    // The refused scale is remembered all the same, so a mesh placed anew each frame with one
    // scale logs a single error.
    EXPECT_EQ(capture.Count("No scale support on TriMesh"), 1);
    // Index 7 is past the two triangles. The corners are set to zero, which shows because corner 0
    // held (1, 0, 0) from the call before.
    geom.GetTriangle(7, corners);
    EXPECT_EQ(corners[0], V3d());
}

TEST_F(GeomTest, TriangleCornersAndNormalsAreInTheWorld)
{
    const Square mesh;
    PHY::Geoms::TriMesh geom(mesh);
    geom.SetMatrix(SPM::Mtx4x3(SPM::Mtx3::RotZ(90.0f), V3d(5, 0, 0)));
    // Vectors stand on the left of the matrix: first the turn, then the shift.
    const V3d expected = V3d(1, 0, 1) * SPM::Mtx3::RotZ(90.0f) + V3d(5, 0, 0);
    SPM::V3d corners[3];
    geom.GetTriangle(1, corners);
    ExpectNear(expected, corners[2]);
    // A normal is turned but not shifted, so the 5 must not appear in it.
    ExpectNear(V3d(0, 1, 0) * SPM::Mtx3::RotZ(90.0f), geom.GetTriangleNormal(0));
}

TEST_F(GeomTest, AnOffsetMovesTheGeomOnItsBodyAndLeavesTheBody)
{
    // The turn makes the body's forward axis point along world x, so an offset mistakenly applied
    // in world axes would give (10, 0, 5) below.
    const SPM::Mtx4x3 placement(SPM::Mtx3::RotY(90.0f), V3d(10, 0, 0));
    const SPM::Mtx4x3 offset(SPM::Mtx3::RotX(30.0f), V3d(0, 0, 5));
    PHY::ActiveActor actor;
    auto* plain = new PHY::Geoms::Box(1, 1, 1);
    auto* moved = new PHY::Geoms::Box(1, 1, 1);
    actor.AddGeom(plain);
    actor.AddGeom(moved);
    actor.SetMatrix(placement);
    moved->SetOffset(offset);
    ExpectNear(offset.pos, moved->GetOffset().pos);
    ExpectNear(offset.up, moved->GetOffset().up);
    EXPECT_EQ(plain->GetOffset().pos, V3d());
    SPM::Mtx4x3 m;
    moved->GetMatrix(m);
    // Forward along the body, which faces +x.
    ExpectNear(V3d(15, 0, 0), m.pos);
    // The offset comes first in the product and the body's placement second; the other order would
    // give another up axis.
    ExpectNear((offset * placement).up, m.up);
    plain->GetMatrix(m);
    ExpectNear(V3d(10, 0, 0), m.pos);
    // The body itself has not moved, and plain, which sits on the same body, stays with it.
    ExpectNear(V3d(10, 0, 0), PHY::V3dFromOde(dBodyGetPosition(actor.GetBody()->GetOdeBody())));

    // Placing the actor again places the body, the geom keeping its offset.
    const SPM::Mtx4x3 next(SPM::Mtx3::Identity(), V3d(0, 3, 0));
    actor.SetMatrix(next);
    moved->GetMatrix(m);
    // The new placement has no turn, so the offset's 5 now lies along world z: (0, 0, 5) + (0, 3,
    // 0).
    ExpectNear(V3d(0, 3, 5), m.pos);
    plain->GetMatrix(m);
    ExpectNear(V3d(0, 3, 0), m.pos);

    // An actor whose first geom has an offset still reads its own placement.
    PHY::ActiveActor alone;
    auto* only = new PHY::Geoms::Box(1, 1, 1);
    alone.AddGeom(only);
    alone.SetMatrix(placement);
    only->SetOffset(offset);
    // Taking the geom's own matrix for the actor's would give (15, 0, 0) here; the offset has to
    // be taken out.
    ExpectNear(placement.pos, alone.GetElementMatrix().pos);
    ExpectNear(placement.at, alone.GetElementMatrix().at);

    // Off a body there is no offset.
    TST::LogCapture capture;
    PHY::Geoms::Box loose(1, 1, 1);
    loose.SetName("loose");
    loose.SetOffset(offset);
    EXPECT_EQ(loose.GetOffset().pos, V3d());
    EXPECT_EQ(capture.Count("Geom 'loose' is on no body: offset ignored", "ERROR", "Quarrow.PHY"), 1);
    SPM::Mtx4x3 flat = offset;
    // A zero axis leaves no rotation to work out. The call is refused as a whole and the earlier
    // offset stays.
    flat.right = V3d();
    moved->SetOffset(flat);
    ExpectNear(offset.pos, moved->GetOffset().pos);
    EXPECT_EQ(capture.Count("Geom '': offset without a usable rotation or position ignored", "ERROR"), 1);
}

TEST_F(GeomTest, MeshesThatOdeCannotTakeAreRefusedOrFilledUp)
{
    const struct
    {
        const char* name;
        SYS::PointerFreeVector<double> vertices;
        SYS::PointerFreeVector<int32_t> indices;
        SYS::PointerFreeVector<double> normals;
        int triangles;
        // Tells a refused mesh from an empty one. Both end with 0 triangles, but an empty mesh is
        // valid input and logs nothing.
        bool refused;
    } rows[] = {
        {"index beyond the vertices", {0, 0, 0, 1, 0, 0, 0, 0, 1}, {0, 1, 3}, {}, 0, true},
        {"negative index", {0, 0, 0, 1, 0, 0, 0, 0, 1}, {0, -1, 2}, {}, 0, true},
        {"indices not by three", {0, 0, 0, 1, 0, 0, 0, 0, 1}, {0, 1}, {}, 0, true},
        {"vertices not by three", {0, 0, 0, 1}, {0, 0, 0}, {}, 0, true},
        {"normals of another count", {0, 0, 0, 1, 0, 0, 0, 0, 1}, {0, 1, 2}, {0, 1}, 0, true},
        {"empty", {}, {}, {}, 0, false},
        {"one triangle", {0, 0, 0, 1, 0, 0, 0, 0, 1}, {0, 2, 1}, {0, 1, 0}, 1, false},
    };
    // Made once, outside the loop, as the partner each row is collided with.
    const Square floorMesh;
    PHY::Geoms::TriMesh floor(floorMesh);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        PHY::Geoms::TriMeshDef mesh;
        mesh.VerticesVector = row.vertices;
        mesh.IndicesVector = row.indices;
        mesh.NormalsVector = row.normals;
        // A new capture for each row keeps the errors of earlier rows out of the count.
        TST::LogCapture capture;
        PHY::ActiveActor actor;
        auto* geom = new PHY::Geoms::TriMesh(mesh);
        actor.AddGeom(geom);
        // A refused mesh still leaves a geom that can be asked, collided and stepped; it just has
        // no triangles.
        EXPECT_EQ(geom->GetTriangleCount(), row.triangles);
        EXPECT_EQ(capture.Count("Triangle mesh refused: " + std::to_string(row.vertices.size()) +
                                    " vertex values, " + std::to_string(row.indices.size()) + " indices, " +
                                    std::to_string(row.normals.size()) + " normal values",
                                "ERROR", "Quarrow.PHY"),
                  row.refused ? 1 : 0);
        // Mesh against mesh, which ODE cannot do with a single triangle.
        PHY::ContactRecord records[8];
        // ODE writes its results a given number of bytes apart. With the size of ContactRecord as
        // the step it fills the geom part of each record in place, up to 8 of them.
        const int n = dCollide(geom->GetOdeGeom(), floor.GetOdeGeom(), 8, &records[0].contact.geom,
                               int(sizeof(PHY::ContactRecord)));
        // The single triangle lies in the floor's plane and must give contacts; meshes without
        // triangles give none.
        EXPECT_EQ(n > 0, row.triangles > 0);
        geom->PreStep();
    }
}

TEST_F(GeomTest, BadSizesBecomeZeroInsteadOfEndingTheProcess)
{
    // Has to come before the shapes, since the errors are logged by their constructors.
    TST::LogCapture capture;
    PHY::Geoms::Box box(-1.0f, 2.0f, std::numeric_limits<float>::quiet_NaN());
    // Each length is judged by itself: -1 and the NaN become 0, and the valid 2 is kept.
    ExpectNear(V3d(0, 2, 0), box.GetLengths());
    PHY::Geoms::Sphere sphere(-3.0f);
    EXPECT_EQ(sphere.GetRadius(), 0.0f);
    PHY::Geoms::CappedCylinder capsule(1.0f, -2.0f);
    EXPECT_EQ(capsule.GetLength(), 0.0f);
    EXPECT_EQ(capture.Count("Invalid box length -1: 0 used", "ERROR", "Quarrow.PHY"), 1);
    EXPECT_EQ(capture.Count("Invalid sphere radius -3: 0 used", "ERROR", "Quarrow.PHY"), 1);
    // A zero scale could not be undone: it is refused.
    box.SetMatrix(At(V3d(), 0.0f));
    // The scale of 1 from before is still there.
    EXPECT_EQ(box.GetScale(), V3d(1, 1, 1));
}

TEST_F(GeomTest, UnusablePlacementsAreRefusedWhole)
{
    PHY::ActiveActor actor;
    auto* box = new PHY::Geoms::Box(1, 1, 1);
    actor.AddGeom(box);
    // A valid placement first, so that there is something to keep when the next two are refused.
    box->SetMatrix(At(V3d(1, 2, 3)));
    TST::LogCapture capture;
    // The position (7, 7, 7) is usable and the zero right axis is not. Neither may be applied, or
    // the box would end up half moved.
    SPM::Mtx4x3 flat = At(V3d(7, 7, 7));
    flat.right = V3d();
    box->SetMatrix(flat);
    // The opposite case: a good rotation with an infinite position.
    SPM::Mtx4x3 undefined = At(V3d(std::numeric_limits<float>::infinity(), 0, 0));
    box->SetMatrix(undefined);
    SPM::Mtx4x3 m;
    box->GetMatrix(m);
    ExpectNear(V3d(1, 2, 3), m.pos);
    EXPECT_EQ(capture.Count("Geom '': placement without a usable rotation or position ignored", "ERROR"), 2);
}

TEST_F(GeomTest, PlaneHasNoPlacementAndNoBody)
{
    PHY::ActiveActor actor;
    auto* plane = new PHY::Geoms::Plane(0, 0, 0, 0); // ODE's own fallback normal
    plane->SetName("ground");
    TST::LogCapture capture;
    // An active actor puts its geoms on its body, but an ODE plane cannot have one. It is taken
    // into the actor without a body, and an error is logged.
    actor.AddGeom(plane);
    EXPECT_EQ(plane->GetBody(), nullptr);
    EXPECT_TRUE(capture.Contains("Geom 'ground' is not placeable: it stays static", "ERROR"));
    plane->SetMatrix(At(V3d(1, 2, 3)));
    plane->SetPosition(V3d(1, 2, 3));
    SPM::Mtx4x3 m;
    plane->GetMatrix(m);
    // Both calls above are ignored, as a plane is described by its equation and has no position to
    // set.
    EXPECT_EQ(m.pos, V3d());
    // Depth is positive behind the plane: with normal (1, 0, 0) through the origin, x = -1 lies 1
    // deep, and the two 5s do not matter.
    EXPECT_NEAR(plane->GetPointDepth(-1, 5, 5), 1.0f, 1e-5f); // behind the normal (1, 0, 0)
}

TEST_F(GeomTest, SpacesTakeAGeomOnceAndMoveIt)
{
    PHY::Geoms::Sphere sphere(1.0f);
    PHY::Space* const world = manager->GetSpace();
    sphere.AddToSpace(world);
    // Adding a geom to the space it is already in changes nothing; ODE itself does not accept a
    // geom that is still in a space.
    sphere.AddToSpace(world);
    EXPECT_EQ(dSpaceGetNumGeoms(world->GetOdeSpace()), 1);
    PHY::HashSpace other;
    // Adding to another space takes the geom out of the old one first, so callers need not do so.
    sphere.AddToSpace(&other);
    EXPECT_EQ(sphere.GetSpace(), &other);
    EXPECT_EQ(dSpaceGetNumGeoms(world->GetOdeSpace()), 0);
    sphere.RemoveFromSpace(world); // not in it: nothing
    EXPECT_EQ(sphere.GetSpace(), &other);
    // The space called other is declared after the sphere and so destroyed before it; the sphere
    // is out of it by then.
    sphere.RemoveFromSpace(&other);
    EXPECT_EQ(sphere.GetSpace(), nullptr);
}

TEST_F(GeomTest, TransformCarriesItsChild)
{
    PHY::Geoms::TransformDef definition;
    auto* rayDefinition = new PHY::Geoms::RayDef;
    rayDefinition->name = "beam";
    rayDefinition->Origin = V3d(0, 1, 0);
    rayDefinition->Direction = V3d(1, 0, 0);
    rayDefinition->Length = 5.0f;
    definition.SetGeomDefTransformed(rayDefinition);
    // The shift of the transform itself. It adds to the ray's origin (0, 1, 0) and to the
    // element's placement.
    definition.localMatrix.pos = V3d(10, 0, 0);

    PHY::Element element;
    auto* actor = new PHY::PassiveActor;
    element.AddActor(actor);
    auto* transform = static_cast<PHY::Geoms::Transform*>(definition.CreateGeom());
    transform->SetName("Transformbeam");
    transform->SetGeomDef(&definition);
    actor->AddGeom(transform);
    auto* ray = static_cast<PHY::Geoms::Ray*>(transform->GetChild());
    ASSERT_NE(ray, nullptr);
    EXPECT_EQ(ray->GetName(), "beam");
    EXPECT_EQ(ray->GetParentTransform(), transform);
    EXPECT_EQ(ray->GetGeomDef(), rayDefinition);
    // The child learns its element through the transform; it was never added to the actor by
    // itself.
    EXPECT_EQ(ray->GetElement(), &element);
    EXPECT_EQ(ray->GetMaterial(), rayDefinition->GetMaterial());
    // The transform answers with the material of its child, so contacts find the same one through
    // either geom.
    EXPECT_EQ(transform->GetMaterial(), rayDefinition->GetMaterial());

    element.SetSpace(manager->GetSpace());
    // A geom inside an ODE transform must not be in a space of its own. The call leaves the child
    // out and the transform where it is.
    ray->AddToSpace(manager->GetSpace());
    EXPECT_EQ(transform->GetSpace(), manager->GetSpace());
    EXPECT_EQ(ray->GetSpace(), nullptr);

    element.SetMatrix(At(V3d(0, 0, 5)));
    SPM::Mtx4x3 m;
    ray->GetMatrix(m);
    // Element, transform and ray add up: (0, 0, 5) + (10, 0, 0) + (0, 1, 0) = (10, 1, 5). The
    // ray's direction is the at axis of its matrix.
    ExpectNear(V3d(10, 1, 5), m.pos);
    ExpectNear(V3d(1, 0, 0), m.at);
    EXPECT_EQ(element.FindGeomByName("beam"), ray);

    transform->SetCategoryBits(3);
    EXPECT_EQ(dGeomGetCategoryBits(ray->GetOdeGeom()), 3u);
    PHY::ContactRecord record;
    // The contacts are given as a begin and an end pointer, here around one record. They land in
    // the child's list, which both geoms share, so clearing through the transform empties it for
    // the ray as well.
    transform->AddContacts(&record, &record + 1);
    EXPECT_EQ(ray->GetContacts().size(), 1u);
    EXPECT_EQ(&transform->GetContacts(), &ray->GetContacts());
    transform->ClearContacts();
    EXPECT_TRUE(ray->GetContacts().empty());
}

TEST_F(GeomTest, TransformOfAMeshGoesCleanly)
{
    const Square mesh;
    const std::size_t before = manager->GetGeoms().size();
    {
        PHY::Geoms::Transform transform;
        transform.SetChild(new PHY::Geoms::TriMesh(mesh));
        // The manager lists the transform and its child, hence 2 more.
        EXPECT_EQ(manager->GetGeoms().size(), before + 2);
    }
    // The transform owns its child, so both must leave the manager's list when the block ends.
    EXPECT_EQ(manager->GetGeoms().size(), before);
}

TEST_F(GeomTest, RayOriginAndDirectionChangeApart)
{
    PHY::Geoms::Ray ray(3.0f);
    ray.SetName("probe");
    // The direction is stored at length 1, so (0, 2, 0) reads back as (0, 1, 0) and does not alter
    // the ray's length.
    ray.SetDirection(V3d(0, 2, 0));
    ray.SetOrigin(V3d(1, 2, 3));
    ExpectNear(V3d(0, 1, 0), ray.GetDirection());
    ray.SetDirection(V3d(1, 0, 0));
    // ODE sets origin and direction in one call, so each setter has to hand the other value back
    // unchanged.
    ExpectNear(V3d(1, 2, 3), ray.GetOrigin());
    EXPECT_FLOAT_EQ(ray.GetLength(), 3.0f);
    EXPECT_EQ(ray.GetPointDepth(0, 0, 0), -1.0f);

    // A default ray definition has no direction: ODE's is kept.
    TST::LogCapture capture;
    PHY::Geoms::RayDef empty;
    // Unlike a bad placement, this is not refused whole: origin and length are taken from the
    // definition, and the zero direction alone is skipped, as it cannot be brought to length 1.
    ray.SetGeomDef(&empty);
    ExpectNear(V3d(1, 0, 0), ray.GetDirection());
    ExpectNear(V3d(), ray.GetOrigin());
    EXPECT_EQ(ray.GetLength(), 0.0f);
    EXPECT_TRUE(capture.Contains("Ray 'probe': direction (0, 0, 0) ignored", "ERROR"));
}

TEST_F(GeomTest, DebugDrawShowsShapesLabelsAndContacts)
{
    DPY::BatchRenderer* const renderer = DPY::BatchRenderer::GetInstance();
    PHY::Geoms::Box box(2, 2, 2);
    box.SetName("crate");
    box.SetCategoryBits(1);
    box.SetCollideBits(6);
    box.SetMatrix(At(V3d(0, 1, 0)));
    box.DebugDraw();
    // A box has 12 edges, drawn as lines of two vertices each.
    ASSERT_EQ(renderer->GetQueuedVertices().size(), 24u);
    EXPECT_EQ(renderer->GetQueuedVertices()[0].colour, 0xFFFFFFFFu);
    EXPECT_TRUE(renderer->GetTexts().empty());

    // Without this the 24 vertices of the first drawing would be counted again below.
    renderer->ClearRecorded();
    // No text was drawn before these flags were set; the three checked below come with them.
    renderer->SetDebugFlag(2, true);
    renderer->SetDebugFlag(4, true);
    renderer->SetDebugFlag(5, true);
    PHY::ContactRecord contact;
    contact.contact.geom.normal[1] = 1.0;
    contact.contact.geom.g1 = box.GetOdeGeom();
    box.AddContacts(&contact, &contact + 1);
    box.DebugDraw();
    // Circle (10 segments) and normal in red, then the box in white.
    ASSERT_EQ(renderer->GetQueuedVertices().size(), 20u + 2u + 24u);
    EXPECT_EQ(renderer->GetQueuedVertices()[0].colour, 0xFFFF0000u);
    // The circle takes vertices 0 to 19 and the normal 20 and 21. The last is its far end, 40
    // units from the contact along (0, 1, 0).
    ExpectNear(V3d(0, 40, 0), renderer->GetQueuedVertices()[21].position);
    const auto& texts = renderer->GetTexts();
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[0].text, "crate");
    // The two short labels are shifted 16 up and 16 down, which keeps them from covering each
    // other at the same point.
    EXPECT_EQ(texts[0].offset.y, 16.0f);
    EXPECT_EQ(texts[1].text, "");
    EXPECT_EQ(texts[1].offset.y, -16.0f);
    EXPECT_EQ(texts[2].text, "Geom : crate Category = 1 Collide = 6");
    // Labels stand at the geom's world position.
    ExpectNear(V3d(0, 1, 0), texts[2].position);

    renderer->ClearRecorded();
    const Square mesh;
    PHY::Geoms::TriMesh geom(mesh);
    renderer->SetDebugFlag(3, true);
    renderer->SetDebugFlag(2, false);
    geom.DebugDraw();
    // Each of the 2 triangles gives three edges, 6 vertices, and a line of 2 for its normal: 16 in
    // all.
    ASSERT_EQ(renderer->GetQueuedVertices().size(), 2u * (6u + 2u));
    EXPECT_EQ(renderer->GetQueuedVertices()[0].colour, 0xFFFF57FFu);
    // The renderer is shared, so it is released here to keep the flags set above from reaching
    // later tests.
    DPY::BatchRenderer::ReleaseInstance();
}
