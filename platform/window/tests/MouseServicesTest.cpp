#include "platform/window/MouseServices.h"

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/window/CursorImage.h"
#include "platform/winconst/WinConstants.h"

namespace {

using namespace WIN;

WND::IconImage Checker(int32_t width, int32_t height)
{
    WND::IconImage image;
    image.width = width;
    image.height = height;
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            image.pixels.push_back((x + y) % 2 ? 0xFF102030u : 0x00000000u);
    return image;
}

// The image bytes of a cursor file (after its 22-byte header).
std::vector<uint8_t> ImageBytes(const std::vector<uint8_t>& file)
{
    return std::vector<uint8_t>(file.begin() + 22, file.end());
}

void Put32(std::vector<uint8_t>& bytes, std::size_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

TEST(CursorImageTest, BitmapsAndPngsWrittenHereDecodeToTheirPixels)
{
    for (const bool png : {false, true}) {
        SCOPED_TRACE(png);
        const WND::IconImage image = Checker(5, 3);
        const std::vector<uint8_t> file = WND::EncodeCursorFile(image, 2, 1, png);
        ASSERT_GT(file.size(), 22u);
        const std::vector<uint8_t> bytes = ImageBytes(file);
        WND::IconImage decoded;
        ASSERT_TRUE(WND::DecodeIconImage(bytes.data(), bytes.size(), decoded));
        EXPECT_EQ(decoded.width, 5);
        EXPECT_EQ(decoded.height, 3);
        EXPECT_EQ(decoded.pixels, image.pixels);
    }
}

// A 2x2 image of 8 bits a pixel whose palette has two entries.
std::vector<uint8_t> PalettedBitmap()
{
    std::vector<uint8_t> bytes(40 + 2 * 4 + 2 * 4 + 2 * 4, 0);
    Put32(bytes, 0, 40);
    Put32(bytes, 4, 2);
    Put32(bytes, 8, 4);
    bytes[12] = 1;  // planes
    bytes[14] = 8;  // bits
    Put32(bytes, 32, 2); // colours used
    Put32(bytes, 40, 0x00FF0000); // red (B, G, R, 0 in the file)
    Put32(bytes, 44, 0x000000FF); // blue
    // Colour rows of 4 bytes each: indices 0 and 1.
    bytes[48] = 0;
    bytes[49] = 1;
    bytes[52] = 1;
    bytes[53] = 0;
    return bytes;
}

TEST(CursorImageTest, PalettedBitmapsReadTheirPalette)
{
    const std::vector<uint8_t> bytes = PalettedBitmap();
    WND::IconImage decoded;
    ASSERT_TRUE(WND::DecodeIconImage(bytes.data(), bytes.size(), decoded));
    ASSERT_EQ(decoded.pixels.size(), 4u);
    // Bottom row first in the file: the top row is the second stored one.
    EXPECT_EQ(decoded.pixels[0], 0xFF0000FFu);
    EXPECT_EQ(decoded.pixels[1], 0xFFFF0000u);
    EXPECT_EQ(decoded.pixels[2], 0xFFFF0000u);
}

TEST(CursorImageTest, GarbledImagesAreRefused)
{
    struct Case
    {
        const char* name;
        std::size_t at;
        uint32_t value;
    };
    const Case cases[] = {
        {"zero width", 4, 0},
        {"negative width", 4, 0xFFFFFFFFu},
        {"odd height", 8, 3},
        {"huge height", 8, 0x7FFFFFFEu},
        {"bit count 7", 14, 7},
        {"compressed", 16, 1},
        {"palette larger than the bits allow", 32, 257},
        {"header larger than the bytes", 0, 4096},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> bytes = PalettedBitmap();
        if (c.at == 14)
            bytes[14] = static_cast<uint8_t>(c.value);
        else
            Put32(bytes, c.at, c.value);
        WND::IconImage decoded;
        EXPECT_FALSE(WND::DecodeIconImage(bytes.data(), bytes.size(), decoded));
    }
    // A palette index beyond the two entries.
    std::vector<uint8_t> bytes = PalettedBitmap();
    bytes[49] = 2;
    WND::IconImage decoded;
    EXPECT_FALSE(WND::DecodeIconImage(bytes.data(), bytes.size(), decoded));
    // A PNG signature with nothing behind it.
    const uint8_t signature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    EXPECT_FALSE(WND::DecodeIconImage(signature, sizeof(signature), decoded));
}

TEST(CursorImageTest, EveryTruncationIsRefused)
{
    for (const bool png : {false, true}) {
        SCOPED_TRACE(png);
        const std::vector<uint8_t> bytes = ImageBytes(WND::EncodeCursorFile(Checker(9, 4), 0, 0, png));
        // A PNG whose pixels are all there does without its closing chunk (12 bytes).
        const std::size_t complete = png ? bytes.size() - 12 : bytes.size();
        for (std::size_t size = 0; size < complete; ++size) {
            WND::IconImage decoded;
            EXPECT_FALSE(WND::DecodeIconImage(bytes.data(), size, decoded)) << size;
        }
    }
}

class ScriptedMouseTest : public ::testing::Test
{
protected:
    void SetUp() override { WND::SetMouseScripted(true); }
    void TearDown() override { WND::SetMouseScripted(false); }
};

TEST_F(ScriptedMouseTest, SystemFactsAreThoseOfAFiveButtonNtDesktop)
{
    EXPECT_EQ(WND::GetSystemMetrics(SM_CMOUSEBUTTONS), 5);
    EXPECT_EQ(WND::GetSystemMetrics(0), 0);
    uint32_t lines = 0;
    ASSERT_TRUE(WND::GetWheelScrollLines(lines));
    EXPECT_EQ(lines, 3u);
    const WND::VersionInfo version = WND::GetVersion();
    EXPECT_EQ(version.platformId, VER_PLATFORM_WIN32_NT);
    EXPECT_GE(version.major, 4u);

    const uint32_t roll = WND::RegisterWindowMessage("MouseServicesTest roll");
    EXPECT_GE(roll, 0xC000u);
    EXPECT_EQ(WND::RegisterWindowMessage("MouseServicesTest roll"), roll);
    EXPECT_NE(WND::RegisterWindowMessage("MouseServicesTest other"), roll);
    EXPECT_EQ(WND::RegisterWindowMessage(""), 0u);
}

TEST_F(ScriptedMouseTest, DisplayCountBelongsToTheCallingThread)
{
    const int start = WND::GetCursorDisplayCount();
    EXPECT_EQ(WND::ShowCursor(false), start - 1);
    EXPECT_EQ(WND::ShowCursor(true), start);
}

TEST_F(ScriptedMouseTest, CursorsFromImagesAreOwnedSystemCursorsShared)
{
    const std::vector<uint8_t> bytes = ImageBytes(WND::EncodeCursorFile(Checker(4, 4), 3, 2, false));
    const int alive = WND::GetScriptedMouse().cursorsAlive;
    WND::CursorHandle cursor = WND::CreateCursorFromImage(bytes.data(), bytes.size(), 3, 2);
    ASSERT_NE(cursor, nullptr);
    EXPECT_EQ(static_cast<WND::ScriptedCursor*>(cursor)->hotX, 3);
    EXPECT_EQ(WND::GetScriptedMouse().cursorsAlive, alive + 1);
    WND::DestroyCursor(cursor);
    EXPECT_EQ(WND::GetScriptedMouse().cursorsAlive, alive);
    // A hot spot off the image.
    EXPECT_EQ(WND::CreateCursorFromImage(bytes.data(), bytes.size(), 4, 0), nullptr);

    WND::CursorHandle wait = WND::LoadSystemCursor(IDC_WAIT);
    ASSERT_NE(wait, nullptr);
    EXPECT_EQ(WND::LoadSystemCursor(IDC_WAIT), wait);
    EXPECT_TRUE(WND::IsSharedCursor(wait));
    WND::DestroyCursor(wait);
    EXPECT_EQ(WND::LoadSystemCursor(IDC_WAIT), wait);
    EXPECT_EQ(WND::LoadSystemCursor(12345), nullptr);
}

TEST_F(ScriptedMouseTest, CaptureFocusAndConfinementAreRemembered)
{
    EXPECT_EQ(WND::SetCapture(7), 0u);
    EXPECT_EQ(WND::GetCapture(), 7u);
    WND::ReleaseCapture();
    EXPECT_EQ(WND::GetCapture(), 0u);

    const WND::Rect area{10, 20, 110, 220};
    WND::ClipCursor(&area);
    WND::Rect read;
    ASSERT_TRUE(WND::GetClipCursor(read));
    EXPECT_EQ(read.right, 110);
    // Moves stay inside the confinement.
    WND::SetCursorPos(500, 0);
    int32_t x = 0, y = 0;
    WND::GetCursorPos(x, y);
    EXPECT_EQ(x, 109);
    EXPECT_EQ(y, 20);
    WND::ClipCursor(nullptr);
    EXPECT_FALSE(WND::GetClipCursor(read));
}

} // namespace
