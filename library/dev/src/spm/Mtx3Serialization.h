/*
 * Stores a matrix in a Boost archive as three named rows, in both directions; changing their names
 * or order breaks existing XML archives.
 */
#pragma once

#include <boost/serialization/nvp.hpp>

#include "library/dev/src/spm/Mtx3.h"
#include "library/dev/src/spm/V3dSerialization.h"

namespace boost {
namespace serialization {

template <class Archive>
void serialize(Archive& archive, SPM::Mtx3& m, const unsigned int /*version*/)
{
    archive& make_nvp("right", m.right);
    archive& make_nvp("up", m.up);
    archive& make_nvp("at", m.at);
}

} // namespace serialization
} // namespace boost
