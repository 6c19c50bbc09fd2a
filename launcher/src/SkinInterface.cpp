/*
 * Turns an XML interface description and two skin images into the window's picture and its hit
 * areas. Parse fills the sizes, spans, bars and areas; LoadSkin joins the colours of one image
 * with the alpha of the other; Draw copies that skin and lays spans and bars over it as a
 * SkinState asks. Parse resets the whole object, the skin included, so LoadSkin has to come after
 * it. Numbers from the XML are clamped and image headers checked before they size a buffer.
 */
#include "launcher/src/SkinInterface.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cstdint>
#include <memory>
#include <mutex>

#include <gd.h>

#include "launcher/src/MessageTemplate.h"
#include "launcher/src/XmlDocument.h"
#include "library/dev/src/sys/GarbageCollector.h"

namespace Launcher {

namespace {

// A server value must not size our allocations.
constexpr int kMaxSkinSide = 4096;
// Bounds the cost of hit tests: Contains walks every point, and every area declared later carries
// its own copy of the polygon.
constexpr std::size_t kMaxPolygonPoints = 1024;

// A comma-separated list of numbers, each read by parse and clamped; the
// list stops at the first text that is no number.
template <typename T, typename Parse>
std::vector<T> ParseNumbers(const std::string& text, Parse parse, T limit)
{
    // With ParseInts, "1, 0x10,x,5" gives 1 and 16: the x ends the list and the 5 is never
    // reached. A number followed by anything but blanks and a comma is kept, but is the last one.
    std::vector<T> values;
    const char* p = text.c_str();
    while (*p) {
        char* end = nullptr;
        const T value = parse(p, &end);
        // strtof also accepts "inf" and "nan"; they end the list like text that is no number.
        if (end == p || !std::isfinite(static_cast<double>(value)))
            break;
        values.push_back(std::max(-limit, std::min(limit, value)));
        p = end;
        while (*p == ' ' || *p == '\t')
            ++p;
        if (*p != ',')
            break;
        ++p;
    }
    return values;
}

// C notation: 0x prefixes are hexadecimal.
std::vector<int> ParseInts(const std::string& text)
{
    // The clamp works on the long, before the cast to int, so a huge value saturates instead of
    // wrapping: where long has 64 bits, 4294967297 becomes 1000000 and not 1.
    return ParseNumbers<int>(
        text, [](const char* p, char** end) { return static_cast<int>(std::max(-1000000L, std::min(1000000L, std::strtol(p, end, 0)))); },
        1000000);
}

std::vector<float> ParseFloats(const std::string& text)
{
    return ParseNumbers<float>(text, [](const char* p, char** end) { return std::strtof(p, end); }, 100000.0f);
}

// Lets ImagePointer free a gd image on every early return.
struct ImageCloser
{
    void operator()(gdImagePtr image) const { gdImageDestroy(image); }
};
using ImagePointer = std::unique_ptr<gdImage, ImageCloser>;

uint32_t Be16(const uint8_t* p)
{
    return uint32_t(p[0]) << 8 | p[1];
}

uint32_t Be32(const uint8_t* p)
{
    return Be16(p) << 16 | Be16(p + 2);
}

uint32_t Le16(const uint8_t* p)
{
    return uint32_t(p[1]) << 8 | p[0];
}

// The sides a file's header claims, read before the decoder makes a buffer
// for them, and whether the file is large enough to hold that many pixels:
// deflate turns a byte into at most 1032, a Huffman-coded JPEG block of 64
// pixels takes at least a bit, an LZW code of 9 bits or more stands for at
// most 4096 pixels, an uncompressed BMP holds every pixel. False for a
// header that cannot be read.
bool HeaderFits(const SYS::ByteBuffer& bytes, uint64_t& width, uint64_t& height)
{
    const uint8_t* const p = bytes.data();
    const uint64_t size = bytes.size();
    uint64_t capacity = 0;
    if (size >= 26 && p[0] == 0x89 && p[1] == 'P') {
        // In a PNG the first chunk puts the width at byte 16, the height at 20, the bit depth at
        // 24 and the colour type at 25. Type 2 has three samples a pixel, 4 has two, 6 has four,
        // and the rest count as one. A file of 1000 bytes with 8-bit RGB can thus hold at most
        // 1000 * 1032 * 8 / 24 = 344000 pixels. A bit depth of 0 gives a capacity of 0 and so a
        // refusal.
        width = Be32(p + 16);
        height = Be32(p + 20);
        const unsigned channels = p[25] == 2 ? 3 : p[25] == 4 ? 2 : p[25] == 6 ? 4 : 1;
        const uint64_t bitsPerPixel = uint64_t(p[24]) * channels;
        capacity = bitsPerPixel ? size * 1032 * 8 / bitsPerPixel : 0;
    } else if (size >= 4 && p[0] == 0xFF && p[1] == 0xD8) {
        // The first frame header.
        std::size_t at = 2;
        // Walks the JPEG segments: skip to the next 0xFF, then past any run of fill bytes, so that
        // p[at] is the marker code. Every turn moves forward, and running out of bytes ends the
        // search.
        for (;;) {
            while (at < size && p[at] != 0xFF)
                ++at;
            while (at < size && p[at] == 0xFF)
                ++at;
            // The frame header's width is read from at + 6 and at + 7, so both must lie within the
            // file.
            if (at + 7 >= size)
                return false;
            const uint8_t marker = p[at];
            // 0xC4, 0xC8 and 0xCC lie in the range of the frame markers but do not start a frame,
            // so they are skipped like other segments.
            if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) {
                height = Be16(p + at + 4);
                width = Be16(p + at + 6);
                break;
            }
            // These markers stand alone, with no length after them. The others are skipped by
            // their length, which counts its own two bytes but not the marker code, hence the 1
            // added below.
            if (marker == 0xD8 || (marker >= 0xD0 && marker <= 0xD7) || marker == 0x01) {
                ++at;
                continue;
            }
            at += 1 + Be16(p + at + 1);
        }
        capacity = size * 8 * 64;
    } else if (size >= 10 && p[0] == 'G' && p[1] == 'I') {
        width = Le16(p + 6);
        height = Le16(p + 8);
        capacity = size * 8 / 9 * 4096;
    } else if (size >= 30 && p[0] == 'B' && p[1] == 'M') {
        const uint32_t header = uint32_t(p[14]) | uint32_t(p[15]) << 8 | uint32_t(p[16]) << 16 | uint32_t(p[17]) << 24;
        // The old 12-byte header stores its sides as 16-bit numbers at other offsets than the
        // longer headers.
        if (header == 12) {
            width = Le16(p + 18);
            height = Le16(p + 20);
            return width > 0 && height > 0;
        }
        const auto le32 = [p](std::size_t at) {
            return int32_t(uint32_t(p[at]) | uint32_t(p[at + 1]) << 8 | uint32_t(p[at + 2]) << 16 |
                           uint32_t(p[at + 3]) << 24);
        };
        // A BMP may give a negative height for rows stored top down. Widening to 64 bits first
        // keeps the absolute value of the smallest 32-bit number from overflowing.
        width = uint64_t(std::abs(int64_t(le32(18))));
        height = uint64_t(std::abs(int64_t(le32(22))));
        const uint32_t bits = Le16(p + 28);
        const uint32_t compression = size >= 34 ? uint32_t(le32(30)) : 0;
        // Run-length files may skip pixels: only the sides are checked.
        capacity = compression == 0 && bits ? size * 8 / bits : UINT64_MAX;
    } else {
        return false;
    }
    // Each side comes from at most 32 bits, so the 64-bit product cannot wrap round to a small
    // number.
    return width > 0 && height > 0 && width * height <= capacity;
}

ImagePointer LoadImage(const std::string& path)
{
    FILE* file = std::fopen(path.c_str(), "rbe");
    if (!file)
        return nullptr;
    SYS::ByteBuffer bytes;
    std::fseek(file, 0, SEEK_END);
    const long length = std::ftell(file);
    std::rewind(file);
    // The upper bound keeps the size within the int that gd takes. An empty, oversized or
    // unmeasurable file leaves bytes empty, which HeaderFits refuses, so bytes[0] further down is
    // never read from an empty buffer.
    if (length > 0 && length < (1L << 30)) {
        bytes.resize(static_cast<std::size_t>(length));
        // The second resize cuts the buffer to what was really read, so a short read leaves no
        // stretch of zeros at the end.
        bytes.resize(std::fread(bytes.data(), 1, bytes.size(), file));
    }
    std::fclose(file);
    uint64_t width = 0, height = 0;
    if (!HeaderFits(bytes, width, height) || width > uint64_t(kMaxSkinSide) || height > uint64_t(kMaxSkinSide))
        return nullptr;
    const int size = static_cast<int>(bytes.size());
    void* const data = bytes.data();
    gdImagePtr image = nullptr;
    // HeaderFits has accepted only four signatures, and these differ in their first byte, so that
    // byte is enough to choose the decoder.
    if (bytes[0] == 0xFF)
        image = gdImageCreateFromJpegPtr(size, data);
    else if (bytes[0] == 0x89)
        image = gdImageCreateFromPngPtr(size, data);
    else if (bytes[0] == 'G')
        image = gdImageCreateFromGifPtr(size, data);
    else
        image = gdImageCreateFromBmpPtr(size, data);
    return ImagePointer(image);
}

// Shift 24 takes the alpha, 16 the red, 8 the green and 0 the blue.
uint8_t Channel(uint32_t argb, int shift)
{
    return static_cast<uint8_t>((argb >> shift) & 0xFF);
}

} // namespace

