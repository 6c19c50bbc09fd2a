/*
 * Keeps a texture's pixels in one byte buffer of pitch times height and reads, writes, copies and
 * analyses them on the CPU. Construct fixes the format, its bit count and the pitch, and the other
 * methods derive their byte offsets from these. The 32-bit operations check the format or bit
 * count first and leave the pixels alone when it does not fit. An empty image has zero width and
 * height, so its reads give opaque black and its writes are refused.
 */
#include "library/dev/src/dpy/Image.h"

#include <algorithm>
#include <cstring>
#include <map>

#include "library/dev/src/dpy/DpyLog.h"
#include "library/dev/src/sys/Log.h"

namespace DPY {

uint32_t GetBitsPerPixel(uint32_t format)
{
    switch (format) {
    case 1:
    case 2:
    case 5:
        return 32;
    case 4:
        return 16;
    case 3:
    case 12:
    case 13:
        return 8;
    case 11:
        return 4;
    default:
        return 0;
    }
}

// The range test needs the three DXT values to stay consecutive in the enum; a value placed
// between them would count as compressed too.
bool IsCompressedFormat(uint32_t format)
{
    return format >= TextureFormat::DXT1 && format <= TextureFormat::DXT5;
}

bool Is32BitColourFormat(uint32_t format)
{
    return format == TextureFormat::A8R8G8B8 || format == TextureFormat::X8R8G8B8;
}

bool HasAlphaChannel(uint32_t format)
{
    return format == TextureFormat::A8R8G8B8 || format == TextureFormat::A8L8 || format == TextureFormat::DXT3 ||
           format == TextureFormat::DXT5;
}

// Compares size only: L8 and DXT3 both give 8 and match, and so do two formats that give 0.
bool ArePixelCompatible(uint32_t first, uint32_t second)
{
    return GetBitsPerPixel(first) == GetBitsPerPixel(second);
}

// Each shift moves a channel's high nibble into place and the mask drops the rest, so 0x12345678
// becomes 0x1357.
uint16_t ToARGB4444(uint32_t argb)
{
    return static_cast<uint16_t>(((argb >> 16) & 0xF000) | ((argb >> 12) & 0x0F00) | ((argb >> 8) & 0x00F0) |
                                 ((argb >> 4) & 0x000F));
}

uint32_t FromARGB4444(uint16_t argb)
{
    // Widened first, because a uint16_t would be promoted to signed int, and 0xF000 shifted left
    // by 16 does not fit in that. 0x1357 comes back as 0x10305070.
    const uint32_t v = argb;
    return ((v & 0xF000) << 16) | ((v & 0x0F00) << 12) | ((v & 0x00F0) << 8) | ((v & 0x000F) << 4);
}

bool Image::Construct(uint32_t newPitch, uint32_t newWidth, uint32_t newHeight, uint32_t newFormat)
{
    Release();
    format = newFormat;
    // The DPY:: prefix is needed, since the member GetBitsPerPixel() hides the free function
    // inside the class.
    bitsPerPixel = DPY::GetBitsPerPixel(newFormat);
    const uint32_t minimum = newWidth * bitsPerPixel / 8;
    if (newPitch < minimum) {
        SYS_LOG_ERROR(logger, "Image", "Using minimum pitch %d instead of specified pitch %d.",
                      static_cast<int>(minimum), static_cast<int>(newPitch));
        newPitch = minimum;
    }
    width = newWidth;
    height = newHeight;
    pitch = newPitch;
    // Every byte starts at zero. A 64 x 64 DXT1 image has pitch 64 * 4 / 8 = 32 and so 2048 bytes.
    pixels.assign(static_cast<std::size_t>(pitch) * height, 0);
    return true;
}

bool Image::Construct(uint32_t newWidth, uint32_t newHeight, uint32_t newFormat)
{
    return Construct(newWidth * DPY::GetBitsPerPixel(newFormat) / 8, newWidth, newHeight, newFormat);
}

void Image::Clear()
{
    format = TextureFormat::Unknown;
    bitsPerPixel = width = pitch = height = 0;
    pixels.clear();
}

bool Image::IsPowerOfTwo() const
{
    // Subtracting one flips the lowest set bit and all bits below it, so only a single-bit value
    // gives zero: 64 & 63 is 0, but 48 & 47 is 32.
    return (width & (width - 1)) == 0 && (height & (height - 1)) == 0;
}

void Image::SwapRedBlue()
{
    if (bitsPerPixel != 32)
        return;
    // A little-endian 0xAARRGGBB pixel lies in memory as blue, green, red, alpha, hence bytes 0
    // and 2. The bound skips a trailing group of fewer than four bytes.
    for (std::size_t i = 0; i + 3 < pixels.size(); i += 4)
        std::swap(pixels[i], pixels[i + 2]);
}

void Image::SetOpaque()
{
    if (bitsPerPixel != 32)
        return;
    for (std::size_t i = 0; i + 3 < pixels.size(); i += 4)
        pixels[i + 3] = 0xFF;
}

bool Image::CopyTo(void* destination, uint32_t destinationPitch) const
{
    // Nothing to copy counts as success, so true does not prove that bytes were written.
    if (!destination || pixels.empty())
        return true;
    auto* const out = static_cast<uint8_t*>(destination);
    if (destinationPitch == pitch || IsCompressedFormat(format)) {
        std::memcpy(out, pixels.data(), pixels.size());
        return true;
    }
    // The smaller pitch keeps each row inside both buffers; destination bytes beyond it stay as
    // they were.
    const uint32_t row = std::min(pitch, destinationPitch);
    for (uint32_t y = 0; y < height; ++y)
        std::memcpy(out + static_cast<std::size_t>(y) * destinationPitch,
                    pixels.data() + static_cast<std::size_t>(y) * pitch, row);
    return true;
}

bool Image::WriteRegion(uint32_t sourceFormat, uint32_t rows, const void* source, uint32_t sourcePitch,
                        uint32_t regionWidth, uint32_t x, uint32_t y)
{
    if (DPY::GetBitsPerPixel(sourceFormat) != bitsPerPixel)
        return false;
    const std::size_t rowBytes = static_cast<std::size_t>(regionWidth) * bitsPerPixel / 8;
    if (rowBytes == 0 || !source)
        return true;
    // Clipped to the image: a region reaching past it must not write past the buffer.
    const std::size_t start = static_cast<std::size_t>(x) * bitsPerPixel / 8;
    if (start >= pitch || y >= height)
        return true;
    // With pitch 400, 32-bit pixels, x = 90 and a region 20 wide, start is 360 and 80 bytes shrink
    // to 40, which is 10 pixels. The height subtraction below cannot wrap, because y >= height has
    // already returned.
    const std::size_t bytes = std::min(rowBytes, static_cast<std::size_t>(pitch) - start);
    const uint32_t count = std::min(rows, height - y);
    const auto* const in = static_cast<const uint8_t*>(source);
    for (uint32_t r = 0; r < count; ++r)
        std::memcpy(pixels.data() + static_cast<std::size_t>(y + r) * pitch + start,
                    in + static_cast<std::size_t>(r) * sourcePitch, bytes);
    return true;
}

bool Image::Fill(uint32_t argb)
{
    if (!Is32BitColourFormat(format))
        return false;
    // Going through SetPixel leaves any padding between the width and the pitch untouched.
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x)
            SetPixel(x, y, argb);
    return true;
}

