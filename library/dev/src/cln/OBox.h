#pragma once

#include "library/dev/src/cln/Sphere.h"
#include "library/dev/src/spm/Mtx3.h"

namespace XML {
class Element;
}

namespace CLN {

// An oriented box: the orientation rows right, up and at are its axes in
// world space, matched with the half sizes x, y and z.
class OBox : public Volume_ABC
{
public:
    OBox() = default;

    CLN_DECLARE_DISPATCH()

    Volume_ABC* Clone() const override;
    Volume_ABC* CloneVolume() const override;
    const SPM::V3d& GetCenter() const override { return boundingSphere.GetCenter(); }
    const Sphere& GetBoundingSphere() const override { return boundingSphere; }
    void GetAABB(SPM::V3d& min, SPM::V3d& max) const override;
    bool Contains(const SPM::V3d& point) const override;

    void SetFromSizeOrientationAndCenter(const SPM::V3d& size, const SPM::Mtx3& orientation, const SPM::V3d& center);
    // The orientation stays.
    void SetFromSizeAndCenter(const SPM::V3d& size, const SPM::V3d& center);
    void SetOrientation(const SPM::Mtx3& value) { orientation = value; }

    const SPM::V3d& GetHalfSize() const { return halfSize; }
    const SPM::Mtx3& GetOrientation() const { return orientation; }
    void GetCorners(SPM::V3d (&corners)[8]) const;
    // at, -right, -up, right, up, -at.
    void GetFaceNormals(SPM::V3d (&normals)[6]) const;

    // "size" and "center", then "orientation" from a "quaternion" or a "mat3".
    static void ReadFromXML(OBox& box, const XML::Element* element);

private:
    friend class boost::serialization::access;
    template <class Archive>
    void serialize(Archive& archive, unsigned version);

    Sphere boundingSphere;
    SPM::V3d halfSize;
    SPM::Mtx3 orientation;
};

} // namespace CLN