uint32_t ParseSkinColor(const std::string& text, uint32_t fallback)
{
    // At most eight digits pass, so the value below cannot overflow its 32 bits.
    if (text.empty() || text[0] != '#' || text.size() > 9)
        return fallback;
    uint32_t value = 0;
    for (std::size_t i = 1; i < text.size(); ++i) {
        const char c = text[i];
        uint32_t digit = 0;
        if (c >= '0' && c <= '9')
            digit = static_cast<uint32_t>(c - '0');
        else if (c >= 'a' && c <= 'f')
            digit = static_cast<uint32_t>(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F')
            digit = static_cast<uint32_t>(c - 'A' + 10);
        else
            return fallback;
        value = value * 16 + digit;
    }
    // Without all eight digits the alpha is forced to opaque: "#FF8000" gives 0xFFFF8000, while
    // "#80FF8000" keeps its 0x80. A lone "#" is opaque black, not the fallback.
    return text.size() < 9 ? (value | 0xFF000000u) : value;
}

std::string FormatByteSize(int64_t bytes)
{
    if (bytes < 1024)
        return std::to_string(bytes) + " bytes";
    const char* units[] = {"KB", "MB", "GB", "TB"};
    double value = static_cast<double>(bytes) / 1024.0;
    int unit = 0;
    // Stops at TB however large the value is. 1536 bytes become 1.50 KB and 200000 bytes become
    // 195 KB.
    while (value >= 1024.0 && unit < 3) {
        value /= 1024.0;
        ++unit;
    }
    char text[32];
    // Three significant digits.
    std::snprintf(text, sizeof(text), value < 10 ? "%.2f %s" : value < 100 ? "%.1f %s" : "%.0f %s", value, units[unit]);
    return text;
}

std::string FormatInterval(int64_t milliseconds)
{
    // A negative interval counts as 0. Parts below the second are dropped, not rounded: 3725000 ms
    // is 3725 s and gives "1 hr 2 min", without the 5 seconds.
    int64_t seconds = std::max<int64_t>(0, milliseconds / 1000);
    const int64_t hours = seconds / 3600;
    const int64_t minutes = (seconds % 3600) / 60;
    seconds %= 60;
    if (hours > 0)
        return std::to_string(hours) + " hr" + (minutes ? " " + std::to_string(minutes) + " min" : std::string());
    if (minutes > 0)
        return std::to_string(minutes) + " min" + (seconds ? " " + std::to_string(seconds) + " sec" : std::string());
    return std::to_string(seconds) + " sec";
}

void ArgbImage::Create(int w, int h, uint32_t fill)
{
    // Negative sides become 0, which leaves an empty picture that Blend, FillRect and CopyFrom all
    // treat as having no pixel to touch.
    width = std::max(0, w);
    height = std::max(0, h);
    pixels.assign(static_cast<std::size_t>(width) * height, fill);
}

void ArgbImage::Blend(int x, int y, uint32_t argb)
{
    // Points outside are ignored, so callers may draw partly off the picture; At and Set make no
    // such check.
    if (x < 0 || y < 0 || x >= width || y >= height)
        return;
    const uint32_t sa = Channel(argb, 24);
    if (sa == 0)
        return;
    uint32_t& d = pixels[static_cast<std::size_t>(y) * width + x];
    const uint32_t da = Channel(d, 24);
    // The alpha that results: what the source covers, plus what shows through of the destination.
    // Source 128 over opaque 255 gives 128 + 255 * 127 / 255 = 255.
    const uint32_t oa = sa + da * (255 - sa) / 255;
    if (oa == 0) {
        d = 0;
        return;
    }
    uint32_t out = oa << 24;
    for (const int shift : {16, 8, 0}) {
        // Colours are stored straight, so each is weighted by its alpha and the sum divided by the
        // resulting alpha. White at alpha 128 over opaque black gives 255 * 128 / 255 = 128. The
        // largest product, 255 * 255 * 255, fits in 32 bits.
        const uint32_t c = (Channel(argb, shift) * sa + Channel(d, shift) * da * (255 - sa) / 255) / oa;
        out |= std::min<uint32_t>(c, 255) << shift;
    }
    d = out;
}

void ArgbImage::FillRect(int x, int y, int w, int h, uint32_t argb)
{
    // The loops run over the part within the picture; a width or height of 0 or less draws
    // nothing. Going through Blend lets a translucent colour show what lies beneath.
    for (int row = std::max(0, y); row < std::min(height, y + h); ++row)
        for (int column = std::max(0, x); column < std::min(width, x + w); ++column)
            Blend(column, row, argb);
}

void ArgbImage::CopyFrom(const ArgbImage& source, int sx, int sy, int w, int h, int dx, int dy)
{
    for (int row = 0; row < h; ++row) {
        for (int column = 0; column < w; ++column) {
            const int fx = sx + column;
            const int fy = sy + row;
            const int tx = dx + column;
            const int ty = dy + row;
            // Set and At index without a check, so each pixel must lie within both pictures. The
            // rest of the rectangle is still copied, and a copied pixel replaces the old one,
            // alpha included, with no blending.
            if (fx < 0 || fy < 0 || fx >= source.width || fy >= source.height || tx < 0 || ty < 0 || tx >= width ||
                ty >= height)
                continue;
            Set(tx, ty, source.At(fx, fy));
        }
    }
}

bool ArgbImage::WritePng(const std::string& path) const
{
    // An empty picture is written as an image of 1 x 1, as gd makes none without sides.
    ImagePointer image(gdImageCreateTrueColor(std::max(1, width), std::max(1, height)));
    if (!image)
        return false;
    // With blending off, gd stores each pixel's alpha as given instead of mixing it with the
    // canvas; the second call has the PNG keep that alpha.
    gdImageAlphaBlending(image.get(), 0);
    gdImageSaveAlpha(image.get(), 1);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // The alpha in gd has seven bits and runs the other way, from 0 for opaque to 127 for
            // transparent: 255 becomes 0, 128 becomes 63 and 0 becomes 127.
            const uint32_t p = At(x, y);
            gdImageSetPixel(image.get(), x, y,
                            gdTrueColorAlpha(Channel(p, 16), Channel(p, 8), Channel(p, 0), 127 - (Channel(p, 24) >> 1)));
        }
    FILE* file = std::fopen(path.c_str(), "wbe");
    if (!file)
        return false;
    gdImagePng(image.get(), file);
    return std::fclose(file) == 0;
}

