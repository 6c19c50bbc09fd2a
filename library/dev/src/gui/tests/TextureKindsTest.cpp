// Texture kinds: nine-patches, discs, textures made in memory and packed rectangles.
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "library/dev/src/dpy/CountingRenderer.h"
#include "library/dev/src/dpy/Image.h"
#include "library/dev/src/gui/RenderParameters.h"
#include "library/dev/src/gui/TextureHandler.h"
#include "library/dev/src/gui/TextureProperties.h"
#include "library/dev/src/gui/WindowHandler.h"
#include "library/dev/src/gui/tests/support/QuadRecorder.h"
#include "library/dev/src/testsupport/LogCapture.h"
#include "library/dev/src/xml/Document.h"
#include "library/dev/src/xml/LoadXmlOrBinaryFile.h"
#include "library/dev/src/xml/Parser.h"

namespace {

using GUI::Testing::QuadRecorder;

// The properties read from one texture element's attributes.
template <class Kind>
std::unique_ptr<Kind> ReadKind(const std::string& attributes, float width, float height)
{
    const std::string text = "<file " + attributes + ">a.png</file>";
    XML::Initialize();
    // The caller owns the result, which comes back even when parsing failed; it then holds just
    // the rectangle set below and whatever its constructor gave it.
    std::unique_ptr<Kind> kind(new Kind);
    // The rectangle goes in before the attributes are read, so a default that depends on the size,
    // such as the block width of a nine-patch, has a size to work from.
    kind->SetRectangle(0.0f, 0.0f, width, height);
    {
        // The inner braces end the document's life before XML::Terminate runs. Without them the
        // document would be destroyed at the end of the function, after the library had been shut
        // down.
        const std::unique_ptr<XML::Document> document(XML::LoadXmlBuffer(text.data(), text.size()));
        EXPECT_NE(document, nullptr);
        // EXPECT_NE records a failure but does not stop, so the null check keeps the dereference
        // away from a document that did not parse.
        if (document)
            kind->ReadExtraAttributes(*document->GetRoot());
    }
    XML::Terminate();
    return kind;
}

GUI::WidgetRect Rect(int32_t x, int32_t y, uint32_t w, uint32_t h)
{
    GUI::WidgetRect r;
    r.x = x;
    r.y = y;
    r.width = w;
    r.height = h;
    return r;
}

TEST(TextureKindsTest, KindsAreMadeByTheirNames)
{
    const std::unique_ptr<GUI::TextureProperties> tile(GUI::TextureProperties::Create("Tile3x3"));
    const std::unique_ptr<GUI::TextureProperties> disc(GUI::TextureProperties::Create("DiscGeometry"));
    EXPECT_STREQ(tile->GetKindName(), "Tile3x3");
    EXPECT_STREQ(disc->GetKindName(), "DiscGeometry");
    // A disc is not cut into blocks, so it answers 0 instead of a default derived from its size.
    EXPECT_EQ(disc->GetBlockWidth(), 0u);
}

TEST(TextureKindsTest, NinePatchBlocksDefaultToAThirdRoundedUp)
{
    // A third is rounded up: 30 gives 10, and 31 gives 10.33 and so 11. A number in the attribute
    // replaces the default, while text that is no number ("x") leaves it at 10.
    struct Row
    {
        const char* attributes;
        float size;
        uint32_t block;
    } const rows[] = {{"", 30, 10}, {"", 31, 11}, {"blockWidth=\"4\"", 30, 4}, {"blockWidth=\"x\"", 30, 10}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.attributes);
        const auto tile = ReadKind<GUI::Tile3x3TextureProperties>(row.attributes, row.size, row.size);
        EXPECT_EQ(tile->GetBlockWidth(), row.block);
        // The clone is a separate object with its own owner here, and it has to carry the block
        // width whether that was read or derived.
        const std::unique_ptr<GUI::TextureProperties> copy(tile->Clone());
        EXPECT_EQ(copy->GetBlockWidth(), row.block);
    }
}

