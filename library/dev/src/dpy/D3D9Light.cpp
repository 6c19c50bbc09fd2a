/*
 * Copies a light's type, colour and node placement into a Direct3D record. A new light starts
 * marked as changed, and UpdateDeviceLight clears the mark.
 */
#include "library/dev/src/dpy/D3D9Light.h"

namespace DPY {

D3D9Light::D3D9Light()
{
    SetType(kDirectional);
    SetChanged(true);
}

void D3D9Light::UpdateDeviceLight()
{
    // Starting blank drops the position and direction left by an earlier type.
    deviceLight = D3D9::Light();
    deviceLight.Type = GetType();
    const Colour4& colour = GetColour();
    deviceLight.Diffuse = D3D9::ColorValue{colour.red, colour.green, colour.blue, colour.alpha};
    if (GetType() != 0) {
        const SPM::Mtx4x3& world = GetNode().GetWorldMatrix();
        deviceLight.Position = D3D9::Vector3{world.pos.x, world.pos.y, world.pos.z};
        deviceLight.Direction = D3D9::Vector3{world.at.x, world.at.y, world.at.z};
    }
    SetChanged(false);
}

} // namespace DPY
