/*
 * Checks how a label keeps its text, measures and elides it, divides itself into pieces, and reads
 * its settings from a screen file or from Lua. Most tests run on a default font whose glyphs are
 * 10 by 10, so an expected size is a count of characters or lines times ten. A layout check gives
 * the text first, then the width pass, then the height pass, since the lines depend on the width.
 * A thread through the tests is the mark that a value was set by the user, which later style
 * values must respect.
 */
#include <clocale>
#include <cstdlib>
#include <fstream>
#include <libintl.h>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "library/dev/src/gui/FixedMetricFont.h"
#include "library/dev/src/gui/FontHandler.h"
#include "library/dev/src/gui/Label.h"
#include "library/dev/src/gui/tests/support/LuaWidgetFixture.h"
#include "library/dev/src/gui/tests/support/ScreenFixture.h"
#include "library/dev/src/gui/Container.h"

namespace {

// Every glyph 10 wide and 10 high.
GUI::FixedMetricFont* TenPixelFont()
{
    // Built on the first call and never freed, so the pointer stays valid for labels and for the
    // default font setting across all tests of the process.
    static GUI::FixedMetricFont* const font = new GUI::FixedMetricFont(10.0f, 10.0f, 10.0f, nullptr);
    return font;
}

// Swaps the process-wide default font for the ten-pixel one around each test. The base fixture is
// set up first and torn down last, so the swap happens wholly inside its lifetime.
class LabelTest : public GUI::Testing::ScreenFixture
{
protected:
    void SetUp() override
    {
        ScreenFixture::SetUp();
        previousFont = GUI::AbstractFont::GetDefaultFont();
        GUI::AbstractFont::SetDefaultFont(TenPixelFont());
    }
    void TearDown() override
    {
        // Also undoes the null default that one of the tests sets for itself.
        GUI::AbstractFont::SetDefaultFont(previousFont);
        ScreenFixture::TearDown();
    }
    // Connects a handler that adds to the fixture's counter. The handler holds the fixture's
    // address, which is fine for labels local to a test body because they die before the fixture
    // does. The result is the count at the moment of connecting, not a live value.
    int CountChanges(GUI::Label& label)
    {
        label.Connect("changed()", [this] { ++changes; });
        return changes;
    }
    GUI::AbstractFont* previousFont = nullptr;
    int changes = 0;
};

TEST_F(LabelTest, TheShownTextMarksNothingAndOtherTextsMarkAndSignal)
{
    GUI::Label label;
    CountChanges(label);
    // A new label already shows the empty text, so setting it neither marks the label nor signals.
    label.SetText("");
    EXPECT_FALSE(label.IsTextSetByUser());
    // The style path changes the text and signals once, but leaves the user mark off.
    label.SetTextPropertyIfNotSetByUser("From style");
    EXPECT_EQ(label.GetText(), "From style");
    label.SetText("From style");
    EXPECT_FALSE(label.IsTextSetByUser());
    EXPECT_EQ(changes, 1);

    // The first text that differs from the shown one sets the mark, and from then on style texts
    // are dropped without a signal.
    label.SetText("Mine");
    EXPECT_TRUE(label.IsTextSetByUser());
    EXPECT_EQ(changes, 2);
    label.SetTextPropertyIfNotSetByUser("Style again");
    EXPECT_EQ(label.GetText(), "Mine");
    EXPECT_EQ(changes, 2);

    // Held signals give one "changed()" at the release.
    label.BeginChanges();
    // Two different texts while signals are held: the count stays at 2 and then becomes 3, not 4.
    label.SetText("One");
    label.SetText("Two");
    EXPECT_EQ(changes, 2);
    label.EndChanges();
    EXPECT_EQ(changes, 3);
}

TEST_F(LabelTest, TextsDecodeAsUtf8OrByteByByteAndCountUtf16Units)
{
    // Length counts UTF-16 units, not bytes or characters. C3 A9 is one character in UTF-8 and
    // gives one unit. A lone E9 is not valid UTF-8, so the text is read byte by byte and gives the
    // same five units. The emoji takes four bytes in UTF-8 but a surrogate pair in UTF-16, so "a"
    // plus the emoji makes 1 + 2 = 3.
    struct Case
    {
        std::string text;
        uint32_t length;
        std::u16string wide;
    } const cases[] = {
        {"h\xC3\xA9llo", 5, u"h\u00E9llo"},
        {"h\xE9llo", 5, u"h\u00E9llo"},
        {"a\xF0\x9F\x98\x80", 3, u"a\U0001F600"},
        {"", 0, u""},
    };
    for (const Case& c : cases) {
        GUI::Label label;
        label.SetText(c.text);
        EXPECT_EQ(label.GetTextLength(), c.length) << c.text;
        EXPECT_EQ(label.GetWideText(), c.wide) << c.text;
    }
    // The opposite direction: three UTF-16 units come back as five UTF-8 bytes, two for each
    // accented letter.
    GUI::Label wide;
    wide.SetWideTextPropertyIfNotSetByUser(u"\u00E9t\u00E9");
    EXPECT_EQ(wide.GetText(), "\xC3\xA9t\xC3\xA9");
}

TEST_F(LabelTest, OnlyAVerticallyStretchingLabelWraps)
{
    GUI::Label label;
    // A newline in the text breaks the line even without stretch: two lines of one glyph measure
    // 10 wide and 2 * 10 high.
    label.SetText("a\nb");
    label.ComputeWidth(1000);
    label.ComputeHeight(1000);
    EXPECT_EQ(label.GetGeometry().width, 10u);
    EXPECT_EQ(label.GetGeometry().height, 20u);
    EXPECT_EQ(label.GetTextLayout().GetBlock().GetLines().size(), 2u);

    // Too long for 50 pixels: one elided line without stretch.
    label.SetText("aaaa bbbb");
    // Nine glyphs need 90 pixels and get 50.
    label.ComputeWidth(50);
    label.ComputeHeight(1000);
    EXPECT_EQ(label.GetTextLayout().GetBlock().GetLines().size(), 1u);
    EXPECT_TRUE(label.GetTextLayout().IsElided());
    EXPECT_EQ(label.GetGeometry().height, 10u);

    // With vertical stretch the width is the widest word (with its space)
    // and the lines wrap.
    label.SetVStretch(1);
    label.SetText("aa bbbb c");
    label.ComputeWidth(1000);
    // The widest word is "bbbb " with five glyphs, so 50, although 1000 were offered.
    EXPECT_EQ(label.GetGeometry().width, 50u);
    label.ComputeHeight(1000);
    // At 50 pixels "aa " takes 30 and "bbbb" no longer fits beside it, and "c" does not fit after
    // "bbbb ". That makes three lines of 10.
    EXPECT_EQ(label.GetGeometry().height, 30u);
    EXPECT_EQ(label.GetTextLayout().GetBlock().GetLines().size(), 3u);
    // The second pass takes the text's width; a stretching label takes the offer.
    label.SetWidthIfStretchable(200);
    // All nine glyphs on one line take 90, which is less than the 200 offered.
    EXPECT_EQ(label.GetGeometry().width, 90u);
    label.SetHStretch(1);
    label.SetWidthIfStretchable(200);
    EXPECT_EQ(label.GetGeometry().width, 200u);
}

TEST_F(LabelTest, WithoutAFontTheLabelIsZeroWide)
{
    // Must come before the label is made and measured, so that no font is found at any point.
    GUI::AbstractFont::SetDefaultFont(nullptr);
    GUI::Label label;
    label.SetVStretch(1);
    label.SetText("some words");
    label.ComputeWidth(1000);
    label.ComputeHeight(1000);
    EXPECT_EQ(label.GetGeometry().width, 0u);
    EXPECT_EQ(label.GetGeometry().height, 0u);
    // There is nothing to compare here: the check is that drawing without a font returns normally.
    label.Draw();
}

TEST_F(LabelTest, AlignmentKeepsAxesNotNamedAndAlwaysMarks)
{
    GUI::Label label;
    EXPECT_EQ(label.GetAlignmentAsString(), "Qt::AlignLeft|Qt::AlignTop");
    // The style gives both axes, then the user call names just the horizontal one. The bottom from
    // the style therefore survives next to the new right.
    label.SetAlignmentIfNotSetByUser("Qt::AlignHCenter|Qt::AlignBottom");
    label.SetAlignment("Qt::AlignRight");
    EXPECT_EQ(label.GetAlignmentAsString(), "Qt::AlignRight|Qt::AlignBottom");

    GUI::Label other;
    // A string that names no known flag changes neither axis but still counts as a user setting,
    // so the style's right alignment below is ignored.
    other.SetAlignment("no alignment");
    EXPECT_EQ(other.GetAlignmentAsString(), "Qt::AlignLeft|Qt::AlignTop");
    other.SetAlignmentIfNotSetByUser("Qt::AlignRight");
    EXPECT_EQ(other.GetAlignmentAsString(), "Qt::AlignLeft|Qt::AlignTop");
}

TEST_F(LabelTest, ResetKeepsUserValuesAndStopsEliding)
{
    // Resets the label, then plays the part of a style and a container: it offers a text of 27
    // glyphs and a width of 50 and finishes the layout. A label whose text was set by the user
    // refuses the offered text and keeps its own.
    auto elidesAfterReset = [](GUI::Label& label) {
        label.ResetToDefaults();
        label.SetTextPropertyIfNotSetByUser("a long text that cannot fit");
        label.SetPositionIfNotSetByUser(0, 0);
        label.ComputeWidth(50);
        label.ComputeHeight(100);
        label.FinishLayout();
        return label.GetTextLayout().IsElided();
    };
    GUI::Label styled;
    EXPECT_TRUE(elidesAfterReset(styled));

    // Declared before the label that points to it, so it is destroyed after that label.
    GUI::FixedMetricFont big(20.0f, 20.0f, 20.0f, nullptr);
    GUI::Label user;
    user.SetText("a long text of mine");
    user.SetFont(&big);
    user.SetAlignment("Qt::AlignRight|Qt::AlignVCenter");
    // At 20 pixels a glyph the user's 19 characters need 380 and get 50, yet the text is not
    // elided, and the layout below still holds all of it.
    EXPECT_FALSE(elidesAfterReset(user));
    EXPECT_EQ(user.GetText(), "a long text of mine");
    EXPECT_EQ(user.GetTextLayout().GetUtf8Text(), "a long text of mine");
    EXPECT_EQ(user.GetFont(), &big);
    EXPECT_EQ(user.GetAlignmentAsString(), "Qt::AlignRight|Qt::AlignVCenter");
}

TEST_F(LabelTest, DividingGivesAStretchingFirstPieceAndAFixedLastOne)
{
    GUI::Label label;
    label.SetName("Words");
    label.SetText("aaa bbb ccc");
    std::vector<GUI::Widget*> pieces;
    // The first line starts at x 60 and y 5 within a width of 100. "aaa " with its space fills the
    // 40 pixels left exactly, and "bbb ccc" needs 70 of the next 100.
    label.Divide(0, 60, 5, 100, pieces);
    // 40 pixels left: "aaa "; then the rest in the full 100.
    ASSERT_EQ(pieces.size(), 2u);
    auto* const first = static_cast<GUI::Label*>(pieces[0]);
    auto* const last = static_cast<GUI::Label*>(pieces[1]);
    EXPECT_EQ(first->GetName(), "Divided label Words 1");
    EXPECT_EQ(last->GetName(), "Divided label Words 2");
    EXPECT_EQ(first->GetText(), "aaa ");
    EXPECT_EQ(last->GetText(), "bbb ccc");
    // A piece that is followed by another one stretches to fill its line, while the last keeps the
    // width of its text.
    EXPECT_EQ(first->GetHStretch(), 1u);
    EXPECT_EQ(last->GetHStretch(), 0u);
    EXPECT_EQ(first->GetGeometry().width, 40u);
    EXPECT_EQ(first->GetGeometry().x, 60);
    EXPECT_EQ(last->GetGeometry().x, 0);
    EXPECT_EQ(last->GetGeometry().y, 5);
    // The piece's text counts as set by the user, so a style cannot replace it later.
    EXPECT_TRUE(first->IsTextSetByUser());
    EXPECT_EQ(first->GetFont(), label.GetFont());
    // The pieces belong to the caller, who has to delete them. The pointers cast above are dead
    // after this.
    for (GUI::Widget* piece : pieces)
        delete piece;

    // Full-width middle pieces stretch too.
    pieces.clear();
    // With 40 pixels a line, "aaa " and "bbb " fill one each and "ccc" is left for the third.
    label.Divide(0, 0, 0, 40, pieces);
    ASSERT_EQ(pieces.size(), 3u);
    EXPECT_EQ(static_cast<GUI::Label*>(pieces[1])->GetText(), "bbb ");
    EXPECT_EQ(pieces[1]->GetHStretch(), 1u);
    EXPECT_EQ(static_cast<GUI::Label*>(pieces[2])->GetText(), "ccc");
    EXPECT_EQ(pieces[2]->GetHStretch(), 0u);
    for (GUI::Widget* piece : pieces)
        delete piece;

    pieces.clear();
    GUI::Label lines;
    // A carriage return with its newline is one break, and neither character ends up in a piece.
    lines.SetText("ab\r\ncd");
    lines.Divide(0, 0, 0, 100, pieces);
    ASSERT_EQ(pieces.size(), 2u);
    EXPECT_EQ(static_cast<GUI::Label*>(pieces[0])->GetText(), "ab");
    EXPECT_EQ(static_cast<GUI::Label*>(pieces[1])->GetText(), "cd");
    for (GUI::Widget* piece : pieces)
        delete piece;

    pieces.clear();
    GUI::Label empty;
    // No width gives no piece at all, but an empty text with room gives one empty piece.
    empty.Divide(0, 0, 0, 0, pieces);
    EXPECT_TRUE(pieces.empty());
    empty.Divide(0, 0, 0, 100, pieces);
    ASSERT_EQ(pieces.size(), 1u);
    EXPECT_EQ(static_cast<GUI::Label*>(pieces[0])->GetText(), "");
    delete pieces[0];
}

TEST_F(LabelTest, ScreenFilePropertiesTranslateAndSkipEmptyValues)
{
    // A catalogue compiled by msgfmt from a small source.
    const std::string source = temp.WriteFile("po/fr.po", "msgid \"\"\nmsgstr \"Content-Type: text/plain; "
                                                          "charset=UTF-8\\n\"\n\nmsgid \"Hello\"\nmsgstr \"Bonjour\"\n");
    // Cuts the relative path off the returned one, which leaves the temporary folder with its
    // closing slash.
    const std::string folder = source.substr(0, source.size() - std::string("po/fr.po").size());
    // Writing this file is what creates the folder chain. msgfmt does not create folders for its
    // output.
    temp.WriteFile("locale/fr/LC_MESSAGES/LabelTest.keep", "");
    const std::string command =
        "msgfmt -o '" + folder + "locale/fr/LC_MESSAGES/LabelTest.mo' '" + source + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    // A null argument asks for the current setting without changing it. The answers are copied
    // into strings because later calls may overwrite the buffers behind them.
    const std::string previousLocale = std::setlocale(LC_ALL, nullptr);
    const std::string previousDomain = textdomain(nullptr);
    // The value is copied because setenv may invalidate this pointer. Further down the pointer is
    // just tested for null, to tell an unset variable from an empty one.
    const char* const oldLanguage = std::getenv("LANGUAGE");
    const std::string previousLanguage = oldLanguage ? oldLanguage : "";
    // gettext takes its languages from LANGUAGE, but ignores it in the plain "C" locale, hence the
    // named UTF-8 locale on the next line.
    setenv("LANGUAGE", "fr", 1);
    std::setlocale(LC_ALL, "C.UTF-8");
    // The domain has to match the name of the .mo file, and the folder is the one above
    // fr/LC_MESSAGES.
    bindtextdomain("LabelTest", (folder + "locale").c_str());
    bind_textdomain_codeset("LabelTest", "UTF-8");
    textdomain("LabelTest");

    GUI::FixedMetricFont* const named = new GUI::FixedMetricFont(12.0f, 12.0f, 12.0f, nullptr);
    GUI::FontHandler::PeekInstance()->AddFont("Named", named);
    // Two labels: one with a translatable text, a known font and the long form of an alignment
    // flag, the other with an empty text and a font name nobody registered.
    GUI::ParsedXML* const parsed = Load(
        "labels.ui",
        "<widget class=\"QLabel\" name=\"Greeting\">"
        "<property name=\"text\"><string>Hello</string></property>"
        "<property name=\"font\"><font>Named</font></property>"
        "<property name=\"alignment\"><set>Qt::AlignmentFlag::AlignRight</set></property>"
        "<property name=\"updateSizeAfterText\"><bool>true</bool></property></widget>"
        "<widget class=\"QLabel\" name=\"Blank\"><property name=\"text\"><string></string></property>"
        "<property name=\"font\"><font>Missing</font></property></widget>");
    ASSERT_NE(parsed, nullptr);
    // No container is given as parent, so the unique_ptr is the widget's owner.
    std::unique_ptr<GUI::Widget> greeting(parsed->LoadWidget("Greeting", static_cast<GUI::Container*>(nullptr)));
    auto* const label = dynamic_cast<GUI::Label*>(greeting.get());
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->GetText(), "Bonjour");
    // A text from the screen file counts as a style value, not as a user setting.
    EXPECT_FALSE(label->IsTextSetByUser());
    EXPECT_EQ(label->GetFont(), named);
    EXPECT_EQ(label->GetAlignmentAsString(), "Qt::AlignRight|Qt::AlignTop");
    EXPECT_TRUE(label->GetUpdateSizeAfterText());

