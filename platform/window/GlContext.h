#pragma once

// OpenGL contexts on the layer's windows, so that no other code touches SDL.
// Windows get an OpenGL surface only under a real video driver: SDL refuses
// to make one under "dummy" or "offscreen".

#include <string>
#include <vector>

#include "platform/window/NativeWindow.h"

namespace WND {

// An SDL GL context, null for none.
using GlContextHandle = void*;

// Any thread: true when the video driver in use shows windows ("x11",
// "wayland", ...), i.e. windows are made with an OpenGL surface.
bool HasRealVideoDriver();

// Window thread, before a window or a context is made: the GL surface the
// windows are made with, double-buffered with 24 bits of depth and 8 of stencil.
void SetGlSurfaceAttributes();

// Window thread: an OpenGL 2.1 compatibility context on the window, left
// current on no thread. Null when the driver has no GL or the platform
// refuses (the reason in GetLastError).
GlContextHandle CreateGlContext(WindowHandle window);
void DeleteGlContext(GlContextHandle context);
// Makes the context current on the calling thread; a null context releases
// whatever is current there.
bool MakeGlCurrent(WindowHandle window, GlContextHandle context);
// On the thread holding the context.
void SwapGlWindow(WindowHandle window);
bool SetGlSwapInterval(int interval);
bool GetGlDrawableSize(WindowHandle window, int& width, int& height);
void* GetGlProcAddress(const char* name);

} // namespace WND

namespace WND {

struct DisplayModeInfo
{
    int width = 0;
    int height = 0;
    int refreshRate = 0;
};

// The modes of the first display, largest first, and the one in use;
// empty (false) when the driver knows none.
std::vector<DisplayModeInfo> GetDisplayModes();
bool GetDesktopMode(DisplayModeInfo& mode);

} // namespace WND
