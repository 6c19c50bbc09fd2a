#pragma once

#include "library/dev/src/cln/Sphere.h"

namespace CLN {

// The eight corners of a box: e0, e1 and e2 are its axes already scaled by
// their half sizes. The four on the +e2 side come first.
void GetBoxCorners(const SPM::V3d& center, const SPM::V3d& e0, const SPM::V3d& e1, const SPM::V3d& e2,
                   SPM::V3d (&corners)[8]);
// A corner set moved by one vector.
void GetBoxCorners(const SPM::V3d (&corners)[8], const SPM::V3d& translation, SPM::V3d (&moved)[8]);

// An axis-aligned box. Sizes are stored as given, negative ones included.
class AABox : public Volume_ABC
{
public:
    AABox() = default;

    CLN_DECLARE_DISPATCH()

    Volume_ABC* Clone() const override;
    Volume_ABC* CloneVolume() const override;
    const SPM::V3d& GetCenter() const override { return boundingSphere.GetCenter(); }
    const Sphere& GetBoundingSphere() const override { return boundingSphere; }
    void GetAABB(SPM::V3d& min, SPM::V3d& max) const override;
    bool Contains(const SPM::V3d& point) const override;

    void SetFromSizeAndCenter(const SPM::V3d& size, const SPM::V3d& center);
    void SetFromMinMax(const SPM::V3d& min, const SPM::V3d& max);
    void SetFromHalfSizeAndCenter(const SPM::V3d& halfSize, const SPM::V3d& center);

    const SPM::V3d& GetHalfSize() const { return halfSize; }
    void GetCorners(SPM::V3d (&corners)[8]) const;
    // +Z, -X, -Y, +X, +Y, -Z.
    static const SPM::V3d (&GetFaceNormals())[6];

private:
    friend class boost::serialization::access;
    template <class Archive>
    void serialize(Archive& archive, unsigned version);

    Sphere boundingSphere;
    SPM::V3d halfSize;
};

// The bounding radius of a box: its half-size length, 0 below 0.01.
float GetBoxRadius(const SPM::V3d& halfSize);

} // namespace CLN
