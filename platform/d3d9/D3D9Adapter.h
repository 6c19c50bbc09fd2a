#pragma once

#include <cstdint>

#include "platform/d3d9/D3D9Device.h"

// The adapter: its modes and caps come from the adapter script, and the
// device it makes draws through the back end it chooses for the window
// (OpenGL where there is a context, memory otherwise). It sits above the
// device and the back ends, so that neither includes the other's chooser.

namespace D3D9 {

class Direct3D : public Unknown
{
public:
    uint32_t GetAdapterCount() { return 1; }
    uint32_t GetAdapterModeCount(uint32_t adapter, uint32_t format);
    int32_t EnumAdapterModes(uint32_t adapter, uint32_t format, uint32_t mode, DisplayMode* result);
    int32_t GetAdapterDisplayMode(uint32_t adapter, DisplayMode* result);
    int32_t CheckDeviceMultiSampleType(uint32_t adapter, uint32_t type, uint32_t format, bool windowed,
                                       uint32_t multisample, uint32_t* qualityLevels);
    int32_t CheckDeviceFormat(uint32_t adapter, uint32_t type, uint32_t adapterFormat, uint32_t usage,
                              uint32_t resourceType, uint32_t format);
    int32_t GetDeviceCaps(uint32_t adapter, uint32_t type, Caps* caps);
    int32_t GetAdapterIdentifier(uint32_t adapter, uint32_t flags, AdapterIdentifier* identifier);
    int32_t CreateDevice(uint32_t adapter, uint32_t type, void* focusWindow, uint32_t behaviourFlags,
                         PresentParameters* parameters, Device** device);
};

// Null when the SDK version is not the one this layer speaks.
Direct3D* Direct3DCreate9(uint32_t sdkVersion);

} // namespace D3D9
