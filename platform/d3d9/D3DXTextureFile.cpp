/*
 * Decodes PNG, JPEG, BMP, PPM, TGA and DDS data held in memory into 0xAARRGGBB pixels, builds
 * Direct3D 9 textures from it, and encodes surfaces and textures back into files. DecodeImageFile
 * picks a decoder from the leading bytes. The texture calls parse DDS themselves, so stored levels
 * can be copied unchanged; other pictures decode to one level, are resized if needed, and fill the
 * mip chain through FillFromArgb. Decoders compare the header's size with the caller's limit
 * before they allocate pixels. Saving runs the other way, through LevelToArgb and an encoder,
 * while a whole surface saved as DDS keeps its own format.
 */
#include "platform/d3d9/D3DXTextureFile.h"

#include <algorithm>
#include <cctype>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <vector>

#include <gd.h>
#include <jpeglib.h>
#include <jerror.h>
#include <png.h>
#include <squish.h>
#include <SDL.h>
#include <SDL_image.h>

#include "platform/d3d9/DdsFile.h"

namespace D3D9 {

namespace {

// Error state handed to libjpeg together with the place to return to. Each decoding frame owns one
// on its stack, so the jump target is valid only while that frame is running.
struct JpegErrorManager
{
    // Must stay the first member: the callbacks receive a pointer to this jpeg_error_mgr and cast
    // it to the whole struct to reach jump.
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

// libjpeg requires error_exit not to return, and its default one ends the process. Jumping makes
// the decoder's setjmp return 1, which leads to its cleanup branch.
void OnJpegError(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<JpegErrorManager*>(info->err)->jump, 1);
}

// The default handler prints to stderr; messages are dropped here.
void OnJpegMessage(j_common_ptr) {}

// libjpeg only warns on damaged or cut data and fills the rest grey: such a
// file is refused instead of showing as a half-grey texture.
void OnJpegWarning(j_common_ptr info, int level)
{
    // Level -1 marks a warning about damaged data; 0 and above are trace messages and have no
    // effect on the result.
    if (level >= 0)
        return;
    // These codes mean that the compressed data ended early, was out of step or could not be
    // decoded, so pixels would be made up. Other warnings fall to the default case and decoding
    // goes on.
    switch (info->err->msg_code) {
    case JWRN_JPEG_EOF:
    case JWRN_HIT_MARKER:
    case JWRN_EXTRANEOUS_DATA:
    case JWRN_HUFF_BAD_CODE:
    case JWRN_ARITH_BAD_CODE:
    case JWRN_MUST_RESYNC:
    case JWRN_NOT_SEQUENTIAL:
    case JWRN_BOGUS_PROGRESSION:
        std::longjmp(reinterpret_cast<JpegErrorManager*>(info->err)->jump, 1);
    default:
        break;
    }
}

// Errors and refused warnings jump back to the decoding frame's setjmp.
void UseJpegErrors(jpeg_decompress_struct& info, JpegErrorManager& error)
{
    // jpeg_std_error fills the whole manager with defaults, so the three replacements have to
    // follow it. The caller sets this up before jpeg_create_decompress, because creation can
    // already report an error.
    info.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = OnJpegError;
    error.manager.output_message = OnJpegMessage;
    error.manager.emit_message = OnJpegWarning;
}

// Every block of a Huffman-coded JPEG takes at least one bit of one
// component, so a header claiming more pixels than that lies.
const uint64_t kJpegPixelsPerByte = 8 * 64;

// Whether the entropy-coded data after the first scan header (what the
// source still holds once the header is read) can hold a bit for each block
// of each component: a frame header that claims more lies, whatever the
// comments or other segments before it weigh. Arithmetic coding can pack
// blocks tighter and is left to the pixel bound.
bool JpegDataCanHold(const jpeg_decompress_struct& info)
{
    // The block counts below rest on at least one bit for each block, which holds for Huffman
    // coding only.
    if (info.arith_code)
        return true;
    // Example: a 64 x 64 grey image has 8 x 8 = 64 blocks, so at least 8 bytes must follow the
    // scan header. The block sizes are filled in by jpeg_read_header, which therefore has to run
    // first. The memory source holds the whole file, so bytes_in_buffer is everything that is left
    // and not just one buffer's worth.
    uint64_t blocks = 0;
    for (int c = 0; c < info.num_components; ++c)
        blocks += uint64_t(info.comp_info[c].width_in_blocks) * info.comp_info[c].height_in_blocks;
    return blocks <= uint64_t(info.src->bytes_in_buffer) * 8;
}

// PNG stores its numbers with the highest byte first. The caller must have four readable bytes.
uint32_t ReadBe32(const uint8_t* bytes)
{
    return uint32_t(bytes[0]) << 24 | uint32_t(bytes[1]) << 16 | uint32_t(bytes[2]) << 8 | uint32_t(bytes[3]);
}

// Deflate turns one byte into at most 1032.
const uint64_t kDeflateMaxRatio = 1032;

// Whether the image data chunks of a PNG can hold the rows its header
// claims; a broken chunk list counts what is there (the decoder refuses it).
bool PngDataCanHold(const uint8_t* bytes, std::size_t size)
{
    // 33 bytes are the 8-byte signature plus the complete IHDR chunk (length, type, 13 bytes of
    // data, checksum). Data without that start gets true here because no size can be read from it;
    // refusing it is left to the decoder.
    if (size < 33 || std::memcmp(bytes + 12, "IHDR", 4) != 0)
        return true;
    const uint64_t width = ReadBe32(bytes + 16), height = ReadBe32(bytes + 20);
    const unsigned depth = bytes[24], colourType = bytes[25];
    // Colour type 2 is RGB, 4 is grey with alpha and 6 is RGBA; grey and palette images have one
    // value for each pixel.
    const unsigned channels = colourType == 2 ? 3 : colourType == 4 ? 2 : colourType == 6 ? 4 : 1;
    // Rounded up to whole bytes: 10 pixels of 1 bit take (10 + 7) / 8 = 2 bytes. The filter byte
    // that precedes each row is left out, so the estimate stays on the low side and does not
    // refuse a valid file.
    const uint64_t rowBytes = (width * depth * channels + 7) / 8;
    uint64_t data = 0;
    // The walk starts after the signature. Each chunk is a 4-byte length, a 4-byte type, the data
    // and a 4-byte checksum, hence the step of 12 + length.
    for (std::size_t at = 8; at + 8 <= size;) {
        const uint64_t length = ReadBe32(bytes + at);
        const bool image = std::memcmp(bytes + at + 4, "IDAT", 4) == 0;
        // A length that runs past the end of the file is cut to the bytes really there. Such a
        // chunk is also the last one looked at, since the position of the next cannot be trusted.
        const uint64_t present = std::min<uint64_t>(length, size - at - 8);
        if (image)
            data += present;
        if (std::memcmp(bytes + at + 4, "IEND", 4) == 0 || present < length)
            break;
        at += 12 + std::size_t(length);
    }
    // Example: 99 bytes of image data can give at most 100 * 1032 = 103200 bytes of rows, so an
    // RGBA image of 8 bits and 1000 x 1000, needing 4000000, is refused.
    return height * rowBytes <= (data + 1) * kDeflateMaxRatio;
}

// Read position in a PNG held in memory, passed to libpng as its I/O pointer. at never exceeds
// size, which keeps the subtraction in ReadPngBytes from wrapping.
struct PngSource
{
    const uint8_t* bytes;
    std::size_t size;
    std::size_t at;
};

void ReadPngBytes(png_structp png, png_bytep out, png_size_t count)
{
    PngSource* const source = static_cast<PngSource*>(png_get_io_ptr(png));
    // png_error does not return: it jumps to the setjmp in DecodePngAsStored, so the copy below
    // runs only when all the bytes asked for are present.
    if (count > source->size - source->at)
        png_error(png, "truncated PNG data");
    std::memcpy(out, source->bytes + source->at, count);
    source->at += count;
}

// Replaces the default handler, which prints warnings to stderr.
void OnPngWarning(png_structp, png_const_charp) {}

// Result of DecodePngAsStored. colourManaged is not a failure: the file states its colour space,
// nothing has been written to the output yet, and DecodePng goes on with the simplified reader.
enum class PngRead
{
    decoded,
    failed,
    colourManaged,
};

// 16-bit files that say nothing of their colour space are sRGB as stored
// (as image tools show them); the simplified reader would take them as
// linear light and brighten them. Scaled to 8 bits by libpng itself.
// No object with a destructor lives in this frame: the error handler jumps.
PngRead DecodePngAsStored(const uint8_t* bytes, std::size_t size, uint32_t maxDimension, DecodedImage& out)
{
    // With no error function given, libpng's own one jumps to png_jmpbuf, which is set below.
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, OnPngWarning);
    if (!png)
        return PngRead::failed;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return PngRead::failed;
    }
    PngSource source{bytes, size, 0};
    // Has to come before the first read, since any libpng call after it may jump back here. png
    // and info get their values before setjmp and are not changed until they are destroyed, so
    // they can still be used in this branch.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        out.pixels = PixelBlock();
        return PngRead::failed;
    }
    png_set_read_fn(png, &source, ReadPngBytes);
    png_read_info(png, info);
    // png_get_valid returns the flags that are present, so a single one of these chunks is enough
    // to leave the file to the simplified reader.
    if (png_get_valid(png, info, PNG_INFO_gAMA | PNG_INFO_sRGB | PNG_INFO_iCCP | PNG_INFO_cHRM)) {
        png_destroy_read_struct(&png, &info, nullptr);
        return PngRead::colourManaged;
    }
    const uint32_t width = png_get_image_width(png, info);
    const uint32_t height = png_get_image_height(png, info);
    if (width == 0 || height == 0 || width > maxDimension || height > maxDimension) {
        png_destroy_read_struct(&png, &info, nullptr);
        return PngRead::failed;
    }
    const png_byte colourType = png_get_color_type(png, info);
    // Taken from the file's own colour type before the conversions below, as the output has a
    // fourth byte in every case. A tRNS chunk counts as alpha, because png_set_expand turns it
    // into an alpha channel.
    out.hasAlpha = (colourType & PNG_COLOR_MASK_ALPHA) || png_get_valid(png, info, PNG_INFO_tRNS);
    // Together these turn any colour type and depth into bytes B, G, R, A: palettes and small grey
    // depths are expanded, 16 bits scaled to 8 and grey copied to three channels. The filler 0xFF
    // is added only where there is no alpha channel.
    png_set_expand(png);
    png_set_scale_16(png);
    png_set_gray_to_rgb(png);
    png_set_bgr(png);
    png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    // Gives 7 passes for an interlaced file and 1 otherwise. It must be asked before
    // png_read_update_info, which fixes the row layout for all the conversions requested so far.
    const int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    // The rows are written straight into a block of width * 4 bytes per row, so any other row size
    // would overrun it.
    if (png_get_rowbytes(png, info) != std::size_t(width) * 4) {
        png_destroy_read_struct(&png, &info, nullptr);
        return PngRead::failed;
    }
    out.width = width;
    out.height = height;
    out.fileFormat = 3;
    out.pixels = PixelBlock(std::size_t(width) * height * 4);
    if (!out.pixels.Data()) {
        png_destroy_read_struct(&png, &info, nullptr);
        return PngRead::failed;
    }
    // Every pass visits all rows, because each interlace pass adds its pixels to what the earlier
    // ones left in the same row.
    for (int pass = 0; pass < passes; ++pass)
        for (uint32_t y = 0; y < height; ++y)
            png_read_row(png, out.pixels.Data() + std::size_t(y) * width * 4, nullptr);
    // Reads on through the final chunk, so a file cut off after its last row still jumps to the
    // error branch and is refused.
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return PngRead::decoded;
}