bool AreaShape::Contains(int x, int y) const
{
    switch (kind) {
    case kRectangle:
        // Right and bottom are outside: 0,0,10,10 contains (9,9) but not (10,10).
        return coords.size() >= 4 && x >= coords[0] && x < coords[2] && y >= coords[1] && y < coords[3];
    case kEllipse: {
        if (coords.size() < 4)
            return false;
        const double rx = (coords[2] - coords[0]) / 2.0;
        const double ry = (coords[3] - coords[1]) / 2.0;
        if (rx <= 0 || ry <= 0)
            return false;
        // Measures from the pixel's centre, scaled so that the edge lies at distance 1. For
        // 0,0,10,10 the pixel (0,5) gives 0.81 + 0.01 and is inside, while (0,0) gives 0.81 + 0.81
        // and is outside.
        const double nx = (x + 0.5 - (coords[0] + rx)) / rx;
        const double ny = (y + 0.5 - (coords[1] + ry)) / ry;
        return nx * nx + ny * ny <= 1.0;
    }
    case kCircle: {
        if (coords.size() < 3)
            return false;
        // Unlike the ellipse, this measures from the pixel's own coordinates, and the radius is
        // included: 50,50,10 contains (60,50) but not (61,50).
        const double dx = x - coords[0];
        const double dy = y - coords[1];
        return dx * dx + dy * dy <= static_cast<double>(coords[2]) * coords[2];
    }
    case kPolygon: {
        // Alternate filling: odd crossings are inside.
        const std::size_t n = coords.size() / 2;
        bool inside = false;
        const double px = x + 0.5;
        const double py = y + 0.5;
        // j trails i by one point, so the first edge joins the last point to the first and closes
        // the outline. With no points n - 1 wraps, but the loop does not run and j is not used.
        for (std::size_t i = 0, j = n - 1; i < n; j = i++) {
            const double xi = coords[2 * i], yi = coords[2 * i + 1], xj = coords[2 * j], yj = coords[2 * j + 1];
            // Counts edges that cross the pixel's row to the right of its centre. The first test
            // passes only when yi and yj differ, so the division is never by zero. Points are
            // whole numbers and the centre lies at a half, so no point is ever level with it. In
            // the square 0,0,10,0,10,10,0,10 the pixel (4,4) crosses only the right edge: one
            // flip, inside.
            if ((yi > py) != (yj > py) && px < (xj - xi) * (py - yi) / (yj - yi) + xi)
                inside = !inside;
        }
        return n >= 3 && inside;
    }
    }
    return false;
}

