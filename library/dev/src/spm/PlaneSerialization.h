/*
 * Stores a plane in a Boost archive as its normal and then its distance, using the V3d overload
 * for the normal.
 */
#pragma once

#include <boost/serialization/nvp.hpp>

#include "library/dev/src/spm/Plane.h"
#include "library/dev/src/spm/V3dSerialization.h"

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
