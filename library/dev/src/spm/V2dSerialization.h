/*
 * Saves and loads a V2d through one Boost function, whose value names and order shape the archive.
 */
#pragma once

#include <boost/serialization/nvp.hpp>

#include "library/dev/src/spm/V2d.h"

namespace boost {
namespace serialization {

template <class Archive>
void serialize(Archive& archive, SPM::V2d& v, const unsigned int /*version*/)
{
    archive& make_nvp("x", v.x);
    archive& make_nvp("y", v.y);
}

} // namespace serialization
} // namespace boost
