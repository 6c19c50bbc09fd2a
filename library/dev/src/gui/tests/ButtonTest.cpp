// Push and tool buttons: the checked state and clicks, captions, sizing,
// textures per state and the screen-file properties.
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "library/dev/src/dpy/CountingRenderer.h"
#include "library/dev/src/gui/AbstractButton.h"
#include "library/dev/src/gui/FixedMetricFont.h"
#include "library/dev/src/gui/TextureHandler.h"
#include "library/dev/src/gui/TextureProperties.h"
#include "library/dev/src/gui/tests/support/LuaWidgetFixture.h"
#include "library/dev/src/gui/tests/support/ScreenFixture.h"
#include "library/dev/src/gui/Container.h"

namespace {

// Every character is 10 pixels wide, so the expected widths can be worked out by hand: "aaaaa" is
// 50. The font is made once and not deleted, so the pointer set as the default font stays good for
// all tests.
GUI::FixedMetricFont* TenPixelButtonFont()
{
    static GUI::FixedMetricFont* const font = new GUI::FixedMetricFont(10.0f, 10.0f, 10.0f, nullptr);
    return font;
}

class ButtonTest : public GUI::Testing::ScreenFixture
{
protected:
    ButtonTest() : sheet("sheet")
    {
        // The sheet must be large enough for the rectangles cut from it in Make; the largest here
        // is 120 by 60.
        sheet.SetWidth(128);
        sheet.SetHeight(64);
    }
    void SetUp() override
    {
        ScreenFixture::SetUp();
        // The default font is global to the program. It is remembered here and put back in
        // TearDown, or later tests would measure with this one.
        previousFont = GUI::AbstractFont::GetDefaultFont();
        GUI::AbstractFont::SetDefaultFont(TenPixelButtonFont());
    }
    void TearDown() override
    {
        // Each texture leaves the handler before it is deleted, so the handler keeps no pointer to
        // freed memory. This comes before the base class's TearDown because it needs the handler
        // to exist. The buttons are locals of the test bodies and are gone by now.
        for (GUI::Texture* texture : made) {
            GUI::TextureHandler::PeekInstance()->UnregisterInternalTexture(texture);
            delete texture;
        }
        GUI::AbstractFont::SetDefaultFont(previousFont);
        ScreenFixture::TearDown();
    }
    // Gives a named texture covering the sheet from its top left corner to right and bottom.
    // Without a kind it is a plain texture. Name and rectangle are set before the texture is made
    // from them, and the list of made textures lets TearDown remove it.
    GUI::Texture* Make(const std::string& name, float right, float bottom, GUI::TextureProperties* kind = nullptr)
    {
        GUI::TextureProperties* const properties = kind ? kind : new GUI::BasicTextureProperties;
        properties->SetName(name);
        properties->SetRectangle(0.0f, 0.0f, right, bottom);
        GUI::Texture* const texture = GUI::MakeTexture(&sheet, properties);
        GUI::TextureHandler::PeekInstance()->RegisterInternalTexture(texture);
        made.push_back(texture);
        return texture;
    }
    // Writes the signals into one list, so a test can compare their order as well as their number.
    // The click entry reads the checked state while the handler runs, which shows whether the
    // toggle came first. The widget must be an AbstractButton because of the unchecked cast.
    void Watch(GUI::Widget& widget)
    {
        widget.Connect("changed()", [this] { events.push_back("changed"); });
        widget.ConnectMouseButton("clicked()", [this](GUI::Widget* w, int32_t) {
            events.push_back(static_cast<GUI::AbstractButton*>(w)->IsChecked() ? "clicked checked" : "clicked");
        });
        widget.ConnectMouseButton("disabled_clicked()", [this](GUI::Widget*, int32_t) {
            events.push_back("disabled_clicked");
        });
    }

