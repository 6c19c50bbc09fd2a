#pragma once

#include <cstdint>

#include "library/dev/src/spm/V2d.h"

struct lua_State;

namespace DPY {
class Image;
}

namespace GUI {

// Pixel access to a display-layer image, checked against its size; only
// the 32-bit colour formats (1 and 2) are read or written, so a narrower
// image is never written past its rows. The image is not owned.
class ImagePixels
{
public:
    explicit ImagePixels(DPY::Image* image) : image(image) {}

    // A new image of the size and format (minimum pitch); 32-bit colour
    // formats start filled with the value. The caller owns it.
    static DPY::Image* CreateImage(uint32_t width, uint32_t height, uint32_t format, uint32_t fill);

    bool IsValid() const;
    // 0 outside the image.
    uint32_t GetPixel(int64_t x, int64_t y) const;
    bool SetPixel(int64_t x, int64_t y, uint32_t colour);
    // At the point rounded to the nearest pixel.
    uint32_t GetPixelAt(const SPM::V2d& point) const;
    bool SetPixelAt(const SPM::V2d& point, uint32_t colour);
    SPM::V2d GetSize() const;

    // Pushes the script's table: "__object" (the image) and "SetPixel".
    void PushToLua(lua_State* L) const;

private:
    bool Holds(int64_t x, int64_t y) const;

    DPY::Image* image;
};

} // namespace GUI
