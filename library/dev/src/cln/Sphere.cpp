/*
 * Builds, copies and queries a bounding sphere. Construction goes through Set and SetRadius, so
 * the square radius that Contains compares with matches the radius.
 */
#include "library/dev/src/cln/Sphere.h"

#include "library/dev/src/cln/GeometricPairVisitor.h"

namespace CLN {

Sphere::Sphere(const SPM::V3d& center, float radius)
{
    Set(center, radius);
}

CLN_DEFINE_DISPATCH(Sphere)

Volume_ABC* Sphere::Clone() const
{
    return new Sphere(*this);
}

Volume_ABC* Sphere::CloneVolume() const
{
    Sphere* const copy = new Sphere;
    *copy = *this;
    return copy;
}

void Sphere::GetAABB(SPM::V3d& min, SPM::V3d& max) const
{
    const SPM::V3d extent(radius, radius, radius);
    min = center - extent;
    max = center + extent;
}

bool Sphere::Contains(const SPM::V3d& point) const
{
    // A point on the surface counts: radius 2 accepts squared distances up to 4.
    return squareRadius >= SPM::V3d::SquaredDistance(point, center);
}

void Sphere::Set(const SPM::V3d& newCenter, float newRadius)
{
    center = newCenter;
    SetRadius(newRadius);
}

} // namespace CLN
