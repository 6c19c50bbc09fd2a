// Outline fonts and their glyph caches over the memory device: which fonts
// share a cache, glyph records and their packer rectangles, outlines, the
// '?' fallback, bitmaps of either pixel mode and the pixel blend.
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H
#include <gtest/gtest.h>

#include "platform/d3d9/D3D9Device.h"
#include "library/dev/src/dpy/AbstractTexture.h"
#include "library/dev/src/dpy/Core.h"
#include "library/dev/src/dpy/D3D9DeviceHandler.h"
#include "library/dev/src/dpy/D3D9Renderer.h"
#include "library/dev/src/dpy/Immediate2dQuad.h"
#include "library/dev/src/dpy/Image.h"
#include "library/dev/src/dpy/Screen.h"
#include "library/dev/src/dpy/TextureLoadingThread.h"
#include "library/dev/src/gui/FontHandler.h"
#include "library/dev/src/gui/FreeTypeManager.h"
#include "library/dev/src/gui/TextureHandler.h"
#include "library/dev/src/gui/TextureProperties.h"
#include "library/dev/src/gui/Widget.h"
#include "library/dev/src/gui/WindowHandler.h"
#include "library/dev/src/gui/WindowHandler.h"
#include "library/dev/src/sys/UserFolders.h"
#include "library/dev/src/dpy/tests/support/D3D9Fixture.h"
#include "library/dev/src/testsupport/LogCapture.h"
#include "library/dev/src/testsupport/TempDir.h"

namespace {

// Registers outline fonts through the FreeType manager, then measures and draws characters and
// inspects the glyph cache behind them. Measuring creates a glyph record with metrics; drawing
// renders the bitmap into a rectangle of a packed texture page, which ReadGlyph copies back for
// pixel checks. Fonts with equal file, size and flags can share one cache, including its current
// baseline, so PrepareText has to run for a font before positions are read for it. The fixture
// creates the renderer before the fonts and releases the fonts before the base teardown. The blend
// tests at the end need no device.
const std::string kSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const std::string kMono = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";

class FreeTypeGlyphCacheTest : public TST::D3D9Fixture
{
protected:
    // The font handler is obtained before the manager is peeked, and the manager pointer is used
    // unchecked from then on. A test that releases the handler has to fetch both pointers again.
    // Pages are limited to 256 pixels here; one test lowers that further.
    void SetUp() override
    {
        D3D9Fixture::SetUp();
        screen.SetWidth(640);
        screen.SetHeight(480);
        MakeRenderer();
        ASSERT_TRUE(renderer->IsDeviceCreated());
        fonts = GUI::FontHandler::GetInstance();
        manager = GUI::FreeTypeManager::PeekInstance();
        GUI::TextureHandler::PeekInstance()->GetTexturePacker().SetMaxPageSize(256);
    }
    // Fonts go before the base fixture's teardown. The font folder override is reset because it is
    // global state that would otherwise carry over from the test that sets it into later ones.
    void TearDown() override
    {
        GUI::FontHandler::ReleaseInstance();
        SYS::SetSystemFontFolderOverride("");
        D3D9Fixture::TearDown();
    }

    // The last argument of RegisterXmlFont is the baseline correction, 0 here. The font is looked
    // up by name afterwards, so registering a taken name gives back the font already there, not
    // one built from the new arguments.
    GUI::OutLineFont* Register(const std::string& name, const std::string& path, uint32_t size, uint32_t flags)
    {
        manager->RegisterXmlFont(name, path, size, 0, flags, 0);
        return manager->GetFont(name);
    }
    // Copies a glyph's rectangle out of its shared page. The result is row by row from the top, so
    // pixel (x, y) sits at y * width + x. The rectangle is in page pixels, and ReadRegion takes
    // its corners, not a size.
    static std::vector<uint32_t> ReadGlyph(const GUI::Texture& texture)
    {
        const GUI::TextureProperties& rect = *texture.GetProperties();
        DPY::Image image;
        image.Construct(uint32_t(rect.GetRight() - rect.GetLeft()), uint32_t(rect.GetBottom() - rect.GetTop()), 1);
        EXPECT_TRUE(texture.GetDpyTexture()->ReadRegion(image, uint32_t(rect.GetLeft()), uint32_t(rect.GetTop()),
                                                        uint32_t(rect.GetRight()), uint32_t(rect.GetBottom())));
        std::vector<uint32_t> pixels;
        for (uint32_t y = 0; y < image.GetHeight(); ++y)
            for (uint32_t x = 0; x < image.GetWidth(); ++x)
                pixels.push_back(image.GetPixel(x, y));
        return pixels;
    }

