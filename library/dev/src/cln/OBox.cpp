/*
 * Implements the oriented box on three values: half sizes, axes and a bounding sphere that also
 * holds the only copy of the center. The sphere's radius is computed from the half sizes alone, so
 * a new orientation does not require updating it.
 */
#include "library/dev/src/cln/OBox.h"

#include <cmath>
#include <limits>

#include "library/dev/src/cln/AABox.h"
#include "library/dev/src/cln/GeometricPairVisitor.h"

namespace CLN {

CLN_DEFINE_DISPATCH(OBox)

Volume_ABC* OBox::Clone() const
{
    return new OBox(*this);
}

Volume_ABC* OBox::CloneVolume() const
{
    OBox* const copy = new OBox;
    *copy = *this;
    return copy;
}

void OBox::GetAABB(SPM::V3d& min, SPM::V3d& max) const
{
    // Starting from the reversed extremes lets the first corner replace both bounds.
    const float big = std::numeric_limits<float>::max();
    min = SPM::V3d(big, big, big);
    max = SPM::V3d(-big, -big, -big);
    SPM::V3d corners[8];
    GetCorners(corners);
    for (const SPM::V3d& corner : corners) {
        min.Minimize(corner);
        max.Maximize(corner);
    }
}

bool OBox::Contains(const SPM::V3d& point) const
{
    const SPM::V3d d = point - GetCenter();
    // Projects the offset on each axis; points on the border count as inside, and the negated
    // comparison makes a NaN coordinate fail.
    for (int i = 0; i < 3; ++i)
        if (!(std::fabs(SPM::V3d::Dot(d, orientation.Row(i))) <= halfSize[i]))
            return false;
    return true;
}

void OBox::SetFromSizeOrientationAndCenter(const SPM::V3d& size, const SPM::Mtx3& newOrientation,
                                           const SPM::V3d& center)
{
    orientation = newOrientation;
    SetFromSizeAndCenter(size, center);
}

void OBox::SetFromSizeAndCenter(const SPM::V3d& size, const SPM::V3d& center)
{
    halfSize = size * 0.5f;
    boundingSphere.Set(center, GetBoxRadius(halfSize));
}

void OBox::GetCorners(SPM::V3d (&corners)[8]) const
{
    GetBoxCorners(GetCenter(), orientation.right * halfSize.x, orientation.up * halfSize.y,
                  orientation.at * halfSize.z, corners);
}

void OBox::GetFaceNormals(SPM::V3d (&normals)[6]) const
{
    // Callers that index this array depend on the order: opposite faces are 0 and 5, 1 and 3, 2
    // and 4.
    normals[0] = orientation.at;
    normals[1] = -orientation.right;
    normals[2] = -orientation.up;
    normals[3] = orientation.right;
    normals[4] = orientation.up;
    normals[5] = -orientation.at;
}

} // namespace CLN
