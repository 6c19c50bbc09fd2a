/*
 * Draws the geoms through the batch renderer for debugging. Each shape except the transform first
 * has the base draw its contacts and label, which depend on debug flags, then adds its own outline
 * if it has one. Outlines need only a renderer, not a flag. A transform draws nothing itself and
 * passes the call to its child.
 */
#include <string>

#include "library/dev/src/dpy/BatchRenderer.h"
#include "library/dev/src/phy/Geom.h"
#include "library/dev/src/phy/GeomDef.h"

namespace PHY {
namespace Geoms {

namespace {

// Debug categories of the batch renderer that the geoms test.
const int kLabels = 2;
const int kTriangleNormals = 3;
const int kContacts = 4;
const int kContactNames = 5;

// Debug drawing never creates the renderer: without one there is no display.
DPY::BatchRenderer* Renderer()
{
    return DPY::BatchRenderer::PeekInstance();
}

// A contact may name no geom on one side; its text is then empty.
std::string NameOf(const Geom* geom)
{
    return geom ? geom->GetName() : std::string();
}

} // namespace

void Geom::DrawContactsAndLabel() const
{
    DPY::BatchRenderer* const renderer = Renderer();
    if (!renderer || !geom)
        return;
    if (renderer->IsDebugFlagSet(kContacts)) {
        renderer->SetColour(0xFFFF0000u);
        // The read is virtual and also turns contacts still pending into records.
        for (const ContactRecord& contact : GetContacts()) {
            const SPM::V3d position = contact.GetPosition();
            const SPM::V3d normal = contact.GetNormal();
            renderer->AddCircle(position, normal, 30.0f);
            renderer->AddVector(position, normal * 10.0f);
            if (renderer->IsDebugFlagSet(kContactNames)) {
                // The two names share one position, so they are offset by 16 in opposite
                // directions to keep them apart.
                renderer->AddTextAtWorldPosition(position, NameOf(contact.GetGeom1()), SPM::V2d(0.0f, 16.0f));
                renderer->AddTextAtWorldPosition(position, NameOf(contact.GetGeom2()), SPM::V2d(0.0f, -16.0f));
            }
        }
    }
    // A transform's ODE geom gets no label here; its child carries one.
    if (renderer->IsDebugFlagSet(kLabels) && dGeomGetClass(geom) != dGeomTransformClass) {
        SPM::Mtx4x3 m;
        GetMatrix(m);
        // The bits are printed as signed numbers, so a mask with all 32 bits set reads -1, like
        // the default in the definitions.
        renderer->AddTextAtWorldPosition(m.pos, "Geom : " + name + " Category = " +
                                                    std::to_string(int32_t(dGeomGetCategoryBits(geom))) +
                                                    " Collide = " + std::to_string(int32_t(dGeomGetCollideBits(geom))));
    }
}

void Geom::DebugDraw()
{
    DrawContactsAndLabel();
}

void Box::DebugDraw()
{
    DrawContactsAndLabel();
    if (DPY::BatchRenderer* const renderer = Renderer()) {
        SPM::Mtx4x3 m;
        GetMatrix(m);
        renderer->SetColour(0xFFFFFFFFu);
        // Half lengths are passed: a box of 2 by 4 by 6 gives (1, 2, 3).
        renderer->AddOrientedBox(GetLengths() * 0.5f, m);
    }
}

void Sphere::DebugDraw()
{
    DrawContactsAndLabel();
    if (DPY::BatchRenderer* const renderer = Renderer()) {
        SPM::Mtx4x3 m;
        GetMatrix(m);
        renderer->SetColour(0xFF0000FFu);
        renderer->AddSphere(m.pos, GetRadius());
    }
}

void CappedCylinder::DebugDraw()
{
    DrawContactsAndLabel();
    if (DPY::BatchRenderer* const renderer = Renderer()) {
        SPM::Mtx4x3 m;
        GetMatrix(m);
        renderer->SetColour(0xFFFFFF57u);
        renderer->AddCapsule(m, GetRadius(), GetLength());
    }
}

void Plane::DebugDraw()
{
    // A plane is unbounded and gets no outline. Its label sits at the origin, since its matrix is
    // the identity.
    DrawContactsAndLabel();
}

void Ray::DebugDraw()
{
    DrawContactsAndLabel();
    if (DPY::BatchRenderer* const renderer = Renderer()) {
        SPM::Mtx4x3 m;
        GetMatrix(m);
        renderer->SetColour(0xFFFF8A00u);
        // GetMatrix turns the Z axis onto the ray's direction, so the end point lies along m.at.
        renderer->AddLine(m.pos, m.pos + m.at * GetLength());
    }
}

void Transform::DebugDraw()
{
    if (child)
        child->DebugDraw();
}

void TriMesh::DebugDraw()
{
    DrawContactsAndLabel();
    DPY::BatchRenderer* const renderer = Renderer();
    if (!renderer)
        return;
    const bool drawNormals = renderer->IsDebugFlagSet(kTriangleNormals);
    const SYS::PointerFreeVector<double>& normals = meshDefinition->NormalsVector;
    // The count is the definition's, so filler triangles added for ODE are not drawn.
    for (int i = 0; i < triangleCount; ++i) {
        // ODE hands the corners out already placed in the world.
        SPM::V3d c[3];
        GetTriangle(i, c);
        renderer->SetColour(0xFFFF57FFu);
        renderer->AddTriangle(c[0], c[1], c[2]);
        // Triangle i uses values 3i to 3i + 2, so triangle 1 needs at least 6 values. A mesh
        // without normals skips this.
        if (drawNormals && normals.size() >= std::size_t(3 * i + 3)) {
            const SPM::V3d normal{float(normals[3 * i]), float(normals[3 * i + 1]), float(normals[3 * i + 2])};
            // The normal starts at the centroid, the mean of the three corners.
            renderer->AddVector((c[0] + c[1] + c[2]) / 3.0f, normal * 10.0f);
        }
    }
}

} // namespace Geoms
} // namespace PHY
