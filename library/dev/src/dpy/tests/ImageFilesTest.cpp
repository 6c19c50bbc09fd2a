// Texture files written by ImageMagick, read by the helper library and
// compared pixel by pixel with ImageMagick's own decode: 16-bit PNG, TGA,
// BMP, PPM, 24-bit DDS, and JPEG and TGA files cut short or lying about
// their size.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/d3d9/D3DXTextureFile.h"
#include "library/dev/src/dpy/D3D9Texture.h"
#include "library/dev/src/dpy/Image.h"
#include "library/dev/src/dpy/tests/support/D3D9Fixture.h"
#include "library/dev/src/testsupport/LogCapture.h"
#include "library/dev/src/testsupport/TempDir.h"
#include "library/dev/src/testsupport/ToolRun.h"

namespace {

// The Debian package's program: a stand-in elsewhere on PATH may not convert.
const char* const kConvert = "/usr/bin/convert";

class ImageFilesTest : public TST::D3D9Fixture
{
protected:
    // Runs ImageMagick in the folder; the test stops when it is missing.
    void Convert(const std::string& arguments)
    {
        const TST::CommandRun run =
            TST::RunCommand("cd '" + dir.Path() + "' && " + kConvert + " " + arguments + " 2>&1");
        ASSERT_EQ(run.status, 0) << arguments << ": " << run.output << " (tools/install-deps.sh installs imagemagick)";
    }
    std::vector<uint8_t> Bytes(const std::string& name) const
    {
        const std::string text = dir.ReadFile(name);
        return std::vector<uint8_t>(text.begin(), text.end());
    }
    // ImageMagick's decode of the file as 8-bit 0xAARRGGBB pixels, top row
    // first (it keeps a TGA's origin as a note unless told to apply it).
    std::vector<uint32_t> Reference(const std::string& name)
    {
        Convert("'" + name + "' -auto-orient -depth 8 'rgba:" + name + ".rgba'");
        const std::string raw = dir.ReadFile(name + ".rgba");
        std::vector<uint32_t> pixels(raw.size() / 4);
        for (std::size_t i = 0; i < pixels.size(); ++i) {
            const auto at = [&raw, i](int c) { return uint32_t(uint8_t(raw[i * 4 + std::size_t(c)])); };
            pixels[i] = at(3) << 24 | at(0) << 16 | at(1) << 8 | at(2);
        }
        return pixels;
    }
    // The largest difference of one channel over all pixels.
    static int MaxChannelDifference(const D3D9::DecodedImage& image, const std::vector<uint32_t>& reference)
    {
        int worst = 0;
        for (std::size_t i = 0; i < reference.size(); ++i)
            for (int shift = 0; shift < 32; shift += 8)
                worst = std::max(worst, std::abs(int(image.Pixels()[i] >> shift & 0xFF) -
                                                 int(reference[i] >> shift & 0xFF)));
        return worst;
    }

    TST::TempDir dir;
};

} // namespace

