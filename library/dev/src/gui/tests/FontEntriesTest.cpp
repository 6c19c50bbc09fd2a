// Font entries of resource collections: plain files, "font" elements with
// their "lang" alternatives chosen by the GUI language, outline attributes,
// the default font and the fonts a collection keeps alive.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "library/dev/src/dpy/CountingRenderer.h"
#include "library/dev/src/gui/AbstractFont.h"
#include "library/dev/src/gui/BitmapFont.h"
#include "library/dev/src/gui/FontHandler.h"
#include "library/dev/src/gui/FreeTypeManager.h"
#include "library/dev/src/gui/ResourceFileHandler.h"
#include "library/dev/src/gui/TextureHandler.h"
#include "library/dev/src/gui/tests/support/ScreenFixture.h"
#include "library/dev/src/testsupport/LogCapture.h"

namespace {

using GUI::implementation::ResourceFileHandler;
using GUI::implementation::XMLResourceContainer;

const std::string kFonts = LUMEN_TEST_DATA_DIR "/Fonts";
const std::string kDejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// Each test writes a small collection file into the temporary folder, loads it through the
// resource handler, then asks the font handler or the FreeType manager what was registered. These
// are shared singletons, so whatever a test leaves in them would reach the next one; TearDown
// clears them.
class FontEntriesTest : public GUI::Testing::ScreenFixture
{
protected:
    void TearDown() override
    {
        // Collections go first because they hold fonts. "Title" then loses its texture, since the
        // registered pointer was to a local of a test body that has already ended. The default
        // font pointer is cleared because DeleteAll may have destroyed the font it names. The base
        // class comes last, as the singletons are used unchecked until then.
        ResourceFileHandler::PeekInstance()->ReleaseAll();
        GUI::TextureHandler::PeekInstance()->RegisterDpyTexture("Title", nullptr);
        GUI::FontHandler::PeekInstance()->DeleteAll();
        GUI::AbstractFont::SetDefaultFont(nullptr);
        ScreenFixture::TearDown();
    }
    GUI::FontHandler& Fonts() { return *GUI::FontHandler::PeekInstance(); }
    // The entries go unchanged into one "qresource" element. The path is relative to the temporary
    // folder and is where the entries' files are looked for: "en.fnt" with the path "fonts" is
    // registered as fonts/en.fnt below that folder.
    XMLResourceContainer* LoadFonts(const std::string& name, const std::string& entries,
                                    const std::string& path = "fonts")
    {
        const std::string file = temp.WriteFile(name, "<?xml version=\"1.0\"?>\n<RCC>\n  <qresource prefix=\"/Fonts\" "
                                                      "path=\"" + path + "\">" + entries + "</qresource>\n</RCC>\n");
        return ResourceFileHandler::PeekInstance()->Get(file);
    }
    std::string Folder(const std::string& sub = "fonts") const
    {
        // Normalised in the same way as the handler's own paths, so that the tests can compare
        // whole strings.
        return ResourceFileHandler::NormalizePath(temp.Path() + "/" + sub);
    }
};

TEST_F(FontEntriesTest, TheLanguageChoosesAmongTheLangAlternatives)
{
    // The line break between the "font" tag and its first "lang" counts as the element's text. It
    // is needed: without any text the element would not be an entry at all, as a later row shows.
    const std::string threeWays = R"(
    <font name="Body">
      <lang name="en"><bitmap_font>en.fnt</bitmap_font></lang>
      <lang name="fr,de"><bitmap_font>frde.fnt</bitmap_font></lang>
      <lang name="default"><bitmap_font>other.fnt</bitmap_font></lang>
    </font>)";
    struct Row
    {
        std::string language;
        std::string entries;
        // Empty when the row expects no font to be registered.
        std::string file;
    };
    // "fr_FR" matches the alternative "fr,de" by the part before the underscore, against each name
    // in the comma list. Case does not matter ("FR"), and a "default" alternative that comes first
    // still loses to a later one that names the language.
    const std::vector<Row> rows = {
        {"fr_FR", threeWays, "frde.fnt"},
        {"de_DE", threeWays, "frde.fnt"},
        {"it_IT", threeWays, "other.fnt"},
        {"en_GB", threeWays, "en.fnt"},
        {"fr_FR", R"(<font name="Body"> <lang name="default"><bitmap_font>d.fnt</bitmap_font></lang>
                     <lang name="FR"><bitmap_font>upper.fnt</bitmap_font></lang></font>)",
         "upper.fnt"},
        // A "font" whose first child is an element has no text: not an entry.
        {"fr_FR", R"(<font name="Body"><lang name="fr"><bitmap_font>x.fnt</bitmap_font></lang></font>)", ""},
        // Nothing chosen: the file is the element's own text.
        {"fr_FR", R"(<font name="Body">odd.fnt<lang name="fr"><image>x.png</image></lang></font>)", "odd.fnt"},
    };
    // Gives each row a collection file of its own, so that no row reads an earlier row's text.
    int index = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.language + " " + row.file);
        // The language has to be set before the load, because the alternative is chosen while the
        // collection is read.
        gui->SetLanguage(row.language);
        ASSERT_NE(LoadFonts("lang" + std::to_string(index++) + ".qrc", row.entries), nullptr);
        // Only the registration is checked. None of the .fnt files exists on disk, so a name is
        // registered without its file being opened.
        EXPECT_EQ(Fonts().FindFontFile("Body"), row.file.empty() ? "" : Folder() + "/" + row.file);
        // The collection forgets the names it registered when it goes.
        ResourceFileHandler::PeekInstance()->ReleaseAll();
        EXPECT_EQ(Fonts().FindFontFile("Body"), "");
    }
}

