/*
 * Defines how path tracks are read from and written to Boost archives, one function serving both
 * directions. A NURBS track nests its linear base, which nests Track_ABC with the keys, and then
 * adds the curve data and tags. Entry names and order are the stored format, and the class version
 * selects how tags are read.
 */
#pragma once

// Archive forms of path tracks; include where paths are loaded or saved.

#include <map>
#include <string>

#include <boost/serialization/base_object.hpp>
#include <boost/serialization/map.hpp>
#include <boost/serialization/nvp.hpp>
#include <boost/serialization/string.hpp>
#include <boost/serialization/vector.hpp>
#include <boost/serialization/version.hpp>

#include "library/dev/src/spm/PathTrack.h"
#include "library/dev/src/spm/TrackSerialization.h"

namespace boost {
namespace serialization {

template <class Archive, class V>
void serialize(Archive& archive, SPM::PointWithTangent<V>& point, const unsigned int /*version*/)
{
    archive& make_nvp("Position", point.position);
    archive& make_nvp("Tangent", point.tangent);
}

template <class Archive>
void serialize(Archive& archive, SPM::TrackTag& tag, const unsigned int /*version*/)
{
    archive& make_nvp("Name", tag.name);
    archive& make_nvp("Distance", tag.distance);
}

// Version 1 stored the tags as a map, version 2 as a list.
template <class V>
struct version<SPM::TrackLinearWithNURBS<V>>
{
    // Boost's version macro takes a concrete type, so this partial specialization spells out its
    // members to cover every V. The value is written on saving and comes back as the version
    // argument on loading; raise both 2s together when the format changes.
    typedef mpl::int_<2> type;
    typedef mpl::integral_c_tag tag;
    BOOST_STATIC_CONSTANT(int, value = 2);
};

} // namespace serialization
} // namespace boost

namespace SPM {

template <class V>
template <class Archive>
void TrackLinearWithTangent<V>::serialize(Archive& archive, unsigned /*version*/)
{
    // The name is given by hand because the template type's own name, with its angle brackets, is
    // no valid XML element name.
    archive& boost::serialization::make_nvp(
        "Track_ABC", boost::serialization::base_object<Track_ABC<Key<PointWithTangent<V>>, PointWithTangent<V>>>(*this));
}

template <class V>
template <class Archive>
void TrackLinearWithNURBS<V>::serialize(Archive& archive, unsigned version)
{
    using boost::serialization::make_nvp;
    if (Archive::is_loading::value) {
        SortTags();
        this->ComputeInvDeltaTimes();
    }
    archive& make_nvp("Name", name);
    archive& make_nvp("TrackLinearWithTangent", boost::serialization::base_object<TrackLinearWithTangent<V>>(*this));
    archive& make_nvp("Degree", degree);
    archive& make_nvp("CVs", cvs);
    archive& make_nvp("Knots", knots);
    if (!Archive::is_loading::value || version >= 2) {
        // The stored list replaces the tags in its own order.
        archive& make_nvp("Tags", tags);
    } else if (version == 1) {
        // The map yields tags in name order, so they are sorted by distance afterwards: a at 9 and
        // b at 2 end up as b, a.
        std::map<std::string, float> stored;
        archive& make_nvp("Tags", stored);
        for (const auto& entry : stored)
            tags.emplace_back(entry.first, entry.second);
        SortTags();
    }
    // Has to follow the base class entry above, which fills in the keys whose times this works
    // from.
    if (Archive::is_loading::value)
        this->ComputeInvDeltaTimes();
}

} // namespace SPM