bool IsPngData(const uint8_t* bytes, std::size_t size)
{
    // png_sig_cmp returns 0 when the bytes match; the size test keeps it from reading past short
    // data.
    return size >= 8 && png_sig_cmp(bytes, 0, 8) == 0;
}

bool IsJpegData(const uint8_t* bytes, std::size_t size)
{
    // The start-of-image marker FF D8 and the first byte of the marker that must follow it.
    return size >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF;
}

bool IsBmpData(const uint8_t* bytes, std::size_t size)
{
    // 26 bytes cover the header fields DecodeWithSdlImage reads before decoding: the height is the
    // last, at offsets 22 to 25.
    return size >= 26 && bytes[0] == 'B' && bytes[1] == 'M';
}

// Signed, because a BMP stores a negative height for rows that run from top to bottom. The bytes
// are joined as unsigned values first, so that shifting into the top bit is well defined.
int32_t ReadLe32(const uint8_t* bytes)
{
    return int32_t(uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24);
}

// TGA has no signature: a header of a kind the reader knows, with a size.
bool IsTgaData(const uint8_t* bytes, std::size_t size)
{
    // Byte 1 tells whether a colour map is present, and only 0 and 1 are accepted.
    if (size < 18 || bytes[1] > 1)
        return false;
    const uint8_t type = bytes[2], depth = bytes[16];
    // Types 1, 2 and 3 are colour-mapped, true-colour and grey; 9, 10 and 11 are the same three
    // with run-length packets.
    const bool knownType = type == 1 || type == 2 || type == 3 || type == 9 || type == 10 || type == 11;
    const bool knownDepth = depth == 8 || depth == 15 || depth == 16 || depth == 24 || depth == 32;
    // Width and height are two bytes each, so a side is zero only when both of its bytes are.
    // Being this loose, the test is made after the formats that have a signature.
    return knownType && knownDepth && (bytes[12] | bytes[13]) && (bytes[14] | bytes[15]);
}

// The TGA header fields needed for checking and decoding, filled by ReadTgaHeader. Both offsets
// count from the start of the file.
struct TgaHeader
{
    uint32_t width = 0;
    uint32_t height = 0;
    unsigned pixelBytes = 0;
    bool mapped = false;
    bool runLength = false;
    // Colour map: the index of its first entry, its length and entry size.
    unsigned firstEntry = 0;
    unsigned entries = 0;
    unsigned entryBits = 0;
    std::size_t mapOffset = 0;
    std::size_t dataOffset = 0;
    unsigned alphaBits = 0;
    bool rightToLeft = false;
};

unsigned ReadLe16(const uint8_t* bytes)
{
    return unsigned(bytes[0]) | unsigned(bytes[1]) << 8;
}

// False when the identification field or colour map runs past the file.
bool ReadTgaHeader(const uint8_t* bytes, std::size_t size, TgaHeader& header)
{
    // Reads fixed offsets up to byte 17, so IsTgaData must have accepted the data first.
    header.width = ReadLe16(bytes + 12);
    header.height = ReadLe16(bytes + 14);
    // Rounds up to whole bytes: 15 and 16 bits both give 2, 24 gives 3.
    header.pixelBytes = (bytes[16] + 7u) / 8u;
    header.mapped = bytes[2] == 1 || bytes[2] == 9;
    header.runLength = bytes[2] >= 9;
    // The low four bits of the descriptor byte give the number of alpha bits for each pixel; bit
    // 0x10 says that rows run from right to left.
    header.alphaBits = bytes[17] & 0x0Fu;
    header.rightToLeft = (bytes[17] & 0x10u) != 0;
    // Byte 0 is the length of the free identification field that sits between the 18-byte header
    // and the colour map.
    header.mapOffset = 18 + std::size_t(bytes[0]);
    // Read whenever a map is present, even if the pixels do not use it, since its bytes still lie
    // before the pixel data and have to be skipped.
    if (bytes[1] == 1) {
        header.firstEntry = ReadLe16(bytes + 3);
        header.entries = ReadLe16(bytes + 5);
        header.entryBits = bytes[7];
    }
    // A colour-mapped image is taken only with 8-bit indices and a map that is not empty, with
    // entry sizes that ExpandTgaIndices can read.
    if (header.mapped && (header.entries == 0 || bytes[16] != 8 ||
                          (header.entryBits != 15 && header.entryBits != 16 && header.entryBits != 24 &&
                           header.entryBits != 32)))
        return false;
    // Example: no identification field and 256 entries of 24 bits give 18 + 256 * 3 = 786.
    header.dataOffset = header.mapOffset + std::size_t(header.entries) * ((header.entryBits + 7u) / 8u);
    return header.dataOffset <= size;
}

// Whether the pixel data holds every pixel the header claims: exactly
// width x height pixels uncompressed; run-length packets walked to the last
// pixel (a packet holds up to 128), without decoding them. SDL_image reads
// a cut file as far as it goes and leaves the rest black.
bool TgaDataCanHold(const uint8_t* bytes, std::size_t size, const TgaHeader& header)
{
    const uint64_t pixels = uint64_t(header.width) * header.height;
    // Cannot wrap, because ReadTgaHeader returns false when dataOffset is beyond size.
    const uint64_t data = size - header.dataOffset;
    if (!header.runLength)
        return pixels * header.pixelBytes <= data;
    // A quick refusal before the walk. A packet takes at least one count byte and one pixel, so
    // 1000 bytes of 4-byte pixels hold at most 200 packets, or 25600 pixels.
    if (pixels > data / (1 + header.pixelBytes) * 128)
        return false;
    uint64_t found = 0;
    for (std::size_t at = header.dataOffset; found < pixels;) {
        if (at >= size)
            return false;
        // The top bit marks a repeat packet and the other seven hold the count less one. 0x85 is
        // one stored pixel repeated 6 times; 0x05 is followed by 6 separate pixels.
        const uint8_t packet = bytes[at++];
        const uint64_t count = (packet & 0x7Fu) + 1u;
        const uint64_t packetBytes = (packet & 0x80u) ? header.pixelBytes : count * header.pixelBytes;
        // Compared as a remainder, so that at stays within size. A last packet that reaches beyond
        // the image's final pixel is still accepted.
        if (packetBytes > size - at)
            return false;
        at += std::size_t(packetBytes);
        found += count;
    }
    return true;
}

