// Fonts by name from declared files: exact names for files, any case for the
// cache; bitmap descriptors; outline fonts and the default one from FreeType.
#include <filesystem>
#include <fstream>
#include <string>

#include <ft2build.h>
#include FT_FREETYPE_H
#include <gtest/gtest.h>

#include "library/dev/src/dpy/Core.h"
#include "library/dev/src/dpy/CountingRenderer.h"
#include "library/dev/src/dpy/Immediate2dQuad.h"
#include "library/dev/src/dpy/Screen.h"
#include "library/dev/src/gui/BitmapFont.h"
#include "library/dev/src/gui/FontHandler.h"
#include "library/dev/src/gui/FreeTypeManager.h"
#include "library/dev/src/gui/TextureHandler.h"
#include "library/dev/src/sys/UserFolders.h"
#include "library/dev/src/testsupport/LogCapture.h"
#include "library/dev/src/testsupport/TempDir.h"

namespace {

const std::string kFonts = LUMEN_TEST_DATA_DIR "/Fonts";
const std::string kDejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// Exercises the font handler directly, without collections or a screen. The fixture takes the
// handler before each test and releases it afterwards. A test that releases it in between must
// fetch it again, because TearDown uses the pointer.
class FontHandlerTest : public testing::Test
{
protected:
    void SetUp() override { fonts = GUI::FontHandler::GetInstance(); }
    void TearDown() override
    {
        // These names were registered with the addresses of locals in test bodies, which no longer
        // exist here. The tests that register "Big" undo that themselves.
        for (const char* const name : {"Title", "Late"})
            GUI::TextureHandler::PeekInstance()->RegisterDpyTexture(name, nullptr);
        fonts->DeleteAll();
        GUI::FontHandler::ReleaseInstance();
        // Reset after the handler is released: the folder is searched when a handler is created,
        // so the next test's SetUp must not meet this test's folder.
        SYS::SetSystemFontFolderOverride("");
    }
    // Writes the installed typeface under another name, which may include a subfolder, and returns
    // the new path. With keep above 0 only that many leading bytes are written, which gives a
    // damaged face; 0 copies everything. A keep beyond the file's length would pad with zero
    // bytes.
    std::string CopyDejaVu(const std::string& name, std::size_t keep = 0)
    {
        std::ifstream in(kDejaVuSans, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (keep)
            bytes.resize(keep);
        return temp.WriteFile(name, bytes);
    }

    TST::TempDir temp;
    GUI::FontHandler* fonts = nullptr;
};

TEST_F(FontHandlerTest, FileNamesAreExactWhileTheCacheIgnoresCase)
{
    DPY::CountingTexture image("Title");
    GUI::TextureHandler::PeekInstance()->RegisterDpyTexture("Title", &image);
    fonts->RegisterFontFile("Title", kFonts, "Title.fnt");
    TST::LogCapture capture;
    // This has to come before "Title" is loaded. The lookup of declared files is exact, so "title"
    // fails now; once the font is cached, the same request succeeds below.
    EXPECT_EQ(fonts->GetFont("title"), nullptr);
    EXPECT_EQ(capture.Count("Unable to load font \"title\"", "WARN", "Quarrow.GUI"), 1);
    GUI::AbstractFont* const title = fonts->GetFont("Title");
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(fonts->GetFont("title"), title);
    EXPECT_EQ(fonts->GetFont("TITLE"), title);
}

TEST_F(FontHandlerTest, ANameRegisteredTwiceKeepsItsFirstFile)
{
    DPY::CountingTexture image("Title");
    GUI::TextureHandler::PeekInstance()->RegisterDpyTexture("Title", &image);
    fonts->RegisterFontFile("Title", kFonts, "Title.fnt");
    // The second registration under a known name is ignored: it neither replaces the first nor
    // adds an alternative.
    fonts->RegisterFontFile("Title", kFonts, "Big.fnt");
    EXPECT_EQ(fonts->FindFontFile("Title"), kFonts + "/Title.fnt");
    GUI::AbstractFont* const title = fonts->GetFont("Title");
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->GetCharAdvance(u'T'), 6.0f);
}

TEST_F(FontHandlerTest, AMissingDescriptorIsReportedNotCachedAndTriedAgain)
{
    DPY::CountingTexture image("Late");
    GUI::TextureHandler::PeekInstance()->RegisterDpyTexture("Late", &image);
    // The declared image never exists on disk. Only the name matters: the descriptor is looked for
    // beside it as Late.fnt, and the image comes from the texture handler.
    fonts->RegisterFontFile("Late", temp.Path(), "Late.png");
    fonts->RegisterFontFile("Odd", kFonts, "Big.bmp");
    TST::LogCapture capture;
    EXPECT_EQ(fonts->GetFont("Late"), nullptr);
    EXPECT_EQ(fonts->GetFont("Odd"), nullptr);
    EXPECT_EQ(capture.Count("Unable to load font \"Late\"", "WARN"), 1);
    EXPECT_EQ(capture.Count("Unable to load font \"Odd\"", "WARN"), 1);
    // The descriptor appears only after the first failure. The next request finds it without a new
    // registration, so the failure was not remembered. Its header stops after two values, so
    // nothing is added to the advance of 5.
    temp.WriteFile("Late.fnt", "info top=8 base=6\nchar id=65 x=0 y=0 width=4 height=6 xoffset=0 yoffset=0 xadvance=5\n");
    GUI::AbstractFont* const late = fonts->GetFont("Late");
    ASSERT_NE(late, nullptr);
    EXPECT_EQ(late->GetCharAdvance(u'A'), 5.0f);

    // Without any image the font is not made.
    GUI::TextureHandler::PeekInstance()->RegisterDpyTexture("Late", nullptr);
    // The cached font must go, or the request below would be answered from the cache. The
    // descriptor is still on disk, so the missing image alone makes the font fail.
    fonts->DeleteAll();
    EXPECT_EQ(fonts->GetFont("Late"), nullptr);
}

TEST_F(FontHandlerTest, ABitmapFontTakesItsTextureAndDescriptorBesideTheImage)
{
    DPY::CountingTexture texture("Big");
    GUI::TextureHandler::PeekInstance()->RegisterDpyTexture("Big", &texture);
    // The image is declared, and the descriptor is read from the same folder under the same base
    // name.
    fonts->RegisterFontFile("Big", kFonts, "Big.png");
    GUI::BitmapFont* const big = dynamic_cast<GUI::BitmapFont*>(fonts->GetFont("Big"));
    ASSERT_NE(big, nullptr);
    // x advance 9 plus the header's advance extra 1.
    EXPECT_EQ(big->GetCharAdvance(u'A'), 10.0f);
    // A character with a glyph answers with the registered texture itself; one without answers
    // with null.
    EXPECT_EQ(big->GetGlyphTexture(u'A'), &texture);
    EXPECT_EQ(big->GetGlyphTexture(u'C'), nullptr);
    // The tallest glyph (20) wins over the header's top (16).
    EXPECT_EQ(big->GetHeight(), 20);
    EXPECT_EQ(big->GetLineSpacing(), 17);
    EXPECT_EQ(big->GetWidestGlyph(), 9);
    EXPECT_EQ(big->GetCharTopOffset(u'A'), 3.0f);
    EXPECT_EQ(big->GetGlyphSourceMax(u'B').x, 17.0f);
    // Undone here while the texture still exists, because TearDown does not cover this name. The
    // font goes too, as it uses the texture.
    GUI::TextureHandler::PeekInstance()->RegisterDpyTexture("Big", nullptr);
    fonts->DeleteAll();
}

// A glyph is one quad of the font image; a character without one draws
// nothing.
TEST_F(FontHandlerTest, BitmapGlyphsDrawAsOneQuadEach)
{
    DPY::Core* const core = DPY::Core::GetInstance();
    DPY::CountingRenderer* const renderer = new DPY::CountingRenderer;
    // The test creates the renderer but never deletes it: it is handed to the core, which is
    // released at the end.
    core->SetRenderer(renderer);
    DPY::Screen screen;
    renderer->Initialize(nullptr, screen);
    DPY::Immediate2dQuadRenderer* const quads = DPY::Immediate2dQuadRenderer::GetInstance();
    {
        // The inner block ends the texture's life before the quad renderer and the core are
        // released below.
        DPY::CountingTexture texture("Big");
        GUI::TextureHandler::PeekInstance()->RegisterDpyTexture("Big", &texture);
        fonts->RegisterFontFile("Big", kFonts, "Big.png");
        GUI::BitmapFont* const big = dynamic_cast<GUI::BitmapFont*>(fonts->GetFont("Big"));
        ASSERT_NE(big, nullptr);
        texture.SetWidth(64);
        texture.SetHeight(64);
        // The check compares with this count, so quads queued earlier do not matter.
        const uint32_t before = quads->GetQueuedQuadCount();
        big->DrawChar(u'A', 0, 0, 0xFFFFFFFFu);
        // "C" has no glyph in this font, so the count rises by one for the two calls and not by
        // two.
        big->DrawChar(u'C', 10, 0, 0xFFFFFFFFu);
        EXPECT_EQ(quads->GetQueuedQuadCount(), before + 1);
        GUI::TextureHandler::PeekInstance()->RegisterDpyTexture("Big", nullptr);
        fonts->DeleteAll();
    }
    // Released in the reverse order of creation, so the core outlives the quad renderer.
    DPY::Immediate2dQuadRenderer::ReleaseInstance();
    DPY::Core::ReleaseInstance();
}

// Works on a font object alone, with no texture or handler: Load takes the descriptor's text, not
// a path.
TEST(BitmapFontTest, DescriptorValuesGoByPositionAndCodesWrapIntoTheTable)
{
    GUI::BitmapFont font("Glyphs", nullptr);
    // Blank lines alone hold no header, so loading fails. The same object can still be loaded
    // afterwards.
    EXPECT_FALSE(font.Load("\r\n\n"));
    // The header's keys are arbitrary here because only the position of a value counts. The text
    // also mixes line endings and has an empty line, neither of which disturbs the reading.
    ASSERT_TRUE(font.Load("info a=12 b=9 c=0 d=0 e=0 extra=2 trim=2\n\n"
                          "char id=44 x=1 y=1 width=3 height=4 xoffset=0 yoffset=5 xadvance=3\r\n"
                          "char id=300 x=7 y=8 width=6 height=5 xoffset=0 yoffset=1 xadvance=4\n"
                          "char id=70 x=zz y=3\n"));
    // The first header value, 12, less 2.
    EXPECT_EQ(font.GetTop(), 10);
    EXPECT_EQ(font.GetBase(), 9);
    // Code 300 lands on the entry of code 44 and replaces it.
    EXPECT_EQ(font.GetCharAdvance(u','), 6.0f);
    EXPECT_EQ(font.GetGlyphSourceMin(u',').x, 7.0f);
    EXPECT_EQ(font.GetCharTopOffset(u','), -1.0f);
    // A short line reads 0 for what it lacks, and text that is no number reads 0.
    EXPECT_EQ(font.GetGlyphSourceMin(u'F').x, 0.0f);
    EXPECT_EQ(font.GetGlyphSourceMin(u'F').y, 3.0f);
    // The line ends before its advance, which therefore reads 0; the header's extra 2 is still
    // added.
    EXPECT_EQ(font.GetCharAdvance(u'F'), 2.0f);
    // The two codes just outside the table. Lookups do not wrap as loading does: 256 is refused,
    // not taken as 0.
    for (const char16_t c : {char16_t(31), char16_t(256)}) {
        EXPECT_FALSE(font.IsCharSupported(c));
        EXPECT_EQ(font.GetCharWidth(c), 0.0f);
        EXPECT_EQ(font.GetCharAdvance(c), 0.0f);
    }
}

TEST_F(FontHandlerTest, OutlineFontsTakeTheirAdvancesFromFreeType)
{
    // The upper-case extension is deliberate: an outline file has to be recognised in any case.
    const std::string folder = std::filesystem::path(CopyDejaVu("Sans.TTF")).parent_path().string();
    // 200 bytes are too few for a usable face, but the file does exist.
    const std::string cut = CopyDejaVu("Cut.ttf", 200);
    fonts->RegisterFontFile("Sans", folder, "Sans.TTF");
    fonts->RegisterFontFile("Cut", folder, "Cut.ttf");
    GUI::FreeTypeManager* const freeType = GUI::FreeTypeManager::PeekInstance();
    // The manager must know the name before the handler is asked for the font, because the handler
    // only passes outline names on to it. The 14 is the pixel size, the same one set on the
    // reference face below.
    freeType->RegisterXmlFont("Sans", folder + "/Sans.TTF", 14, 0, 2, 0);
    GUI::OutLineFont* const sans = dynamic_cast<GUI::OutLineFont*>(fonts->GetFont("Sans"));
    ASSERT_NE(sans, nullptr);

    // A second, independent FreeType library opens the installed typeface at the same size. The
    // expected numbers are thus computed on the spot and hold for whichever FreeType and typeface
    // are installed.
    FT_Library library = nullptr;
    ASSERT_EQ(FT_Init_FreeType(&library), 0);
    FT_Face face = nullptr;
    ASSERT_EQ(FT_New_Face(library, kDejaVuSans.c_str(), 0, &face), 0);
    FT_Set_Pixel_Sizes(face, 14, 14);
    for (const char16_t c : {u'A', u'i', u'W', u' '}) {
        ASSERT_EQ(FT_Load_Char(face, c, FT_LOAD_RENDER), 0);
        // FreeType gives the advance in 64ths of a pixel, so the shift by 6 leaves whole pixels:
        // 640 becomes 10, and 650 does too.
        EXPECT_EQ(sans->GetCharAdvance(c), float(face->glyph->advance.x >> 6));
    }
    // The height is in 64ths of a pixel as well; the font adds one pixel between lines.
    EXPECT_EQ(sans->GetLineSpacing(), int32_t(face->size->metrics.height >> 6) + 1);
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    EXPECT_LT(sans->GetCharAdvance(u'i'), sans->GetCharAdvance(u'W'));
    EXPECT_TRUE(sans->HasGlyph(u'A'));

    // A corrupt face falls back to the default typeface.
    TST::LogCapture capture;
    // The file is present but unreadable, and is reported with the same message as a missing one.
    freeType->RegisterXmlFont("Cut", cut, 14, 0, 2, 0);
    EXPECT_NE(fonts->GetFont("Cut"), nullptr);
    EXPECT_EQ(capture.Count("Trying to load font from path " + cut + " which does not exist, replacing by default "
                            "typeface " + freeType->GetDefaultFontPath(),
                            "WARN"),
              1);
    const std::string missing = folder + "/none.ttf";
    // The warning is counted before any request for the font, so the typeface is opened during
    // registration.
    freeType->RegisterXmlFont("Missing", missing, 14, 0, 2, 0);
    EXPECT_EQ(capture.Count("Trying to load font from path " + missing + " which does not exist, replacing by "
                            "default typeface " + freeType->GetDefaultFontPath(),
                            "WARN"),
              1);
    // The font exists under its own name and carries the face of the default typeface.
    EXPECT_NE(freeType->GetFont("Missing")->GetFace(), nullptr);
    // A name the manager does not know gives no font.
    fonts->RegisterFontFile("Unknown", folder, "Unknown.ttf");
    EXPECT_EQ(fonts->GetFont("Unknown"), nullptr);
    EXPECT_EQ(capture.Count("Unable to load font \"Unknown\"", "WARN"), 1);
}

TEST_F(FontHandlerTest, TheDefaultOutlineFontIsChosenFromTheSystemFolder)
{
    // The handler made in SetUp has already searched for its default font. Only with that one
    // released does each row's handler search again.
    GUI::FontHandler::ReleaseInstance();
    struct Row
    {
        std::string folder;
        std::vector<std::string> files;
        std::string line;
        // The level tells how well the search went: INFO for a preferred file name, WARN for
        // another usable typeface, ERROR for none. In the first two rows "b.ttf" is present as
        // well, but the preferred name wins.
        std::string level;
    };
    const std::string preferred = temp.Path() + "/with";
    const std::string other = temp.Path() + "/without";
    const std::string none = temp.Path() + "/none";
    const std::string text = temp.Path() + "/text";
    const std::string maths = temp.Path() + "/maths";
    // "a.ttf" in the maths folder is a maths face: never the default.
    const std::vector<Row> rows = {
        {preferred, {"b.ttf", "arial.ttf"}, "Using default font " + preferred + "/arial.ttf", "INFO"},
        {text, {"b.ttf", "DejaVuSans.ttf"}, "Using default font " + text + "/DejaVuSans.ttf", "INFO"},
        {other, {"notes.txt", "b.TTF"}, "Found default font " + other + "/b.TTF", "WARN"},
        {maths, {"c.ttf"}, "Found default font " + maths + "/c.ttf", "WARN"},
        {none, {"notes.txt"}, "Unable to find a default font", "ERROR"},
    };
    {
        // Stored under the harmless name a.ttf, ahead of c.ttf in the alphabet, so it can only be
        // passed over by looking into the face and not by its file name.
        std::ifstream in("/usr/share/fonts/truetype/dejavu/DejaVuMathTeXGyre.ttf", std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ASSERT_FALSE(bytes.empty()) << "fonts-dejavu-core has the maths face";
        temp.WriteFile("maths/a.ttf", bytes);
    }
    for (const Row& row : rows) {
        SCOPED_TRACE(row.line);
        // CopyDejaVu takes names below the temporary folder, so only the last part of the row's
        // folder is used: "with/arial.ttf". Even notes.txt receives the typeface's bytes, so it is
        // its extension that rules it out.
        for (const std::string& file : row.files)
            CopyDejaVu(std::filesystem::path(row.folder).filename().string() + "/" + file);
        // The override and the capture must both be in place before the handler is created,
        // because the search and its log line happen during creation.
        SYS::SetSystemFontFolderOverride(row.folder);
        TST::LogCapture capture;
        fonts = GUI::FontHandler::GetInstance();
        EXPECT_EQ(capture.Count(row.line, row.level), 1);
        GUI::OutLineFont* const fallback = GUI::FreeTypeManager::PeekInstance()->GetFont(GUI::kDefaultFontName);
        // The manager keeps the chosen font under the default name; only the folder without any
        // typeface leaves that name empty.
        EXPECT_EQ(fallback != nullptr, row.folder != none);
        GUI::FontHandler::ReleaseInstance();
    }
    // The last row released the handler, and TearDown still needs one.
    fonts = GUI::FontHandler::GetInstance();
}

} // namespace