    GUI::FontHandler* fonts = nullptr;
    GUI::FreeTypeManager* manager = nullptr;
    TST::TempDir temp;
};

TEST_F(FreeTypeGlyphCacheTest, FontsOfOneFileSizeAndStyleShareACache)
{
    GUI::OutLineFont* const first = Register("First", kSans, 14, 2);
    GUI::OutLineFont* const second = Register("Second", kSans, 14, 2);
    // Flags 6 differ from 2 by one bit. That is enough for a separate cache, while the face loaded
    // from the file is still shared.
    GUI::OutLineFont* const bold = Register("Bold", kSans, 14, 6);
    ASSERT_TRUE(first && second && bold);
    EXPECT_EQ(first->GetCache(), second->GetCache());
    EXPECT_NE(first->GetCache(), bold->GetCache());
    EXPECT_EQ(first->GetFace(), bold->GetFace());

    // Size 0 draws at 16; a later 16 finds it, a later 0 does not.
    GUI::OutLineFont* const unsized = Register("Unsized", kSans, 0, 2);
    GUI::OutLineFont* const sixteen = Register("Sixteen", kSans, 16, 2);
    GUI::OutLineFont* const unsizedAgain = Register("UnsizedAgain", kSans, 0, 2);
    ASSERT_TRUE(unsized && sixteen && unsizedAgain);
    EXPECT_EQ(unsized->GetPixelSize(), 16u);
    EXPECT_EQ(sixteen->GetCache(), unsized->GetCache());
    EXPECT_NE(unsizedAgain->GetCache(), unsized->GetCache());

    // The name "First" is taken, so the different file, size and flags below must be ignored as a
    // whole: same font object, same file, and no additional cache. GetName returns the font file's
    // path, not the registered name.
    const std::size_t caches = manager->GetGlyphCacheCount();
    manager->RegisterXmlFont("First", kMono, 30, 0, 6, 0);
    EXPECT_EQ(manager->GetFont("First"), first);
    EXPECT_EQ(first->GetName(), kSans);
    EXPECT_EQ(manager->GetGlyphCacheCount(), caches);
    EXPECT_EQ(manager->GetFont("Nobody"), nullptr);
}

TEST_F(FreeTypeGlyphCacheTest, GlyphsGetRecordsOnMeasureAndPageRectanglesOnDraw)
{
    GUI::OutLineFont* const font = Register("Sans", kSans, 20, 2);
    ASSERT_NE(font, nullptr);
    GUI::FreeTypeGUIRenderer& cache = *font->GetCache();

    // A separate FreeType library supplies the reference metrics, so the expected numbers don't
    // come from the cache under test. They are copied into locals before FT_Done_Face, which frees
    // the glyph slot they are read from.
    FT_Library library = nullptr;
    ASSERT_EQ(FT_Init_FreeType(&library), 0);
    FT_Face face = nullptr;
    ASSERT_EQ(FT_New_Face(library, kSans.c_str(), 0, &face), 0);
    FT_Set_Pixel_Sizes(face, 20, 20);
    ASSERT_EQ(FT_Load_Char(face, 'A', FT_LOAD_RENDER), 0);
    // FreeType gives advances and line metrics in 1/64 pixel, so the shift by 6 yields whole
    // pixels: 896 becomes 14. Bitmap width and rows are already in pixels.
    const int32_t advance = int32_t(face->glyph->advance.x >> 6);
    const int32_t width = int32_t(face->glyph->bitmap.width);
    const int32_t rows = int32_t(face->glyph->bitmap.rows);
    const int32_t lineHeight = int32_t(face->size->metrics.height >> 6);
    FT_Done_Face(face);
    FT_Done_FreeType(library);

    // Line spacing is one pixel more than the face's line height, while GetHeight is the line
    // height itself, narrowed to eight bits.
    EXPECT_EQ(font->GetLineSpacing(), lineHeight + 1);
    EXPECT_EQ(font->GetHeight(), uint8_t(lineHeight));
    EXPECT_EQ(font->GetCharAdvance(u'A'), float(advance));
    EXPECT_EQ(font->GetCharWidth(u'A'), float(width));
    // Measuring made the record, not the texture.
    ASSERT_NE(cache.FindRecord('A'), nullptr);
    EXPECT_FALSE(cache.FindRecord('A')->rendered);
    EXPECT_EQ(cache.FindRecord('A')->texture, nullptr);

    font->PrepareText(u"A");
    font->DrawChar(u'A', 10, 10, 0xFFFFFFFFu);
    const GUI::Texture* const glyph = cache.FindRecord('A')->texture;
    ASSERT_NE(glyph, nullptr);
    EXPECT_TRUE(cache.FindRecord('A')->rendered);
    EXPECT_EQ(glyph->GetDpyTexture()->GetName(), "GUIPackedTexture");
    // The source rectangle is compared in texels of the page, so its extent equals the bitmap size
    // exactly, with no padding counted.
    EXPECT_EQ(font->GetGlyphSourceMax(u'A').x - font->GetGlyphSourceMin(u'A').x, float(width));
    EXPECT_EQ(font->GetGlyphSourceMax(u'A').y - font->GetGlyphSourceMin(u'A').y, float(rows));
    const std::vector<uint32_t> pixels = ReadGlyph(*glyph);
    bool opaque = false;
    // Coverage lives in alpha alone: the colour channels stay white even where a pixel is fully
    // transparent. At least one pixel has to be fully covered, or an empty rectangle would pass
    // too.
    for (const uint32_t pixel : pixels) {
        EXPECT_EQ(pixel & 0x00FFFFFFu, 0x00FFFFFFu);
        opaque = opaque || (pixel >> 24) == 0xFF;
    }
    EXPECT_TRUE(opaque);

    // A second glyph takes its own rectangle of the same page.
    font->DrawChar(u'B', 30, 10, 0xFFFFFFFFu);
    const GUI::Texture* const b = cache.FindRecord('B')->texture;
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->GetDpyTexture(), glyph->GetDpyTexture());
    // Sharing a page is only right if the places differ; for these two glyphs the packer is
    // expected to choose different left edges.
    EXPECT_NE(b->GetProperties()->GetLeft(), glyph->GetProperties()->GetLeft());

