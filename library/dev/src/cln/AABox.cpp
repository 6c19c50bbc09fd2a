/*
 * Keeps an axis-aligned box as a half size plus a bounding sphere whose center doubles as the box
 * center. The min/max and full-size setters reduce to the half-size one, which writes both fields,
 * and the queries derive bounds and corners from them on demand.
 */
#include "library/dev/src/cln/AABox.h"

#include "library/dev/src/cln/GeometricPairVisitor.h"

namespace CLN {

void GetBoxCorners(const SPM::V3d& center, const SPM::V3d& e0, const SPM::V3d& e1, const SPM::V3d& e2,
                   SPM::V3d (&corners)[8])
{
    // Sum and difference cover the sign pairs of e0 and e1, so entries 0 to 3 walk around the
    // face: (-, -), (-, +), (+, +), (+, -). Entry i + 4 is the same corner on the -e2 side.
    const SPM::V3d sum = e0 + e1;
    const SPM::V3d difference = e0 - e1;
    const SPM::V3d top = center + e2;
    const SPM::V3d bottom = center - e2;
    corners[0] = top - sum;
    corners[1] = top - difference;
    corners[2] = top + sum;
    corners[3] = top + difference;
    corners[4] = bottom - sum;
    corners[5] = bottom - difference;
    corners[6] = bottom + sum;
    corners[7] = bottom + difference;
}

void GetBoxCorners(const SPM::V3d (&corners)[8], const SPM::V3d& translation, SPM::V3d (&moved)[8])
{
    for (int i = 0; i < 8; ++i)
        moved[i] = corners[i] + translation;
}

float GetBoxRadius(const SPM::V3d& halfSize)
{
    return halfSize.GetLength();
}

CLN_DEFINE_DISPATCH(AABox)

Volume_ABC* AABox::Clone() const
{
    return new AABox(*this);
}

Volume_ABC* AABox::CloneVolume() const
{
    AABox* const copy = new AABox;
    *copy = *this;
    return copy;
}

void AABox::GetAABB(SPM::V3d& min, SPM::V3d& max) const
{
    const SPM::V3d& center = GetCenter();
    min = center - halfSize;
    max = center + halfSize;
}

bool AABox::Contains(const SPM::V3d& point) const
{
    // A negative half size puts min above max, and then no point passes.
    SPM::V3d min, max;
    GetAABB(min, max);
    return min.x <= point.x && point.x <= max.x && min.y <= point.y && point.y <= max.y && min.z <= point.z &&
           point.z <= max.z;
}

void AABox::SetFromSizeAndCenter(const SPM::V3d& size, const SPM::V3d& center)
{
    SetFromHalfSizeAndCenter(size * 0.5f, center);
}

void AABox::SetFromMinMax(const SPM::V3d& min, const SPM::V3d& max)
{
    // Min 2 and max 10 give half 4 and center 6; swapped ends give half -4 and the same center.
    const SPM::V3d half = (max - min) * 0.5f;
    SetFromHalfSizeAndCenter(half, min + half);
}

void AABox::SetFromHalfSizeAndCenter(const SPM::V3d& half, const SPM::V3d& center)
{
    // Both fields must change together, or sphere tests and corner tests would describe different
    // boxes.
    halfSize = half;
    boundingSphere.Set(center, GetBoxRadius(half));
}

void AABox::GetCorners(SPM::V3d (&corners)[8]) const
{
    GetBoxCorners(GetCenter(), SPM::V3d(halfSize.x, 0.0f, 0.0f), SPM::V3d(0.0f, halfSize.y, 0.0f),
                  SPM::V3d(0.0f, 0.0f, halfSize.z), corners);
}

const SPM::V3d (&AABox::GetFaceNormals())[6]
{
    // Opposite faces are entries 0 and 5, 1 and 3, 2 and 4.
    static const SPM::V3d normals[6] = {SPM::V3d(0.0f, 0.0f, 1.0f),  SPM::V3d(-1.0f, 0.0f, 0.0f),
                                        SPM::V3d(0.0f, -1.0f, 0.0f), SPM::V3d(1.0f, 0.0f, 0.0f),
                                        SPM::V3d(0.0f, 1.0f, 0.0f),  SPM::V3d(0.0f, 0.0f, -1.0f)};
    return normals;
}

} // namespace CLN
