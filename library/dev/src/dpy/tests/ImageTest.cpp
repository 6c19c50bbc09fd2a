// Images: pitch, pixel access, region copies, palettes; and the DXT1
// compressor over them.
#include "library/dev/src/dpy/Image.h"

#include <cstring>

#include <squish.h>

#include <gtest/gtest.h>

#include "library/dev/src/dpy/TextureCompressor.h"
#include "library/dev/src/dpy/tests/support/ImageBackEnd.h"
#include "library/dev/src/testsupport/LogCapture.h"

TEST(ImageTest, ATooSmallPitchIsReplacedByTheMinimum)
{
    DPY::Image image;
    TST::LogCapture log;
    // The arguments are pitch, width, height and format. Eight pixels of 32 bits need 32 bytes a
    // row, so a pitch of 10 is raised to 32, and 8 rows take 256 bytes. The call still succeeds;
    // the log is where the change shows.
    EXPECT_TRUE(image.Construct(10, 8, 8, 1));
    EXPECT_EQ(log.Count("Using minimum pitch 32 instead of specified pitch 10.", "ERROR"), 1);
    EXPECT_EQ(image.GetPitch(), 32u);
    EXPECT_EQ(image.GetPixels().size(), 256u);
    // A pitch above the minimum is kept, so a row may end in padding and row offsets must come
    // from GetPitch, not from the width.
    EXPECT_TRUE(image.Construct(40, 8, 2, 1));
    EXPECT_EQ(image.GetPitch(), 40u);
    image.Release();
    EXPECT_EQ(image.GetFormat(), 14u);
    EXPECT_TRUE(image.IsEmpty());
}

TEST(ImageTest, FormatsAndColourPacking)
{
    struct Row
    {
        uint32_t format;
        uint32_t bits;
        bool compressed;
        bool alpha;
    };
    // For the block formats the bits are an average: format 11 stores 4 by 4 pixels in 8 bytes,
    // which is 4 bits a pixel. Format 7 stands for the case that reports no size at all.
    const Row rows[] = {{1, 32, false, true}, {2, 32, false, false}, {3, 8, false, false}, {4, 16, false, true},
                        {5, 32, false, false}, {11, 4, true, false}, {13, 8, true, true}, {7, 0, false, false}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.format);
        EXPECT_EQ(DPY::GetBitsPerPixel(row.format), row.bits);
        EXPECT_EQ(DPY::IsCompressedFormat(row.format), row.compressed);
        EXPECT_EQ(DPY::HasAlphaChannel(row.format), row.alpha);
    }
    EXPECT_TRUE(DPY::ArePixelCompatible(1, 5));
    // Each channel keeps its upper four bits without rounding: F1, E2, D3, C4 become F, E, D, C.
    // The way back leaves the lower four bits zero, so a full 0xFF returns as 0xF0.
    EXPECT_EQ(DPY::ToARGB4444(0xF1E2D3C4u), 0xFEDCu);
    EXPECT_EQ(DPY::FromARGB4444(0xFEDC), 0xF0E0D0C0u);
}

TEST(ImageTest, CheckerPixelsSwapsAndFills)
{
    // With cells of 4 pixels, (7, 7) lies in cell (1, 1) and takes the first colour again, while
    // (4, 0) and (0, 4) are one cell away and take the second.
    DPY::Image image = DPY::Image::CreateChecker(8, 8, 4, 0xFFFF0000u, 0xFF000000u);
    EXPECT_EQ(image.GetPixel(0, 0), 0xFFFF0000u);
    EXPECT_EQ(image.GetPixel(7, 7), 0xFFFF0000u);
    EXPECT_EQ(image.GetPixel(4, 0), 0xFF000000u);
    EXPECT_EQ(image.GetPixel(0, 4), 0xFF000000u);
    image.SwapRedBlue();
    EXPECT_EQ(image.GetPixel(0, 0), 0xFF0000FFu);
    EXPECT_TRUE(image.Fill(0x00123456u));
    image.SetOpaque();
    EXPECT_EQ(image.GetPixel(3, 5), 0xFF123456u);
    EXPECT_TRUE(image.IsPowerOfTwo());

    DPY::Image grey;
    // Format 3 has 8 bits a pixel: filling and writing are refused, and reading gives 0 instead of
    // failing.
    grey.Construct(6, 2, 3);
    EXPECT_FALSE(grey.Fill(0xFFFFFFFFu));
    EXPECT_FALSE(grey.SetPixel(0, 0, 1));
    EXPECT_EQ(grey.GetPixel(0, 0), 0u);
    EXPECT_FALSE(grey.IsPowerOfTwo());
}

