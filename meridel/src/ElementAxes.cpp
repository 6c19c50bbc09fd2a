/*
 * Reads an element's up and at directions from its physics body or its node and builds an
 * orientation from the two. Both axis functions choose their source by the same test, so the axes
 * of one orientation come from the same place.
 */
#include "meridel/src/ElementAxes.h"

#include "library/dev/src/lsd/Element.h"
#include "library/dev/src/lsd/PhysicElement.h"
#include "library/dev/src/lsd/Transform.h"

namespace Meridel {

SPM::V3d ElementUp(LSD::Element* element, const LSD::PhysicElement* physic)
{
    SPM::V3d up(0.0f, 1.0f, 0.0f);
    // Either pointer may be null; a physic element without a body falls through to the node's
    // world matrix.
    if (physic && physic->GetBody())
        up = physic->GetPhysicAxisY();
    else if (element)
        up = element->GetTransform().GetNode().GetWorldMatrix().up;
    return up.NormalizeFast();
}

SPM::V3d ElementAt(LSD::Element* element, const LSD::PhysicElement* physic)
{
    SPM::V3d at(1.0f, 0.0f, 0.0f);
    if (physic && physic->GetBody())
        at = physic->GetPhysicAxisZ();
    else if (element)
        at = element->GetTransform().GetNode().GetWorldMatrix().at;
    return at.NormalizeFast();
}

SPM::Mtx3 ElementOrientation(LSD::Element* element, const LSD::PhysicElement* physic)
{
    SPM::Mtx3 orientation;
    orientation.SetFromAtAndUp(ElementAt(element, physic), ElementUp(element, physic));
    return orientation;
}

} // namespace Meridel