// A 64x64 texture with 10x10 blocks, which leaves a middle of 44 texels. The recorder is not
// passed to the tile: existing while something draws is enough for it to collect the quads.
class NinePatchDrawTest : public testing::Test
{
protected:
    NinePatchDrawTest() : image("sheet")
    {
        image.SetWidth(64);
        image.SetHeight(64);
        tile.SetRectangle(0.0f, 0.0f, 64.0f, 64.0f);
        tile.SetBlockSize(10, 10);
    }
    // Screen and texel widths of the first row's three cells.
    void Draw(uint32_t width)
    {
        // No offset and a scale of 1, so the numbers given to Rect come out unchanged as screen
        // coordinates.
        const GUI::RenderParameters parameters(&image, SPM::V2d(0.0f, 0.0f), SPM::V2d(1.0f, 1.0f), 0xFFFFFFFFu);
        tile.Draw(parameters, Rect(5, 0, width, 100));
    }
    // Corner 0 carries the left u and corner 3 the right one. Multiplying by the image width of 64
    // turns the normalised difference back into texels.
    float TexelWidth(const QuadRecorder::Quad& quad) const { return (quad.u[3] - quad.u[0]) * 64.0f; }

    DPY::CountingTexture image;
    GUI::Tile3x3TextureProperties tile;
    QuadRecorder recorder;
};

TEST_F(NinePatchDrawTest, EdgesStretchWhileBlocksKeepTheirSize)
{
    // At width 100 the sides keep 10 and the middle gets 80. Width 15 cannot hold two blocks, so
    // the sides share it as 8 and 7, the odd pixel going left, and the middle is 0 wide; the
    // texels follow the cut, 64 - 8 - 7 = 49. Width 0 shrinks the sides to nothing.
    struct Row
    {
        uint32_t width;
        float screen[3];
        float texels[3];
    } const rows[] = {{100, {10, 80, 10}, {10, 44, 10}}, {15, {8, 0, 7}, {8, 49, 7}}, {0, {0, 0, 0}, {0, 64, 0}}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.width);
        // The recorder keeps adding quads, so without this the second row would find 18 of them
        // and compare those of the first.
        recorder.quads.clear();
        Draw(row.width);
        ASSERT_EQ(recorder.quads.size(), 9u);
        // The expected left edge starts at the x that Draw passes and moves on by each cell's
        // width, which also proves that the cells neither overlap nor leave gaps.
        float x = 5.0f;
        for (unsigned column = 0; column < 3; ++column) {
            EXPECT_FLOAT_EQ(recorder.quads[column].Left(), x) << column;
            EXPECT_FLOAT_EQ(recorder.quads[column].Width(), row.screen[column]) << column;
            EXPECT_NEAR(TexelWidth(recorder.quads[column]), row.texels[column], 1e-3) << column;
            x += row.screen[column];
        }
        // Quads come row by row, three to a row, so index 3 is the left cell of the middle row.
        // The height stays 100 in each case, hence 10 above and 100 - 10 - 10 = 80 for the middle,
        // whatever the width.
        EXPECT_FLOAT_EQ(recorder.quads[3].Top(), 10.0f) << "the second row starts below the first";
        EXPECT_FLOAT_EQ(recorder.quads[3].Height(), 80.0f);
    }
}

TEST_F(NinePatchDrawTest, ATextureNarrowerThanTwoBlocksGivesAnEmptyMiddleInsteadOfWrapping)
{
    // Two blocks of 10 need 20 texels and the rectangle has 12. The middle would be -8, which in
    // unsigned arithmetic is a huge number, so it has to stop at 0.
    tile.SetRectangle(0.0f, 0.0f, 12.0f, 64.0f);
    Draw(100);
    ASSERT_EQ(recorder.quads.size(), 9u);
    EXPECT_NEAR(TexelWidth(recorder.quads[1]), 0.0f, 1e-3);
}