    // A space has an advance but nothing to draw.
    EXPECT_GT(font->GetCharAdvance(u' '), 0.0f);
    font->DrawChar(u' ', 0, 0, 0xFFFFFFFFu);
    ASSERT_NE(cache.FindRecord(' '), nullptr);
    // Rendered with a null texture is a valid final state, meaning that the glyph has been handled
    // and there is nothing to draw. Code using a record has to test the texture, not just this
    // flag.
    EXPECT_TRUE(cache.FindRecord(' ')->rendered);
    EXPECT_EQ(cache.FindRecord(' ')->texture, nullptr);
    EXPECT_EQ(font->GetGlyphTexture(u' '), nullptr);
}

// Both fonts share one cache, and the cache holds a single baseline. PrepareText writes the
// baseline of the font it is called on, so the last prepared font decides where glyphs of either
// font sit.
TEST_F(FreeTypeGlyphCacheTest, EachFontSetsTheSharedBaselineWithItsOwnCorrection)
{
    manager->RegisterXmlFont("Low", kSans, 20, 0, 2, 4);
    manager->RegisterXmlFont("High", kSans, 20, 0, 2, -2);
    GUI::OutLineFont* const low = manager->GetFont("Low");
    GUI::OutLineFont* const high = manager->GetFont("High");
    ASSERT_TRUE(low && high);
    ASSERT_EQ(low->GetCache(), high->GetCache());
    const GUI::FreeTypeGUIRenderer& cache = *low->GetCache();
    // The descender is negative below the baseline, so adding it subtracts the depth. A height of
    // 24, ascender of 19 and descender of -5, for example, would leave a gap of 0.
    EXPECT_EQ(cache.GetLineGap(), cache.GetHeight() - cache.GetAscender() + cache.GetDescender());
    low->PrepareText(u"A");
    EXPECT_EQ(cache.GetBaseline(), cache.GetAscender() + cache.GetLineGap() + 4);
    // Read before the other font is prepared, because the offset follows the cache's current
    // baseline. Going from a correction of +4 to -2 moves the same glyph by -6.
    const float lowTop = low->GetCharTopOffset(u'A');
    high->PrepareText(u"A");
    EXPECT_EQ(cache.GetBaseline(), cache.GetAscender() + cache.GetLineGap() - 2);
    EXPECT_EQ(high->GetCharTopOffset(u'A'), lowTop - 6);
    EXPECT_EQ(high->GetCharTopOffset(u'A'),
              float(cache.GetSmallestTopBearing() + cache.GetBaseline() - cache.FindRecord('A')->topBearing));
    // The colour is kept, 0 meaning opaque black.
    EXPECT_EQ(low->GetColour(), 0xFF000000u);
}

