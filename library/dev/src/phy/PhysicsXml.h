#pragma once

#include "library/dev/src/spm/Mtx4x3.h"
#include "library/dev/src/spm/V3d.h"

namespace XML {
class Element;
}

namespace PHY {

// Children "x", "y" and "z"; a missing or unreadable one is 0.
SPM::V3d ReadVectorFromXML(const XML::Element* element);
// Children "pos" (the position) and "rot" (Euler angles in degrees); the
// identity and the origin without them.
SPM::Mtx4x3 ReadMatrixFromXML(const XML::Element* element);

} // namespace PHY
