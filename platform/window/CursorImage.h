#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace WND {

// One image of an icon or cursor file, as ARGB pixels, top row first.
struct IconImage
{
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint32_t> pixels;
};

// The largest side accepted; the file format cannot say more than 256.
constexpr int32_t kMaxIconSide = 256;

// Decodes the bytes of an icon image: a device-independent bitmap (header,
// palette, colour rows, AND mask rows; 1, 4, 8, 24 or 32 bits a pixel,
// uncompressed) or a PNG. Every size, bit count, palette and mask length is
// checked against the bytes; false for anything else.
bool DecodeIconImage(const uint8_t* data, std::size_t size, IconImage& image);

} // namespace WND
