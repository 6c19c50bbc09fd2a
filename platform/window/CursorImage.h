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

// A ".cur" file of one image: the directory, its entry with the hot spot and
// the image as a 32-bit bitmap with its AND mask (transparent where alpha is
// 0) or as a PNG. Empty when the image is empty, too large or cannot be
// encoded.
std::vector<uint8_t> EncodeCursorFile(const IconImage& image, uint16_t hotX, uint16_t hotY, bool asPng);

} // namespace WND