// The 8-bit values SDL_image decoded, through the file's colour map read
// here (SDL_image turns a 32-bit entry's alpha into a colour key for one
// entry), or as grey levels. False for an index with no entry.
bool ExpandTgaIndices(const TgaHeader& header, const uint8_t* bytes, const SDL_Surface& indexed, uint32_t* target)
{
    // Filled only where known is true; the loop over the pixels checks known before it reads a
    // colour.
    uint32_t colours[256];
    bool known[256] = {};
    // Without a colour map each value is a grey level: 0x80 becomes 0xFF808080.
    for (unsigned index = 0; index < 256 && !header.mapped; ++index) {
        colours[index] = 0xFF000000u | index * 0x010101u;
        known[index] = true;
    }
    // Maps file entry 0 to index firstEntry. With firstEntry 16 and 4 entries, indices 16 to 19
    // are known; entries that would land above 255 are ignored, since an 8-bit pixel cannot name
    // them.
    for (unsigned index = header.firstEntry; header.mapped && index < 256 && index - header.firstEntry < header.entries;
         ++index) {
        const unsigned entry = index - header.firstEntry;
        // Within the file for each entry, because ReadTgaHeader checked that the whole map ends at
        // or before size.
        const uint8_t* const at = bytes + header.mapOffset + std::size_t(entry) * ((header.entryBits + 7u) / 8u);
        uint32_t r = 0, g = 0, b = 0, a = 0xFF;
        if (header.entryBits >= 24) {
            b = at[0];
            g = at[1];
            r = at[2];
            if (header.entryBits == 32)
                a = at[3];
        } else {
            // 15 and 16-bit entries hold five bits per colour, scaled so that 31 becomes 255 and
            // 16 becomes 131. The top bit is not used, so these entries are opaque.
            const unsigned value = ReadLe16(at);
            r = (value >> 10 & 0x1F) * 255u / 31u;
            g = (value >> 5 & 0x1F) * 255u / 31u;
            b = (value & 0x1F) * 255u / 31u;
        }
        colours[index] = a << 24 | r << 16 | g << 8 | b;
        known[index] = true;
    }
    for (int y = 0; y < indexed.h; ++y) {
        // SDL rows may be padded and are found by pitch; the target rows follow each other without
        // a gap.
        const uint8_t* const row = static_cast<const uint8_t*>(indexed.pixels) + std::size_t(y) * indexed.pitch;
        uint32_t* const into = target + std::size_t(y) * std::size_t(indexed.w);
        for (int x = 0; x < indexed.w; ++x) {
            if (!known[row[x]])
                return false;
            into[x] = colours[row[x]];
        }
    }
    return true;
}

// TGA through SDL_image, with what it leaves out: the header is checked
// against the data before anything is decoded, a cut file is refused, a
// colour map's alpha and a 16-bit pixel's alpha bit are kept, and a
// right-hand origin (which SDL_image refuses) is read as a left-hand one
// and mirrored.
bool DecodeTga(const uint8_t* bytes, std::size_t size, uint32_t maxDimension, DecodedImage& out)
{
    TgaHeader header;
    // The order counts: TgaDataCanHold relies on the offsets that ReadTgaHeader has checked. The
    // size limit is there because SDL_RWFromConstMem takes an int.
    if (!ReadTgaHeader(bytes, size, header) || header.width > maxDimension || header.height > maxDimension ||
        size > 0x7FFFFFFF || !TgaDataCanHold(bytes, size, header))
        return false;
    const uint8_t* source = bytes;
    PixelBlock leftHanded;
    // The right-to-left bit is cleared in a copy, as the caller's data is const: a descriptor of
    // 0x30 becomes 0x20. leftHanded is declared outside this block because the stream reads from
    // it until decoding ends.
    if (header.rightToLeft) {
        leftHanded = PixelBlock(size);
        if (!leftHanded.Data())
            return false;
        std::memcpy(leftHanded.Data(), bytes, size);
        leftHanded.Data()[17] &= 0xEF;
        source = leftHanded.Data();
    }
    SDL_RWops* const stream = SDL_RWFromConstMem(source, int(size));
    if (!stream)
        return false;
    // The 1 hands the stream to SDL_image, which closes it on failure as well. The type has to be
    // named, since TGA data cannot be recognised by a signature.
    SDL_Surface* const decoded = IMG_LoadTyped_RW(stream, 1, "TGA");
    if (!decoded)
        return false;
    const std::size_t width = header.width, height = header.height;
    out.pixels = PixelBlock(width * height * 4);
    uint32_t* const target = reinterpret_cast<uint32_t*>(out.pixels.Data());
    // The lock is tried last, so it is taken only if everything before it holds; the block below
    // is then the one place that unlocks. The size comparison matters because the loops write
    // width x height pixels into a block of just that size.
    bool read = target && std::size_t(decoded->w) == width && std::size_t(decoded->h) == height &&
                SDL_LockSurface(decoded) == 0;
    if (read) {
        // A palette means that the surface holds 8-bit indices or grey levels. They are looked up
        // in the file's own map instead of SDL's palette.
        if (decoded->format->palette) {
            read = ExpandTgaIndices(header, bytes, *decoded, target);
        } else {
            uint32_t format = decoded->format->format;
            // SDL_image reads the bit as padding: it is alpha when the header says so.
            if (header.pixelBytes == 2 && header.alphaBits != 0)
                format = SDL_PIXELFORMAT_ARGB1555;
            read = SDL_ConvertPixels(int(width), int(height), format, decoded->pixels, decoded->pitch,
                                     SDL_PIXELFORMAT_ARGB8888, target, int(width * 4)) == 0;
            // A format without an alpha channel gets full alpha here, so padding bits do not turn
            // into transparency.
            if (read && !SDL_ISPIXELFORMAT_ALPHA(format))
                for (std::size_t i = 0; i < width * height; ++i)
                    target[i] |= 0xFF000000u;
        }
        SDL_UnlockSurface(decoded);
    }
    SDL_FreeSurface(decoded);
    if (!read) {
        out.pixels = PixelBlock();
        return false;
    }
    // Set from the pixels and not from the header: a file with an alpha channel in which every
    // pixel is 0xFF counts as opaque.
    out.hasAlpha = false;
    for (std::size_t y = 0; y < height; ++y) {
        uint32_t* const row = target + y * width;
        // Undoes the cleared origin bit: the pixels were decoded as left to right, so a row A B C
        // becomes C B A.
        if (header.rightToLeft)
            std::reverse(row, row + width);
        for (std::size_t x = 0; x < width; ++x)
            out.hasAlpha = out.hasAlpha || row[x] >> 24 != 0xFF;
    }
    out.width = header.width;
    out.height = header.height;
    out.fileFormat = ImageFileFormat::TGA;
    return true;
}

// Binary PPM ("P6"): a whitespace-separated header of width, height and
// maximum value.
bool IsPpmData(const uint8_t* bytes, std::size_t size)
{
    // Needs a whitespace character after "P6"; seven bytes are the shortest data looked at.
    return size >= 7 && bytes[0] == 'P' && bytes[1] == '6' && std::isspace(bytes[2]);
}

// The sides a PPM header claims, or false for a header that is not one or
// whose pixel data is shorter than they need. Read as SDL_image reads it:
// the character ending a number is taken with it (a '#' right after a
// digit starts no comment).
bool ReadPpmSides(const uint8_t* bytes, std::size_t size, int64_t& width, int64_t& height)
{
    std::size_t at = 2;
    int64_t values[3] = {0, 0, 0};
    for (int64_t& value : values) {
        // Skips whitespace and comments, which run from '#' to the end of the line, before each
        // number.
        while (at < size && (std::isspace(bytes[at]) || bytes[at] == '#')) {
            if (bytes[at] == '#')
                while (at < size && bytes[at] != '\n')
                    ++at;
            else
                ++at;
        }
        if (at >= size || !std::isdigit(bytes[at]))
            return false;
        // Stops adding digits once the value is beyond 31 bits, so the 64-bit number cannot
        // overflow. A side that large is refused at the end.
        for (; at < size && std::isdigit(bytes[at]) && value <= 0x7FFFFFFF; ++at)
            value = value * 10 + (bytes[at] - '0');
        // Steps over the single character that ends the number. After the third number this leaves
        // at on the first pixel byte, even if that byte happens to look like whitespace.
        ++at;
    }
    width = values[0];
    height = values[1];
    // A maximum above 255 means two bytes per sample. Example: "P6\n2 2\n255\n" takes 11 bytes and
    // its pixels 2 * 2 * 3 = 12, so at least 23 bytes are needed. at may have stepped past the
    // end, so at <= size is tested before the subtraction.
    const int64_t sampleBytes = values[2] < 256 ? 1 : 2;
    return at <= size && width <= 0x7FFFFFFF && height <= 0x7FFFFFFF &&
           uint64_t(width) * uint64_t(height) * 3 * sampleBytes <= size - at;
}

