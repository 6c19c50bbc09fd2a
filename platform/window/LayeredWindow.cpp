/*
 * Gives windows a hit test of their own and ARGB drawing through SDL. SetClientTest installs a
 * function that separates client points from those that drag the window, and PresentArgb blends an
 * image over black and shows it. SDL keeps only a raw pointer to the test, so the clientTests map
 * owns it for as long as it is installed.
 */
#include "platform/window/LayeredWindow.h"

#include <map>
#include <memory>
#include <mutex>

#include <SDL.h>

namespace WND {

namespace {

std::mutex clientTestMutex;
std::map<WindowHandle, std::unique_ptr<ClientTest>> clientTests;

SDL_HitTestResult SDLCALL HitTestOfClient(SDL_Window*, const SDL_Point* point, void* data)
{
    const ClientTest& test = *static_cast<const ClientTest*>(data);
    return test(point->x, point->y) ? SDL_HITTEST_NORMAL : SDL_HITTEST_DRAGGABLE;
}

} // namespace

bool SetClientTest(WindowHandle window, ClientTest test)
{
    SDL_Window* sdl = static_cast<SDL_Window*>(GetSdlWindow(window));
    if (!sdl)
        return false;
    std::lock_guard<std::mutex> lock(clientTestMutex);
    std::unique_ptr<ClientTest>& slot = clientTests[window];
    if (!test) {
        // SDL has to let go of the pointer before the test is freed.
        SDL_SetWindowHitTest(sdl, nullptr, nullptr);
        slot.reset();
        return true;
    }
    std::unique_ptr<ClientTest> kept(new ClientTest(std::move(test)));
    if (SDL_SetWindowHitTest(sdl, HitTestOfClient, kept.get()) != 0) {
        SetLastError(SDL_GetError());
        return false;
    }
    // Frees the former test, which is possible only now that SDL uses the new one. When SDL
    // refuses, the slot keeps the old test.
    slot = std::move(kept);
    return true;
}

bool PresentArgb(WindowHandle window, const uint32_t* pixels, int width, int height, uint8_t constantAlpha)
{
    SDL_Window* sdl = static_cast<SDL_Window*>(GetSdlWindow(window));
    if (!sdl || !pixels || width <= 0 || height <= 0)
        return false;
    SDL_Surface* surface = SDL_GetWindowSurface(sdl);
    if (!surface) {
        SetLastError(SDL_GetError());
        return false;
    }
    if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) {
        SetLastError(SDL_GetError());
        return false;
    }
    // Only the overlap is drawn, from the top left corner: an image 800 wide on a surface 640 wide
    // loses its last 160 columns.
    const int w = width < surface->w ? width : surface->w;
    const int h = height < surface->h ? height : surface->h;
    const uint32_t fade = constantAlpha;
    for (int y = 0; y < h; ++y) {
        // pitch counts bytes and may include padding, so rows cannot be found from the width.
        uint8_t* row = static_cast<uint8_t*>(surface->pixels) + static_cast<std::size_t>(y) * surface->pitch;
        for (int x = 0; x < w; ++x) {
            const uint32_t argb = pixels[static_cast<std::size_t>(y) * width + x];
            // Over black: each channel times the pixel's and the window's alpha.
            const uint32_t a = ((argb >> 24) * fade + 127) / 255;
            // Adding 127 rounds to the nearest value. Pixel 0x80FF0000 with constantAlpha 255
            // gives a = 128 and a red of 128; with constantAlpha 128, a is 64.
            const uint8_t r = static_cast<uint8_t>((((argb >> 16) & 0xFF) * a + 127) / 255);
            const uint8_t g = static_cast<uint8_t>((((argb >> 8) & 0xFF) * a + 127) / 255);
            const uint8_t b = static_cast<uint8_t>(((argb & 0xFF) * a + 127) / 255);
            const Uint32 value = SDL_MapRGB(surface->format, r, g, b);
            switch (surface->format->BytesPerPixel) {
            case 4: reinterpret_cast<Uint32*>(row)[x] = value; break;
            case 2: reinterpret_cast<Uint16*>(row)[x] = static_cast<Uint16>(value); break;
            default: {
                uint8_t* p = row + x * surface->format->BytesPerPixel;
                for (int i = 0; i < surface->format->BytesPerPixel; ++i)
                    p[i] = static_cast<uint8_t>(value >> (8 * i));
            }
            }
        }
    }
    if (SDL_MUSTLOCK(surface))
        SDL_UnlockSurface(surface);
    if (SDL_UpdateWindowSurface(sdl) != 0) {
        SetLastError(SDL_GetError());
        return false;
    }
    return true;
}

bool GetDesktopSize(int& width, int& height)
{
    SDL_Rect bounds;
    // The usable area leaves out panels and docks; the full display is the fallback.
    if (SDL_GetDisplayUsableBounds(0, &bounds) != 0 && SDL_GetDisplayBounds(0, &bounds) != 0)
        return false;
    width = bounds.w;
    height = bounds.h;
    return true;
}

} // namespace WND