// Files that say nothing of their colour space are shown as stored:
// ImageMagick scales 16 to 8 bits by rounding, libpng's scaling may differ
// by one step. The simplified reader brightened mid-greys by up to 72.
TEST_F(ImageFilesTest, SixteenBitPngsMatchImageMagick)
{
    const struct
    {
        const char* name;
        const char* make;
        bool alpha;
    } rows[] = {
        {"rgb16.png", "-size 61x37 gradient:#102030-#F0E0D0 -depth 16 PNG48:", false},
        {"rgba16.png", "-size 40x30 gradient:#20406080-#C0A080F0 -depth 16 PNG64:", true},
        {"grey16.png", "-size 33x20 gradient:gray10-gray90 -colorspace Gray -depth 16 PNG:", false},
        {"interlaced16.png", "-size 45x45 gradient:#000000-#FFFFFF -depth 16 -interlace PNG PNG48:", false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Convert(std::string(row.make) + row.name);
        // The same file with no colour chunk at all.
        Convert(std::string(row.name) + " -define png:exclude-chunk=all " +
                std::string(row.make).substr(std::string(row.make).rfind(' ') + 1) + "bare-" + row.name);
        const std::string name = std::string("bare-") + row.name;
        const std::vector<uint8_t> bytes = Bytes(name);
        D3D9::DecodedImage image;
        ASSERT_TRUE(D3D9::DecodeImageFile(bytes.data(), bytes.size(), 4096, image));
        const std::vector<uint32_t> reference = Reference(name);
        ASSERT_EQ(reference.size(), std::size_t(image.width) * image.height);
        EXPECT_EQ(image.hasAlpha, row.alpha);
        EXPECT_LE(MaxChannelDifference(image, reference), 1);
    }
}

// What ImageMagick and paint programs write: TGA raw, run-length and
// colour-mapped, grey, 16-bit with its alpha bit, with and without alpha,
// from each of the four corners (SDL_image refuses the right-hand ones,
// and drops the 16-bit alpha bit); BMP version
// 3, its default and 32-bit with alpha, palette BMP; 8-bit binary PPM. Each equals
// ImageMagick's own decode exactly.
TEST_F(ImageFilesTest, TgaBmpAndPpmFilesAreRead)
{
    Convert("-size 29x17 gradient:#FF0000-#0000FF -alpha set -channel A -fx 'i/w' +channel source.png");
    const struct
    {
        const char* name;
        const char* make;
        uint32_t fileFormat;
        bool alpha;
        int tolerance;
    } rows[] = {
        {"opaque.tga", "source.png -alpha off opaque.tga", D3D9::ImageFileFormat::TGA, false, 0},
        {"alpha.tga", "source.png alpha.tga", D3D9::ImageFileFormat::TGA, true, 0},
        {"rle.tga", "source.png -alpha off -compress RLE rle.tga", D3D9::ImageFileFormat::TGA, false, 0},
        {"rle-alpha.tga", "source.png -compress RLE rle-alpha.tga", D3D9::ImageFileFormat::TGA, true, 0},
        {"mapped.tga", "source.png -alpha off -colors 16 -type Palette mapped.tga", D3D9::ImageFileFormat::TGA,
         false, 0},
        {"mapped-rle.tga", "source.png -alpha off -colors 16 -type Palette -compress RLE mapped-rle.tga",
         D3D9::ImageFileFormat::TGA, false, 0},
        {"top.tga", "source.png -alpha off -orient TopLeft top.tga", D3D9::ImageFileFormat::TGA, false, 0},
        {"top-right.tga", "source.png -orient TopRight top-right.tga", D3D9::ImageFileFormat::TGA, true, 0},
        {"bottom-right.tga", "source.png -compress RLE -orient BottomRight bottom-right.tga",
         D3D9::ImageFileFormat::TGA, true, 0},
        {"mapped-right.tga", "source.png -alpha off -colors 16 -type Palette -compress RLE -orient TopRight "
                             "mapped-right.tga",
         D3D9::ImageFileFormat::TGA, false, 0},
        {"grey.tga", "source.png -colorspace Gray -alpha off -orient BottomRight grey.tga",
         D3D9::ImageFileFormat::TGA, false, 0},
        // 5 bits a channel and one of alpha.
        {"alpha16.tga", "source.png -depth 5 alpha16.tga", D3D9::ImageFileFormat::TGA, true, 0},
        {"alpha16-rle.tga", "source.png -depth 5 -compress RLE -orient TopRight alpha16-rle.tga",
         D3D9::ImageFileFormat::TGA, true, 0},
        {"v3.bmp", "source.png -alpha off bmp3:v3.bmp", D3D9::ImageFileFormat::BMP, false, 0},
        {"default.bmp", "source.png -alpha off default.bmp", D3D9::ImageFileFormat::BMP, false, 0},
        {"alpha.bmp", "source.png -define bmp:format=bmp4 alpha.bmp", D3D9::ImageFileFormat::BMP, true, 0},
        {"alpha-v5.bmp", "source.png alpha-v5.bmp", D3D9::ImageFileFormat::BMP, true, 0},
        {"palette.bmp", "source.png -alpha off -colors 16 -type Palette bmp3:palette.bmp",
         D3D9::ImageFileFormat::BMP, false, 0},
        {"picture.ppm", "source.png -alpha off -depth 8 picture.ppm", D3D9::ImageFileFormat::PPM, false, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Convert(row.make);
        const std::vector<uint8_t> bytes = Bytes(row.name);
        D3D9::DecodedImage image;
        ASSERT_TRUE(D3D9::DecodeImageFile(bytes.data(), bytes.size(), 4096, image));
        EXPECT_EQ(image.width, 29u);
        EXPECT_EQ(image.height, 17u);
        EXPECT_EQ(image.fileFormat, row.fileFormat);
        EXPECT_EQ(image.hasAlpha, row.alpha);
        const std::vector<uint32_t> reference = Reference(row.name);
        ASSERT_EQ(reference.size(), std::size_t(29 * 17));
        EXPECT_LE(MaxChannelDifference(image, reference), row.tolerance);
    }
}

// An 18-byte TGA header: type, colour map (first entry, length, entry
// bits), sides, pixel depth and descriptor (alpha bits, origin).
std::vector<uint8_t> TgaHeader(uint8_t type, unsigned firstEntry, unsigned entries, uint8_t entryBits, unsigned width,
                               unsigned height, uint8_t depth, uint8_t descriptor)
{
    const auto le = [](unsigned value) { return std::vector<uint8_t>{uint8_t(value), uint8_t(value >> 8)}; };
    std::vector<uint8_t> header{0, uint8_t(entries != 0), type};
    for (const unsigned value : {firstEntry, entries})
        for (const uint8_t byte : le(value))
            header.push_back(byte);
    header.push_back(entryBits);
    for (const unsigned value : {0u, 0u, width, height})
        for (const uint8_t byte : le(value))
            header.push_back(byte);
    header.push_back(depth);
    header.push_back(descriptor);
    return header;
}

// Colour maps ImageMagick does not write but reads: 32-bit entries keep
// their alpha, not only 0 and 255 (SDL_image made the most transparent
// entry a colour key and every other one opaque), a map may start at an
// index above 0, and 16-bit entries are opaque. Each equals ImageMagick's
// decode.
TEST_F(ImageFilesTest, ColourMappedTgaFilesKeepTheirMapsAlpha)
{
    // Entries B, G, R, A: four alphas.
    const std::vector<uint8_t> map32{0, 0, 255, 255, 0, 255, 0, 128, 255, 0, 0, 64, 10, 20, 30, 0};
    const std::vector<uint8_t> map16{0x00, 0xFC, 0xE0, 0x03, 0x1F, 0x80, 0x34, 0x12};
    const struct
    {
        const char* name;
        unsigned firstEntry;
        uint8_t entryBits;
        uint8_t descriptor;
        const std::vector<uint8_t>& map;
        std::vector<uint8_t> indices;
        bool alpha;
    } rows[] = {
        {"map32.tga", 0, 32, 0x08, map32, {0, 1, 2, 3, 3, 2, 1, 0}, true},
        {"map32-top-right.tga", 0, 32, 0x38, map32, {0, 1, 2, 3, 2, 2, 0, 0}, true},
        {"map32-from-5.tga", 5, 32, 0x08, map32, {5, 6, 7, 8, 8, 7, 6, 5}, true},
        {"map16.tga", 0, 16, 0x01, map16, {0, 1, 2, 3, 3, 2, 1, 0}, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<uint8_t> bytes = TgaHeader(1, row.firstEntry, 4, row.entryBits, 4, 2, 8, row.descriptor);
        bytes.insert(bytes.end(), row.map.begin(), row.map.end());
        bytes.insert(bytes.end(), row.indices.begin(), row.indices.end());
        dir.WriteFile(row.name, std::string(bytes.begin(), bytes.end()));
        D3D9::DecodedImage image;
        ASSERT_TRUE(D3D9::DecodeImageFile(bytes.data(), bytes.size(), 4096, image));
        EXPECT_EQ(image.hasAlpha, row.alpha);
        const std::vector<uint32_t> reference = Reference(row.name);
        ASSERT_EQ(reference.size(), 8u);
        EXPECT_EQ(MaxChannelDifference(image, reference), 0);
    }
}

// A TGA header claiming more pixels than its data holds is refused before
// any pixel buffer is made (20 bytes claiming 4096 x 4096 cost 145 MB), and
// a cut file is refused rather than read with its missing pixels black;
// the texture's ERROR names the file.
TEST_F(ImageFilesTest, LyingAndCutTgaFilesAreRefusedWithTheFilesName)
{
    Convert("-seed 7 -size 29x17 plasma:fractal -compress RLE rle.tga");
    Convert("-seed 7 -size 29x17 plasma:fractal raw.tga");
    Convert("-seed 7 -size 29x17 plasma:fractal -colors 16 -type Palette mapped.tga");
    const std::vector<uint8_t> rle = Bytes("rle.tga"), raw = Bytes("raw.tga"), mapped = Bytes("mapped.tga");
    D3D9::DecodedImage image;
    for (const auto* whole : {&rle, &raw, &mapped})
        ASSERT_TRUE(D3D9::DecodeImageFile(whole->data(), whole->size(), 4096, image));

    std::vector<uint8_t> lying = TgaHeader(2, 0, 0, 0, 4096, 4096, 32, 0x08);
    lying.insert(lying.end(), 2, 0);
    // Full packets of 128 pixels, for 1/16 of the pixels claimed.
    std::vector<uint8_t> lyingRle = TgaHeader(10, 0, 0, 0, 4096, 4096, 24, 0);
    for (int i = 0; i < 4096 * 4096 / 128 / 16; ++i)
        lyingRle.insert(lyingRle.end(), {0xFF, 1, 2, 3});
    const auto cut = [](const std::vector<uint8_t>& whole, std::size_t size) {
        return std::vector<uint8_t>(whole.begin(), whole.begin() + std::ptrdiff_t(size));
    };
    // The colour map's size from the header (ImageMagick may keep fewer
    // colours than asked for): cut one byte short of its end.
    const std::size_t mapEntries = std::size_t(mapped[5] | mapped[6] << 8);
    const std::size_t mapEnd = 18 + std::size_t(mapped[0]) + mapEntries * (mapped[7] / 8u);
    ASSERT_GT(mapEntries, 0u);
    ASSERT_LT(mapEnd, mapped.size());
    const struct
    {
        const char* name;
        std::vector<uint8_t> bytes;
    } rows[] = {
        {"lying", lying},
        {"lying run-length", lyingRle},
        {"cut run-length", cut(rle, rle.size() * 2 / 3)},
        {"run-length cut in its last packet", cut(rle, rle.size() - 1)},
        {"cut raw", cut(raw, raw.size() - 1)},
        {"cut colour map", cut(mapped, mapEnd - 1)},
    };
    MakeRenderer();
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_FALSE(D3D9::CompressedDataCanHoldImage(row.bytes.data(), row.bytes.size()));
        EXPECT_FALSE(D3D9::DecodeImageFile(row.bytes.data(), row.bytes.size(), 0x4000, image));
        TST::LogCapture capture;
        DPY::D3D9Texture texture("bad");
        texture.SetFilePath("textures/bad.tga");
        EXPECT_FALSE(texture.LoadFromFileInMemory(row.bytes.data(), row.bytes.size(), false));
        EXPECT_TRUE(capture.Contains("Could not load texture file textures/bad.tga", "ERROR")) << capture.Dump();
    }
}

// ImageMagick writes an opaque picture as 24-bit uncompressed DDS; it loads
// as a 32-bit texture of the same pixels.
TEST_F(ImageFilesTest, TwentyFourBitDdsIsRead)
{
    Convert("-size 16x8 gradient:#FF8000-#0080FF -alpha off -define dds:compression=none -define dds:mipmaps=0 "
            "rgb.dds");
    const std::vector<uint8_t> bytes = Bytes("rgb.dds");
    D3D9::DecodedImage image;
    ASSERT_TRUE(D3D9::DecodeImageFile(bytes.data(), bytes.size(), 4096, image));
    EXPECT_FALSE(image.hasAlpha);
    EXPECT_EQ(MaxChannelDifference(image, Reference("rgb.dds")), 0);

    MakeRenderer();
    DPY::D3D9Texture texture("rgb.dds");
    ASSERT_TRUE(texture.LoadFromFileInMemory(bytes.data(), bytes.size(), false));
    EXPECT_EQ(texture.GetFormat(), DPY::TextureFormat::X8R8G8B8);
}

// A JPEG cut short or with its size patched is refused (libjpeg would fill
// the rest grey), and the ERROR names the file; the whole file matches
// ImageMagick's decode within 2 steps (both run libjpeg, maybe with other
// IDCT settings).
TEST_F(ImageFilesTest, CutAndLyingJpegsAreRefusedWithTheFilesName)
{
    Convert("-seed 7 -size 256x192 plasma:fractal -quality 85 photo.jpg");
    const std::vector<uint8_t> whole = Bytes("photo.jpg");
    D3D9::DecodedImage image;
    ASSERT_TRUE(D3D9::DecodeImageFile(whole.data(), whole.size(), 4096, image));
    EXPECT_LE(MaxChannelDifference(image, Reference("photo.jpg")), 2);

    std::vector<uint8_t> cut(whole.begin(), whole.begin() + std::ptrdiff_t(whole.size() * 2 / 3));
    std::vector<uint8_t> lying = whole;
    for (std::size_t i = 2; i + 9 < lying.size(); ++i)
        if (lying[i] == 0xFF && (lying[i + 1] == 0xC0 || lying[i + 1] == 0xC2)) {
            // Height and width of the frame header: 4096 x 4096.
            lying[i + 5] = 0x10;
            lying[i + 6] = 0x00;
            lying[i + 7] = 0x10;
            lying[i + 8] = 0x00;
            break;
        }
    std::vector<uint8_t> huge = lying;
    for (std::size_t i = 2; i + 9 < huge.size(); ++i)
        if (huge[i] == 0xFF && (huge[i + 1] == 0xC0 || huge[i + 1] == 0xC2)) {
            huge[i + 5] = 0x3F;
            huge[i + 7] = 0x3F;
            break;
        }
    MakeRenderer();
    for (const auto* bad : {&cut, &lying, &huge}) {
        SCOPED_TRACE(bad == &cut ? "cut" : bad == &lying ? "lying" : "huge");
        EXPECT_FALSE(D3D9::DecodeImageFile(bad->data(), bad->size(), 0x4000, image));
        TST::LogCapture capture;
        DPY::D3D9Texture texture("photo");
        texture.SetFilePath("textures/photo.jpg");
        EXPECT_FALSE(texture.LoadFromFileInMemory(bad->data(), bad->size(), false));
        EXPECT_TRUE(capture.Contains("Could not load texture file textures/photo.jpg", "ERROR")) << capture.Dump();
    }
}

// A header that claims more pixels than the compressed data can hold is
// refused before a buffer is made, even when the file is padded (a comment
// segment, an ancillary chunk) past the size such an image could take.
TEST_F(ImageFilesTest, HeadersClaimingMoreThanTheDataCanHoldAreRefusedBeforeDecoding)
{
    Convert("-seed 7 -size 256x192 plasma:fractal -quality 85 photo.jpg");
    Convert("-seed 7 -size 64x64 plasma:fractal small.png");
    Convert("-size 4096x4096 xc:red flat.png");
    const std::vector<uint8_t> photo = Bytes("photo.jpg");
    const std::vector<uint8_t> small = Bytes("small.png");
    const std::vector<uint8_t> flat = Bytes("flat.png");
    ASSERT_LT(flat.size(), 256u * 1024) << "a flat image packs tight";

    // 4096 x 4096 in the frame header, 64 KB of comment before it.
    std::vector<uint8_t> paddedJpeg(photo.begin(), photo.begin() + 2);
    const std::size_t comment = 65000;
    paddedJpeg.push_back(0xFF);
    paddedJpeg.push_back(0xFE);
    paddedJpeg.push_back(uint8_t((comment + 2) >> 8));
    paddedJpeg.push_back(uint8_t((comment + 2) & 0xFF));
    paddedJpeg.insert(paddedJpeg.end(), comment, 'c');
    paddedJpeg.insert(paddedJpeg.end(), photo.begin() + 2, photo.end());
    for (std::size_t i = 2 + 4 + comment; i + 9 < paddedJpeg.size(); ++i)
        if (paddedJpeg[i] == 0xFF && (paddedJpeg[i + 1] == 0xC0 || paddedJpeg[i + 1] == 0xC2)) {
            paddedJpeg[i + 5] = 0x10;
            paddedJpeg[i + 6] = 0x00;
            paddedJpeg[i + 7] = 0x10;
            paddedJpeg[i + 8] = 0x00;
            break;
        }
    // 4096 x 4096 in the header of a 64 x 64 image, with 64 KB of text chunk.
    std::vector<uint8_t> paddedPng(small.begin(), small.begin() + 33);
    paddedPng[16] = 0x00;
    paddedPng[17] = 0x00;
    paddedPng[18] = 0x10;
    paddedPng[19] = 0x00;
    paddedPng[20] = 0x00;
    paddedPng[21] = 0x00;
    paddedPng[22] = 0x10;
    paddedPng[23] = 0x00;
    const uint32_t text = 65000;
    for (const int shift : {24, 16, 8, 0})
        paddedPng.push_back(uint8_t(text >> shift));
    for (const char c : std::string("tEXt"))
        paddedPng.push_back(uint8_t(c));
    paddedPng.insert(paddedPng.end(), text, 't');
    paddedPng.insert(paddedPng.end(), 4, 0);
    paddedPng.insert(paddedPng.end(), small.begin() + 33, small.end());

    EXPECT_TRUE(D3D9::CompressedDataCanHoldImage(photo.data(), photo.size()));
    EXPECT_TRUE(D3D9::CompressedDataCanHoldImage(small.data(), small.size()));
    EXPECT_TRUE(D3D9::CompressedDataCanHoldImage(flat.data(), flat.size()));
    EXPECT_FALSE(D3D9::CompressedDataCanHoldImage(paddedJpeg.data(), paddedJpeg.size()));
    EXPECT_FALSE(D3D9::CompressedDataCanHoldImage(paddedPng.data(), paddedPng.size()));

    D3D9::DecodedImage image;
    EXPECT_FALSE(D3D9::DecodeImageFile(paddedJpeg.data(), paddedJpeg.size(), 4096, image));
    EXPECT_FALSE(D3D9::DecodeImageFile(paddedPng.data(), paddedPng.size(), 4096, image));
    ASSERT_TRUE(D3D9::DecodeImageFile(flat.data(), flat.size(), 4096, image));
    EXPECT_EQ(image.width, 4096u);
    EXPECT_EQ(image.Pixels()[4096 * 4096 - 1], 0xFFFF0000u);
}