TEST_F(NinePatchDrawTest, RightToLeftTakesColumnsFromTheOtherEndOfTheTexture)
{
    GUI::WindowHandler* const gui = GUI::WindowHandler::GetInstance();
    // Mirroring reflects x about the screen width, so the expected position below depends on this
    // 800.
    gui->SetScreenSize(800, 600);
    gui->SetRightToLeft(true);
    Draw(100);
    // The handler is shared by the whole process. It is released before the first ASSERT, because
    // a failing ASSERT returns at once and would leave right-to-left switched on for later tests.
    GUI::WindowHandler::ReleaseInstance();
    ASSERT_EQ(recorder.quads.size(), 9u);
    // The leftmost GUI cell lands on the right of the screen and shows the
    // rightmost texture column.
    EXPECT_FLOAT_EQ(recorder.quads[0].Left(), 800.0f - 10.0f - 5.0f);
    // The last column begins at 64 - 10 = 54 texels, and the third cell in turn shows the column
    // that begins at 0.
    EXPECT_NEAR(recorder.quads[0].u[0] * 64.0f, 54.0f, 1e-3);
    EXPECT_NEAR(recorder.quads[2].u[0] * 64.0f, 0.0f, 1e-3);
}

TEST(TextureKindsTest, DiscSubdivisionsAreMadeEvenAndBounded)
{
    // Capturing starts before the loop because the warning is logged while the attributes are
    // being read.
    TST::LogCapture capture;
    // An odd count goes up to the next even one, 5 to 6, and the tables hold one entry more than
    // that, 7, for the point that closes the circle. A missing or zero count ends as 1 with empty
    // tables. The largest 32-bit value is cut to 1024; adding one to it for evenness would wrap to
    // 0.
    struct Row
    {
        const char* attributes;
        uint32_t subdivisions;
        std::size_t entries;
    } const rows[] = {{"discSubdivisions=\"5\"", 6, 7},
                      {"", 1, 0},
                      {"discSubdivisions=\"0\"", 1, 0},
                      {"discSubdivisions=\"4294967295\"", 1024, 1025}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.attributes);
        const auto disc = ReadKind<GUI::DiscGeometryTextureProperties>(row.attributes, 32, 32);
        EXPECT_EQ(disc->GetSubdivisions(), row.subdivisions);
        EXPECT_EQ(disc->GetSines().size(), row.entries);
        EXPECT_EQ(disc->GetCosines().size(), row.entries);
    }
    EXPECT_EQ(capture.Count("discSubdivisions 4294967295 is above 1024; 1024 used", "WARN"), 1);
}

TEST(TextureKindsTest, ADiscIsAWhiteFanInscribedAndCentredInTheRectangle)
{
    DPY::CountingTexture image("disc");
    image.SetWidth(32);
    image.SetHeight(32);
    GUI::DiscGeometryTextureProperties disc;
    // Five becomes six, and one quad spans two subdivisions, which gives the three quads expected
    // below.
    disc.SetSubdivisions(5);
    QuadRecorder recorder;
    // A grey colour is passed on purpose: the quads must come out white regardless of it.
    const GUI::RenderParameters grey(&image, SPM::V2d(0.0f, 0.0f), SPM::V2d(1.0f, 1.0f), 0xFF7F7F7Fu);
    // The shorter side sets the radius, 100 / 2 = 50, and the centre of 200x100 is (100, 50).
    disc.Draw(grey, Rect(0, 0, 200, 100));
    ASSERT_EQ(recorder.quads.size(), 3u);
    for (const QuadRecorder::Quad& quad : recorder.quads) {
        EXPECT_EQ(quad.colour, 0xFFFFFFFFu);
        EXPECT_FLOAT_EQ(quad.x[1], 100.0f) << "the centre";
        EXPECT_FLOAT_EQ(quad.y[1], 50.0f);
        EXPECT_FLOAT_EQ(quad.u[1], 0.5f);
        // Corner 1 is the shared centre, so just the other three lie on the rim.
        for (unsigned corner : {0u, 2u, 3u}) {
            const float dx = quad.x[corner] - 100.0f, dy = quad.y[corner] - 50.0f;
            EXPECT_NEAR(dx * dx + dy * dy, 2500.0f, 0.05f) << "radius 50";
            // The window is mapped onto the disc's bounding square.
            EXPECT_NEAR(quad.u[corner], 0.5f + dx / 100.0f, 1e-5);
            // At dx = 50 the formula gives u = 1 and at dx = -50 it gives 0, so the disc touches
            // the edges of the texture without stretching it to the wider rectangle.
            EXPECT_NEAR(quad.v[corner], 0.5f + dy / 100.0f, 1e-5);
        }
    }
    // Each quad's last point is the next one's first: the fan closes.
    EXPECT_FLOAT_EQ(recorder.quads[0].x[3], recorder.quads[1].x[0]);
    // The closing point comes from the extra table entry, and the sine of a full turn in floating
    // point is not exactly that of zero; hence a tolerance here, where the inner seam above is
    // compared as equal floats.
    EXPECT_NEAR(recorder.quads[2].x[3], recorder.quads[0].x[0], 1e-3) << "one step past a full turn";
    EXPECT_NEAR(recorder.quads[2].y[3], recorder.quads[0].y[0], 1e-3);

    // The list has to be empty beforehand, or the quads of the first disc would hide that the
    // second draws none.
    recorder.quads.clear();
    GUI::DiscGeometryTextureProperties flat;
    flat.Draw(grey, Rect(0, 0, 200, 100));
    EXPECT_TRUE(recorder.quads.empty()) << "fewer than two subdivisions draw nothing";
}