// Compares queued quad corners with the glyph record's metrics. The font, window handler and quad
// renderer all take part, and the text direction is switched between draws.
TEST_F(FreeTypeGlyphCacheTest, AGlyphIsDrawnAtItsBearingsAndMirroredRightToLeft)
{
    GUI::WindowHandler* const gui = GUI::WindowHandler::GetInstance();
    GUI::OutLineFont* const font = Register("Sans", kSans, 20, 2);
    ASSERT_NE(font, nullptr);
    font->PrepareText(u"L");
    font->DrawChar(u'L', 0, 0, 0xFFFFFFFFu); // places the glyph first
    const GUI::FreeTypeGUIRenderer& cache = *font->GetCache();
    const GUI::FreeTypeGUIRenderer::GlyphRecord& record = *cache.FindRecord('L');
    DPY::Immediate2dQuadRenderer* const quads = DPY::Immediate2dQuadRenderer::GetInstance();
    // Flushing first empties the queue, so the next glyph is the only quad in it and quad 0 is
    // certain to be the new one. Vertices 0 and 3 are opposite corners; their distance gives the
    // drawn size, and vertex 0 is returned as the position.
    const auto drawnAt = [&](int32_t x, int32_t y) {
        quads->FlushRender();
        font->DrawChar(u'L', x, y, 0xFFFFFFFFu);
        EXPECT_EQ(quads->GetQueuedQuadCount(), 1u);
        const DPY::QuadVertex& corner = quads->GetQueuedVertex(0, 0);
        const DPY::QuadVertex& opposite = quads->GetQueuedVertex(0, 3);
        EXPECT_FLOAT_EQ(opposite.position.x - corner.position.x, float(record.width));
        EXPECT_FLOAT_EQ(opposite.position.y - corner.position.y, float(record.height));
        return SPM::V2d(corner.position.x, corner.position.y);
    };
    gui->SetRightToLeft(false);
    const SPM::V2d leftToRight = drawnAt(100, 50);
    // Queued vertices already include the screen offset, so each expected position has to add it.
    const SPM::V3d offset = core->GetScreenOffset();
    EXPECT_FLOAT_EQ(leftToRight.x, float(100 + record.leftBearing) + offset.x);
    EXPECT_FLOAT_EQ(leftToRight.y, float(50 + cache.GetBaseline() - record.topBearing) + offset.y);
    const SPM::V2d lower = drawnAt(100, 60);
    EXPECT_FLOAT_EQ(lower.y - leftToRight.y, 10.0f);
    gui->SetRightToLeft(true);
    const SPM::V2d rightToLeft = drawnAt(100, 50);
    // Left to right: x + bearing; right to left: x + advance - bearing - width,
    // then mirrored on the screen like every GUI quad.
    const GUI::WidgetRect cell = gui->MapRectToScreen(GUI::WidgetRect{
        100 + record.advance - record.leftBearing - record.width, 0, uint32_t(record.width), uint32_t(record.height)});
    gui->SetRightToLeft(false);
    EXPECT_FLOAT_EQ(rightToLeft.x, float(cell.x) + offset.x);
    EXPECT_FLOAT_EQ(rightToLeft.y, leftToRight.y);
    // One quad is still queued from the last draw. The two singletons taken in this test are
    // released here, since the fixture's own TearDown doesn't do it.
    quads->FlushRender();
    DPY::Immediate2dQuadRenderer::ReleaseInstance();
    GUI::WindowHandler::ReleaseInstance();
}

