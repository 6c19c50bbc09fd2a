#pragma once

// The least form of the model animation key, for the track tests: a position
// and a rotation, blended by Lerp and Slerp.

#include <boost/serialization/nvp.hpp>

#include "spm/Quat.h"
#include "spm/QuatSerialization.h"
#include "spm/V3d.h"
#include "spm/V3dSerialization.h"

namespace MDL {

struct AnimKey
{
    SPM::V3d position;
    SPM::Quat rotation;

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