    std::unique_ptr<GUI::Widget> blank(parsed->LoadWidget("Blank", static_cast<GUI::Container*>(nullptr)));
    auto* const empty = dynamic_cast<GUI::Label*>(blank.get());
    ASSERT_NE(empty, nullptr);
    // In a gettext catalogue the empty message is the header, so translating an empty text would
    // show "Content-Type: ..." in the label.
    EXPECT_EQ(empty->GetText(), "");
    // An unknown font name leaves the label on the default font.
    EXPECT_EQ(empty->GetFont(), TenPixelFont());

    // Domain, environment and locale belong to the whole process, so they are put back for the
    // tests that follow.
    textdomain(previousDomain.c_str());
    if (oldLanguage)
        setenv("LANGUAGE", previousLanguage.c_str(), 1);
    else
        unsetenv("LANGUAGE");
    std::setlocale(LC_ALL, previousLocale.c_str());
    GUI::FontHandler::PeekInstance()->RemoveFont("Named");
}

class LabelLuaTest : public GUITEST::LuaWidgetFixture
{
protected:
    void SetUp() override { GUI::AbstractFont::SetDefaultFont(TenPixelFont()); }
    void TearDown() override { GUI::AbstractFont::SetDefaultFont(nullptr); }
};

TEST_F(LabelLuaTest, MethodsCheckTheirArgumentsAndMoveByWholePixels)
{
    GUI::Label label;
    int changes = 0;
    label.Connect("changed()", [&changes] { ++changes; });
    Expose("label", label);
    // The text is already empty, so clearing it is no change.
    Run("label:Clear()");
    EXPECT_EQ(changes, 0);
    EXPECT_FALSE(label.IsTextSetByUser());

    // The doubled backslashes leave the escapes to Lua, where they are decimal: 195 and 169 are
    // the bytes C3 and A9. The length is 5 units although the string has 6 bytes.
    Run("label:SetText('h\\195\\169llo') n = label:GetTextLength() t = label:Text() g = label:GetText()");
    EXPECT_EQ(Global("n").GetNumber(), 5);
    EXPECT_STREQ(Global("t").GetString(), "h\xC3\xA9llo");
    EXPECT_STREQ(Global("g").GetString(), "h\xC3\xA9llo");
    EXPECT_EQ(changes, 1);

    // The rows build on each other because an offset moves the label from where it stands. 3.9 is
    // cut to 3, then -2.5 to -2 gives 1, then twice 5 gives 11. Reordering the rows changes the
    // expected values.
    struct Move
    {
        const char* call;
        int32_t x;
    } const moves[] = {{"label:SetTextXOffset(3.9)", 3}, {"label:SetTextXOffset(-2.5)", 1},
                       {"label:SetTextXOffset(5) label:SetTextXOffset(5)", 11}};
    for (const Move& move : moves) {
        Run(move.call);
        EXPECT_EQ(label.GetGeometry().x, move.x) << move.call;
    }
    EXPECT_TRUE(label.IsPositionSetByUser());

    Run("label:SetAlignment('Qt::AlignRight')");
    EXPECT_EQ(label.GetAlignmentAsString(), "Qt::AlignRight|Qt::AlignTop");
    // An unknown name is not an error for the script: the label stays on the default font.
    Run("label:SetFont('NoSuchFont')");
    EXPECT_EQ(label.GetFont(), TenPixelFont());

    // A number is refused as a text even though Lua could convert it. The text check after the
    // loop shows that the failed calls left the label alone.
    for (const char* bad : {"label:SetText(5)", "label:SetTextXOffset('x')", "label:SetFont(nil)",
                            "label:SetAlignment({})"})
        EXPECT_NE(Fail(bad).find("bad argument"), std::string::npos) << bad;
    EXPECT_EQ(label.GetText(), "h\xC3\xA9llo");
}

} // namespace