void AreaShape::Bounds(int& left, int& top, int& right, int& bottom) const
{
    left = top = right = bottom = 0;
    // A shape with too few numbers keeps the zeros set above.
    if (kind == kCircle && coords.size() >= 3) {
        left = coords[0] - coords[2];
        top = coords[1] - coords[2];
        right = coords[0] + coords[2];
        bottom = coords[1] + coords[2];
    } else if (kind == kPolygon && coords.size() >= 2) {
        left = right = coords[0];
        top = bottom = coords[1];
        // An odd number at the end has no partner and is left out, as it is in Contains.
        for (std::size_t i = 0; i + 1 < coords.size(); i += 2) {
            left = std::min(left, coords[i]);
            right = std::max(right, coords[i]);
            top = std::min(top, coords[i + 1]);
            bottom = std::max(bottom, coords[i + 1]);
        }
    } else if (coords.size() >= 4) {
        left = coords[0];
        top = coords[1];
        right = coords[2];
        bottom = coords[3];
    }
}

bool CArea::Contains(int x, int y) const
{
    if (!shape.Contains(x, y))
        return false;
    // As each area gives up what earlier ones cover, no point belongs to two areas.
    for (const AreaShape& earlier : before)
        if (earlier.Contains(x, y))
            return false;
    return true;
}