// Flags 18 are the plain font's 2 plus 16, and that added bit brings the outline. The bitmap grows
// by one pixel on each side, so a glyph 10 wide becomes 12 wide, but its advance grows by only 1:
// outlines of neighbouring letters move one pixel closer together.
TEST_F(FreeTypeGlyphCacheTest, AnOutlineAddsAPixelAllRound)
{
    GUI::OutLineFont* const plain = Register("Plain", kSans, 18, 2);
    GUI::OutLineFont* const outlined = Register("Outlined", kSans, 18, 18);
    ASSERT_TRUE(plain && outlined);
    const GUI::FreeTypeGUIRenderer& a = *plain->GetCache();
    const GUI::FreeTypeGUIRenderer& b = *outlined->GetCache();
    EXPECT_EQ(outlined->GetCharWidth(u'H'), plain->GetCharWidth(u'H') + 2);
    EXPECT_EQ(outlined->GetCharHeight(u'H'), plain->GetCharHeight(u'H') + 2);
    EXPECT_EQ(outlined->GetCharAdvance(u'H'), plain->GetCharAdvance(u'H') + 1);
    EXPECT_EQ(b.GetAscender(), a.GetAscender() + 1);
    // The descender is negative, so one more pixel below the baseline means subtracting 1.
    EXPECT_EQ(b.GetDescender(), a.GetDescender() - 1);
    // The widest advance grows by 2, unlike the advance of a single glyph, which grows by 1.
    EXPECT_EQ(b.GetWidestAdvance(), a.GetWidestAdvance() + 2);

    // The ring around the glyph is black, its inside white.
    outlined->DrawChar(u'H', 0, 0, 0xFFFFFFFFu);
    const GUI::Texture* const glyph = b.FindRecord('H')->texture;
    ASSERT_NE(glyph, nullptr);
    const std::vector<uint32_t> pixels = ReadGlyph(*glyph);
    // Only pixels with some alpha are collected. The colour of a fully transparent pixel can't be
    // seen and would blur the check for a black ring and a white inside.
    std::set<uint32_t> colours;
    for (const uint32_t pixel : pixels)
        if (pixel >> 24)
            colours.insert(pixel & 0x00FFFFFFu);
    EXPECT_TRUE(colours.count(0x000000u));
    EXPECT_TRUE(colours.count(0xFFFFFFu));
}

TEST_F(FreeTypeGlyphCacheTest, AMissingCharacterIsMeasuredAndDrawnAsAQuestionMark)
{
    GUI::OutLineFont* const font = Register("Sans", kSans, 16, 2);
    ASSERT_NE(font, nullptr);
    // Capturing starts before the first lookup, since that is when the warning appears. The code
    // in the message is decimal: 0xE123 is 57635.
    TST::LogCapture capture;
    const char16_t missing = 0xE123; // private use: not in the face
    EXPECT_EQ(font->GetCharAdvance(missing), font->GetCharAdvance(u'?'));
    EXPECT_EQ(capture.Count("FreeTypeManager : attempt to load unknown glyph (glyphCode:57635), loading default "
                            "glyph(?)",
                            "WARN"),
              1);
    // The substitute doesn't make the character count as present. Its record is stored under the
    // missing code and gets a texture, yet HasGlyph still answers for the face.
    EXPECT_FALSE(font->HasGlyph(missing));
    font->DrawChar(missing, 0, 0, 0xFFFFFFFFu);
    EXPECT_NE(font->GetCache()->FindRecord(missing)->texture, nullptr);

    // 65535 has no slot: unsupported, not looked up.
    EXPECT_FALSE(font->IsCharSupported(char16_t(0xFFFF)));
    // Unsupported characters measure as 0 and have no texture, and they get no question mark,
    // unlike characters that are merely missing from the face.
    EXPECT_EQ(font->GetCharAdvance(char16_t(0xFFFF)), 0.0f);
    EXPECT_EQ(font->GetCharLeftOffset(char16_t(0xFFFF)), 0.0f);
    EXPECT_EQ(font->GetGlyphTexture(char16_t(0xFFFF)), nullptr);
    EXPECT_FALSE(font->IsCharSupported(u'\t'));
}

