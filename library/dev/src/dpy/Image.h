#pragma once

#include <cstdint>
#include <vector>

#include "platform/luaplus/LuaKind.h"
#include "library/dev/src/sys/GarbageCollector.h"

namespace DPY {

namespace TextureFormat {
// The values the display layer's texture code uses; only those named here
// are needed so far.
enum eFORMAT : uint32_t
{
    R8G8B8 = 0,
    A8R8G8B8 = 1,
    X8R8G8B8 = 2,
    L8 = 3,
    A8L8 = 4,
    G16R16F = 5,
    R16F = 6,
    R32F = 7,
    D16 = 8,
    D32 = 9,
    D24X8 = 10,
    DXT1 = 11,
    DXT3 = 12,
    DXT5 = 13,
    Unknown = 14,
};
} // namespace TextureFormat

// 32 for formats 1, 2 and 5; 16 for 4; 8 for 3, 12 and 13; 4 for 11; else 0.
uint32_t GetBitsPerPixel(uint32_t format);
// 11, 12 and 13.
bool IsCompressedFormat(uint32_t format);
// 1 and 2.
bool Is32BitColourFormat(uint32_t format);
// 1, 4, 12 and 13.
bool HasAlphaChannel(uint32_t format);
// Equal bits per pixel.
bool ArePixelCompatible(uint32_t first, uint32_t second);
// The high nibble of each channel: alpha bits 12-15, red 8-11, green 4-7, blue 0-3.
uint16_t ToARGB4444(uint32_t argb);
// Each nibble into the high nibble of its byte, low nibbles zero.
uint32_t FromARGB4444(uint16_t argb);

// Pixels in a texture format; 32-bit pixels are 0xAARRGGBB values.
class Image : public virtual LuaPlus::Bound
{
public:
    Image() = default;

    // Sized to pitch x height bytes; a pitch below width x bits per pixel / 8
    // is logged and replaced by that minimum.
    bool Construct(uint32_t pitch, uint32_t width, uint32_t height, uint32_t format);
    // With the minimum pitch.
    bool Construct(uint32_t width, uint32_t height, uint32_t format);
    // Empty (format 14), the pixels freed.
    void Release();
    // Empty, keeping the buffer's storage.
    void Clear();
    bool IsEmpty() const { return pixels.empty(); }
    // 0 counts as a power of two.
    bool IsPowerOfTwo() const;

    // A 32-bit image whose pixel (x, y) is `second` when x / cell + y / cell is
    // odd, else `first`.
    static Image CreateChecker(uint32_t width, uint32_t height, uint32_t cell, uint32_t first, uint32_t second);

    // Formats 1 and 2: the 32-bit value; format 3: the byte; else 0xFF000000.
    uint32_t GetPixel(uint32_t x, uint32_t y) const;
    bool SetPixel(uint32_t x, uint32_t y, uint32_t value);

    // On 4-byte pixels.
    void SwapRedBlue();
    void SetOpaque();
    // Whole buffer when the pitches match or the format is compressed, else
    // row by row. The destination must hold height rows of its pitch.
    bool CopyTo(void* destination, uint32_t destinationPitch) const;
    // Rows of width pixels from the source to (x, y) onward, clipped to the
    // image; false when the source's bits per pixel differ.
    bool WriteRegion(uint32_t sourceFormat, uint32_t rows, const void* source, uint32_t sourcePitch, uint32_t width,
                     uint32_t x, uint32_t y);
    // Formats 1 and 2 only.
    bool Fill(uint32_t argb);
    // At most `maximum` colours, rarest 4444 colours dropped first, in
    // increasing 4444 order.
    void ComputePalette(std::vector<uint32_t>& colours, uint32_t maximum) const;
    SYS::ByteBuffer& GetPixels() { return pixels; }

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
