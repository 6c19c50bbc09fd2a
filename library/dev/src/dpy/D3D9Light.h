#pragma once

#include "platform/d3d9/D3D9Device.h"
#include "library/dev/src/dpy/Light.h"

namespace DPY {

// A directional light whose device record is rebuilt from the fields when
// the driver finds it changed.
class D3D9Light : public AbstractLight
{
public:
    D3D9Light();

    // Type and diffuse colour; for a typed light also the world position
    // and world forward axis of its node. Specular, ambient, range,
    // attenuation and cone stay 0.
    void UpdateDeviceLight() override;

    const D3D9::Light& GetDeviceLight() const { return deviceLight; }

private:
    D3D9::Light deviceLight;
};

} // namespace DPY
