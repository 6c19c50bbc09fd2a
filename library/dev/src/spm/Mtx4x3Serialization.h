/*
 * Stores a transform as its 3x3 part, through the Mtx3 overload, followed by the translation,
 * under names that existing XML archives depend on.
 */
#pragma once

#include <boost/serialization/nvp.hpp>

#include "library/dev/src/spm/Mtx3Serialization.h"
#include "library/dev/src/spm/Mtx4x3.h"

namespace boost {
namespace serialization {

template <class Archive>
void serialize(Archive& archive, SPM::Mtx4x3& m, const unsigned int /*version*/)
{
    archive& make_nvp("rot", m.GetRotation());
    archive& make_nvp("pos", m.pos);
}

} // namespace serialization
} // namespace boost