// BMP (every version, alpha kept) and PPM through SDL_image; libgd writes them.
bool DecodeWithSdlImage(const uint8_t* bytes, std::size_t size, uint32_t maxDimension, uint32_t fileFormat,
                        DecodedImage& out)
{
    // The header's size is checked before the reader allocates for it.
    int64_t width = 0, height = 0;
    const char* type = "BMP";
    if (fileFormat == ImageFileFormat::PPM) {
        if (!ReadPpmSides(bytes, size, width, height))
            return false;
        type = "PNM";
    } else {
        // The 12-byte header is the old form with unsigned 16-bit sides; the others have signed
        // 32-bit ones. A height of -480 means rows from the top and counts as 480. Widening to 64
        // bits before abs covers the lowest 32-bit value too.
        const int32_t headerSize = ReadLe32(bytes + 14);
        width = headerSize == 12 ? (bytes[18] | bytes[19] << 8) : ReadLe32(bytes + 18);
        height = headerSize == 12 ? (bytes[20] | bytes[21] << 8) : std::abs(int64_t(ReadLe32(bytes + 22)));
    }
    if (width <= 0 || height <= 0 || width > maxDimension || height > maxDimension || size > 0x7FFFFFFF)
        return false;
    SDL_RWops* const stream = SDL_RWFromConstMem(bytes, int(size));
    if (!stream)
        return false;
    // The stream is closed by SDL_image whether or not the load succeeds.
    SDL_Surface* const decoded = IMG_LoadTyped_RW(stream, 1, type);
    if (!decoded)
        return false;
    // The file says whether it has alpha: a BMP's alpha mask, a colour key.
    const bool fileAlpha = decoded->format->Amask != 0 || SDL_HasColorKey(decoded);
    // One common pixel format for all bit depths and palettes, so the copy below needs no cases.
    // The decoded surface is freed at once, whatever the conversion returned.
    SDL_Surface* const argb = SDL_ConvertSurfaceFormat(decoded, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(decoded);
    if (!argb)
        return false;
    // The output block is sized from the header read above, so a surface of another size would be
    // read or copied out of step.
    if (argb->w != width || argb->h != height) {
        SDL_FreeSurface(argb);
        return false;
    }
    out.width = uint32_t(width);
    out.height = uint32_t(height);
    out.fileFormat = fileFormat;
    out.pixels = PixelBlock(std::size_t(width) * std::size_t(height) * 4);
    uint32_t* const target = reinterpret_cast<uint32_t*>(out.pixels.Data());
    if (!target || SDL_LockSurface(argb) != 0) {
        SDL_FreeSurface(argb);
        return false;
    }
    out.hasAlpha = false;
    for (int y = 0; y < height; ++y) {
        const uint32_t* const row =
            reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(argb->pixels) + std::size_t(y) * argb->pitch);
        uint32_t* const into = target + std::size_t(y) * std::size_t(width);
        for (int x = 0; x < width; ++x) {
            // Without alpha in the file the top byte is forced to 0xFF. hasAlpha then becomes true
            // only if at least one pixel is not fully opaque.
            into[x] = fileAlpha ? row[x] : row[x] | 0xFF000000u;
            out.hasAlpha = out.hasAlpha || into[x] >> 24 != 0xFF;
        }
    }
    SDL_UnlockSurface(argb);
    SDL_FreeSurface(argb);
    return true;
}

bool DecodePng(const uint8_t* bytes, std::size_t size, uint32_t maxDimension, DecodedImage& out)
{
    // Done before libpng sees the file, so a small file that claims a huge picture is turned away
    // before the pixel block is allocated.
    if (!PngDataCanHold(bytes, size))
        return false;
    png_image image;
    // The simplified reader requires a zeroed structure with its version set before the first
    // call.
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes, size))
        return false;
    // The simplified reader sets this flag for 16-bit files. DecodePngAsStored reads the data
    // again from its start, so this reader's state is simply freed unless the file proves to be
    // colour-managed, in which case decoding goes on below.
    if (image.format & PNG_FORMAT_FLAG_LINEAR) {
        const PngRead stored = DecodePngAsStored(bytes, size, maxDimension, out);
        if (stored != PngRead::colourManaged) {
            png_image_free(&image);
            return stored == PngRead::decoded;
        }
    }
    if (image.width == 0 || image.height == 0 || image.width > maxDimension || image.height > maxDimension) {
        png_image_free(&image);
        return false;
    }
    out.width = image.width;
    out.height = image.height;
    // Read before image.format is replaced by the wanted output format, which has alpha for every
    // file.
    out.hasAlpha = (image.format & PNG_FORMAT_FLAG_ALPHA) != 0;
    out.fileFormat = 3;
    // Bytes B, G, R, A: 0xAARRGGBB words on this machine.
    image.format = PNG_FORMAT_BGRA;
    out.pixels = PixelBlock(std::size_t(out.width) * out.height * 4);
    if (!out.pixels.Data()) {
        png_image_free(&image);
        return false;
    }
    // No background colour is passed because alpha is kept, and no colour map because the output
    // has none. A finished read frees the reader's state itself, so the success path has no
    // png_image_free.
    if (!png_image_finish_read(&image, nullptr, out.pixels.Data(), static_cast<png_int_32>(out.width * 4), nullptr)) {
        png_image_free(&image);
        return false;
    }
    return true;
}

// No object with a destructor lives in this frame: the error handler jumps.
bool DecodeJpeg(const uint8_t* bytes, std::size_t size, uint32_t maxDimension, DecodedImage& out)
{
    jpeg_decompress_struct info;
    JpegErrorManager error;
    UseJpegErrors(info, error);
    // Set before jpeg_create_decompress, so that even an error during creation returns here.
    // Pixels decoded before the error are dropped, so a damaged file leaves no partial image.
    if (setjmp(error.jump)) {
        jpeg_destroy_decompress(&info);
        out.pixels = PixelBlock();
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, const_cast<unsigned char*>(bytes), static_cast<unsigned long>(size));
    // The tests run from left to right: the header must have been read before its sizes are used.
    // The pixel bound turns away a 1000-byte Huffman file that claims more than 512000 pixels;
    // JpegDataCanHold then applies the closer test by blocks.
    if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK || info.image_width == 0 || info.image_height == 0 ||
        info.image_width > maxDimension || info.image_height > maxDimension ||
        (!info.arith_code && uint64_t(info.image_width) * info.image_height > uint64_t(size) * kJpegPixelsPerByte) ||
        !JpegDataCanHold(info)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    // A libjpeg-turbo colour space that writes B, G, R and a full alpha byte. It must be set
    // between jpeg_read_header, which chooses a default, and jpeg_start_decompress, which fixes
    // the conversion.
    info.out_color_space = JCS_EXT_BGRA;
    jpeg_start_decompress(&info);
    out.width = info.output_width;
    out.height = info.output_height;
    out.hasAlpha = false;
    out.fileFormat = 1;
    out.pixels = PixelBlock(std::size_t(out.width) * out.height * 4);
    if (!out.pixels.Data()) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    // jpeg_read_scanlines moves output_scanline forward itself, so the row address is worked out
    // anew on each turn.
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = out.pixels.Data() + std::size_t(info.output_scanline) * out.width * 4;
        jpeg_read_scanlines(&info, &row, 1);
    }
    // Reads on to the end marker, so a file that stops just short of it raises JWRN_JPEG_EOF and
    // is refused even though all its rows were read.
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return true;
}

// Converts between the B, G, R, A bytes used here and the R, G, B, A bytes squish works with. The
// same call serves both directions.
void SwapRedBlue(uint8_t* bytes, std::size_t pixels)
{
    for (std::size_t i = 0; i < pixels; ++i)
        std::swap(bytes[i * 4], bytes[i * 4 + 2]);
}

// Anything that is not DXT1 or DXT3 is taken as DXT5, so callers must have checked
// IsBlockCompressedFormat first.
int SquishFlags(uint32_t format)
{
    return format == Format::DXT1 ? squish::kDxt1 : format == Format::DXT3 ? squish::kDxt3 : squish::kDxt5;
}

