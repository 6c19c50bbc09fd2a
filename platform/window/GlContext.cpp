/*
 * Puts SDL's OpenGL calls and display mode queries behind opaque window and context handles. The
 * surface attributes are set before a window is made and again before its context. CreateGlContext
 * leaves the context current on no thread, so the drawing thread has to take it with MakeGlCurrent
 * before it swaps.
 */
#include "platform/window/GlContext.h"

#include <SDL.h>

namespace WND {

bool HasRealVideoDriver()
{
    const std::string driver = GetVideoDriverName();
    return !driver.empty() && driver != "dummy" && driver != "offscreen";
}

void SetGlSurfaceAttributes()
{
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
}

GlContextHandle CreateGlContext(WindowHandle window)
{
    SDL_Window* const sdl = static_cast<SDL_Window*>(GetSdlWindow(window));
    // A window without the OpenGL flag is turned away before any attribute is changed.
    if (!sdl || !(SDL_GetWindowFlags(sdl) & SDL_WINDOW_OPENGL)) {
        SetLastError("the window has no OpenGL surface");
        return nullptr;
    }
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
    // A mask of 0 asks for no particular profile; profiles begin with OpenGL 3.2.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, 0);
    // The window's configuration again: the context is made for it.
    SetGlSurfaceAttributes();
    SDL_GLContext context = SDL_GL_CreateContext(sdl);
    if (!context) {
        SetLastError(SDL_GetError());
        return nullptr;
    }
    // The loop thread takes it at its first drawing call.
    SDL_GL_MakeCurrent(sdl, nullptr);
    return context;
}

void DeleteGlContext(GlContextHandle context)
{
    if (context)
        SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context));
}

bool MakeGlCurrent(WindowHandle window, GlContextHandle context)
{
    SDL_Window* const sdl = static_cast<SDL_Window*>(GetSdlWindow(window));
    // A release passes a null window with the null context, so the window handle plays no part in
    // it.
    if (SDL_GL_MakeCurrent(context ? sdl : nullptr, static_cast<SDL_GLContext>(context)) != 0) {
        SetLastError(SDL_GetError());
        return false;
    }
    return true;
}

void SwapGlWindow(WindowHandle window)
{
    if (SDL_Window* const sdl = static_cast<SDL_Window*>(GetSdlWindow(window)))
        SDL_GL_SwapWindow(sdl);
}

bool SetGlSwapInterval(int interval)
{
    // Acts on the context current on the calling thread: 0 swaps at once, 1 waits for the vertical
    // retrace.
    return SDL_GL_SetSwapInterval(interval) == 0;
}

bool GetGlDrawableSize(WindowHandle window, int& width, int& height)
{
    SDL_Window* const sdl = static_cast<SDL_Window*>(GetSdlWindow(window));
    if (!sdl)
        return false;
    // Counted in pixels, which can exceed the window's own size on a high-DPI display.
    SDL_GL_GetDrawableSize(sdl, &width, &height);
    return true;
}

void* GetGlProcAddress(const char* name)
{
    return SDL_GL_GetProcAddress(name);
}

} // namespace WND

namespace WND {

std::vector<DisplayModeInfo> GetDisplayModes()
{
    std::vector<DisplayModeInfo> modes;
    const int count = SDL_GetNumDisplayModes(0);
    // A negative count, SDL's error result, skips the loop and leaves the list empty.
    for (int i = 0; i < count; ++i) {
        SDL_DisplayMode mode;
        if (SDL_GetDisplayMode(0, i, &mode) == 0)
            modes.push_back(DisplayModeInfo{mode.w, mode.h, mode.refresh_rate});
    }
    return modes;
}

bool GetDesktopMode(DisplayModeInfo& mode)
{
    SDL_DisplayMode desktop;
    if (SDL_GetDesktopDisplayMode(0, &desktop) != 0)
        return false;
    mode = DisplayModeInfo{desktop.w, desktop.h, desktop.refresh_rate};
    return true;
}

} // namespace WND