int ProgressLength(int64_t done, int64_t total, float width)
{
    if (done <= 0)
        return 0;
    // A total of 0 or 1 ends here, which keeps total - 1 from being 0 below. A count beyond the
    // total shows a full bar.
    if (done >= total || total <= 1)
        return static_cast<int>(std::lround(width));
    // For 50 of 101 on 200 pixels: 200 * 50 / 100 + 1 = 101.
    return static_cast<int>(std::lround(static_cast<double>(width) * static_cast<double>(done) / (total - 1) + 1));
}

bool IsConditionMet(const std::string& condition, const SkinState& state)
{
    if (condition == "downloading")
        return state.total != 0 && state.received != state.total;
    if (condition == "installing")
        return state.installingUpdate;
    if (condition == "installing dependency")
        return state.installingDependency;
    return true;
}

std::string GetVariableText(const std::string& name, const SkinState& state, float barWidth)
{
    if (name == "current version")
        return VersionText(state.shownVersion);
    // Empty while the total is 0, which also avoids the division. The result is cut, not rounded:
    // 999 of 1000 shows 99, so 100 appears only once everything is received.
    if (name == "download percent")
        return state.total ? std::to_string(state.received * 100 / state.total) : std::string();
    if (name == "download total size")
        return FormatByteSize(state.total);
    if (name == "download received size")
        return state.total ? FormatByteSize(state.received) : std::string();
    if (name == "download remaining size")
        return FormatByteSize(state.total - state.received);
    // FormatInterval drops fractions of a second, so adding 500 rounds to the nearest one: 1600 ms
    // shows as 2 sec.
    if (name == "download elapsed time")
        return state.elapsedMs < 0 ? std::string() : FormatInterval(state.elapsedMs + 500);
    // Scales this round's time by the bytes left. The rate rests on roundBytes, not received,
    // which may include bytes from before the round. With 3000 of 6000 received, 1000 of them in
    // 2000 ms, the rest takes 3000 * 2000 / 1000 = 6000 ms, or 6 sec.
    if (name == "download remaining time")
        return state.roundBytes <= 0 || state.elapsedMs < 0
                   ? std::string()
                   : FormatInterval((state.total - state.received) * state.elapsedMs / state.roundBytes + 500);
    if (name == "download instant speed")
        return state.speed < 0 ? std::string() : FormatByteSize(state.speed) + "/sec";
    // Worked out from the bar's length in pixels, so 50 on a bar of 200 is 25. Without a bar the
    // width is 0, and the text is "0".
    if (name == "installation percent")
        return barWidth > 0 ? std::to_string(static_cast<int>(state.installLength * 100 / barWidth)) : std::string("0");
    if (name == "installing from")
        return VersionText(state.installingFrom);
    if (name == "installing to")
        return VersionText(state.installingTo);
    if (name == "installer title")
        return state.installerTitle;
    // An unknown name, like an argument left out, inserts nothing.
    return std::string();
}

