/*
 * Converts single icon and cursor images between their file bytes and ARGB words stored top row
 * first. Decoding looks for the PNG signature, takes anything else as a bitmap, and fills a
 * scratch image that reaches the caller only on success. Encoding builds the image bytes first,
 * since the directory entry has to state their length, and then puts the directory in front.
 * Bitmap fields are read and written a byte at a time, so that path depends on neither alignment
 * nor host byte order, while the PNG path relies on little-endian words. The functions share no
 * mutable state.
 */
#include "platform/window/CursorImage.h"

#include <cstring>

#include <png.h>

namespace WND {

namespace {

constexpr std::size_t kInfoHeaderSize = 40;
const uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};

uint32_t Read32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

uint16_t Read16(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

// Bytes of one row, padded to a multiple of four. A mask row of 33 pixels gives (33 + 31) / 32 = 2
// words, so 8 bytes.
std::size_t RowStride(uint32_t width, uint32_t bits)
{
    return ((static_cast<std::size_t>(width) * bits + 31) / 32) * 4;
}

// The leftmost pixel sits in the highest bits of its byte. With 4 bits and x = 3, bit is 12, so
// byte 1 is shifted by 0 and gives its low half. Valid for 1, 4 and 8 bits; larger counts would
// make the shift wrap.
uint32_t PixelIndex(const uint8_t* row, uint32_t x, uint32_t bits)
{
    const std::size_t bit = static_cast<std::size_t>(x) * bits;
    const uint8_t byte = row[bit / 8];
    const unsigned shift = 8 - bits - static_cast<unsigned>(bit % 8);
    return (byte >> shift) & ((1u << bits) - 1);
}

// May leave the image partly filled when it returns false, so callers need a scratch image.
bool DecodeDib(const uint8_t* data, std::size_t size, IconImage& image)
{
    if (size < kInfoHeaderSize)
        return false;
    const uint32_t headerSize = Read32(data);
    const int32_t width = static_cast<int32_t>(Read32(data + 4));
    const int32_t doubleHeight = static_cast<int32_t>(Read32(data + 8));
    const uint16_t planes = Read16(data + 12);
    const uint16_t bits = Read16(data + 14);
    const uint32_t compression = Read32(data + 16);
    const uint32_t colorsUsed = Read32(data + 32);
    // The height counts the colour rows and the mask rows.
    if (headerSize < kInfoHeaderSize || headerSize > size || planes != 1 || compression != 0)
        return false;
    // These limits also keep the offset sums below small enough not to overflow. A negative
    // height, which marks a top-down bitmap, is refused.
    if (width <= 0 || width > kMaxIconSide || doubleHeight <= 0 || doubleHeight % 2 != 0 ||
        doubleHeight / 2 > kMaxIconSide)
        return false;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32)
        return false;
    const uint32_t w = static_cast<uint32_t>(width);
    const uint32_t h = static_cast<uint32_t>(doubleHeight / 2);
    std::size_t paletteEntries = 0;
    if (bits <= 8) {
        const uint32_t full = 1u << bits;
        if (colorsUsed > full)
            return false;
        // Zero colours used means a full palette: 16 entries for 4 bits.
        paletteEntries = colorsUsed ? colorsUsed : full;
    }
    const std::size_t colorStride = RowStride(w, bits);
    const std::size_t maskStride = RowStride(w, 1);
    // The palette starts after the stated header size, not after 40 bytes, so longer headers are
    // skipped correctly.
    const std::size_t paletteOffset = headerSize;
    const std::size_t colorOffset = paletteOffset + paletteEntries * 4;
    const std::size_t maskOffset = colorOffset + colorStride * h;
    const std::size_t end = maskOffset + maskStride * h;
    // This one check covers every row read below. A 32 x 32 image of 4 bits with a full palette
    // needs 40 + 64 + 512 + 128 = 744 bytes.
    if (end > size)
        return false;

    const uint8_t* palette = data + paletteOffset;
    image.width = width;
    image.height = static_cast<int32_t>(h);
    image.pixels.assign(static_cast<std::size_t>(w) * h, 0);
    bool anyAlpha = false;
    for (uint32_t y = 0; y < h; ++y) {
        // Rows are stored bottom up.
        const uint8_t* colorRow = data + colorOffset + colorStride * (h - 1 - y);
        const uint8_t* maskRow = data + maskOffset + maskStride * (h - 1 - y);
        for (uint32_t x = 0; x < w; ++x) {
            uint32_t argb = 0;
            if (bits <= 8) {
                const uint32_t index = PixelIndex(colorRow, x, bits);
                // A palette may be shorter than the bit count allows, so an index can point past
                // it into the colour rows.
                if (index >= paletteEntries)
                    return false;
                const uint8_t* entry = palette + index * 4;
                argb = 0xFF000000u | (static_cast<uint32_t>(entry[2]) << 16) | (static_cast<uint32_t>(entry[1]) << 8) |
                       entry[0];
            } else if (bits == 24) {
                const uint8_t* p = colorRow + x * 3;
                argb = 0xFF000000u | (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[1]) << 8) | p[0];
            } else {
                argb = Read32(colorRow + x * 4);
                anyAlpha = anyAlpha || (argb >> 24) != 0;
            }
            const bool transparent = PixelIndex(maskRow, x, 1) != 0;
            // For 32 bits the mask has to wait: whether any pixel carries alpha is known only
            // after the last one.
            if (transparent && bits != 32)
                argb = 0;
            image.pixels[static_cast<std::size_t>(y) * w + x] = argb;
        }
    }
    // A 32-bit image without alpha uses its mask.
    if (bits == 32 && !anyAlpha) {
        // Here the alpha bytes were all zero, which would make the whole image invisible. If even
        // one is nonzero, the mask is ignored.
        for (uint32_t y = 0; y < h; ++y) {
            const uint8_t* maskRow = data + maskOffset + maskStride * (h - 1 - y);
            for (uint32_t x = 0; x < w; ++x) {
                uint32_t& argb = image.pixels[static_cast<std::size_t>(y) * w + x];
                argb = PixelIndex(maskRow, x, 1) ? 0 : (argb | 0xFF000000u);
            }
        }
    }
    return true;
}

