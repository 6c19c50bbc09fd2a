#pragma once

#include <boost/serialization/nvp.hpp>

#include "library/dev/src/spm/Quat.h"
#include "library/dev/src/spm/V3d.h"

namespace MDL {

// One bone's value at a key: a position and a rotation, blended by Lerp and
// Slerp. The archive form needs "spm/QuatSerialization.h" and
// "spm/V3dSerialization.h" where it is instantiated.
struct AnimKey
{
    SPM::V3d position;
    SPM::Quat rotation{0.0f, 0.0f, 0.0f, 1.0f};

    static AnimKey Lerp(const AnimKey& a, const AnimKey& b, float s)
    {
        return AnimKey{SPM::V3d::Lerp(a.position, b.position, s), SPM::Quat::Slerp(a.rotation, b.rotation, s)};
    }

    template <class Archive>
    void serialize(Archive& archive, unsigned /*version*/)
    {
        archive& boost::serialization::make_nvp("Position", position);
        archive& boost::serialization::make_nvp("Rotation", rotation);
    }
};

} // namespace MDL