TEST(TextureKindsTest, InternalPropertiesCloneAsSingleBlocksAndPackedRectanglesRegisterTheirTextures)
{
    GUI::InternalTextureProperties internal;
    internal.SetName("Video");
    internal.SetRectangle(1.0f, 2.0f, 30.0f, 40.0f);
    EXPECT_STREQ(internal.GetKindName(), "SingleBlock");
    EXPECT_EQ(internal.CreateDpyTexture(), nullptr) << "no display";
    const std::unique_ptr<GUI::TextureProperties> copy(internal.Clone());
    EXPECT_NE(dynamic_cast<GUI::BasicTextureProperties*>(copy.get()), nullptr);
    EXPECT_EQ(copy->GetName(), "Video");
    // SetRectangle takes edges, not sizes: the right edge is the 30 that was passed, not 1 + 30.
    EXPECT_EQ(copy->GetRight(), 30.0f);
    EXPECT_EQ(copy->GetTop(), 2.0f);

    // Called for its effect, with the result unused. The test does not create a TextureHandler
    // itself, yet it peeks at one below.
    GUI::WindowHandler::GetInstance();
    DPY::CountingTexture atlas("atlas");
    atlas.SetWidth(256);
    atlas.SetHeight(256);
    // A rectangle without width has no area to show, so MakeTexture answers null instead of
    // registering an empty texture.
    const GUI::TexturePackerRect empty(0, 8, &atlas, 0, 0);
    EXPECT_EQ(empty.MakeTexture("Empty"), nullptr);
    GUI::TexturePackerRect glyph(16, 8, &atlas, 32, 64);
    EXPECT_EQ(glyph.GetImage().GetWidth(), 16u);
    GUI::Texture* const texture = glyph.MakeTexture("Glyph");
    ASSERT_NE(texture, nullptr);
    // The texture refers to the atlas itself, not to a copy, and its rectangle picks out the part:
    // left 32, bottom 64 + 8 = 72.
    EXPECT_EQ(texture->GetDpyTexture(), &atlas);
    EXPECT_EQ(texture->GetWidth(), 16u);
    EXPECT_EQ(texture->GetProperties()->GetLeft(), 32.0f);
    EXPECT_EQ(texture->GetProperties()->GetBottom(), 72.0f);
    EXPECT_EQ(GUI::TextureHandler::PeekInstance()->Find("Glyph"), texture);
    // The caller owns the texture. It is unregistered before the delete so that the handler does
    // not keep a pointer to a dead object, and both happen while the handler still exists.
    GUI::TextureHandler::PeekInstance()->UnregisterInternalTexture(texture);
    delete texture;
    GUI::WindowHandler::ReleaseInstance();
}

} // namespace