bool DecodePng(const uint8_t* data, std::size_t size, IconImage& image)
{
    png_image png;
    std::memset(&png, 0, sizeof(png));
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&png, data, size))
        return false;
    // The header alone gives the size, so an oversized image is refused before its pixels are
    // allocated.
    if (png.width == 0 || png.height == 0 || png.width > static_cast<png_uint_32>(kMaxIconSide) ||
        png.height > static_cast<png_uint_32>(kMaxIconSide)) {
        png_image_free(&png);
        return false;
    }
    // Set after the header is read, because that call fills in the file's own format; libpng then
    // converts to this one.
    png.format = PNG_FORMAT_BGRA; // little-endian ARGB words
    std::vector<uint32_t> pixels(static_cast<std::size_t>(png.width) * png.height);
    if (!png_image_finish_read(&png, nullptr, pixels.data(), static_cast<png_int_32>(png.width * 4), nullptr)) {
        png_image_free(&png);
        return false;
    }
    image.width = static_cast<int32_t>(png.width);
    image.height = static_cast<int32_t>(png.height);
    image.pixels.swap(pixels);
    png_image_free(&png);
    return true;
}

void Put16(std::vector<uint8_t>& out, uint32_t value)
{
    out.push_back(static_cast<uint8_t>(value));
    out.push_back(static_cast<uint8_t>(value >> 8));
}

void Put32(std::vector<uint8_t>& out, uint32_t value)
{
    Put16(out, value & 0xFFFF);
    Put16(out, value >> 16);
}