// Starting from a fresh object means a second parse keeps nothing of the first. After a refusal
// part of the interface may already be filled in, so the result must be checked before the object
// is used.
bool SkinInterface::Parse(const xercesc::DOMElement* node, std::string& error)
{
    *this = SkinInterface();
    if (!node) {
        error = "no interface";
        return false;
    }
    const std::vector<int> size = ParseInts(AttributeOf(node, "size"));
    if (size.size() < 2 || size[0] <= 0 || size[1] <= 0 || size[0] > kMaxSkinSide || size[1] > kMaxSkinSide) {
        error = "interface size missing or beyond 4096 x 4096";
        return false;
    }
    // Set before the children are read, because ReadRectangle clamps to these sides.
    width = size[0];
    height = size[1];
    caption = AttributeOf(node, "caption");
    mainImage = AttributeOf(node, "main");
    alphaImage = AttributeOf(node, "alpha");
    std::vector<AreaShape> declared;
    for (const xercesc::DOMElement* child : SelectChildren(node, "*")) {
        const std::string tag = TagName(child);
        if (tag == "servertree") {
            hasServerTree = true;
            ReadRectangle(AttributeOf(child, "coords"), treeRect);
        } else if (tag == "iframe") {
            hasFrame = true;
            ReadRectangle(AttributeOf(child, "coords"), frameRect);
            frameSource = AttributeOf(child, "src");
        } else if (tag == "progress") {
            const std::vector<float> c = ParseFloats(AttributeOf(child, "coords"));
            // With fewer than four numbers there is no bar, though its deltas and colours are
            // still read.
            if (c.size() >= 4) {
                hasProgress = true;
                std::copy(c.begin(), c.begin() + 4, progress);
                // Splits the spans by their place in the XML: those before the bar are drawn
                // beneath it, those after it on top.
                spansBeforeProgress = spans.size();
            }
            progressDeltas = ParseInts(AttributeOf(child, "deltas"));
            barColor = ParseSkinColor(AttributeOf(child, "color"));
            installColor = ParseSkinColor(AttributeOf(child, "icolor"));
        } else if (tag == "span" || tag == "spanf") {
            Span span;
            span.formatted = tag == "spanf";
            span.text = TextOf(child);
            span.coords = ParseFloats(AttributeOf(child, "coords"));
            span.onlyIf = AttributeOf(child, "onlyif");
            span.color = ParseSkinColor(AttributeOf(child, "color"));
            // A set of bits that DrawSpan reads: 1 bold, 2 italic, 4 underlined, 8 struck through.
            // Missing text gives 0, a plain style.
            span.style = std::atoi(AttributeOf(child, "style").c_str());
            // A missing or negative size ends up as 0, which DrawSpan replaces with 12.
            span.size = std::max(0, std::min(512, std::atoi(AttributeOf(child, "size").c_str())));
            span.face = AttributeOf(child, "face");
            span.align = AttributeOf(child, "align");
            span.valign = AttributeOf(child, "valign");
            for (int i = 0; i < 4; ++i)
                span.args[i] = AttributeOf(child, "arg" + std::to_string(i + 1));
            spans.push_back(span);
        } else if (tag == "area") {
            CArea area;
            // Only the first four letters count, in lower case, so "poly" and "polygon" are the
            // same. Any other text, or none, means a rectangle.
            const std::string shape = AttributeOf(child, "shape").substr(0, 4);
            area.shape.kind = shape == "elli"   ? AreaShape::kEllipse
                              : shape == "circ" ? AreaShape::kCircle
                              : shape == "poly" ? AreaShape::kPolygon
                                                : AreaShape::kRectangle;
            area.shape.coords = ParseInts(AttributeOf(child, "coords"));
            if (area.shape.kind == AreaShape::kPolygon && area.shape.coords.size() / 2 > kMaxPolygonPoints) {
                error = "area polygon of more than 1024 points";
                return false;
            }
            const std::vector<int> deltas = ParseInts(AttributeOf(child, "deltas"));
            // The numbers are x and y pairs for pressed, hover and disabled, in that order: the
            // fourth, i = 3, goes to hover[1]. Offsets not given stay 0.
            for (std::size_t i = 0; i < 6 && i < deltas.size(); ++i) {
                int* offsets[3] = {area.pressed, area.hover, area.disabled};
                offsets[i / 2][i % 2] = deltas[i];
            }
            // Only an href makes an area clickable; with onclick alone the target is kept, but the
            // flag stays false.
            area.target = AttributeOf(child, "href");
            area.clickable = !area.target.empty();
            if (area.target.empty())
                area.target = AttributeOf(child, "onclick");
            // Copied before the area's own shape is added; the other way round each area would
            // exclude itself and contain no point.
            area.before = declared;
            declared.push_back(area.shape);
            areas.push_back(area);
        }
    }
    return true;
}

bool SkinInterface::LoadSkin(const std::string& mainFile, const std::string& alphaFile, std::string& error)
{
    ImagePointer main = LoadImage(mainFile);
    ImagePointer alpha = LoadImage(alphaFile);
    if (!main || !alpha) {
        error = "skin image unreadable";
        return false;
    }
    const int w = gdImageSX(main.get());
    const int h = gdImageSY(main.get());
    // The limits are tested again on the decoded image, since LoadImage took its sides from the
    // header.
    if (w <= 0 || h <= 0 || w > kMaxSkinSide || h > kMaxSkinSide) {
        error = "skin image beyond 4096 x 4096";
        return false;
    }
    // The main image sets the size. A smaller alpha image leaves the pixels beyond it with alpha
    // 0, fully transparent; what a larger one has beyond the edge is not used.
    skin.Create(w, h);
    const bool indexed = !gdImageTrueColor(alpha.get());
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const int c = gdImageGetTrueColorPixel(main.get(), x, y);
            uint32_t a = 0;
            if (x < gdImageSX(alpha.get()) && y < gdImageSY(alpha.get())) {
                const int index = gdImageGetPixel(alpha.get(), x, y);
                // The alpha image's palette index is the alpha; a true-colour one gives its grey.
                a = indexed ? static_cast<uint32_t>(index & 0xFF) : static_cast<uint32_t>(gdTrueColorGetGreen(index));
            }
            skin.Set(x, y,
                     (a << 24) | (static_cast<uint32_t>(gdTrueColorGetRed(c)) << 16) |
                         (static_cast<uint32_t>(gdTrueColorGetGreen(c)) << 8) | static_cast<uint32_t>(gdTrueColorGetBlue(c)));
        }
    }
    return true;
}