// Counts pixels per 4444 colour, then raises a threshold until few enough colours remain. Counts
// of 5, 1 and 3 with a maximum of 2 lose nothing at threshold 1 and the single pixel's colour at
// threshold 2. Results are appended, so what the vector already holds stays in front.
void Image::ComputePalette(std::vector<uint32_t>& colours, uint32_t maximum) const
{
    std::map<uint16_t, uint32_t> counts;
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x)
            ++counts[ToARGB4444(GetPixel(x, y))];
    // The size is tested again before each erase, so a pass stops as soon as the rest fits; among
    // equally rare colours the lower 4444 values go first.
    for (uint32_t threshold = 1; counts.size() > maximum; ++threshold)
        for (auto it = counts.begin(); it != counts.end() && counts.size() > maximum;)
            it = it->second < threshold ? counts.erase(it) : std::next(it);
    for (const auto& entry : counts)
        colours.push_back(FromARGB4444(entry.first));
}

void Image::Release()
{
    format = TextureFormat::Unknown;
    bitsPerPixel = width = pitch = height = 0;
    // Swapping hands the storage to a temporary that dies at the end of the statement, whereas
    // Clear keeps it for reuse.
    SYS::ByteBuffer().swap(pixels);
}

Image Image::CreateChecker(uint32_t width, uint32_t height, uint32_t cell, uint32_t first, uint32_t second)
{
    Image image;
    image.Construct(width, height, TextureFormat::A8R8G8B8);
    // A cell of 0 would divide by zero below. With a cell of 8, pixel (9, 3) gives 1 + 0, which is
    // odd, and takes the second colour.
    if (cell == 0)
        cell = 1;
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x)
            image.SetPixel(x, y, (x / cell + y / cell) % 2 ? second : first);
    return image;
}

uint32_t Image::GetPixel(uint32_t x, uint32_t y) const
{
    if (x >= width || y >= height)
        return 0xFF000000u;
    const std::size_t offset = static_cast<std::size_t>(y) * pitch + static_cast<std::size_t>(x) * bitsPerPixel / 8;
    if (format == TextureFormat::A8R8G8B8 || format == TextureFormat::X8R8G8B8) {
        uint32_t value;
        // Copied bytewise, because a caller's pitch need not keep the offset aligned for a
        // uint32_t.
        std::memcpy(&value, pixels.data() + offset, sizeof value);
        return value;
    }
    if (format == 3)
        return pixels[offset];
    return 0xFF000000u;
}

bool Image::SetPixel(uint32_t x, uint32_t y, uint32_t value)
{
    if ((format != TextureFormat::A8R8G8B8 && format != TextureFormat::X8R8G8B8) || x >= width || y >= height)
        return false;
    const std::size_t offset = static_cast<std::size_t>(y) * pitch + static_cast<std::size_t>(x) * 4;
    std::memcpy(pixels.data() + offset, &value, sizeof value);
    return true;
}

} // namespace DPY
