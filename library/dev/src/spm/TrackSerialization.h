#pragma once

// Archive forms of keys and key tracks; include where tracks are loaded or
// saved, never from widely included headers.

#include <cstdint>

#include <boost/serialization/base_object.hpp>
#include <boost/serialization/nvp.hpp>
#include <boost/serialization/vector.hpp>
#include <boost/serialization/version.hpp>

#include "library/dev/src/spm/Track.h"
#include "library/dev/src/spm/V2dSerialization.h"
#include "library/dev/src/spm/V3dSerialization.h"

namespace boost {
namespace serialization {

template <class Archive, class T>
void serialize(Archive& archive, SPM::Key<T>& key, const unsigned int /*version*/)
{
    archive& make_nvp("Value", key.value);
    archive& make_nvp("InvDeltaTime", key.invDeltaTime);
    archive& make_nvp("Time", key.time);
}

// Version 1 dropped the interpolation type of version 0.
template <class K, class T>
struct version<SPM::Track_ABC<K, T>>
{
    typedef mpl::int_<1> type;
    typedef mpl::integral_c_tag tag;
    BOOST_STATIC_CONSTANT(int, value = 1);
};

} // namespace serialization
} // namespace boost

namespace SPM {

// The inverse deltas are recomputed around every load and every save, so
// that those written and those kept always follow from the key times.
template <class K, class T>
template <class Archive>
void Track_ABC<K, T>::serialize(Archive& archive, unsigned version)
{
    ComputeInvDeltaTimes();
    archive& boost::serialization::make_nvp("Keys", keys);
    if (Archive::is_loading::value && version == 0) {
        std::int32_t interpolationType = 0;
        archive& boost::serialization::make_nvp("InterpolationType", interpolationType);
    }
    archive& boost::serialization::make_nvp("Loop", loop);
    archive& boost::serialization::make_nvp("Duration", duration);
    ComputeInvDeltaTimes();
}

template <class T>
template <class Archive>
void TrackLinear<T>::serialize(Archive& archive, unsigned /*version*/)
{
    archive& boost::serialization::make_nvp("Track_ABC", boost::serialization::base_object<Track_ABC<Key<T>, T>>(*this));
}

template <class T>
template <class Archive>
void TrackStep<T>::serialize(Archive& archive, unsigned /*version*/)
{
    archive& boost::serialization::make_nvp("Track_ABC", boost::serialization::base_object<Track_ABC<Key<T>, T>>(*this));
}

} // namespace SPM
