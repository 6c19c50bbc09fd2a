/*
 * Implements each kind of geom on top of its ODE counterpart. Sizes, ray placement and mesh
 * triangles are read back from ODE instead of being cached, so the ODE geom holds the current,
 * scaled shape. Constructors create the ODE geom outside any space and hand it to the base through
 * SetOdeGeom. A transform forwards contacts, material and collision bits to its single child,
 * whose ODE geom belongs to the transform's. A mesh must keep its triangle data alive until its
 * ODE geom is gone.
 */
#include <cmath>

#include "library/dev/src/phy/Geom.h"
#include "library/dev/src/phy/GeomDef.h"
#include "library/dev/src/phy/OdeMath.h"
#include "library/dev/src/phy/PhyLog.h"
#include "library/dev/src/phy/PhysicManager.h"
#include "library/dev/src/spm/Quat.h"
#include "library/dev/src/sys/Log.h"

namespace PHY {
namespace Geoms {

namespace {

// ODE ends the process on a negative or undefined size.
dReal CheckedLength(double value, const char* what)
{
    // NaN fails the finite test, so it becomes 0 just as -2 or infinity does; 0 itself is
    // accepted.
    if (std::isfinite(value) && value >= 0.0)
        return value;
    SYS_LOG_ERROR(logger, "Geom", "Invalid %s %g: 0 used", what, value);
    return 0.0;
}

} // namespace

// ODE 0.16 marks its transform geoms deprecated in favour of geom offsets;
// the transform geoms are what the definitions describe, so they stay.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

Box::Box(float lx, float ly, float lz)
{
    SetOdeGeom(dCreateBox(nullptr, CheckedLength(lx, "box length"), CheckedLength(ly, "box length"),
                          CheckedLength(lz, "box length")));
}

float Box::GetPointDepth(float x, float y, float z) const
{
    return float(dGeomBoxPointDepth(geom, x, y, z));
}

SPM::V3d Box::GetLengths() const
{
    dVector3 lengths;
    dGeomBoxGetLengths(geom, lengths);
    return V3dFromOde(lengths);
}

// Replaces the size ODE holds, scale included: a later RemoveScale divides these lengths by the
// current scale.
void Box::SetLengths(const SPM::V3d& lengths)
{
    dGeomBoxSetLengths(geom, CheckedLength(lengths.x, "box length"), CheckedLength(lengths.y, "box length"),
                       CheckedLength(lengths.z, "box length"));
}

// Undoes ApplyScale, so the scale field must still hold the value that was applied, with no zero
// component.
void Box::RemoveScale()
{
    dVector3 l;
    dGeomBoxGetLengths(geom, l);
    dGeomBoxSetLengths(geom, l[0] / scale.x, l[1] / scale.y, l[2] / scale.z);
}

// Multiplies the size ODE holds now, so applying twice compounds. Lengths (2, 2, 2) with scale (3,
// 1, 1) become (6, 2, 2), and RemoveScale brings back (2, 2, 2).
void Box::ApplyScale()
{
    dVector3 l;
    dGeomBoxGetLengths(geom, l);
    dGeomBoxSetLengths(geom, l[0] * scale.x, l[1] * scale.y, l[2] * scale.z);
}

Sphere::Sphere(float radius)
{
    SetOdeGeom(dCreateSphere(nullptr, CheckedLength(radius, "sphere radius")));
}

float Sphere::GetPointDepth(float x, float y, float z) const
{
    return float(dGeomSpherePointDepth(geom, x, y, z));
}

float Sphere::GetRadius() const
{
    return float(dGeomSphereGetRadius(geom));
}

void Sphere::SetRadius(float radius)
{
    dGeomSphereSetRadius(geom, CheckedLength(radius, "sphere radius"));
}

void Sphere::RemoveScale()
{
    dGeomSphereSetRadius(geom, dGeomSphereGetRadius(geom) / scale.x);
}

// A sphere has one radius, so only the x scale counts: radius 1 with scale (2, 5, 5) becomes 2.
void Sphere::ApplyScale()
{
    dGeomSphereSetRadius(geom, dGeomSphereGetRadius(geom) * scale.x);
}

CappedCylinder::CappedCylinder(float radius, float length)
{
    // ODE's capsule length leaves out the round caps: radius 1 and length 4 span 6 from end to
    // end.
    SetOdeGeom(dCreateCapsule(nullptr, CheckedLength(radius, "capsule radius"), CheckedLength(length, "capsule length")));
}

float CappedCylinder::GetPointDepth(float x, float y, float z) const
{
    return float(dGeomCapsulePointDepth(geom, x, y, z));
}

float CappedCylinder::GetRadius() const
{
    dReal radius, length;
    dGeomCapsuleGetParams(geom, &radius, &length);
    return float(radius);
}

float CappedCylinder::GetLength() const
{
    dReal radius, length;
    dGeomCapsuleGetParams(geom, &radius, &length);
    return float(length);
}

void CappedCylinder::SetRadius(float radius)
{
    dReal oldRadius, length;
    dGeomCapsuleGetParams(geom, &oldRadius, &length);
    // ODE sets both parameters together, so the length just read is written back unchanged.
    dGeomCapsuleSetParams(geom, CheckedLength(radius, "capsule radius"), length);
}

void CappedCylinder::SetLength(float length)
{
    dReal radius, oldLength;
    dGeomCapsuleGetParams(geom, &radius, &oldLength);
    dGeomCapsuleSetParams(geom, radius, CheckedLength(length, "capsule length"));
}

void CappedCylinder::RemoveScale()
{
    dReal radius, length;
    dGeomCapsuleGetParams(geom, &radius, &length);
    dGeomCapsuleSetParams(geom, radius / scale.x, length / scale.z);
}

// The axis is Z, so z scales the length and x the radius; the y scale has no effect.
void CappedCylinder::ApplyScale()
{
    dReal radius, length;
    dGeomCapsuleGetParams(geom, &radius, &length);
    dGeomCapsuleSetParams(geom, radius * scale.x, length * scale.z);
}

Plane::Plane(float a, float b, float c, float d)
{
    if (!std::isfinite(a) || !std::isfinite(b) || !std::isfinite(c) || !std::isfinite(d)) {
        SYS_LOG_ERROR(logger, "Geom", "Invalid plane (%g, %g, %g, %g): the zero plane used", double(a), double(b),
                      double(c), double(d));
        // One bad coefficient discards all four, so no half-valid plane reaches ODE.
        a = b = c = d = 0.0f;
    }
    SetOdeGeom(dCreatePlane(nullptr, a, b, c, d));
}

void Plane::GetMatrix(SPM::Mtx4x3& out) const
{
    out = SPM::Mtx4x3::Identity();
}

// Does nothing because ODE planes cannot be given a position or rotation.
void Plane::SetMatrix(const SPM::Mtx4x3& /*m*/) {}

float Plane::GetPointDepth(float x, float y, float z) const
{
    return float(dGeomPlanePointDepth(geom, x, y, z));
}

Ray::Ray(float length)
{
    SetOdeGeom(dCreateRay(nullptr, std::isfinite(length) ? length : 0.0f));
}

void Ray::SetGeomDef(const GeomDef* value)
{
    // The base stores the definition first. A null definition or one of another kind then leaves
    // the ray's placement and length as they were.
    Geom::SetGeomDef(value);
    if (const RayDef* const ray = dynamic_cast<const RayDef*>(value)) {
        SetOrigin(ray->Origin);
        SetDirection(ray->Direction);
        SetLength(ray->Length);
    }
}

// Builds the matrix from the ray's origin and direction; the roll about the direction carries no
// meaning.
void Ray::GetMatrix(SPM::Mtx4x3& out) const
{
    SPM::Quat rotation;
    rotation.SetFromTwoVectors(SPM::V3d(0.0f, 0.0f, 1.0f), GetDirection());
    out = SPM::Mtx4x3(rotation.GetMatrix(), GetOrigin());
    if (parentTransform) {
        SPM::Mtx4x3 parent;
        parentTransform->GetMatrix(parent);
        // The ray's own placement comes first and the parent's second: origin (1, 0, 0) under an
        // unrotated parent at (0, 5, 0) ends at (1, 5, 0).
        out = out * parent;
    }
}

float Ray::GetPointDepth(float /*x*/, float /*y*/, float /*z*/) const
{
    // ODE depths are positive inside a shape and negative outside. A ray has no volume, so each
    // point counts as outside.
    return -1.0f;
}

void Ray::SetOrigin(const SPM::V3d& origin)
{
    if (!origin.IsFinite())
        return;
    dVector3 start, direction;
    dGeomRayGet(geom, start, direction);
    // dGeomRaySet takes origin and direction together, so the current direction is passed back.
    // The length is not affected.
    dGeomRaySet(geom, origin.x, origin.y, origin.z, direction[0], direction[1], direction[2]);
}

void Ray::SetDirection(const SPM::V3d& direction)
{
    // ODE normalises the direction and ends the process when it cannot.
    if (!IsUsableDirection(direction)) {
        SYS_LOG_ERROR(logger, "Geom", "Ray '%s': direction (%g, %g, %g) ignored", name.c_str(), double(direction.x),
                      double(direction.y), double(direction.z));
        return;
    }
    dVector3 start, oldDirection;
    dGeomRayGet(geom, start, oldDirection);
    dGeomRaySet(geom, start[0], start[1], start[2], direction.x, direction.y, direction.z);
}

SPM::V3d Ray::GetOrigin() const
{
    dVector3 start, direction;
    dGeomRayGet(geom, start, direction);
    return V3dFromOde(start);
}

SPM::V3d Ray::GetDirection() const
{
    dVector3 start, direction;
    dGeomRayGet(geom, start, direction);
    return V3dFromOde(direction);
}

float Ray::GetLength() const
{
    return float(dGeomRayGetLength(geom));
}

void Ray::SetLength(float length)
{
    if (std::isfinite(length))
        dGeomRaySetLength(geom, length);
}

Transform::Transform()
{
    SetOdeGeom(dCreateGeomTransform(nullptr));
    // With cleanup on, destroying this ODE geom or replacing its child also destroys the child's
    // ODE geom.
    dGeomTransformSetCleanup(geom, 1);
}

Transform::~Transform()
{
    if (child) {
        // With cleanup on, letting go of the child destroys its ODE geom,
        // before the child's own data (a mesh's triangles) goes.
        if (geom)
            dGeomTransformSetGeom(geom, nullptr);
        // The handle is dead by now; clearing it keeps the child's destructor from using it.
        child->geom = nullptr;
        delete child;
        child = nullptr;
    }
}

void Transform::SetChild(Geom* value)
{
    // A transform takes one child for its lifetime. A second child, a null or a geom without an
    // ODE geom is ignored, and ownership then stays with the caller.
    if (child || !value || !value->geom)
        return;
    if (const dSpaceID space = dGeomGetSpace(value->geom))
        dSpaceRemove(space, value->geom);
    // A plane is not placeable and cannot be on a body, so ODE must not be asked to detach it.
    if (value->IsPlaceable())
        dGeomSetBody(value->geom, nullptr);
    child = value;
    child->parentTransform = this;
    // The parent link has to be set first, because the child finds its actor, and so its element,
    // through it.
    child->RefreshElement();
    dGeomTransformSetGeom(geom, child->geom);
}

void Transform::RefreshElement()
{
    Geom::RefreshElement();
    if (child)
        child->RefreshElement();
}

void Transform::ClearContacts()
{
    if (child)
        child->ClearContacts();
    // Contacts added before there was a child are held by the transform itself, so both lists are
    // cleared.
    Geom::ClearContacts();
}

const std::vector<ContactRecord>& Transform::GetContacts() const
{
    // Reads from where AddContacts and RecordContacts store: the child when there is one.
    return child ? child->GetContacts() : Geom::GetContacts();
}

void Transform::AddContacts(const ContactRecord* first, const ContactRecord* last)
{
    if (child)
        child->AddContacts(first, last);
    else
        Geom::AddContacts(first, last);
}

void Transform::RecordContacts(const ContactRecord* first, int count)
{
    if (child)
        child->RecordContacts(first, count);
    else
        Geom::RecordContacts(first, count);
}

void Transform::SetGeomDef(const GeomDef* value)
{
    if (child && value)
        child->SetGeomDef(value->GetChild());
    Geom::SetGeomDef(value);
}

MaterialDef* Transform::GetMaterial() const
{
    // The material of the wrapped shape counts, not the one on the transform's own definition.
    return child ? child->GetMaterial() : nullptr;
}

float Transform::GetPointDepth(float /*x*/, float /*y*/, float /*z*/) const
{
    return -1.0f;
}

void Transform::SetCategoryBits(uint32_t bits)
{
    // The transform and its child keep the same bits; SetCollideBits does likewise.
    Geom::SetCategoryBits(bits);
    if (child)
        child->SetCategoryBits(bits);
}

void Transform::SetCollideBits(uint32_t bits)
{
    Geom::SetCollideBits(bits);
    if (child)
        child->SetCollideBits(bits);
}

#pragma GCC diagnostic pop

TriMesh::TriMesh(const TriMeshDef& mesh) : meshDefinition(&mesh)
{
    const double* vertices = mesh.VerticesVector.data();
    const int32_t* indices = mesh.IndicesVector.data();
    const double* normals = mesh.NormalsVector.empty() ? nullptr : mesh.NormalsVector.data();
    // These narrowed counts are relied on only once the mesh has proved valid.
    int vertexCount = int(mesh.VerticesVector.size() / 3);
    int indexCount = int(mesh.IndicesVector.size());

    const bool valid = mesh.IsValidMesh();
    if (!valid)
        SYS_LOG_ERROR(logger, "MGeomTrimesh", "Triangle mesh refused: %zu vertex values, %zu indices, %zu normal values",
                      mesh.VerticesVector.size(), mesh.IndicesVector.size(), mesh.NormalsVector.size());
    // A refused mesh counts as empty, so it still gets an ODE geom but has no triangles to report.
    triangleCount = valid ? indexCount / 3 : 0;
    // ODE refuses to build an empty mesh, and its mesh-mesh test fails on a
    // single triangle: degenerate triangles, which touch nothing, fill up.
    if (triangleCount < 2) {
        if (triangleCount == 0)
            ownVertices.assign(3, 0.0);
        else
            ownIndices.assign(mesh.IndicesVector.begin(), mesh.IndicesVector.end());
        // One triangle (0, 1, 2) becomes 0, 1, 2, 0, 0, 0, the second triangle being a single
        // point. An empty mesh gets six zeros, all naming the one vertex at the origin.
        // triangleCount is left alone, so the fillers stay hidden from callers.
        ownIndices.resize(6, 0);
        if (normals)
            ownNormals.assign(mesh.NormalsVector.begin(), mesh.NormalsVector.end());
        ownNormals.resize(6, 0.0);
        if (triangleCount == 0) {
            vertices = ownVertices.data();
            vertexCount = 1;
        }
        indices = ownIndices.data();
        indexCount = 6;
        normals = normals ? ownNormals.data() : nullptr;
    }
    data = dGeomTriMeshDataCreate();
    // ODE keeps these pointers instead of copying the arrays, which is why the replacement arrays
    // are members and not locals.
    dGeomTriMeshDataBuildDouble1(data, vertices, 3 * sizeof(double), vertexCount, indices, indexCount,
                                 3 * sizeof(int32_t), normals);
    SetOdeGeom(dCreateTriMesh(nullptr, data, nullptr, nullptr, nullptr));
    if (manager)
        manager->AddPreStepGeom(this);
}

TriMesh::~TriMesh()
{
    if (PhysicManager* const live = PhysicManager::PeekInstance())
        live->RemovePreStepGeom(this);
    // Under a parent transform the ODE geom is the transform's to destroy. Otherwise it goes here,
    // before the triangle data it refers to.
    if (!parentTransform)
        Geom::DestroyOdeGeom();
    if (data)
        dGeomTriMeshDataDestroy(data);
    data = nullptr;
}

// Frees the data after the geom that uses it and nulls the pointer, so the destructor does not
// free it again.
void TriMesh::DestroyOdeGeom()
{
    Geom::DestroyOdeGeom();
    if (data)
        dGeomTriMeshDataDestroy(data);
    data = nullptr;
}

// Gives ODE the mesh's current pose as its previous one, for use by the mesh collision tests once
// the step has moved it.
void TriMesh::PreStep()
{
    if (!geom)
        return;
    const dReal* r = dGeomGetRotation(geom);
    const dReal* p = dGeomGetPosition(geom);
    dMatrix4 last;
    for (int row = 0; row < 3; ++row) {
        // Transposes the rotation: ODE stores rows of four with the translation apart, while this
        // matrix keeps the translation in its last row. Element r[1] goes to last[4].
        for (int column = 0; column < 3; ++column)
            last[row * 4 + column] = r[column * 4 + row];
        last[row * 4 + 3] = 0.0;
    }
    last[12] = p[0];
    last[13] = p[1];
    last[14] = p[2];
    last[15] = 1.0;
    dGeomTriMeshSetLastTransform(geom, last);
}

float TriMesh::GetPointDepth(float /*x*/, float /*y*/, float /*z*/) const
{
    return -1.0f;
}

void TriMesh::ValidateScale()
{
    SYS_LOG_ERROR(logger, "MGeomTrimesh", "No scale support on TriMesh");
}

void TriMesh::GetTriangle(int index, SPM::V3d (&corners)[3]) const
{
    corners[0] = corners[1] = corners[2] = SPM::V3d();
    // Bounded by the definition's count: index 1 of a one-triangle mesh gives zero corners
    // although ODE holds a filler there.
    if (!geom || index < 0 || index >= triangleCount)
        return;
    dVector3 v0, v1, v2;
    dGeomTriMeshGetTriangle(geom, index, &v0, &v1, &v2);
    corners[0] = V3dFromOde(v0);
    corners[1] = V3dFromOde(v1);
    corners[2] = V3dFromOde(v2);
}

SPM::V3d TriMesh::GetTriangleNormal(int index) const
{
    SPM::V3d c[3];
    GetTriangle(index, c);
    // Computed from the world corners, not the definition's normals, so it follows the mesh's
    // rotation and the winding. Corners (0, 0, 0), (1, 0, 0), (0, 1, 0) give (0, 0, 1).
    return SPM::V3d::Cross(c[1] - c[0], c[2] - c[0]).GetNormalized();
}

} // namespace Geoms
} // namespace PHY
