#pragma once

#include <boost/serialization/nvp.hpp>

#include "spm/Plane.h"
#include "spm/V3dSerialization.h"

namespace boost {
namespace serialization {

template <class Archive>
void serialize(Archive& archive, SPM::Plane& plane, const unsigned int /*version*/)
{
    archive& make_nvp("Normal", plane.normal);
    archive& make_nvp("Distance", plane.distance);
}

} // namespace serialization
} // namespace boost