const CArea* SkinInterface::AreaAt(int x, int y) const
{
    // Areas exclude those before them, so at most one can match and the order of the search does
    // not change the result.
    for (const CArea& area : areas)
        if (area.Contains(x, y))
            return &area;
    return nullptr;
}

bool SkinInterface::HasUpdateArea() const
{
    // Matches whatever the case of the letters, and whether the target came from href or onclick.
    for (const CArea& area : areas) {
        std::string target = area.target;
        std::transform(target.begin(), target.end(), target.begin(), [](unsigned char c) { return std::tolower(c); });
        if (target == "launcher:update")
            return true;
    }
    return false;
}

void SkinInterface::Draw(const SkinState& state, ArgbImage& picture) const
{
    // A loaded skin gives the picture its own size, which need not be the size declared in the
    // XML. Without one the picture starts fully transparent at the declared size.
    if (skin.Width() > 0)
        picture = skin;
    else
        picture.Create(width, height, 0);
    for (std::size_t i = 0; i < spans.size(); ++i) {
        // Without a bar the loop goes on through every span; with one the rest follow after the
        // bars.
        if (i == spansBeforeProgress && hasProgress)
            break;
        DrawSpan(spans[i], state, picture);
    }
    if (hasProgress) {
        const int x = static_cast<int>(progress[0]);
        const int y = static_cast<int>(progress[1]);
        const int h = static_cast<int>(progress[3] - progress[1]);
        // The first pair of deltas leads from the bar's place to the filled download bar elsewhere
        // in the skin, the second pair to the install bar. A bar at (10,20) with deltas 0,100 is
        // copied from (10,120). The source is the skin, not the picture, so spans already drawn
        // are not copied along. The install bar comes second and covers the download bar where
        // they overlap.
        if (progressDeltas.size() >= 4 && skin.Width() > 0) {
            picture.CopyFrom(skin, x + progressDeltas[0], y + progressDeltas[1], state.downloadLength, h, x, y);
            picture.CopyFrom(skin, x + progressDeltas[2], y + progressDeltas[3], state.installLength, h, x, y);
        } else {
            picture.FillRect(x, y, state.downloadLength, h, barColor);
            picture.FillRect(x, y, state.installLength, h, installColor);
        }
        for (std::size_t i = spansBeforeProgress; i < spans.size(); ++i)
            DrawSpan(spans[i], state, picture);
    }
}

void SkinInterface::ReadRectangle(const std::string& coords, int rect[4]) const
{
    // Missing numbers become 0, and each one is held within the window. In a window of 400 x 300,
    // "10,10,500,5" gives 10,10,400,10: the right is cut to the width, and the bottom is raised to
    // the top, so that no side is negative.
    const std::vector<int> c = ParseInts(coords);
    for (int i = 0; i < 4; ++i)
        rect[i] = i < static_cast<int>(c.size()) ? std::max(0, std::min(i % 2 ? height : width, c[i])) : 0;
    rect[2] = std::max(rect[0], rect[2]);
    rect[3] = std::max(rect[1], rect[3]);
}

void SkinInterface::DrawText(ArgbImage& picture, const std::string& text, int x, int y, int w, int h, uint32_t color,
                             int size) const
{
    // An empty condition always passes, and an unformatted span never asks for a variable, so a
    // default SkinState is enough and the text is drawn as it stands.
    Span span;
    span.text = text;
    span.coords = {static_cast<float>(x), static_cast<float>(y), static_cast<float>(x + w), static_cast<float>(y + h)};
    span.color = color;
    span.size = size;
    span.valign = "middle";
    DrawSpan(span, SkinState(), picture);
}

