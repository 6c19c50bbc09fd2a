#include "dpy/Image.h"

#include <cstring>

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

bool Image::Construct(uint32_t newWidth, uint32_t newHeight, uint32_t newFormat)
{
    Release();
    format = newFormat;
    bitsPerPixel = DPY::GetBitsPerPixel(newFormat);
    width = newWidth;
    height = newHeight;
    pitch = width * bitsPerPixel / 8;
    pixels.assign(static_cast<std::size_t>(pitch) * height, 0);
    return true;
}

void Image::Release()
{
    format = TextureFormat::Unknown;
    bitsPerPixel = width = pitch = height = 0;
    SYS::ByteBuffer().swap(pixels);
}

Image Image::CreateChecker(uint32_t width, uint32_t height, uint32_t cell, uint32_t first, uint32_t second)
{
    Image image;
    image.Construct(width, height, TextureFormat::A8R8G8B8);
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
