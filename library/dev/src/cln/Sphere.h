/*
 * A bounding volume held as center and radius, with the square radius kept beside them so that
 * containment needs no square root. Both copy methods return a new heap object that the caller
 * must delete.
 */
#pragma once

#include "library/dev/src/cln/GeometricObject.h"

namespace CLN {

class Sphere : public Volume_ABC
{
public:
    Sphere() = default;
    Sphere(const SPM::V3d& center, float radius);

    CLN_DECLARE_DISPATCH()

    Volume_ABC* Clone() const override;
    Volume_ABC* CloneVolume() const override;
    const SPM::V3d& GetCenter() const override { return center; }
    // The reference is to this object itself and is valid just as long as it lives.
    const Sphere& GetBoundingSphere() const override { return *this; }
    void GetAABB(SPM::V3d& min, SPM::V3d& max) const override;
    bool Contains(const SPM::V3d& point) const override;

    // The square radius follows the radius.
    void Set(const SPM::V3d& center, float radius);
    void SetCenter(const SPM::V3d& value) { center = value; }
    void SetRadius(float value)
    {
        radius = value;
        squareRadius = value * value;
    }
    float GetRadius() const { return radius; }
    float GetSquareRadius() const { return squareRadius; }

private:
    friend class boost::serialization::access;
    // Defined in VolumeSerialization.h, which code that archives a sphere has to include.
    template <class Archive>
    void serialize(Archive& archive, unsigned version);

    SPM::V3d center;
    float radius = 0.0f;
    float squareRadius = 0.0f;
};

} // namespace CLN
