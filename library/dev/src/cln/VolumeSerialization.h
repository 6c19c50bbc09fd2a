#pragma once

// Archive forms of the volumes. Include where volumes are loaded or saved:
// the export keys let a pointer to Volume_ABC hold any of them. Loading
// refuses non-finite values by throwing, which fails the whole load.

#include <boost/serialization/assume_abstract.hpp>
#include <boost/serialization/base_object.hpp>
#include <boost/serialization/export.hpp>
#include <boost/serialization/nvp.hpp>
#include <boost/serialization/split_member.hpp>

#include "library/dev/src/cln/AABox.h"
#include "library/dev/src/cln/Frustum.h"
#include "library/dev/src/cln/OBox.h"
#include "library/dev/src/cln/Sphere.h"
#include "library/dev/src/spm/Mtx3Serialization.h"
#include "library/dev/src/spm/PlaneSerialization.h"
#include "library/dev/src/spm/V3dSerialization.h"

BOOST_SERIALIZATION_ASSUME_ABSTRACT(CLN::Volume_ABC)

namespace CLN {

// Throws std::runtime_error naming the class when a value is NaN or infinite.
void CheckLoadedValues(const char* className, const float* values, unsigned count);

template <class Archive>
void Volume_ABC::serialize(Archive& /*archive*/, unsigned /*version*/)
{
}

template <class Archive>
void Sphere::serialize(Archive& archive, unsigned /*version*/)
{
    archive& boost::serialization::make_nvp("Volume_ABC", boost::serialization::base_object<Volume_ABC>(*this));
    archive& boost::serialization::make_nvp("Center", center);
    archive& boost::serialization::make_nvp("Radius", radius);
    archive& boost::serialization::make_nvp("SquareRadius", squareRadius);
    if (Archive::is_loading::value) {
        const float values[] = {center.x, center.y, center.z, radius, squareRadius};
        CheckLoadedValues("CLN::Sphere", values, 5);
    }
}

template <class Archive>
void AABox::serialize(Archive& archive, unsigned /*version*/)
{
    archive& boost::serialization::make_nvp("Volume_ABC", boost::serialization::base_object<Volume_ABC>(*this));
    archive& boost::serialization::make_nvp("BoundingSphere", boundingSphere);
    archive& boost::serialization::make_nvp("HalfSize", halfSize);
    if (Archive::is_loading::value)
        CheckLoadedValues("CLN::AABox", &halfSize.x, 3);
}

template <class Archive>
void OBox::serialize(Archive& archive, unsigned /*version*/)
{
    archive& boost::serialization::make_nvp("Volume_ABC", boost::serialization::base_object<Volume_ABC>(*this));
    archive& boost::serialization::make_nvp("BoundingSphere", boundingSphere);
    archive& boost::serialization::make_nvp("HalfSize", halfSize);
    archive& boost::serialization::make_nvp("Orientation", orientation);
    if (Archive::is_loading::value) {
        const float values[] = {halfSize.x,       halfSize.y,       halfSize.z,       orientation.right.x,
                                orientation.right.y, orientation.right.z, orientation.up.x, orientation.up.y,
                                orientation.up.z, orientation.at.x, orientation.at.y, orientation.at.z};
        CheckLoadedValues("CLN::OBox", values, 12);
    }
}

// A frustum has no size of its own: its half size is written as zero and
// dropped when read.
template <class Archive>
void Frustum::save(Archive& archive, unsigned /*version*/) const
{
    archive << boost::serialization::make_nvp("Volume_ABC", boost::serialization::base_object<const Volume_ABC>(*this));
    archive << boost::serialization::make_nvp("BoundingSphere", boundingSphere);
    const SPM::V3d halfSize;
    archive << boost::serialization::make_nvp("HalfSize", halfSize);
    archive << boost::serialization::make_nvp("Plane", planes);
}

template <class Archive>
void Frustum::load(Archive& archive, unsigned /*version*/)
{
    archive >> boost::serialization::make_nvp("Volume_ABC", boost::serialization::base_object<Volume_ABC>(*this));
    archive >> boost::serialization::make_nvp("BoundingSphere", boundingSphere);
    SPM::V3d halfSize;
    archive >> boost::serialization::make_nvp("HalfSize", halfSize);
    archive >> boost::serialization::make_nvp("Plane", planes);
    for (const SPM::Plane& plane : planes) {
        const float values[] = {plane.normal.x, plane.normal.y, plane.normal.z, plane.distance};
        CheckLoadedValues("CLN::Frustum", values, 4);
    }
}

template <class Archive>
void Frustum::serialize(Archive& archive, unsigned version)
{
    boost::serialization::split_member(archive, *this, version);
}

namespace detail {
// Constructed beside the export registrations: a call from every file that
// serializes volumes keeps them in the program, even where only base
// pointers are read or written.
struct VolumeExportsLink
{
    VolumeExportsLink();
};
static const VolumeExportsLink volumeExportsLink;
} // namespace detail

} // namespace CLN

BOOST_CLASS_EXPORT_KEY2(CLN::Volume_ABC, "CLN::Volume_ABC")
BOOST_CLASS_EXPORT_KEY2(CLN::Sphere, "CLN::Sphere")
BOOST_CLASS_EXPORT_KEY2(CLN::AABox, "CLN::AABox")
BOOST_CLASS_EXPORT_KEY2(CLN::OBox, "CLN::OBox")
BOOST_CLASS_EXPORT_KEY2(CLN::Frustum, "CLN::Frustum")
