/*
 * One template both saves and loads a vector through Boost.Serialization, as floats named x, y and
 * z in that order.
 */
#pragma once

#include <boost/serialization/nvp.hpp>

#include "library/dev/src/spm/V3d.h"

namespace boost {
namespace serialization {

template <class Archive>
void serialize(Archive& archive, SPM::V3d& v, const unsigned int /*version*/)
{
    archive& make_nvp("x", v.x);
    archive& make_nvp("y", v.y);
    archive& make_nvp("z", v.z);
}

} // namespace serialization
} // namespace boost
