#pragma once

// Borderless skinned windows: drawn from a 32-bit straight-alpha picture
// (0xAARRGGBB) and faded by a constant alpha. Neither per-pixel nor constant
// alpha can rely on a compositing manager being there, so the picture is
// composed over black here; the window keeps its rectangle.

#include <cstdint>
#include <functional>

#include "platform/window/NativeWindow.h"

namespace WND {

// True where a point (client coordinates) belongs to the client; pressing
// the button anywhere else drags the window. Window thread.
using ClientTest = std::function<bool(int x, int y)>;
bool SetClientTest(WindowHandle window, ClientTest test);

// Draws width x height pixels at the window's top left. Window thread.
bool PresentArgb(WindowHandle window, const uint32_t* pixels, int width, int height, uint8_t constantAlpha);

// The first screen's usable size, for centring (false without a display).
bool GetDesktopSize(int& width, int& height);

} // namespace WND
