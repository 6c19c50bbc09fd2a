/*
 * Supplies the default bounds queries of a volume, using its bounding sphere.
 */
#include "library/dev/src/cln/GeometricObject.h"

#include "library/dev/src/cln/Sphere.h"

namespace CLN {

void Volume_ABC::GetAABB(SPM::V3d& min, SPM::V3d& max) const
{
    GetBoundingSphere().GetAABB(min, max);
}

// Compares bounds only, so true does not prove that the shapes themselves nest.
bool Volume_ABC::IsInside(const Volume_ABC& other) const
{
    SPM::V3d a, b, c, d;
    GetAABB(a, b);
    other.GetAABB(c, d);
    return a.x >= c.x && a.y >= c.y && a.z >= c.z && b.x <= d.x && b.y <= d.y && b.z <= d.z;
}

} // namespace CLN
