/*
 * Holds a light's type, colours, shadow flag and scene node, and each setter here marks the light
 * as changed for UpdateDeviceLight to act on.
 */
#include "library/dev/src/dpy/Light.h"

#include "library/dev/src/lua/ScriptValues.h"
#include "library/dev/src/spm/Mtx3.h"
#include "library/dev/src/spm/Mtx4x3.h"

namespace DPY {

AbstractLight::AbstractLight()
{
    LUA::UnpackArgbColor(0xFFFFFFFFu, colour.red, colour.green, colour.blue, colour.alpha);
    // The other back colour channels keep their zero defaults, which makes it opaque black.
    backColour.alpha = 1.0f;
    node.SetLocalMatrix(SPM::Mtx4x3::Identity());
}

void AbstractLight::SetType(uint32_t value)
{
    type = value;
    changed = true;
}

void AbstractLight::SetColour(float red, float green, float blue, float alpha)
{
    colour = Colour4{red, green, blue, alpha};
    changed = true;
}

void AbstractLight::SetBackColour(float red, float green, float blue, float alpha)
{
    backColour = Colour4{red, green, blue, alpha};
    changed = true;
}

void AbstractLight::SetPosition(const SPM::V3d& position)
{
    node.SetLocalPosition(position);
    node.Invalidate();
    changed = true;
}

SPM::TNode& AbstractLight::SetDirection(const SPM::V3d& direction)
{
    SPM::Mtx3 rotation;
    // The up hint is the direction with its components rotated: (0, 0, 1) gets (1, 0, 0), which is
    // perpendicular to it.
    rotation.SetFromAtAndUpReversed(direction, SPM::V3d(direction.z, direction.x, direction.y));
    rotation.Orthonormalize();
    // The whole local matrix is replaced, so the old position is carried over explicitly.
    node.SetLocalMatrix(SPM::Mtx4x3(rotation, node.GetLocalMatrix().pos));
    node.Invalidate();
    changed = true;
    return node;
}

void AbstractLight::SetCastsShadow(bool value)
{
    castsShadow = value;
    changed = true;
}

} // namespace DPY