    DPY::CountingTexture sheet;
    std::vector<GUI::Texture*> made;
    GUI::AbstractFont* previousFont = nullptr;
    std::vector<std::string> events;
};

using Events = std::vector<std::string>;

TEST_F(ButtonTest, ClicksToggleOnlyACheckableEnabledButtonBeforeLaterHandlers)
{
    GUI::Button button;
    Watch(button);
    EXPECT_TRUE(button.IsSetAsPressable());
    EXPECT_TRUE(button.IsSetAsFocusable());
    button.EmitClick(0);
    EXPECT_EQ(events, Events{"clicked"});
    EXPECT_FALSE(button.IsChecked());

    events.clear();
    // Without the checkable flag, both ways of checking are ignored and give no signal.
    button.SetChecked(true);
    button.Check();
    EXPECT_FALSE(button.IsChecked());
    EXPECT_TRUE(events.empty());

    button.SetCheckable(true);
    // The first click checks and the second unchecks, with either mouse button number. In each
    // pair the change comes before the click, so a click handler already sees the new state.
    button.EmitClick(0);
    button.EmitClick(1);
    EXPECT_EQ(events, (Events{"changed", "clicked checked", "changed", "clicked"}));
    // This third click leaves the button checked, so that taking the flag away below has a state
    // to clear and a change to report.
    button.EmitClick(0);
    events.clear();
    button.SetCheckable(false);
    EXPECT_EQ(events, Events{"changed"});
    EXPECT_FALSE(button.IsChecked());

    events.clear();
    button.SetCheckable(true);
    button.Disable();
    // A disabled button still answers a click, but with its own signal, and it does not toggle.
    button.EmitClick(0);
    EXPECT_EQ(events, Events{"disabled_clicked"});
    EXPECT_FALSE(button.IsChecked());

    // Held signals give the change at the release.
    button.Enable();
    events.clear();
    button.BeginChanges();
    // The button is checkable, enabled and unchecked here, so this is a real change; the list
    // stays empty until EndChanges.
    button.SwitchChecked();
    EXPECT_EQ(events, Events{});
    button.EndChanges();
    EXPECT_EQ(events, Events{"changed"});
}

// Properties take effect in the order they are written. "Late" asks for the checked state while it
// is still not checkable, so the request is dropped and is not made up for when the next property
// allows it. "Early" has them the other way round and ends up checked.
TEST_F(ButtonTest, ScreenFilesApplyCheckedOnlyAfterCheckable)
{
    GUI::ParsedXML* const parsed = Load(
        "buttons.ui",
        "<widget class=\"QPushButton\" name=\"Late\">"
        "<property name=\"checked\"><bool>true</bool></property>"
        "<property name=\"checkable\"><bool>true</bool></property></widget>"
        "<widget class=\"QPushButton\" name=\"Early\">"
        "<property name=\"checkable\"><bool>true</bool></property>"
        "<property name=\"checked\"><bool>true</bool></property>"
        "<property name=\"text\"><string>Go</string></property>"
        "<property name=\"padding\"><number>6</number></property>"
        "<property name=\"alignment\"><set>Qt::AlignLeft</set></property></widget>"
        "<widget class=\"QToolButton\" name=\"Tool\"/>");
    ASSERT_NE(parsed, nullptr);
    // Loaded without a parent container, so the test owns the widget and deletes it through the
    // pointer.
    std::unique_ptr<GUI::Widget> late(parsed->LoadWidget("Late", static_cast<GUI::Container*>(nullptr)));
    std::unique_ptr<GUI::Widget> early(parsed->LoadWidget("Early", static_cast<GUI::Container*>(nullptr)));
    std::unique_ptr<GUI::Widget> tool(parsed->LoadWidget("Tool", static_cast<GUI::Container*>(nullptr)));
    auto* const lateButton = dynamic_cast<GUI::Button*>(late.get());
    auto* const earlyButton = dynamic_cast<GUI::Button*>(early.get());
    ASSERT_NE(lateButton, nullptr);
    ASSERT_NE(earlyButton, nullptr);
    ASSERT_NE(dynamic_cast<GUI::ToolButton*>(tool.get()), nullptr);
    EXPECT_TRUE(lateButton->IsCheckable());
    EXPECT_FALSE(lateButton->IsChecked());
    EXPECT_TRUE(earlyButton->IsChecked());
    EXPECT_EQ(earlyButton->GetText(), "Go");
    // A caption from the file does not count as set by the program, so a later SetText still has
    // the last word.
    EXPECT_FALSE(earlyButton->IsTextSetByUser());
    EXPECT_EQ(earlyButton->GetPadding(), 6u);
    // The file names one axis. The other is filled in as centred, while a button that was given no
    // alignment prints an empty text.
    EXPECT_EQ(earlyButton->GetTextAlignmentAsString(), "Qt::AlignLeft|Qt::AlignVCenter");
    EXPECT_EQ(lateButton->GetTextAlignmentAsString(), "");

    // A re-style keeps a checked state set by the program, not its textures.
    earlyButton->SetChecked(false);
    // Both calls mark their value as set by the program. The reset drops the texture but keeps the
    // marks: the checked state refuses the later true, and the style's pressed texture is refused
    // as well, so the button ends with no pressed texture. On a button without that mark the same
    // SetPressedTexture call does take effect.
    earlyButton->SetPressedTextureByUser(Make("Pressed", 8, 8));
    earlyButton->ResetToDefaults();
    earlyButton->SetCheckedIfNotCheckedByUser(true);
    EXPECT_FALSE(earlyButton->IsChecked());
    EXPECT_EQ(earlyButton->GetPressedTexture(), nullptr);
    earlyButton->SetPressedTexture(Make("StylePressed", 8, 8));
    EXPECT_EQ(earlyButton->GetPressedTexture(), nullptr);
}

TEST_F(ButtonTest, CaptionsDecodeBytesAndAlignmentKeepsTheOtherAxis)
{
    // The same letter in two encodings: C3 A9 is its UTF-8 form, while a lone E9 is not valid
    // UTF-8 and is read as one Latin-1 character. The length counts characters and not bytes, so
    // both give 1.
    for (const std::string& bytes : {std::string("\xC3\xA9"), std::string("\xE9")}) {
        GUI::Button button;
        button.SetText(bytes);
        EXPECT_EQ(button.GetWideText(), u"\u00E9");
        EXPECT_EQ(button.GetTextLength(), 1u);
    }
    GUI::Button button;
    // An empty caption set by the program is still a choice, so the caption from the file must not
    // replace it.
    button.SetText("");
    EXPECT_TRUE(button.IsTextSetByUser());
    button.SetTextIfNotSetByUser("From file");
    EXPECT_EQ(button.GetText(), "");

    EXPECT_EQ(button.GetTextAlignmentAsString(), "");
    button.SetTextAlignment("Qt::AlignLeft");
    EXPECT_EQ(button.GetTextAlignmentAsString(), "Qt::AlignLeft|Qt::AlignVCenter");
    button.SetTextAlignmentIfNotSetByUser("Qt::AlignRight");
    EXPECT_EQ(button.GetTextAlignmentAsString(), "Qt::AlignLeft|Qt::AlignVCenter");
}

// With padding width on, the padding is added on both sides: 50 + 2 * 10 = 70. With it off, twice
// the padding is just a lower bound: "aaaaa" stays at 50, while "a" is raised from 10 to 20.
TEST_F(ButtonTest, WantedWidthAddsPaddingAndTextureMargins)
{
    struct Case
    {
        const char* caption;
        uint32_t padding;
        bool paddingWidth;
        uint32_t wanted;
    } const cases[] = {
        {"aaaaa", 10, true, 70},
        {"aaaaa", 10, false, 50},
        {"a", 10, false, 20},
        {"aaaaa", 0, true, 50},
    };
    for (const Case& c : cases) {
        GUI::Button button;
        button.SetText(c.caption);
        button.SetPadding(c.padding);
        button.SetPaddingWidth(c.paddingWidth);
        EXPECT_EQ(button.ComputeWantedWidth(1000), c.wanted) << c.caption << " " << c.padding;
    }

    // A huge padding saturates instead of wrapping round.
    GUI::Button huge;
    huge.SetText("aaaaa");
    // This is 2147483654. Doubled in 32 bits it would wrap to 12 and give a button of 62 pixels;
    // the sum must stop at the largest value instead, and ComputeWidth then cuts that to the
    // widget's maximum width.
    huge.SetPadding(std::numeric_limits<uint32_t>::max() / 2 + 7);
    EXPECT_EQ(huge.ComputeWantedWidth(1000), std::numeric_limits<uint32_t>::max());
    huge.ComputeWidth(1000);
    EXPECT_EQ(huge.GetGeometry().width, huge.GetMaximumWidth());

    auto* const nine = new GUI::Tile3x3TextureProperties;
    nine->SetBlockSize(8, 8);
    GUI::Button patched;
    patched.SetDefaultTexture(Make("Nine", 120, 60, nine));
    patched.SetText("aaaa");
    patched.SetPadding(4);
    // The four letters take 40 and the rest is margin. The result is well below the texture's 120
    // pixels: a texture in 3 by 3 tiles can shrink, so its full size is no lower bound.
    EXPECT_EQ(patched.ComputeWantedWidth(1000), 56u);

    GUI::Button single;
    // A plain texture does set a lower bound: the caption needs 20 pixels, the button gets the
    // texture's 100.
    single.SetDefaultTexture(Make("Single", 100, 30));
    single.SetText("aa");
    single.ComputeWidth(1000);
    single.ComputeHeight(1000);
    EXPECT_EQ(single.GetGeometry().width, 100u);
    EXPECT_GE(single.GetGeometry().height, 30u);

    // A tool button takes both sizes from its texture; a caption of this length would otherwise
    // need far more than 24 pixels.
    GUI::ToolButton tool;
    tool.SetDefaultTexture(Make("Tool", 24, 12));
    tool.SetText("a long caption plays no part");
    tool.ComputeWidth(1000);
    tool.ComputeHeight(1000);
    EXPECT_EQ(tool.GetGeometry().width, 24u);
    EXPECT_EQ(tool.GetGeometry().height, 12u);
}

// A button without a caption (a map's marker) is as high as it was made, as
// wide too; a caption wants its line (10 pixels here).
TEST_F(ButtonTest, ACaptionlessButtonKeepsTheSizeItWasGiven)
{
    for (const char* caption : {"", "a"}) {
        GUI::Button button;
        button.SetText(caption);
        button.SetMinimumSize(6, 6);
        button.ComputeWidth(1000);
        button.ComputeHeight(1000);
        // The first character is zero for the empty caption, which selects the minimum size of 6;
        // with "a" the 10 pixel line is larger than the minimum and wins.
        EXPECT_EQ(button.GetGeometry().width, *caption ? 10u : 6u) << "\"" << caption << "\"";
        EXPECT_EQ(button.GetGeometry().height, *caption ? 10u : 6u) << "\"" << caption << "\"";
    }
}

TEST_F(ButtonTest, PressedTextureOnlyWhileEnabledAndCollapsedButtonsHaveNoTextRect)
{
    GUI::Button button;
    GUI::Texture* const normal = Make("Normal", 8, 8);
    GUI::Texture* const pressed = Make("Down", 8, 8);
    button.SetDefaultTexture(normal);
    button.SetPressedTexture(pressed);
    button.Press(0, 0, 0);
    EXPECT_EQ(button.GetCurrentTexture(), pressed);
    // The button is not released first. Being disabled is enough to bring back the default
    // texture, even though no disabled texture was given.
    button.Disable();
    EXPECT_EQ(button.GetCurrentTexture(), normal);

    GUI::Button collapsed;
    collapsed.SetText("Hidden");
    collapsed.SetPosition(10, 10);
    collapsed.SetClampedWidth(100);
    collapsed.SetClampedHeight(30);
    collapsed.SetPadding(5);
    // The caption starts at the position plus the padding, 10 + 5 = 15, while its rectangle keeps
    // the full width of 100.
    collapsed.ComputeHeight(100);
    EXPECT_EQ(collapsed.GetTextRect().width, 100u);
    EXPECT_EQ(collapsed.GetTextRect().y, 15);
    collapsed.SetCollapsed(true);
    // The position, sizes and caption are all still set; the collapsed flag alone empties the
    // rectangle.
    const GUI::WidgetRect none = collapsed.GetTextRect();
    EXPECT_EQ(none.width, 0u);
    EXPECT_EQ(none.height, 0u);
}

// A screen file gives the fill per state but only the normal text colour:
// the caption keeps that colour in every state (on a flat fill the state's
// fill colour would hide it), and a given state text colour wins.
TEST_F(ButtonTest, CaptionsKeepTheirColourOverEveryStatesFill)
{
    GUI::ParsedXML* const parsed = Load(
        "colours.ui",
        "<widget class=\"QPushButton\" name=\"Plain\">"
        "<property name=\"text\"><string>Log in</string></property>"
        "<property name=\"color\"><string>ffe08020</string></property>"
        "<property name=\"hoveredEnabledColor\"><string>fff8c060</string></property>"
        "<property name=\"focusedHoveredColor\"><string>fff8c060</string></property>"
        "<property name=\"pressedColor\"><string>ff904010</string></property>"
        "<property name=\"textColor\"><string>ff000000</string></property></widget>"
        "<widget class=\"QPushButton\" name=\"Styled\">"
        "<property name=\"color\"><string>ff606060</string></property>"
        "<property name=\"pressedColor\"><string>ff303030</string></property>"
        "<property name=\"disabledColor\"><string>ff202020</string></property>"
        "<property name=\"textColor\"><string>ffffffff</string></property>"
        "<property name=\"pressedTextColor\"><string>ffffff00</string></property></widget>"
        "<widget class=\"QPushButton\" name=\"Untinted\">"
        "<property name=\"color\"><string>ff00ff00</string></property>"
        "<property name=\"hoveredEnabledColor\"><string>ff00ffff</string></property></widget>");
    ASSERT_NE(parsed, nullptr);
    std::unique_ptr<GUI::Widget> plain(parsed->LoadWidget("Plain", static_cast<GUI::Container*>(nullptr)));
    std::unique_ptr<GUI::Widget> styled(parsed->LoadWidget("Styled", static_cast<GUI::Container*>(nullptr)));
    std::unique_ptr<GUI::Widget> untinted(parsed->LoadWidget("Untinted", static_cast<GUI::Container*>(nullptr)));
    // The rows below use these pointers without a check, so a widget that failed to load must end
    // the test here.
    ASSERT_TRUE(plain && styled && untinted);
    enum Step { eNormal, eHovered, eFocusedHovered, ePressed, eDisabled };
    // The file's colours are hexadecimal with alpha first, so "ffe08020" is 0xFFE08020. A state
    // without a fill of its own falls back to the normal one: "Styled" gives no hovered colour and
    // keeps 0xFF606060 when hovered.
    const struct
    {
        GUI::Widget* button;
        Step step;
        uint32_t fill, text;
    } rows[] = {
        {plain.get(), eNormal, 0xFFE08020, 0xFF000000},
        {plain.get(), eHovered, 0xFFF8C060, 0xFF000000},
        {plain.get(), eFocusedHovered, 0xFFF8C060, 0xFF000000},
        {plain.get(), ePressed, 0xFF904010, 0xFF000000},
        // Without a disabled colour or texture a frame draws no fill.
        {plain.get(), eDisabled, 0x00000000, 0xFF000000},
        {styled.get(), eHovered, 0xFF606060, 0xFFFFFFFF},
        {styled.get(), ePressed, 0xFF303030, 0xFFFFFF00},
        {styled.get(), eDisabled, 0xFF202020, 0xFFFFFFFF},
        // No text colour of its own: the text follows the fill, as for a
        // caption over a texture the fill colour tints.
        {untinted.get(), eNormal, 0xFF00FF00, 0xFF00FF00},
        {untinted.get(), eHovered, 0xFF00FFFF, 0xFF00FFFF},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message() << row.button->GetName() << " step " << row.step);
        GUI::Widget& button = *row.button;
        // Rows share their widgets, so the state left by the row before is cleared first.
        // Otherwise the disabled row of a button would also still be hovered and pressed.
        button.Enable();
        button.SetHovered(false);
        button.Release(-1, 0, 0);
        button.SetFocused(false);
        switch (row.step) {
        case eNormal:
            break;
        case eFocusedHovered:
            // Focus is added to hover, not used in its place: the case runs on into the next one,
            // so both flags are set for the focused hovered colour.
            button.SetFocused(true);
            [[fallthrough]];
        case eHovered:
            button.SetHovered(true);
            break;
        case ePressed:
            button.SetHovered(true);
            button.Press(1, 1, 0);
            break;
        case eDisabled:
            button.Disable();
            break;
        }
        // The colours are worked out again from the state just set, before they are read.
        button.RefreshColors();
        EXPECT_EQ(button.GetCurrentColor(), row.fill);
        EXPECT_EQ(button.GetTextColor(), row.text);
    }
}

