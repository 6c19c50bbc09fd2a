/*
 * Turns shape definitions into runtime geoms and manages what the definitions own. Each CreateGeom
 * allocates a new geom for the caller; a transform definition also builds the geom of the
 * definition it wraps. Materials are shared by reference count, and a mesh definition can check
 * its arrays before ODE reads them.
 */
#include "library/dev/src/phy/GeomDef.h"

#include <limits>

#include "library/dev/src/phy/Geom.h"
#include "library/dev/src/phy/MaterialDef.h"

namespace PHY {
namespace Geoms {

GeomDef::GeomDef() : MaterialDef(new PHY::MaterialDef)
{
    MaterialDef->AddReference();
}

GeomDef::~GeomDef()
{
    PHY::MaterialDef::Release(MaterialDef);
    MaterialDef = nullptr;
}

void GeomDef::SetMaterial(PHY::MaterialDef* material)
{
    // Without this test, setting the same material again could release its last reference and then
    // use the deleted object.
    if (material == MaterialDef)
        return;
    PHY::MaterialDef::Release(MaterialDef);
    MaterialDef = material;
    PHY::MaterialDef::Reference(MaterialDef);
}

Geom* RayDef::CreateGeom() const
{
    // Only the length goes in here; the origin and direction reach the ray through
    // Ray::SetGeomDef.
    return new Ray(Length);
}

Geom* BoxDef::CreateGeom() const
{
    return new Box(Size.x, Size.y, Size.z);
}

Geom* CapsuleDef::CreateGeom() const
{
    return new CappedCylinder(Rayon_, Length_);
}

Geom* PlaneDef::CreateGeom() const
{
    return new Plane(Normal.x, Normal.y, Normal.z, Distance);
}

Geom* SphereDef::CreateGeom() const
{
    return new Sphere(Radius);
}

TransformDef::~TransformDef()
{
    delete GeomDefTransformed;
    GeomDefTransformed = nullptr;
    for (GeomDef* replaced : replacedDefinitions)
        delete replaced;
    replacedDefinitions.clear();
}

void TransformDef::SetGeomDefTransformed(GeomDef* child)
{
    if (child == GeomDefTransformed)
        return;
    if (GeomDefTransformed)
        replacedDefinitions.push_back(GeomDefTransformed);
    GeomDefTransformed = child;
}

Geom* TransformDef::CreateGeom() const
{
    Transform* const transform = new Transform;
    if (GeomDefTransformed) {
        Geom* const child = GeomDefTransformed->CreateGeom();
        child->SetName(GeomDefTransformed->name);
        // The transform takes ownership of the child, so the caller has a single geom to delete.
        transform->SetChild(child);
    }
    return transform;
}

TriMeshDef::~TriMeshDef()
{
    for (PHY::MaterialDef* material : MaterialsVector)
        PHY::MaterialDef::Release(material);
    MaterialsVector.clear();
}

bool TriMeshDef::IsValidMesh() const
{
    // TriMesh narrows these sizes to int, so larger arrays are refused.
    const std::size_t limit = std::size_t(std::numeric_limits<int>::max());
    if (VerticesVector.size() % 3 != 0 || IndicesVector.size() % 3 != 0 || VerticesVector.size() > limit ||
        IndicesVector.size() > limit)
        return false;
    if (!NormalsVector.empty() && NormalsVector.size() != IndicesVector.size())
        return false;
    // Twelve vertex values make 4 vertices, so index 3 passes and 4 is refused. Empty arrays pass
    // as a valid mesh of no triangles.
    const int64_t vertexCount = int64_t(VerticesVector.size() / 3);
    for (const int32_t index : IndicesVector)
        if (index < 0 || index >= vertexCount)
            return false;
    return true;
}

Geom* TriMeshDef::CreateGeom() const
{
    return new TriMesh(*this);
}

} // namespace Geoms
} // namespace PHY
