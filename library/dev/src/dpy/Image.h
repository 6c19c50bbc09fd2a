#pragma once

#include <cstdint>

#include "sys/GarbageCollector.h"

namespace DPY {

namespace TextureFormat {
// The values the display layer's texture code uses; only those named here
// are needed so far.
enum eFORMAT : uint32_t
{
    A8R8G8B8 = 1,
    X8R8G8B8 = 2,
    Unknown = 14,
};
} // namespace TextureFormat

// 32 for formats 1, 2 and 5; 16 for 4; 8 for 3, 12 and 13; 4 for 11; else 0.
uint32_t GetBitsPerPixel(uint32_t format);

// Pixels in a texture format; 32-bit pixels are 0xAARRGGBB values.
class Image
{
public:
    Image() = default;

    // Sized to width x height with the minimum pitch.
    bool Construct(uint32_t width, uint32_t height, uint32_t format);
    void Release();

    // A 32-bit image whose pixel (x, y) is `second` when x / cell + y / cell is
    // odd, else `first`.
    static Image CreateChecker(uint32_t width, uint32_t height, uint32_t cell, uint32_t first, uint32_t second);

    // Formats 1 and 2: the 32-bit value; format 3: the byte; else 0xFF000000.
    uint32_t GetPixel(uint32_t x, uint32_t y) const;
    bool SetPixel(uint32_t x, uint32_t y, uint32_t value);

    uint32_t GetFormat() const { return format; }
    uint32_t GetBitsPerPixel() const { return bitsPerPixel; }
    uint32_t GetWidth() const { return width; }
    uint32_t GetPitch() const { return pitch; }
    uint32_t GetHeight() const { return height; }
    const SYS::ByteBuffer& GetPixels() const { return pixels; }

private:
    uint32_t format = TextureFormat::Unknown;
    uint32_t bitsPerPixel = 0;
    uint32_t width = 0;
    uint32_t pitch = 0;
    uint32_t height = 0;
    SYS::ByteBuffer pixels;
};

} // namespace DPY