// 0xAARRGGBB pixels of a level in one of the formats the loaders read.
bool LevelToArgb(uint32_t format, const uint8_t* source, uint32_t width, uint32_t height, PixelBlock& out)
{
    // The source is read as rows packed without padding, starting at the top left; the caller must
    // supply a complete level.
    const std::size_t count = std::size_t(width) * height;
    out = PixelBlock(count * 4);
    uint8_t* const target = out.Data();
    if (!target)
        return false;
    if (IsBlockCompressedFormat(format)) {
        squish::DecompressImage(target, static_cast<int>(width), static_cast<int>(height), source,
                                SquishFlags(format));
        SwapRedBlue(target, count);
        return true;
    }
    for (std::size_t i = 0; i < count; ++i) {
        uint32_t argb = 0;
        // Worked values: an L8 byte 0x40 gives 0xFF404040, and the A8L8 bytes 0x40, 0x80 give
        // 0x80404040. Formats without alpha always get 0xFF, so later code can use the top byte
        // without knowing where the pixel came from.
        if (format == Format::A8R8G8B8 || format == Format::X8R8G8B8) {
            std::memcpy(&argb, source + i * 4, 4);
            if (format == Format::X8R8G8B8)
                argb |= 0xFF000000u;
        } else if (format == Format::R8G8B8) {
            const uint8_t* const bgr = source + i * 3;
            argb = 0xFF000000u | uint32_t(bgr[2]) << 16 | uint32_t(bgr[1]) << 8 | bgr[0];
        } else if (format == Format::L8) {
            const uint32_t l = source[i];
            argb = 0xFF000000u | l << 16 | l << 8 | l;
        } else if (format == Format::A8L8) {
            const uint32_t l = source[i * 2], a = source[i * 2 + 1];
            argb = a << 24 | l << 16 | l << 8 | l;
        } else {
            return false;
        }
        std::memcpy(target + i * 4, &argb, 4);
    }
    return true;
}

// Writes 0xAARRGGBB pixels into a level of the format (rows in its pitch).
bool ArgbToLevel(const uint32_t* argb, uint32_t width, uint32_t height, uint32_t format, uint8_t* target)
{
    const std::size_t count = std::size_t(width) * height;
    if (IsBlockCompressedFormat(format)) {
        // The input is const and FillFromArgb still needs it for the next level, so red and blue
        // are swapped in a copy.
        PixelBlock rgba(count * 4);
        if (!rgba.Data())
            return false;
        std::memcpy(rgba.Data(), argb, count * 4);
        SwapRedBlue(rgba.Data(), count);
        // kColourRangeFit is squish's quickest colour fit, trading some quality for speed while a
        // texture loads.
        squish::CompressImage(rgba.Data(), static_cast<int>(width), static_cast<int>(height), target,
                              SquishFlags(format) | squish::kColourRangeFit);
        return true;
    }
    for (std::size_t i = 0; i < count; ++i) {
        const uint32_t p = argb[i];
        // The weights add up to 256, so white stays 255 and no result exceeds a byte. Pure red
        // gives 255 * 77 >> 8 = 76.
        const uint32_t luminance = ((p >> 16 & 0xFF) * 77 + (p >> 8 & 0xFF) * 150 + (p & 0xFF) * 29) >> 8;
        if (format == Format::A8R8G8B8) {
            std::memcpy(target + i * 4, &p, 4);
        } else if (format == Format::X8R8G8B8) {
            const uint32_t opaque = p | 0xFF000000u;
            std::memcpy(target + i * 4, &opaque, 4);
        } else if (format == Format::L8) {
            target[i] = static_cast<uint8_t>(luminance);
        } else if (format == Format::A8L8) {
            target[i * 2] = static_cast<uint8_t>(luminance);
            target[i * 2 + 1] = static_cast<uint8_t>(p >> 24);
        } else {
            // R8G8B8 ends here: LevelToArgb can read it, but nothing is written in it.
            return false;
        }
    }
    return true;
}

// Nearest texel, the default filter's result for the sizes the game uses.
PixelBlock Resample(const uint32_t* source, uint32_t sw, uint32_t sh, uint32_t dw, uint32_t dh)
{
    PixelBlock out(std::size_t(dw) * dh * 4);
    uint32_t* const target = reinterpret_cast<uint32_t*>(out.Data());
    if (!target)
        return out;
    // Rounding down keeps the source position below sw and sh. Going from 4 columns to 2 picks
    // columns 0 and 2; going from 2 to 4 picks 0, 0, 1, 1. The product is taken in 64 bits so that
    // it cannot overflow.
    for (uint32_t y = 0; y < dh; ++y)
        for (uint32_t x = 0; x < dw; ++x)
            target[std::size_t(y) * dw + x] =
                source[std::size_t(uint64_t(y) * sh / dh) * sw + std::size_t(uint64_t(x) * sw / dw)];
    return out;
}

// The next level: the average of each 2 x 2 block.
PixelBlock HalveLevel(const uint32_t* source, uint32_t sw, uint32_t sh)
{
    // Odd sides round down but never reach zero: 5 columns become 2, and the fifth one is not
    // used.
    const uint32_t dw = std::max(1u, sw / 2), dh = std::max(1u, sh / 2);
    PixelBlock out(std::size_t(dw) * dh * 4);
    uint32_t* const target = reinterpret_cast<uint32_t*>(out.Data());
    if (!target)
        return out;
    for (uint32_t y = 0; y < dh; ++y)
        for (uint32_t x = 0; x < dw; ++x) {
            uint32_t sums[4] = {0, 0, 0, 0};
            for (uint32_t k = 0; k < 4; ++k) {
                // k runs through the four texels of the block, its low bit as the column and its
                // high bit as the row. The clamp matters for a side of 1, where the same texel is
                // counted twice.
                const uint32_t sx = std::min(x * 2 + (k & 1), sw - 1), sy = std::min(y * 2 + (k >> 1), sh - 1);
                const uint32_t p = source[std::size_t(sy) * sw + sx];
                for (uint32_t c = 0; c < 4; ++c)
                    sums[c] += p >> (8 * c) & 0xFF;
            }
            uint32_t value = 0;
            // Adding 2 rounds to nearest: a sum of 10 gives 3. The largest sum, 1020, gives 255,
            // so a channel cannot spill into its neighbour. Alpha is averaged like a colour and
            // does not weight the others.
            for (uint32_t c = 0; c < 4; ++c)
                value |= ((sums[c] + 2) / 4) << (8 * c);
            target[std::size_t(y) * dw + x] = value;
        }
    return out;
}

// Rounds up and leaves powers of two alone: 300 gives 512, 256 gives 256 and 0 gives 1. Stopping
// at 0x80000000 prevents the shift from reaching zero and looping without end.
uint32_t NextPowerOfTwo(uint32_t value)
{
    uint32_t result = 1;
    while (result < value && result < 0x80000000u)
        result <<= 1;
    return result;
}

// The device limits that decide a texture's size, copied out so that they can be used without
// holding the adapter lock.
struct TextureLimits
{
    uint32_t maxWidth;
    uint32_t maxHeight;
    bool powerOfTwoOnly;
};

TextureLimits GetTextureLimits()
{
    std::lock_guard<std::recursive_mutex> guard(GetAdapterScriptLock());
    const Caps& caps = GetAdapterScript().caps;
    // A device that reports NONPOW2CONDITIONAL along with POW2 is counted as taking other sizes.
    return TextureLimits{caps.MaxTextureWidth, caps.MaxTextureHeight,
                         (caps.TextureCaps & TextureCaps::POW2) && !(caps.TextureCaps & TextureCaps::NONPOW2CONDITIONAL)};
}

// Picks one side of the texture. Zero, D3DX_DEFAULT_NONPOW2 and D3DX_FROM_FILE take the file's
// side, rounded up only if the device needs it; D3DX_DEFAULT always rounds up; any other number is
// used as asked, up to the maximum.
uint32_t ChooseSide(uint32_t asked, uint32_t fromFile, uint32_t maximum, bool powerOfTwoOnly)
{
    uint32_t side = asked;
    if (asked == 0 || asked == D3DX_DEFAULT_NONPOW2 || asked == D3DX_FROM_FILE)
        side = powerOfTwoOnly ? NextPowerOfTwo(fromFile) : fromFile;
    else if (asked == D3DX_DEFAULT)
        side = NextPowerOfTwo(fromFile);
    // Example: a side of 3000 with D3DX_DEFAULT rounds to 4096, and with a maximum of 2048 it is
    // halved once to 2048. Halving keeps a power of two; other sides drop straight to the maximum.
    while (side > maximum && side > 1)
        side = powerOfTwoOnly || asked == D3DX_DEFAULT ? side / 2 : maximum;
    return side;
}