TEST_F(FreeTypeGlyphCacheTest, AFontWithoutAFaceHasEmptyGlyphs)
{
    // The handler from SetUp is released first and the override set before a new one is created,
    // so the new handler starts with an empty system font folder and finds no substitute there.
    // The manager is fetched again because the old pointer belongs to the released setup.
    GUI::FontHandler::ReleaseInstance();
    SYS::SetSystemFontFolderOverride(temp.MakeDir("empty"));
    fonts = GUI::FontHandler::GetInstance();
    manager = GUI::FreeTypeManager::PeekInstance();
    GUI::OutLineFont* const font = Register("Gone", temp.Join("gone.ttf"), 16, 2);
    // Registration still yields a font object when the file can't be opened. Callers get zero
    // metrics and null textures instead of a null font.
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->GetFace(), nullptr);
    EXPECT_EQ(font->GetCharAdvance(u'A'), 0.0f);
    EXPECT_EQ(font->GetCharWidth(u'A'), 0.0f);
    font->DrawChar(u'A', 0, 0, 0xFFFFFFFFu);
    EXPECT_EQ(font->GetGlyphTexture(u'A'), nullptr);
}

// A slot of FreeType's record shape with a hand-made bitmap.
struct HandSlot
{
    // The parameter hides the member of the same name and has been moved from by the time the body
    // runs, so the buffer is taken from this->bytes. A negative pitch marks rows stored bottom
    // first. The advance is width + 1 pixels in 1/64 units: width 3 gives 4 << 6 = 256.
    HandSlot(unsigned char pixelMode, unsigned width, unsigned rows, int pitch, std::vector<unsigned char> bytes)
        : bytes(std::move(bytes))
    {
        // Zeroing gives the fields not set below, such as the bearings, a defined value of 0
        // before the cache reads the slot.
        std::memset(&slot, 0, sizeof slot);
        slot.bitmap.pixel_mode = pixelMode;
        slot.bitmap.width = width;
        slot.bitmap.rows = rows;
        slot.bitmap.pitch = pitch;
        slot.bitmap.buffer = this->bytes.data();
        slot.advance.x = (width + 1) << 6;
    }
    // The rows live in the copy at hand.
    FT_GlyphSlot Get()
    {
        // Copying a HandSlot into the row vector copies the FreeType record too, with its pointer
        // to the source object's bytes. Setting the pointer on each call keeps it valid, so the
        // slot should be reached through Get.
        slot.bitmap.buffer = bytes.data();
        return &slot;
    }
    FT_GlyphSlotRec slot;
    std::vector<unsigned char> bytes;
};