TEST(ImageTest, RegionsNeedEqualPixelSizesAndStayInsideTheImage)
{
    DPY::Image image;
    image.Construct(4, 4, 1);
    const uint32_t source[2 * 3] = {1, 2, 3, 4, 5, 6};
    // The first argument is the source's format, the second the height and the fifth the width.
    // Format 3 has 8-bit pixels and cannot go into a 32-bit image; format 2 differs from format 1
    // but has the same pixel size, so it is accepted below.
    EXPECT_FALSE(image.WriteRegion(3, 2, source, 12, 3, 0, 0));
    EXPECT_TRUE(image.WriteRegion(2, 2, source, 12, 3, 1, 1));
    EXPECT_EQ(image.GetPixel(1, 1), 1u);
    EXPECT_EQ(image.GetPixel(3, 2), 6u);
    EXPECT_EQ(image.GetPixel(0, 1), 0u);
    // Past the right and bottom edges only the part inside is written.
    EXPECT_TRUE(image.WriteRegion(1, 2, source, 12, 3, 3, 3));
    EXPECT_EQ(image.GetPixel(3, 3), 1u);

    uint8_t wide[4 * 24] = {};
    // Rows of 16 bytes go out at a pitch of 24, so pixel (1, 1) is found at byte 24 + 4.
    EXPECT_TRUE(image.CopyTo(wide, 24));
    uint32_t pixel;
    std::memcpy(&pixel, wide + 24 + 4, 4);
    EXPECT_EQ(pixel, 1u);
}

TEST(ImageTest, ThePaletteKeepsTheCommonestColoursInOrder)
{
    DPY::Image image;
    image.Construct(4, 1, 1);
    image.SetPixel(0, 0, 0xFF00FF00u);
    image.SetPixel(1, 0, 0xFF00FF00u);
    image.SetPixel(2, 0, 0xFFFF0000u);
    image.SetPixel(3, 0, 0xFF0000FFu);
    std::vector<uint32_t> all;
    image.ComputePalette(all, 8);
    // Colours are cut to four bits a channel, so 0xFF00FF00 is listed as 0xF000F000. The list runs
    // by value, not by count: green has two pixels yet comes second. Asking for 8 gives just the 3
    // present.
    EXPECT_EQ(all, (std::vector<uint32_t>{0xF00000F0u, 0xF000F000u, 0xF0F00000u}));
    std::vector<uint32_t> one;
    image.ComputePalette(one, 1);
    EXPECT_EQ(one, std::vector<uint32_t>{0xF000F000u});
}

TEST(TextureCompressorTest, OnlyColourTexturesInBlocksOfFourAreCompressed)
{
    DPY::TextureCompressor compressor;
    DPYTest::ImageTexture odd("odd");
    odd.SetWidth(64);
    odd.SetHeight(30);
    DPYTest::ImageTexture grey("grey");
    grey.SetFormat(3);
    TST::LogCapture log;
    compressor.CompressIfPossible(&odd);
    compressor.CompressIfPossible(&grey);
    EXPECT_EQ(log.Count("Texture odd uses non pow 2 size it can't be compressed", "INFO"), 1);
    EXPECT_EQ(log.Count("Texture grey uses a format that can't be compressed (or is already compressed)", "INFO"), 1);

    DPYTest::ImageTexture texture("skin");
    DPY::Image pixels;
    pixels.Construct(64, 32, 1);
    // The low alpha is deliberate: squish turns DXT1 pixels with alpha below 128 transparent, so
    // the 255 read back below shows that the alpha did not reach it.
    pixels.Fill(0x20FF0000u);
    texture.LoadFromImage(pixels);
    texture.SetWidth(64);
    texture.SetHeight(32);
    compressor.CompressIfPossible(&texture);
    const DPY::Image compressed = texture.CopyImage();
    EXPECT_EQ(compressed.GetFormat(), 11u);
    EXPECT_EQ(compressed.GetPixels().size(), 64u * 32 / 2);
    std::vector<uint8_t> rgba(64 * 32 * 4);
    squish::DecompressImage(rgba.data(), 64, 32, compressed.GetPixels().data(), squish::kDxt1);
    // squish works in R, G, B, A byte order, while a 32-bit ARGB pixel lies in memory as B, G, R,
    // A. Red in byte 0 and none in byte 2 prove that the channels were reordered before
    // compression.
    EXPECT_EQ(rgba[0], 255);
    EXPECT_EQ(rgba[2], 0);
    EXPECT_EQ(rgba[3], 255);
    EXPECT_EQ(rgba[rgba.size() - 1], 255);
}