// Gives back the surface reference before returning, so the caller must hold the texture for as
// long as it uses the pointer. Returns null if the level cannot be had.
uint8_t* LevelBytes(Texture* texture, uint32_t level)
{
    Surface* surface = nullptr;
    if (Failed(texture->GetSurfaceLevel(level, &surface)))
        return nullptr;
    uint8_t* const bytes = surface->GetBytes();
    surface->Release();
    return bytes;
}

// Each level from the pixels of the one above it.
bool FillFromArgb(Texture* texture, PixelBlock level0, uint32_t width, uint32_t height)
{
    PixelBlock current = std::move(level0);
    uint32_t w = width, h = height;
    for (uint32_t level = 0; level < texture->GetLevelCount(); ++level) {
        uint8_t* const bytes = LevelBytes(texture, level);
        const uint32_t* const pixels = reinterpret_cast<const uint32_t*>(current.Data());
        // Also covers a failed allocation in Resample or HalveLevel, which shows up here as a
        // block without data.
        if (!bytes || !pixels || !ArgbToLevel(pixels, w, h, texture->GetFormat(), bytes))
            return false;
        if (level + 1 < texture->GetLevelCount()) {
            // HalveLevel reads the old block to the end before the assignment replaces it. After
            // that pixels no longer points at live data, and the next turn fetches it again.
            current = HalveLevel(pixels, w, h);
            // Rounds exactly as HalveLevel does, so w and h keep describing the block in current.
            w = std::max(1u, w / 2);
            h = std::max(1u, h / 2);
        }
    }
    return true;
}

int32_t WriteBytesToFile(const std::string& path, const uint8_t* bytes, std::size_t size)
{
    std::FILE* const file = std::fopen(path.c_str(), "wbe");
    if (!file)
        return Result::FAIL;
    const bool written = std::fwrite(bytes, 1, size, file) == size;
    // Buffered data is written out at closing, so a full disk may show only here; both results
    // have to be good.
    const bool closed = std::fclose(file) == 0;
    return written && closed ? Result::OK : Result::FAIL;
}

void CopyToBlock(const void* bytes, std::size_t size, PixelBlock* out)
{
    *out = PixelBlock(size);
    // If the allocation fails, the output is left as a block without data.
    if (out->Data())
        std::memcpy(out->Data(), bytes, size);
}

int32_t EncodeWithGd(uint32_t fileFormat, const uint32_t* argb, uint32_t width, uint32_t height, PixelBlock* out)
{
    const gdImagePtr image = gdImageCreateTrueColor(static_cast<int>(width), static_cast<int>(height));
    if (!image)
        return Result::OUTOFMEMORY;
    // With blending off the pixels are stored as given instead of being mixed with the empty
    // canvas; the next call makes gd write alpha where the format has it.
    gdImageAlphaBlending(image, 0);
    gdImageSaveAlpha(image, 1);
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x) {
            const uint32_t p = argb[std::size_t(y) * width + x];
            // gd keeps seven bits of alpha and counts the other way, with 0 opaque and 127 clear.
            // Alpha 0xFF gives 127 - 127 = 0, 0x80 gives 127 - 64 = 63 and 0x00 gives 127.
            const int alpha = gdAlphaMax - static_cast<int>(p >> 25);
            gdImageSetPixel(image, static_cast<int>(x), static_cast<int>(y),
                            gdTrueColorAlpha(int(p >> 16 & 0xFF), int(p >> 8 & 0xFF), int(p & 0xFF), alpha));
        }
    int size = 0;
    void* encoded = nullptr;
    if (fileFormat == ImageFileFormat::JPG)
        encoded = gdImageJpegPtr(image, &size, 90);
    else if (fileFormat == ImageFileFormat::BMP || fileFormat == ImageFileFormat::DIB)
        encoded = gdImageBmpPtr(image, &size, 0);
    else
        encoded = gdImagePngPtr(image, &size);
    gdImageDestroy(image);
    if (!encoded || size <= 0)
        return Result::FAIL;
    // gd's buffer can only be released with gdFree, so the bytes are copied into a block that the
    // caller owns.
    CopyToBlock(encoded, std::size_t(size), out);
    gdFree(encoded);
    return Result::OK;
}

// Uncompressed 32-bit, top row first.
void EncodeTga(const uint32_t* argb, uint32_t width, uint32_t height, PixelBlock* out)
{
    const std::size_t bytes = std::size_t(width) * height * 4;
    *out = PixelBlock(18 + bytes);
    uint8_t* const target = out->Data();
    if (!target)
        return;
    // Type 2 is true-colour without run-length packets.
    target[2] = 2;
    // Sides take two bytes with the low one first: 300 is stored as 0x2C, 0x01. The format has no
    // room for a side above 65535.
    target[12] = static_cast<uint8_t>(width);
    target[13] = static_cast<uint8_t>(width >> 8);
    target[14] = static_cast<uint8_t>(height);
    target[15] = static_cast<uint8_t>(height >> 8);
    target[16] = 32;
    // 0x20 puts the first row at the top and 8 is the number of alpha bits.
    target[17] = 0x28;
    // In memory the words are bytes B, G, R, A, which is the order TGA uses, so no conversion is
    // needed.
    std::memcpy(target + 18, argb, bytes);
}

} // namespace

namespace {

// No object with a destructor lives in this frame: the error handler jumps.
bool JpegHeaderCanBeHeld(const uint8_t* bytes, std::size_t size)
{
    jpeg_decompress_struct info;
    JpegErrorManager error;
    UseJpegErrors(info, error);
    if (setjmp(error.jump)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, const_cast<unsigned char*>(bytes), static_cast<unsigned long>(size));
    // The check uses fields owned by info, so its answer is stored before info is destroyed. No
    // decoding starts and no pixel block is allocated.
    const bool held = jpeg_read_header(&info, TRUE) == JPEG_HEADER_OK && JpegDataCanHold(info);
    jpeg_destroy_decompress(&info);
    return held;
}

} // namespace

// Compares the size a header claims with the data behind it, without decoding pixels. Only PNG,
// JPEG and TGA are judged; other data gets true, including kinds that are not recognised, so true
// does not mean that the file will decode.
bool CompressedDataCanHoldImage(const void* data, std::size_t size)
{
    const uint8_t* const bytes = static_cast<const uint8_t*>(data);
    if (!bytes)
        return false;
    if (IsPngData(bytes, size))
        return PngDataCanHold(bytes, size);
    if (IsJpegData(bytes, size))
        return JpegHeaderCanBeHeld(bytes, size);
    TgaHeader header;
    // TGA is considered only once the formats with a signature are ruled out, because their bytes
    // could pass for a TGA header.
    if (IsBmpData(bytes, size) || IsPpmData(bytes, size) || IsDdsData(data, size) || !IsTgaData(bytes, size))
        return true;
    return ReadTgaHeader(bytes, size, header) && TgaDataCanHold(bytes, size, header);
}

// Decodes the top level of any supported file. The output is reset first, so nothing from an
// earlier use remains. Use the image only when the result is true, since a decoder may have filled
// in some fields before failing.
bool DecodeImageFile(const void* data, std::size_t size, uint32_t maxDimension, DecodedImage& image)
{
    image = DecodedImage();
    const uint8_t* const bytes = static_cast<const uint8_t*>(data);
    if (!bytes || size == 0)
        return false;
    if (IsPngData(bytes, size))
        return DecodePng(bytes, size, maxDimension, image);
    if (IsJpegData(bytes, size))
        return DecodeJpeg(bytes, size, maxDimension, image);
    if (IsBmpData(bytes, size))
        return DecodeWithSdlImage(bytes, size, maxDimension, ImageFileFormat::BMP, image);
    if (IsPpmData(bytes, size))
        return DecodeWithSdlImage(bytes, size, maxDimension, ImageFileFormat::PPM, image);
    if (!IsDdsData(data, size))
        return IsTgaData(bytes, size) && DecodeTga(bytes, size, maxDimension, image);
    DdsImage dds;
    std::string error;
    // Cube and volume files have no single picture to return, so they are refused here and handled
    // by their own creation calls.
    if (!ParseDds(data, size, maxDimension, dds, error) || dds.cube || dds.volume)
        return false;
    image.width = dds.width;
    image.height = dds.height;
    // Decided by format alone, unlike BMP and TGA, where the pixels are looked at. DXT1 counts as
    // having alpha because its blocks can hold clear texels.
    image.hasAlpha = dds.format != Format::X8R8G8B8 && dds.format != Format::L8 && dds.format != Format::R8G8B8;
    image.fileFormat = ImageFileFormat::DDS;
    return LevelToArgb(dds.format, bytes + dds.data[0].offset, dds.width, dds.height, image.pixels);
}

