#pragma once

#include "library/dev/src/spm/Mtx3.h"
#include "library/dev/src/spm/V3d.h"

namespace LSD {
class Element;
class PhysicElement;
} // namespace LSD

namespace Meridel {

// A followed element's axes, normalised: from its physics body when it has
// one, else from its node; up (0, 1, 0) and at (1, 0, 0) without either.
SPM::V3d ElementUp(LSD::Element* element, const LSD::PhysicElement* physic);
SPM::V3d ElementAt(LSD::Element* element, const LSD::PhysicElement* physic);
SPM::Mtx3 ElementOrientation(LSD::Element* element, const LSD::PhysicElement* physic);

} // namespace Meridel