TEST_F(FontEntriesTest, AFontWithoutAMatchingOrDefaultLangIsDropped)
{
    gui->SetLanguage("fr_FR");
    TST::LogCapture capture;
    // The own text of "Body" is a line break and six spaces, whereas "Empty" has none; that
    // difference decides whether a warning is written.
    ASSERT_NE(LoadFonts("none.qrc", "\n    <font name=\"Body\">\n      <lang name=\"en\"><bitmap_font>en.fnt"
                                    "</bitmap_font></lang>\n    </font>\n    <font name=\"Empty\"/>\n  "),
              nullptr);
    // The warning quotes the element's own text, which is why the expected message contains a line
    // break and six spaces.
    EXPECT_EQ(capture.Count("Error while loading font element \n      , lacks <lang> anchor, no font will be loaded",
                            "WARN", "Quarrow.GUI"),
              1);
    EXPECT_EQ(Fonts().FindFontFile("Body"), "");
    // No text at all: skipped without a word.
    EXPECT_EQ(capture.Count("Error while loading font element , lacks <lang> anchor, no font will be loaded"), 0);
    EXPECT_EQ(Fonts().FindFontFile("Empty"), "");
}

TEST_F(FontEntriesTest, APlainEntryIsNamedAfterItsFileLoadedHeldAndMayBeTheDefault)
{
    DPY::CountingTexture image("Title");
    // A bitmap font finds its image in the texture handler under the font's name, so the image
    // must be known before the collection loads the font.
    GUI::TextureHandler::PeekInstance()->RegisterDpyTexture("Title", &image);
    // Copying a file does not create missing folders. The entry's "Fonts/Title.fnt" is joined to
    // the collection's path "data", which gives data/Fonts/Title.fnt.
    std::filesystem::create_directories(temp.Path() + "/data/Fonts");
    std::filesystem::copy_file(kFonts + "/Title.fnt", temp.Path() + "/data/Fonts/Title.fnt",
                               std::filesystem::copy_options::none);
    XMLResourceContainer* const container =
        LoadFonts("plain.qrc", "<file defaultFont=\"true\">Fonts/Title.fnt</file>", "data");
    ASSERT_NE(container, nullptr);
    // The font's name is the file name without folder and extension.
    EXPECT_EQ(Fonts().FindFontFile("Title"), Folder("data") + "/Fonts/Title.fnt");
    GUI::AbstractFont* const title = Fonts().GetFont("Title");
    ASSERT_NE(title, nullptr);
    EXPECT_NE(dynamic_cast<GUI::BitmapFont*>(title), nullptr);
    EXPECT_EQ(GUI::AbstractFont::GetDefaultFont(), title);
    // The collection holds the very object that the font handler returns, not a second copy.
    EXPECT_EQ(container->GetHeldFonts(), std::vector<GUI::AbstractFont*>({title}));
    // The entry is a texture definition of the collection as well.
    ASSERT_NE(container->FindTextureProperties("Title"), nullptr);
    EXPECT_EQ(container->FindTextureProperties("Title")->GetFile(), Folder("data") + "/Fonts/Title.fnt");
}

TEST_F(FontEntriesTest, OutlineEntriesRegisterTheirSizeColourAndStyle)
{
    std::filesystem::create_directories(temp.Path() + "/fonts");
    std::filesystem::copy_file(kDejaVuSans, temp.Path() + "/fonts/sans.ttf");
    // "en_US" selects the "en" alternative of "Plain"; "Heading" has only a default one.
    gui->SetLanguage("en_US");
    TST::LogCapture capture;
    ASSERT_NE(LoadFonts("outline.qrc", R"(
    <font name="Heading">
      <lang name="default"><outline_font fontSize="14" bold="true" outlined="true"
        valign_correction="-3" fontColor="red">sans.ttf</outline_font></lang></font>
    <font name="Plain"> <lang name="en"><outline_font fontSize="big" bold="yes">sans.ttf</outline_font></lang></font>)"),
              nullptr);
    GUI::FreeTypeManager* const freeType = GUI::FreeTypeManager::PeekInstance();
    const GUI::OutLineFont* const heading = freeType->GetFont("Heading");
    ASSERT_NE(heading, nullptr);
    // The outline font's own name is the path of its typeface; "Heading" is only the key it is
    // registered under.
    EXPECT_EQ(heading->GetName(), Folder() + "/sans.ttf");
    EXPECT_EQ(heading->GetPixelSize(), 14u);
    // The attributes are folded into one number. "Plain", which uses the same typeface but has no
    // attribute that reads as true, stays at 2.
    EXPECT_EQ(heading->GetStyleFlags(), 22u);
    EXPECT_EQ(heading->GetVerticalCorrection(), -3);
    // The colour name becomes alpha, red, green, blue with full alpha.
    EXPECT_EQ(heading->GetColour(), 0xFFFF0000u);
    // The font handler passes on the FreeType manager's object, so both lookups give one pointer.
    EXPECT_EQ(Fonts().GetFont("Heading"), heading);

    // Values that do not read leave the defaults: size 16, flags 2, black.
    const GUI::OutLineFont* const plain = freeType->GetFont("Plain");
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->GetPixelSize(), 16u);
    EXPECT_EQ(plain->GetStyleFlags(), 2u);
    EXPECT_EQ(plain->GetColour(), 0xFF000000u);
    // The failed conversion is reported and the size stays 16; it does not become 0.
    EXPECT_TRUE(capture.Contains("Trying to convert big to int: bad lexical cast: source type value could not be "
                                 "interpreted as target",
                                 "WARN"))
        << capture.Dump();
    EXPECT_TRUE(capture.Contains("Font attribute bold=\"yes\" is neither true nor false: read as false", "WARN"))
        << capture.Dump();
}

} // namespace