// Describes a DDS file from its parsed header. Any other file is decoded in full and its pixels
// thrown away, so a damaged picture is reported as invalid and the call costs as much as a load.
int32_t D3DXGetImageInfoFromFileInMemory(const void* data, uint32_t size, ImageInfo* info)
{
    if (!data || !info)
        return Result::INVALIDCALL;
    DdsImage dds;
    std::string error;
    if (IsDdsData(data, size)) {
        // The highest 32-bit number stands for no limit on the sides; other files below are
        // limited to 0x4000, or 16384.
        if (!ParseDds(data, size, 0xFFFFFFFFu, dds, error))
            return Result::X_INVALIDDATA;
        *info = ImageInfo{dds.width, dds.height, dds.depth, dds.levels, dds.format,
                          dds.cube ? ResourceTypeMore::CUBETEXTURE
                                   : dds.volume ? ResourceTypeMore::VOLUMETEXTURE : ResourceType::TEXTURE,
                          ImageFileFormat::DDS};
        return Result::OK;
    }
    DecodedImage image;
    if (!DecodeImageFile(data, size, 0x4000, image))
        return Result::X_INVALIDDATA;
    *info = ImageInfo{image.width, image.height, 1, 1, image.hasAlpha ? Format::A8R8G8B8 : Format::X8R8G8B8,
                      ResourceType::TEXTURE, image.fileFormat};
    return Result::OK;
}

// Creates a 2D texture and fills it from the file. The unnamed parameters have no effect. The
// file's size, format and level count serve as defaults for whatever the caller leaves open.
int32_t D3DXCreateTextureFromFileInMemoryEx(Device* device, const void* data, uint32_t size, uint32_t width,
                                            uint32_t height, uint32_t mipLevels, uint32_t usage, uint32_t format,
                                            uint32_t pool, uint32_t, uint32_t, uint32_t, ImageInfo* info, void*,
                                            Texture** texture)
{
    if (!texture)
        return Result::INVALIDCALL;
    *texture = nullptr;
    if (!device || !data || size == 0)
        return Result::INVALIDCALL;
    // The larger limit is used for decoding, so a file that is too large in one direction only can
    // still be loaded and then shrunk by ChooseSide.
    const TextureLimits limits = GetTextureLimits();
    const uint32_t maxDimension = std::max(limits.maxWidth, limits.maxHeight);
    const uint8_t* const bytes = static_cast<const uint8_t*>(data);

    DdsImage dds;
    DecodedImage decoded;
    const bool isDds = IsDdsData(data, size);
    // DDS is parsed here and not through DecodeImageFile, which would keep only the top level and
    // lose the stored format.
    if (isDds) {
        std::string error;
        if (!ParseDds(data, size, maxDimension, dds, error) || dds.cube || dds.volume)
            return Result::X_INVALIDDATA;
    } else if (!DecodeImageFile(data, size, maxDimension, decoded)) {
        return Result::X_INVALIDDATA;
    }
    const uint32_t fileWidth = isDds ? dds.width : decoded.width;
    const uint32_t fileHeight = isDds ? dds.height : decoded.height;
    // Devices seldom take 24-bit textures: such a file is widened to 32 bits.
    const uint32_t fileFormat = isDds ? (dds.format == Format::R8G8B8 ? Format::X8R8G8B8 : dds.format)
                                      : (decoded.hasAlpha ? Format::A8R8G8B8 : Format::X8R8G8B8);
    const uint32_t fileLevels = isDds ? dds.levels : 1;

    const uint32_t w = ChooseSide(width, fileWidth, limits.maxWidth, limits.powerOfTwoOnly);
    const uint32_t h = ChooseSide(height, fileHeight, limits.maxHeight, limits.powerOfTwoOnly);
    const uint32_t chosenFormat = (format == Format::UNKNOWN || format == D3DFMT_FROM_FILE) ? fileFormat : format;
    uint32_t levels = mipLevels;
    // A plain picture has one level, so D3DX_FROM_FILE gives it no mip chain. The 0 chosen for
    // D3DX_DEFAULT asks Direct3D for the full chain.
    if (mipLevels == D3DX_FROM_FILE)
        levels = fileLevels;
    else if (mipLevels == D3DX_DEFAULT)
        levels = 0;

    Texture* made = nullptr;
    const int32_t result = device->CreateTexture(w, h, levels, usage, chosenFormat, pool, &made, nullptr);
    if (Failed(result))
        return result;

    bool filled = false;
    // Any difference in format or size rules out the direct copy, as does a texture with more
    // levels than the file. In that last case all levels are rebuilt from the top one. The level
    // test also keeps dds.data[level] in range.
    if (isDds && chosenFormat == dds.format && w == dds.width && h == dds.height &&
        made->GetLevelCount() <= dds.levels) {
        // The file's own levels, byte for byte.
        filled = true;
        for (uint32_t level = 0; level < made->GetLevelCount(); ++level) {
            uint8_t* const target = LevelBytes(made, level);
            if (!target) {
                filled = false;
                break;
            }
            std::memcpy(target, bytes + dds.data[level].offset, dds.data[level].size);
        }
    } else {
        PixelBlock base;
        if (isDds) {
            filled = LevelToArgb(dds.format, bytes + dds.data[0].offset, dds.width, dds.height, base);
        } else {
            base = std::move(decoded.pixels);
            filled = base.Data() != nullptr;
        }
        if (filled) {
            const uint32_t* const pixels = reinterpret_cast<const uint32_t*>(base.Data());
            // pixels still points into base when Resample reads it, because base is moved only in
            // the branch that does not resample.
            PixelBlock level0 = (w == fileWidth && h == fileHeight) ? std::move(base)
                                                                     : Resample(pixels, fileWidth, fileHeight, w, h);
            filled = FillFromArgb(made, std::move(level0), w, h);
        }
    }
    // The new texture is dropped and the caller's pointer stays null, so a half-filled texture is
    // never handed out.
    if (!filled) {
        made->Release();
        return Result::X_INVALIDDATA;
    }
    // Describes the file and not the texture: the size is the one before ChooseSide, though 24-bit
    // DDS data is reported in its widened format.
    if (info)
        *info = ImageInfo{fileWidth, fileHeight, 1, fileLevels, fileFormat, ResourceType::TEXTURE,
                          isDds ? ImageFileFormat::DDS : decoded.fileFormat};
    *texture = made;
    return Result::OK;
}

// Creates a cube texture from a DDS file that holds a cube. Nothing is resized or converted: the
// asked edge length is ignored and the levels are copied as stored.
int32_t D3DXCreateCubeTextureFromFileInMemoryEx(Device* device, const void* data, uint32_t size, uint32_t,
                                                uint32_t mipLevels, uint32_t usage, uint32_t format, uint32_t pool,
                                                uint32_t, uint32_t, uint32_t, ImageInfo* info, void*,
                                                CubeTexture** texture)
{
    if (!texture)
        return Result::INVALIDCALL;
    *texture = nullptr;
    if (!device || !data || size == 0)
        return Result::INVALIDCALL;
    const TextureLimits limits = GetTextureLimits();
    DdsImage dds;
    std::string error;
    // Both limits apply to a cube face, so the smaller one is used.
    if (!ParseDds(data, size, std::min(limits.maxWidth, limits.maxHeight), dds, error) || !dds.cube)
        return Result::X_INVALIDDATA;
    if (format != Format::UNKNOWN && format != D3DFMT_FROM_FILE && format != dds.format)
        return Result::NOTAVAILABLE;
    // A request can shorten the chain but not lengthen it: with 7 levels in the file, asking for 3
    // gives 3 and asking for 10 gives 7.
    const uint32_t levels =
        (mipLevels == 0 || mipLevels == D3DX_DEFAULT || mipLevels == D3DX_FROM_FILE) ? dds.levels
                                                                                     : std::min(mipLevels, dds.levels);
    CubeTexture* made = nullptr;
    const int32_t result = device->CreateCubeTexture(dds.width, levels, usage, dds.format, pool, &made, nullptr);
    if (Failed(result))
        return result;
    const uint8_t* const bytes = static_cast<const uint8_t*>(data);
    for (uint32_t face = 0; face < CubeFace::COUNT; ++face)
        for (uint32_t level = 0; level < made->GetLevelCount(); ++level) {
            Surface* surface = nullptr;
            if (Failed(made->GetCubeMapSurface(face, level, &surface)))
                continue;
            // The file keeps all levels of one face before the next face. With 7 levels, face 2
            // and level 3 is entry 17. The step is the file's level count, even if the texture has
            // fewer.
            const DdsLevel& span = dds.data[face * dds.levels + level];
            // The smaller of the two sizes is copied, so neither the file's span nor the surface
            // is overrun.
            std::memcpy(surface->GetBytes(), bytes + span.offset, std::min(span.size, surface->GetByteSize()));
            surface->Release();
        }
    if (info)
        *info = ImageInfo{dds.width, dds.height, 1, dds.levels, dds.format, ResourceTypeMore::CUBETEXTURE,
                          ImageFileFormat::DDS};
    *texture = made;
    return Result::OK;
}