class ButtonLuaTest : public GUITEST::LuaWidgetFixture
{
};

TEST_F(ButtonLuaTest, MethodsTypeTestTheirArguments)
{
    GUI::Button button;
    Expose("button", button);
    // Check sets a to true and SwitchChecked turns it back, so b is false. The button must be made
    // checkable first, or both would be false. The length of 'Ok' is 2.
    Run("button:SetCheckable(true) button:Check() a = button:IsChecked() button:SwitchChecked()"
        " b = button:IsChecked() button:SetText('Ok') t = button:Text() n = button:GetTextLength()");
    EXPECT_TRUE(Global("a").GetBoolean());
    EXPECT_FALSE(Global("b").GetBoolean());
    EXPECT_STREQ(Global("t").GetString(), "Ok");
    EXPECT_EQ(Global("n").GetNumber(), 2);
    // Arguments are tested by type and not converted: a number is refused as a caption although
    // Lua itself would turn it into a string. The refused 'yes' leaves the button checkable, as
    // the last check shows.
    for (const char* bad : {"button:SetCheckable('yes')", "button:SetText(3)", "button:SetFont(1)"})
        EXPECT_NE(Fail(bad).find("bad argument"), std::string::npos) << bad;
    EXPECT_TRUE(button.IsCheckable());
}

} // namespace