TEST_F(FreeTypeGlyphCacheTest, MonoAndGreyBitmapsBecomeWhiteCoverageRowsFromTheTop)
{
    GUI::OutLineFont* const font = Register("Sans", kSans, 16, 2);
    ASSERT_NE(font, nullptr);
    GUI::FreeTypeGUIRenderer& cache = *font->GetCache();
    struct Row
    {
        const char* name;
        // Each case uses its own code, so it gets a fresh record and can't find a glyph left by
        // the case before.
        uint32_t code;
        HandSlot slot;
        std::vector<uint32_t> expected;
    };
    const uint32_t on = 0xFFFFFFFFu, off = 0x00FFFFFFu;
    // Mono rows hold one bit per pixel, highest bit first. 0xA0 is 10100000, whose first three
    // bits give on, off, on; 0x40 is 01000000 and gives off, on, off. The remaining bits of each
    // byte are padding.
    std::vector<Row> rows;
    // 3 x 2 mono, rows 101 and 010.
    rows.push_back({"mono", 0x4E00, HandSlot(FT_PIXEL_MODE_MONO, 3, 2, 1, {0xA0, 0x40}), {on, off, on, off, on, off}});
    // Bottom-up rows: the buffer starts at the bottom row.
    rows.push_back({"mono bottom-up", 0x4E01, HandSlot(FT_PIXEL_MODE_MONO, 3, 2, -1, {0x40, 0xA0}),
                    {on, off, on, off, on, off}});
    // The pitch of 4 exceeds the width of 2, so the two 0x99 bytes are row padding and must not
    // show up. The coverage byte 0x80 becomes the alpha of a white pixel.
    rows.push_back({"grey", 0x4E02, HandSlot(FT_PIXEL_MODE_GRAY, 2, 1, 4, {0x80, 0x00, 0x99, 0x99}),
                    {0x80FFFFFFu, off}});
    for (Row& row : rows) {
        SCOPED_TRACE(row.name);
        // AddGlyph creates the record with its metrics, and rendering then fills in that record's
        // texture, so the two calls belong in this order.
        cache.AddGlyph(row.code, row.slot.Get());
        cache.RenderGlyphIntoCachePrivate(row.slot.Get(), row.code);
        const GUI::FreeTypeGUIRenderer::GlyphRecord* const record = cache.FindRecord(row.code);
        ASSERT_NE(record, nullptr);
        ASSERT_NE(record->texture, nullptr);
        EXPECT_EQ(ReadGlyph(*record->texture), row.expected);
    }

    TST::LogCapture capture;
    // Pixel mode 5 is FreeType's LCD mode. The glyph still receives its rectangle, but both pixels
    // stay 0 although the source bytes are all 0xFF: the format is reported and nothing is copied.
    HandSlot lcd(FT_PIXEL_MODE_LCD, 2, 1, 8, std::vector<unsigned char>(8, 0xFF));
    cache.AddGlyph(0x4E03, lcd.Get());
    cache.RenderGlyphIntoCachePrivate(lcd.Get(), 0x4E03);
    EXPECT_EQ(capture.Count("FreetypeRenderer : unsupported pixel format 5", "WARN"), 1);
    ASSERT_NE(cache.FindRecord(0x4E03)->texture, nullptr);
    EXPECT_EQ(ReadGlyph(*cache.FindRecord(0x4E03)->texture), std::vector<uint32_t>(2, 0u));
}

TEST_F(FreeTypeGlyphCacheTest, AGlyphLargerThanAPageStaysInvisible)
{
    // Not rendered at all (a broken face can ask for bitmaps of any size),
    // but measured as it is.
    TST::LogCapture capture;
    // Lowered before the font is registered and drawn. At size 60 the letter W is wider than 16
    // pixels, so it can't fit on a page.
    GUI::TextureHandler::PeekInstance()->GetTexturePacker().SetMaxPageSize(16);
    GUI::OutLineFont* const font = Register("Huge", kSans, 60, 2);
    ASSERT_NE(font, nullptr);
    font->DrawChar(u'W', 0, 0, 0xFFFFFFFFu);
    const GUI::FreeTypeGUIRenderer::GlyphRecord* const record = font->GetCache()->FindRecord('W');
    ASSERT_NE(record, nullptr);
    // Marked as rendered without a texture, the same state as a space. Only the record's width
    // shows that there would have been something to draw.
    EXPECT_TRUE(record->rendered);
    EXPECT_EQ(record->texture, nullptr);
    EXPECT_GT(record->width, 16);
    EXPECT_GT(font->GetCharAdvance(u'W'), 16.0f);
    EXPECT_TRUE(capture.Contains(
        "FreeTypeManager : glyph 87 of " + kSans + " is larger than a glyph page (16 pixels): not drawn", "WARN"));
}

TEST(FreeTypeBlendTest, ChannelsAreWeightedByTheirAlphasAndSaturate)
{
    struct Row
    {
        uint32_t destination;
        uint32_t source;
        uint32_t expected;
    };
    // Each colour channel is source times source alpha plus destination times destination alpha,
    // each over 255, and the alphas are added; sums stop at 255. In the third row both alphas are
    // 0x80, giving red 128, green 128 and alpha 255. In the last row the source adds nothing, yet
    // the destination is still scaled by its own alpha: 0x10 * 0x40 / 255 is 4.
    const Row rows[] = {
        {0x00000000u, 0xFFFFFFFFu, 0xFFFFFFFFu},
        {0xFF000000u, 0x80FFFFFFu, 0xFF808080u},
        {0x80FF0000u, 0x8000FF00u, 0xFF808000u},
        {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu},
        {0x40102030u, 0x00FFFFFFu, 0x4004080Cu},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.expected);
        EXPECT_EQ(GUI::FreeTypeGUIRenderer::BlendPixel(row.destination, row.source), row.expected);
    }
}

} // namespace
