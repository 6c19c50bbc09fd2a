#pragma once

#include <cstdint>

#include "library/dev/src/cln/Sphere.h"
#include "library/dev/src/spm/Plane.h"

namespace SPM {
class CameraNode;
}

namespace CLN {

class AABox;

// Six planes whose normals point into the volume, with a bounding sphere.
// A default frustum has zero planes, which every point passes.
class Frustum : public Volume_ABC
{
public:
    enum
    {
        NumPlanes = 6
    };

    Frustum() = default;

    CLN_DECLARE_DISPATCH()

    Volume_ABC* Clone() const override;
    Volume_ABC* CloneVolume() const override;
    const SPM::V3d& GetCenter() const override { return boundingSphere.GetCenter(); }
    const Sphere& GetBoundingSphere() const override { return boundingSphere; }
    bool Contains(const SPM::V3d& point) const override;

    // Sides +right, -right, -up, +up, then near and far, from the camera's
    // world transform and its stored aspect field.
    void BuildFromCamera(SPM::CameraNode& camera);
    // Encloses the camera's view seen along a unit direction: unbounded on
    // the side the direction comes from. The bounding sphere is left alone.
    void BuildFromCameraAndDirection(SPM::CameraNode& camera, const SPM::V3d& direction);

    const SPM::Plane& GetPlane(int index) const { return planes[index]; }
    void SetPlane(int index, const SPM::Plane& plane) { planes[index] = plane; }
    void SetBoundingSphere(const Sphere& sphere) { boundingSphere = sphere; }

    // 0 outside, 1 inside, 2 crossing.
    static int32_t ClassifySphere(const Frustum& frustum, const Sphere& sphere);
    static int32_t ClassifyPoints(const SPM::V3d (&points)[8], const Frustum& frustum);
    static int32_t ClassifyBox(const Frustum& frustum, const AABox& box);

private:
    friend class boost::serialization::access;
    template <class Archive>
    void save(Archive& archive, unsigned version) const;
    template <class Archive>
    void load(Archive& archive, unsigned version);
    template <class Archive>
    void serialize(Archive& archive, unsigned version);

    Sphere boundingSphere;
    SPM::Plane planes[NumPlanes];
};

} // namespace CLN
