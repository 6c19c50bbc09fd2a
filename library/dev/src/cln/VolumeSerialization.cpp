// The archive readers and writers must be known before the exports below.
#include "library/dev/src/sys/ArchiveSerialization.h"

#include "library/dev/src/cln/VolumeSerialization.h"

#include <cmath>
#include <stdexcept>
#include <string>

namespace CLN {

// Stops at the first NaN or infinity. values must point to count floats in a row; a count of 0
// passes.
void CheckLoadedValues(const char* className, const float* values, unsigned count)
{
    for (unsigned i = 0; i < count; ++i)
        if (!std::isfinite(values[i]))
            throw std::runtime_error(std::string("Non-finite value in ") + className);
}

namespace detail {
// Must stay out of line: calls to it are what tie other object files to the registrations below.
VolumeExportsLink::VolumeExportsLink() = default;
}

} // namespace CLN

BOOST_CLASS_EXPORT_IMPLEMENT(CLN::Volume_ABC)
BOOST_CLASS_EXPORT_IMPLEMENT(CLN::Sphere)
BOOST_CLASS_EXPORT_IMPLEMENT(CLN::AABox)
BOOST_CLASS_EXPORT_IMPLEMENT(CLN::OBox)
BOOST_CLASS_EXPORT_IMPLEMENT(CLN::Frustum)