void SkinInterface::DrawSpan(const Span& span, const SkinState& state, ArgbImage& picture) const
{
    // Two numbers are enough to place the text; aligning it takes all four.
    if (!IsConditionMet(span.onlyIf, state) || span.coords.size() < 2)
        return;
    std::string text = span.text;
    if (span.formatted) {
        // Kept in the order arg1 to arg4, with an empty string for each argument not given, so the
        // positions do not shift.
        std::vector<std::string> insertions;
        for (const std::string& name : span.args)
            insertions.push_back(GetVariableText(name, state, BarWidth()));
        text = FormatMessageTemplate(text, insertions);
    }
    if (text.empty())
        return;
    // Done once for the whole process, whichever object draws first, and before any text call: the
    // font below is a fontconfig pattern, not the path of a font file.
    static std::once_flag fonts;
    std::call_once(fonts, [] {
        gdFontCacheSetup();
        gdFTUseFontConfig(1);
    });
    // Gives a pattern such as "Arial,sans-serif:bold", where the generic family serves when the
    // face is not installed.
    std::string pattern = span.face.empty() ? std::string("sans-serif") : span.face + ",sans-serif";
    if (span.style & 1)
        pattern += ":bold";
    if (span.style & 2)
        pattern += ":italic";
    // Pixels: 72 dots an inch make points pixels.
    const double size = span.size > 0 ? span.size : 12;
    gdFTStringExtra extra;
    std::memset(&extra, 0, sizeof(extra));
    extra.flags = gdFTEX_RESOLUTION;
    extra.hdpi = extra.vdpi = 72;
    int box[8];
    // gd takes the text as a writable char pointer, hence the copy with its own terminating zero.
    std::vector<char> textBuffer(text.begin(), text.end());
    textBuffer.push_back('\0');
    // Without an image this only measures. A result other than null is an error message, and the
    // span is then left out.
    if (gdImageStringFTEx(nullptr, box, 0, &pattern[0], size, 0, 0, 0, textBuffer.data(), &extra) != nullptr)
        return;
    // The box holds four corners as x, y pairs: lower left, lower right, upper right, upper left.
    // Width is therefore taken along the bottom, and height from the lower to the upper left.
    const int textWidth = box[2] - box[0];
    const int textHeight = box[1] - box[7];
    double x = span.coords[0];
    double y = span.coords[1];
    if (span.coords.size() >= 4) {
        const double w = span.coords[2] - span.coords[0];
        const double h = span.coords[3] - span.coords[1];
        // In a box of 200 a text of 60 moves right by 70. A text wider than the box gets a
        // negative shift and sticks out equally on both sides.
        if (span.align == "center")
            x += (w - textWidth) / 2;
        else if (span.align == "right")
            x += w - textWidth;
        if (span.valign == "middle")
            y += (h - textHeight) / 2;
        else if (span.valign == "bottom")
            y += h - textHeight;
    }
    // Drawn on a transparent layer, then over the picture.
    ImagePointer layer(gdImageCreateTrueColor(picture.Width(), picture.Height()));
    if (!layer)
        return;
    // Blending is off for the fill, so that the transparent colour replaces the canvas instead of
    // leaving it as it was, and on again for the smooth edges of the letters.
    gdImageAlphaBlending(layer.get(), 0);
    gdImageFilledRectangle(layer.get(), 0, 0, picture.Width() - 1, picture.Height() - 1, gdTrueColorAlpha(0, 0, 0, 127));
    gdImageAlphaBlending(layer.get(), 1);
    const int color = gdTrueColorAlpha(Channel(span.color, 16), Channel(span.color, 8), Channel(span.color, 0),
                                       127 - (Channel(span.color, 24) >> 1));
    // gd places text by its baseline, while x and y are the upper left corner. With box[7] at -11
    // and y at 20 the baseline goes to 31, and the top of the text lands on 20.
    const int baseX = static_cast<int>(std::lround(x)) - box[6];
    const int baseY = static_cast<int>(std::lround(y)) - box[7];
    gdImageStringFTEx(layer.get(), box, color, &pattern[0], size, 0, baseX, baseY, textBuffer.data(), &extra);
    // Lines grow with the font, from 1 pixel to 2 at size 28. The underline starts one thickness
    // below the baseline, and the strike-through lies a third of the text's height above it.
    const int thickness = std::max(1, static_cast<int>(size / 14));
    if (span.style & 4)
        gdImageFilledRectangle(layer.get(), box[0], baseY + thickness, box[2], baseY + 2 * thickness - 1, color);
    if (span.style & 8) {
        const int middle = baseY - textHeight / 3;
        gdImageFilledRectangle(layer.get(), box[0], middle, box[2], middle + thickness - 1, color);
    }
    // The second text call has refilled box with positions in the picture, so only the text's
    // surroundings are merged: a margin of two pixels, and room below for the underline, cut to
    // the picture.
    for (int py = std::max(0, box[7] - 2); py < std::min(picture.Height(), box[1] + 2 * thickness + 2); ++py)
        for (int px = std::max(0, box[0] - 2); px < std::min(picture.Width(), box[2] + 2); ++px) {
            const int c = gdImageGetTrueColorPixel(layer.get(), px, py);
            // Back from seven inverted bits to eight: 0 becomes 255, 64 becomes 63 * 255 / 127 =
            // 126, and 127 becomes 0 and is skipped.
            const uint32_t a = static_cast<uint32_t>(127 - gdTrueColorGetAlpha(c)) * 255 / 127;
            if (a)
                picture.Blend(px, py,
                              (a << 24) | (static_cast<uint32_t>(gdTrueColorGetRed(c)) << 16) |
                                  (static_cast<uint32_t>(gdTrueColorGetGreen(c)) << 8) |
                                  static_cast<uint32_t>(gdTrueColorGetBlue(c)));
        }
}

} // namespace Launcher