// The same as the cube call for volume files: the asked width, height and depth are ignored, and
// size, depth and format come from the DDS file without conversion.
int32_t D3DXCreateVolumeTextureFromFileInMemoryEx(Device* device, const void* data, uint32_t size, uint32_t,
                                                  uint32_t, uint32_t, uint32_t mipLevels, uint32_t usage,
                                                  uint32_t format, uint32_t pool, uint32_t, uint32_t, uint32_t,
                                                  ImageInfo* info, void*, VolumeTexture** texture)
{
    if (!texture)
        return Result::INVALIDCALL;
    *texture = nullptr;
    if (!device || !data || size == 0)
        return Result::INVALIDCALL;
    const TextureLimits limits = GetTextureLimits();
    DdsImage dds;
    std::string error;
    if (!ParseDds(data, size, std::min(limits.maxWidth, limits.maxHeight), dds, error) || !dds.volume)
        return Result::X_INVALIDDATA;
    if (format != Format::UNKNOWN && format != D3DFMT_FROM_FILE && format != dds.format)
        return Result::NOTAVAILABLE;
    const uint32_t levels =
        (mipLevels == 0 || mipLevels == D3DX_DEFAULT || mipLevels == D3DX_FROM_FILE) ? dds.levels
                                                                                     : std::min(mipLevels, dds.levels);
    VolumeTexture* made = nullptr;
    const int32_t result = device->CreateVolumeTexture(dds.width, dds.height, dds.depth, levels, usage, dds.format,
                                                       pool, &made, nullptr);
    if (Failed(result))
        return result;
    const uint8_t* const bytes = static_cast<const uint8_t*>(data);
    for (uint32_t level = 0; level < made->GetLevelCount(); ++level) {
        LockedBox box;
        // A default-pool volume cannot be mapped: its contents stay zero.
        if (Failed(made->LockBox(level, &box, nullptr, 0)))
            break;
        // One copy takes all slices of the level, so it relies on the box having its rows and
        // slices packed as they are in the file.
        std::memcpy(box.pBits, bytes + dds.data[level].offset, dds.data[level].size);
        made->UnlockBox(level);
    }
    if (info)
        *info = ImageInfo{dds.width, dds.height, dds.depth, dds.levels, dds.format, ResourceTypeMore::VOLUMETEXTURE,
                          ImageFileFormat::DDS};
    *texture = made;
    return Result::OK;
}

// Encodes a surface, or a rectangle of it, into a block. The rectangle's right and bottom edges
// are not included, and the unnamed palette argument is ignored.
int32_t D3DXSaveSurfaceToFileInMemory(PixelBlock* out, uint32_t fileFormat, Surface* surface, const void*,
                                      const Rect* rect)
{
    if (!out || !surface || !surface->GetBytes())
        return Result::INVALIDCALL;
    Rect area{0, 0, static_cast<int32_t>(surface->GetWidth()), static_cast<int32_t>(surface->GetHeight())};
    if (rect)
        area = *rect;
    // Refuses a rectangle that is empty, turned round or reaches outside the surface, so the width
    // and height worked out below are positive and the copies stay inside the pixels.
    if (area.left < 0 || area.top < 0 || area.right > static_cast<int32_t>(surface->GetWidth()) ||
        area.bottom > static_cast<int32_t>(surface->GetHeight()) || area.right <= area.left || area.bottom <= area.top)
        return Result::INVALIDCALL;
    if (fileFormat == ImageFileFormat::HDR || fileFormat == ImageFileFormat::PFM || fileFormat == ImageFileFormat::PPM)
        return Result::NOTAVAILABLE;
    const uint32_t format = surface->GetFormat();
    const uint32_t width = static_cast<uint32_t>(area.right - area.left);
    const uint32_t height = static_cast<uint32_t>(area.bottom - area.top);
    // Comparing sizes is enough: a rectangle that lies inside the surface and has its full size
    // must start at 0, 0.
    const bool whole = width == surface->GetWidth() && height == surface->GetHeight();

    if (fileFormat == ImageFileFormat::DDS && (whole || !IsBlockCompressedFormat(format))) {
        // The surface's own format, rows of the rectangle.
        const uint32_t bits = GetFormatBitsPerPixel(format);
        // The pitch belongs to the full surface row, whatever the rectangle's width, since it is
        // the step from one stored row to the next.
        const uint32_t pitch = GetFormatPitch(format, surface->GetWidth());
        ByteVector level;
        if (whole) {
            // A row of a block-compressed format covers four rows of pixels, so the number of
            // stored rows is asked for instead of using the height.
            level.assign(surface->GetBytes(),
                         surface->GetBytes() + std::size_t(pitch) * GetFormatRows(format, surface->GetHeight()));
        } else {
            for (uint32_t y = 0; y < height; ++y) {
                // With 32 bits per pixel and left = 8, a row starts 8 * 32 / 8 = 32 bytes into the
                // surface's row. The copied rows are joined without padding.
                const uint8_t* const row =
                    surface->GetBytes() + std::size_t(area.top + y) * pitch + std::size_t(area.left) * bits / 8;
                level.insert(level.end(), row, row + std::size_t(width) * bits / 8);
            }
        }
        ByteVector file;
        if (!WriteDds(format, width, height, {level.data()}, file))
            return Result::INVALIDCALL;
        CopyToBlock(file.data(), file.size(), out);
        return Result::OK;
    }

    PixelBlock all;
    // The whole surface is converted and cropped afterwards, because compressed blocks cannot be
    // read one pixel at a time.
    if (!LevelToArgb(format, surface->GetBytes(), surface->GetWidth(), surface->GetHeight(), all))
        return Result::INVALIDCALL;
    const uint32_t* const source = reinterpret_cast<const uint32_t*>(all.Data());
    PixelBlock cropped(std::size_t(width) * height * 4);
    uint32_t* const target = reinterpret_cast<uint32_t*>(cropped.Data());
    if (!target)
        return Result::OUTOFMEMORY;
    const bool opaque = format != Format::A8R8G8B8 && format != Format::A8L8 && format != Format::DXT3 &&
                        format != Format::DXT5 && format != Format::DXT1;
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x) {
            const uint32_t p = source[std::size_t(area.top + y) * surface->GetWidth() + area.left + x];
            target[std::size_t(y) * width + x] = opaque ? p | 0xFF000000u : p;
        }
    if (fileFormat == ImageFileFormat::TGA) {
        EncodeTga(target, width, height, out);
        return out->Data() ? Result::OK : Result::OUTOFMEMORY;
    }
    return EncodeWithGd(fileFormat, target, width, height, out);
}

int32_t D3DXSaveTextureToFile(const std::string& path, uint32_t fileFormat, BaseTexture* base, const void* palette)
{
    // The cast gives null for a null pointer and for cube or volume textures, so only 2D textures
    // are saved.
    Texture* const texture = dynamic_cast<Texture*>(base);
    if (!texture || texture->GetLevelCount() == 0)
        return Result::INVALIDCALL;
    // DDS is the one format here that stores the whole mip chain; the others get level 0 alone.
    if (fileFormat == ImageFileFormat::DDS) {
        std::vector<const uint8_t*> levels;
        for (uint32_t level = 0; level < texture->GetLevelCount(); ++level)
            levels.push_back(LevelBytes(texture, level));
        ByteVector file;
        if (!WriteDds(texture->GetFormat(), texture->GetWidth(), texture->GetHeight(), levels, file))
            return Result::INVALIDCALL;
        return WriteBytesToFile(path, file.data(), file.size());
    }
    Surface* surface = nullptr;
    const int32_t result = texture->GetSurfaceLevel(0, &surface);
    if (Failed(result))
        return result;
    const int32_t saved = D3DXSaveSurfaceToFile(path, fileFormat, surface, palette, nullptr);
    // GetSurfaceLevel's reference is given back whether or not saving worked, and the result is
    // returned afterwards.
    surface->Release();
    return saved;
}

// Every format but PNG of 32-bit pixels, which D3DXHelpers writes itself.
int32_t SaveSurfaceThroughMemory(const std::string& path, uint32_t fileFormat, Surface* surface, const void* palette,
                                 const Rect* rect)
{
    PixelBlock bytes;
    const int32_t result = D3DXSaveSurfaceToFileInMemory(&bytes, fileFormat, surface, palette, rect);
    // The file is opened only after encoding has succeeded, so a refused format or rectangle
    // leaves an existing file untouched.
    if (Failed(result))
        return result;
    return WriteBytesToFile(path, bytes.Data(), bytes.Size());
}

} // namespace D3D9
