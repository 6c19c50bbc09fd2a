// gui-text-render: wrapped text drawn through the glyph cache into a PNG.
#include <sys/wait.h>

#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "library/dev/src/testsupport/TempDir.h"

namespace {

// An absolute path to an installed font. On a machine without it the tool cannot draw, and the
// test that compares pictures fails.
const std::string kSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// std::system returns a wait status, not an exit code, so it has to be unpacked. A run that did
// not exit normally gives -1, which no test expects, so it cannot pass for a refusal.
int RunRender(const std::string& arguments)
{
    const std::string command = "'" GUI_TEXT_RENDER_PATH "' " + arguments + " 2>/dev/null";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A decoded image: rows from top to bottom, four bytes to a pixel, with no padding between rows.
struct Picture
{
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint8_t> rgba;
    // Rows holding a pixel darker than the white ground.
    std::vector<bool> InkedRows() const
    {
        // Only the red byte is tested, which is enough for dark text on white. Faint edge pixels
        // of 128 and above do not count. The cast to size_t keeps the index from wrapping in 32
        // bits.
        std::vector<bool> rows(height, false);
        for (uint32_t y = 0; y < height; ++y)
            for (uint32_t x = 0; x < width; ++x)
                if (rgba[(std::size_t(y) * width + x) * 4] < 128)
                    rows[y] = true;
        return rows;
    }
};

bool ReadPicture(const std::string& path, Picture& picture)
{
    png_image image;
    // libpng's simplified interface requires a zeroed structure with its version set before the
    // first call.
    std::memset(&image, 0, sizeof(image));
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return false;
    // The format has to be chosen before PNG_IMAGE_SIZE, which computes the buffer size from it.
    // If the final read fails, the picture already has its dimensions but its pixels must not be
    // used.
    image.format = PNG_FORMAT_RGBA;
    picture.width = image.width;
    picture.height = image.height;
    picture.rgba.resize(PNG_IMAGE_SIZE(image));
    return png_image_finish_read(&image, nullptr, picture.rgba.data(), 0, nullptr) != 0;
}

// Bands of consecutive inked rows: one a drawn line of text.
int CountInkBands(const std::vector<bool>& rows)
{
    // A band is counted at its first row: empty, ink, ink, empty, ink gives 2. The y == 0 test
    // also prevents a read before the first element. A blank row inside a line of text would split
    // it into two bands.
    int bands = 0;
    for (std::size_t y = 0; y < rows.size(); ++y)
        if (rows[y] && (y == 0 || !rows[y - 1]))
            ++bands;
    return bands;
}

TEST(GuiTextRenderTest, WrappedTextIsDrawnWithVisiblePixels)
{
    TST::TempDir temp;
    const std::string single = temp.Path() + "/single.png";
    const std::string wrapped = temp.Path() + "/wrapped.png";
    ASSERT_EQ(RunRender("--font '" + kSans + "' --size 16 --width 0 --text 'hello world' '" + single + "'"), 0);
    ASSERT_EQ(RunRender("--font '" + kSans + "' --size 16 --width 60 --text 'hello world' '" + wrapped + "'"), 0);

    Picture one;
    Picture two;
    ASSERT_TRUE(ReadPicture(single, one));
    ASSERT_TRUE(ReadPicture(wrapped, two));
    // Unlimited: one line as wide as the text; at 60 the picture keeps the
    // width and "world" goes to a second line below.
    EXPECT_GT(one.width, 60u);
    EXPECT_EQ(two.width, 60u);
    EXPECT_EQ(CountInkBands(one.InkedRows()), 1);
    EXPECT_EQ(CountInkBands(two.InkedRows()), 2);
    EXPECT_GT(two.height, one.height);
    // Two lines may take at most twice the single height plus one pixel. If one line were 19 high,
    // the limit would be 39.
    EXPECT_LT(two.height, 2 * one.height + 2);
}

TEST(GuiTextRenderTest, BadArgumentsAndFontsWriteNoPicture)
{
    TST::TempDir temp;
    const std::string out = temp.Path() + "/out.png";
    struct Row
    {
        std::string arguments;
        int status;
    };
    // Status 2 covers the command line: no text, a size of zero, a negative width, trailing
    // letters after a number, no output path. Status 1 covers a well-formed command whose font is
    // missing or is a directory.
    const std::vector<Row> rows = {
        {"--font '" + kSans + "' --size 16 --width 50 '" + out + "'", 2},
        {"--font '" + kSans + "' --size 0 --width 50 --text a '" + out + "'", 2},
        {"--font '" + kSans + "' --size 16 --width -5 --text a '" + out + "'", 2},
        {"--font '" + kSans + "' --size 16x --width 5 --text a '" + out + "'", 2},
        {"--font '" + kSans + "' --size 16 --width 50 --text a", 2},
        {"--font '" + temp.Path() + "/missing.ttf' --size 16 --width 50 --text a '" + out + "'", 1},
        {"--font '" + temp.Path() + "' --size 16 --width 50 --text a '" + out + "'", 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.arguments);
        EXPECT_EQ(RunRender(row.arguments), row.status);
        // The rows share one output path, so a picture written by any row would make the rows
        // after it fail as well.
        EXPECT_FALSE(std::filesystem::exists(out));
    }
}

TEST(GuiTextRenderTest, ACorruptFaceIsRefused)
{
    TST::TempDir temp;
    const std::string face = temp.Path() + "/broken.ttf";
    FILE* const file = std::fopen(face.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fputs("not a font at all", file);
    // Closing flushes the text to disk, so the tool reads a file that is present but no font,
    // unlike the missing one tested above.
    std::fclose(file);
    const std::string out = temp.Path() + "/out.png";
    EXPECT_EQ(RunRender("--font '" + face + "' --size 16 --width 50 --text a '" + out + "'"), 1);
    EXPECT_FALSE(std::filesystem::exists(out));
}

} // namespace
