/*
 * Reads and writes DDS files held in memory. ParseDds checks the header field by field, asks
 * PixelFormatOf for a format, then walks the pixel data and records where each level lies, copying
 * no pixels. WriteDds goes the other way: it fills a zeroed header and appends the caller's levels
 * behind it. Both count field offsets from just after the four magic bytes, so the same numbers
 * appear in each. No state is kept between calls, and output is meaningful only when the call
 * returned true.
 */
#include "platform/d3d9/DdsFile.h"

#include <algorithm>
#include <cstring>

#include "platform/d3d9/D3D9Textures.h"

namespace D3D9 {

namespace {

// Four magic bytes plus the 124-byte header; pixel data starts here.
const std::size_t kDdsHeaderBytes = 128;
const uint32_t kHeaderSize = 124;
const uint32_t kPixelFormatSize = 32;
const uint32_t kFlagMipCount = 0x20000;
const uint32_t kFlagDepth = 0x800000;
const uint32_t kFlagsRequired = 0x1 | 0x2 | 0x4 | 0x1000; // caps, height, width, pixel format
const uint32_t kPfAlpha = 0x1;
const uint32_t kPfFourCc = 0x4;
const uint32_t kPfRgb = 0x40;
const uint32_t kPfLuminance = 0x20000;
const uint32_t kCaps2Cube = 0x200;
// One bit for each of the six cube faces.
const uint32_t kCaps2AllFaces = 0xFC00;
const uint32_t kCaps2Volume = 0x200000;
const uint32_t kCapsTexture = 0x1000;
const uint32_t kCapsComplex = 0x8;
const uint32_t kCapsMipMap = 0x400000;

uint32_t ReadU32(const uint8_t* bytes, std::size_t offset)
{
    // Built byte by byte, so neither the alignment of the data nor the byte order of the host
    // matters. The caller must have made sure that four bytes exist at the offset.
    return uint32_t(bytes[offset]) | uint32_t(bytes[offset + 1]) << 8 | uint32_t(bytes[offset + 2]) << 16 |
           uint32_t(bytes[offset + 3]) << 24;
}

// Stores little-endian, so 124 becomes 7C 00 00 00. It overwrites in place and never grows the
// vector, which must already reach offset + 4.
void WriteU32(ByteVector& out, std::size_t offset, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out[offset + i] = static_cast<uint8_t>(value >> (8 * i));
}

// The format of the pixel-format block; 0 when not supported.
uint32_t PixelFormatOf(const uint8_t* pf)
{
    const uint32_t flags = ReadU32(pf, 4);
    const uint32_t fourCc = ReadU32(pf, 8);
    const uint32_t bits = ReadU32(pf, 12);
    const uint32_t r = ReadU32(pf, 16), g = ReadU32(pf, 20), b = ReadU32(pf, 24), a = ReadU32(pf, 28);
    // A four-character code takes precedence: the bit count and masks are then ignored.
    if (flags & kPfFourCc) {
        if (fourCc == Format::DXT1 || fourCc == Format::DXT3 || fourCc == Format::DXT5)
            return fourCc;
        return 0;
    }
    // Without the alpha flag, or with another alpha mask, the fourth byte is treated as unused and
    // the format becomes X8R8G8B8.
    if ((flags & kPfRgb) && bits == 32 && r == 0xFF0000 && g == 0xFF00 && b == 0xFF)
        return (flags & kPfAlpha) && a == 0xFF000000u ? Format::A8R8G8B8 : Format::X8R8G8B8;
    if ((flags & kPfRgb) && !(flags & kPfAlpha) && bits == 24 && r == 0xFF0000 && g == 0xFF00 && b == 0xFF)
        return Format::R8G8B8;
    if ((flags & kPfLuminance) && bits == 8 && r == 0xFF)
        return Format::L8;
    if ((flags & kPfLuminance) && (flags & kPfAlpha) && bits == 16 && r == 0xFF && a == 0xFF00)
        return Format::A8L8;
    return 0;
}

} // namespace

bool IsDdsData(const void* data, std::size_t size)
{
    return data && size >= 4 && std::memcmp(data, "DDS ", 4) == 0;
}

// The spans stored in the image are offsets into the caller's data, so that data must be kept for
// as long as they are used. On failure the image may be partly filled; on success the error string
// is left untouched.
bool ParseDds(const void* data, std::size_t size, uint32_t maxDimension, DdsImage& image, std::string& error)
{
    image = DdsImage();
    if (!IsDdsData(data, size)) {
        error = "not a DDS file";
        return false;
    }
    if (size < kDdsHeaderBytes) {
        error = "truncated DDS header";
        return false;
    }
    const uint8_t* const bytes = static_cast<const uint8_t*>(data);
    const uint8_t* const header = bytes + 4;
    const uint32_t flags = ReadU32(header, 4);
    if (ReadU32(header, 0) != kHeaderSize || ReadU32(header, 72) != kPixelFormatSize ||
        (flags & kFlagsRequired) != kFlagsRequired) {
        error = "bad DDS header";
        return false;
    }
    image.height = ReadU32(header, 8);
    image.width = ReadU32(header, 12);
    const uint32_t caps2 = ReadU32(header, 108);
    // Both the caps bit and the depth flag are needed. With only one of them the depth field is
    // ignored and the depth is 1.
    image.volume = (caps2 & kCaps2Volume) != 0 && (flags & kFlagDepth) != 0;
    image.cube = (caps2 & kCaps2Cube) != 0;
    image.depth = image.volume ? ReadU32(header, 20) : 1;
    if (image.width == 0 || image.height == 0 || image.depth == 0 || image.width > maxDimension ||
        image.height > maxDimension || image.depth > maxDimension) {
        error = "DDS size out of range";
        return false;
    }
    // Only cubes with all six faces present and square sides pass, which lets the loop below count
    // on six equal faces.
    if (image.cube && ((caps2 & kCaps2AllFaces) != kCaps2AllFaces || image.width != image.height || image.volume)) {
        error = "incomplete DDS cube map";
        return false;
    }
    image.format = PixelFormatOf(header + 72);
    if (image.format == 0) {
        error = "unsupported DDS pixel format";
        return false;
    }
    const uint32_t mipCount = (flags & kFlagMipCount) ? ReadU32(header, 24) : 1;
    // A missing count and a stored 0 both mean that just the top level exists.
    image.levels = mipCount == 0 ? 1 : mipCount;
    if (image.levels > GetFullMipCount(image.width, image.height, image.depth)) {
        error = "too many DDS mip levels";
        return false;
    }
    std::size_t offset = kDdsHeaderBytes;
    const uint32_t faces = image.cube ? 6 : 1;
    // Face is the outer loop, so a level is found at data[face * levels + level]: with 3 levels,
    // level 1 of face 2 is entry 7.
    for (uint32_t face = 0; face < faces; ++face)
        for (uint32_t level = 0; level < image.levels; ++level) {
            DdsLevel span;
            span.width = std::max(1u, image.width >> level);
            span.height = std::max(1u, image.height >> level);
            span.depth = std::max(1u, image.depth >> level);
            // Widened to 64 bits before multiplying: 32768 x 32768 pixels of 4 bytes make 2^32,
            // which would wrap to 0 in 32 bits.
            const uint64_t bytesNeeded = uint64_t(GetFormatPitch(image.format, span.width)) *
                                         GetFormatRows(image.format, span.height) * span.depth;
            // Comparing with the remaining bytes avoids an overflowing sum. The subtraction cannot
            // wrap, as offset starts at 128, which size is known to reach, and grows only by spans
            // that fitted.
            if (bytesNeeded > size - offset) {
                error = "truncated DDS data";
                return false;
            }
            span.offset = offset;
            span.size = static_cast<std::size_t>(bytesNeeded);
            // A 4 x 2 A8R8G8B8 image with 3 levels gets spans of 32, 8 and 4 bytes at offsets 128,
            // 160 and 168. Bytes after the last span are ignored.
            offset += span.size;
            image.data.push_back(span);
        }
    return true;
}

// Each pointer must give access to a whole level, the sizes halving from width x height down to 1.
// A format without a header layout below returns false after out has been partly written.
bool WriteDds(uint32_t format, uint32_t width, uint32_t height, const std::vector<const uint8_t*>& levels,
              ByteVector& out)
{
    if (width == 0 || height == 0 || levels.empty() || levels.size() > GetFullMipCount(width, height) ||
        GetFormatBitsPerPixel(format) == 0)
        return false;
    out.assign(kDdsHeaderBytes, 0);
    std::memcpy(out.data(), "DDS ", 4);
    const std::size_t h = 4;
    const bool compressed = IsBlockCompressedFormat(format);
    WriteU32(out, h + 0, kHeaderSize);
    WriteU32(out, h + 4, kFlagsRequired | (levels.size() > 1 ? kFlagMipCount : 0) | (compressed ? 0x80000 : 0x8));
    WriteU32(out, h + 8, height);
    WriteU32(out, h + 12, width);
    // The size field holds the bytes of the whole top level for block formats and of one row
    // otherwise, matching the flag chosen above; 256 pixels of A8R8G8B8 give 1024.
    WriteU32(out, h + 16, compressed ? GetFormatPitch(format, width) * GetFormatRows(format, height)
                                     : GetFormatPitch(format, width));
    WriteU32(out, h + 24, static_cast<uint32_t>(levels.size()));
    const std::size_t pf = h + 72;
    WriteU32(out, pf, kPixelFormatSize);
    if (compressed) {
        WriteU32(out, pf + 4, kPfFourCc);
        // The format value is itself the four-character code, which is how PixelFormatOf can
        // compare the two directly.
        WriteU32(out, pf + 8, format);
    } else if (format == Format::A8R8G8B8 || format == Format::X8R8G8B8) {
        const bool alpha = format == Format::A8R8G8B8;
        WriteU32(out, pf + 4, kPfRgb | (alpha ? kPfAlpha : 0));
        WriteU32(out, pf + 12, 32);
        WriteU32(out, pf + 16, 0xFF0000);
        WriteU32(out, pf + 20, 0xFF00);
        WriteU32(out, pf + 24, 0xFF);
        // The zero mask and missing alpha flag make PixelFormatOf read the file back as X8R8G8B8.
        WriteU32(out, pf + 28, alpha ? 0xFF000000u : 0);
    } else if (format == Format::L8 || format == Format::A8L8) {
        const bool alpha = format == Format::A8L8;
        WriteU32(out, pf + 4, kPfLuminance | (alpha ? kPfAlpha : 0));
        WriteU32(out, pf + 12, alpha ? 16 : 8);
        WriteU32(out, pf + 16, 0xFF);
        WriteU32(out, pf + 28, alpha ? 0xFF00 : 0);
    } else {
        return false;
    }
    WriteU32(out, h + 104, kCapsTexture | (levels.size() > 1 ? kCapsComplex | kCapsMipMap : 0));
    for (std::size_t level = 0; level < levels.size(); ++level) {
        const uint32_t w = std::max(1u, width >> level), hh = std::max(1u, height >> level);
        const std::size_t bytes = std::size_t(GetFormatPitch(format, w)) * GetFormatRows(format, hh);
        // Appending in level order puts the data right behind the header, in the sequence ParseDds
        // expects.
        out.insert(out.end(), levels[level], levels[level] + bytes);
    }
    return true;
}

} // namespace D3D9