// Writes the layout DecodeDib reads: header, colour rows, mask rows, with no palette at 32 bits.
std::vector<uint8_t> EncodeDib(const IconImage& image)
{
    const uint32_t w = static_cast<uint32_t>(image.width);
    const uint32_t h = static_cast<uint32_t>(image.height);
    const std::size_t maskStride = RowStride(w, 1);
    std::vector<uint8_t> out;
    Put32(out, kInfoHeaderSize);
    Put32(out, w);
    // Counts colour and mask rows together, so a 32-row image states 64.
    Put32(out, h * 2);
    Put16(out, 1);
    Put16(out, 32);
    // Six zero words complete the 40-byte header; compression and colours used are among them.
    for (int i = 0; i < 6; ++i)
        Put32(out, 0);
    // Testing before the decrement lets the unsigned counter reach row 0 and stop without
    // wrapping.
    for (uint32_t y = h; y-- > 0;)
        for (uint32_t x = 0; x < w; ++x)
            Put32(out, image.pixels[static_cast<std::size_t>(y) * w + x]);
    // Each row starts as zeroed bytes of the full stride, so its padding is already there. Pixel
    // 10 sets 0x20 in byte 1.
    for (uint32_t y = h; y-- > 0;) {
        std::vector<uint8_t> row(maskStride, 0);
        for (uint32_t x = 0; x < w; ++x)
            if ((image.pixels[static_cast<std::size_t>(y) * w + x] >> 24) == 0)
                row[x / 8] |= static_cast<uint8_t>(0x80u >> (x % 8));
        out.insert(out.end(), row.begin(), row.end());
    }
    return out;
}

std::vector<uint8_t> EncodePng(const IconImage& image)
{
    png_image png;
    std::memset(&png, 0, sizeof(png));
    png.version = PNG_IMAGE_VERSION;
    png.width = static_cast<png_uint_32>(image.width);
    png.height = static_cast<png_uint_32>(image.height);
    png.format = PNG_FORMAT_BGRA;
    png_alloc_size_t size = 0;
    // Without a buffer this call only reports the size needed; the second call writes.
    if (!png_image_write_to_memory(&png, nullptr, &size, 0, image.pixels.data(), 0, nullptr))
        return {};
    std::vector<uint8_t> out(size);
    if (!png_image_write_to_memory(&png, out.data(), &size, 0, image.pixels.data(), 0, nullptr))
        return {};
    // The second call sets size to the bytes written, so any surplus is cut off.
    out.resize(size);
    return out;
}

} // namespace

std::vector<uint8_t> EncodeCursorFile(const IconImage& image, uint16_t hotX, uint16_t hotY, bool asPng)
{
    // The pixel count must match, as both encoders read width times height words without checking.
    if (image.width <= 0 || image.height <= 0 || image.width > kMaxIconSide || image.height > kMaxIconSide ||
        image.pixels.size() != static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height))
        return {};
    const std::vector<uint8_t> bytes = asPng ? EncodePng(image) : EncodeDib(image);
    if (bytes.empty())
        return {};
    // The 6-byte directory plus its single 16-byte entry.
    constexpr uint32_t kImageOffset = 22;
    std::vector<uint8_t> out;
    Put16(out, 0); // reserved
    Put16(out, 2); // cursor
    Put16(out, 1); // one image
    // A side of 256 does not fit in a byte, and the format writes it as 0.
    out.push_back(static_cast<uint8_t>(image.width == kMaxIconSide ? 0 : image.width));
    out.push_back(static_cast<uint8_t>(image.height == kMaxIconSide ? 0 : image.height));
    out.push_back(0); // colour count
    out.push_back(0);
    Put16(out, hotX);
    Put16(out, hotY);
    Put32(out, static_cast<uint32_t>(bytes.size()));
    Put32(out, kImageOffset);
    out.insert(out.end(), bytes.begin(), bytes.end());
    return out;
}

bool DecodeIconImage(const uint8_t* data, std::size_t size, IconImage& image)
{
    if (!data)
        return false;
    IconImage decoded;
    // The length is tested first so that short input is not read past its end.
    const bool png = size >= sizeof(kPngSignature) && std::memcmp(data, kPngSignature, sizeof(kPngSignature)) == 0;
    if (!(png ? DecodePng(data, size, decoded) : DecodeDib(data, size, decoded)))
        return false;
    image = std::move(decoded);
    return true;
}

} // namespace WND
