// Check boxes and radio buttons: box and caption rectangles, sizing, and
// the exclusivity of radio buttons under one parent.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "library/dev/src/dpy/CountingRenderer.h"
#include "library/dev/src/gui/CheckBox.h"
#include "library/dev/src/gui/Container.h"
#include "library/dev/src/gui/FixedMetricFont.h"
#include "library/dev/src/gui/TextureHandler.h"
#include "library/dev/src/gui/TextureProperties.h"
#include "library/dev/src/gui/WidgetRegister.h"
#include "library/dev/src/gui/tests/support/ScreenFixture.h"

namespace {

// Ten pixels for each character, so the six letters used below are 60 wide. The font is made once
// and kept, as it serves as the global default font.
GUI::FixedMetricFont* TenPixelBoxFont()
{
    static GUI::FixedMetricFont* const font = new GUI::FixedMetricFont(10.0f, 10.0f, 10.0f, nullptr);
    return font;
}

// Gives each test a registered 16 by 16 texture to use as the box and swaps the default font for
// one with fixed widths. TearDown undoes this in reverse, taking the texture out of the handler
// before deleting it and putting the old font back before the base class cleans up.
class CheckBoxTest : public GUI::Testing::ScreenFixture
{
protected:
    CheckBoxTest() : sheet("sheet")
    {
        sheet.SetWidth(64);
        sheet.SetHeight(64);
    }
    void SetUp() override
    {
        ScreenFixture::SetUp();
        previousFont = GUI::AbstractFont::GetDefaultFont();
        GUI::AbstractFont::SetDefaultFont(TenPixelBoxFont());
        GUI::TextureProperties* const properties = new GUI::BasicTextureProperties;
        properties->SetName("Box");
        properties->SetRectangle(0.0f, 0.0f, 16.0f, 16.0f);
        box = GUI::MakeTexture(&sheet, properties);
        GUI::TextureHandler::PeekInstance()->RegisterInternalTexture(box);
    }
    void TearDown() override
    {
        GUI::TextureHandler::PeekInstance()->UnregisterInternalTexture(box);
        delete box;
        GUI::AbstractFont::SetDefaultFont(previousFont);
        ScreenFixture::TearDown();
    }
    // Sets the rectangle directly, without asking the widget for its wanted size, so heights too
    // small for the box can be tried.
    static void Place(GUI::Widget& widget, int32_t x, int32_t y, uint32_t w, uint32_t h)
    {
        widget.SetPosition(x, y);
        widget.SetClampedWidth(w);
        widget.SetClampedHeight(h);
    }

    DPY::CountingTexture sheet;
    GUI::Texture* box = nullptr;
    GUI::AbstractFont* previousFont = nullptr;
};

TEST_F(CheckBoxTest, BoxAndCaptionRectanglesFollowPaddingSpacingAndSide)
{
    GUI::CheckBox check;
    check.SetDefaultTexture(box);
    check.SetPadding(2);
    check.SetSpacing(4);
    check.SetText("aaaaaa");
    check.ComputeWidth(1000);
    // Box 16, spacing 4, caption 60 and padding 2 on each side make 84. The height of 16 is that
    // of the box, which is taller than the 10 pixel line.
    EXPECT_EQ(check.GetGeometry().width, 84u);
    check.ComputeHeight(1000);
    EXPECT_EQ(check.GetGeometry().height, 16u);

    // The widget is at 10, 20 and 84 wide. On the left the box starts at 10 + 2 = 12, on the right
    // at 10 + 84 - 2 - 16 = 76, and it is centred in height: 20 + (30 - 16) / 2 = 27. The caption
    // gets 84 - 16 - 4 = 64, or 80 when the texture fills the widget. With a height of 10 the
    // offset is (10 - 16) / 2 = -3, giving 17, so the sum has to be signed.
    struct Case
    {
        bool onRight;
        bool full;
        uint32_t h;
        int32_t boxX, boxY;
        uint32_t boxW;
        int32_t textX;
        uint32_t textW;
    } const cases[] = {
        {false, false, 30, 12, 27, 16, 30, 64},
        {true, false, 30, 76, 27, 16, 12, 64},
        {false, true, 30, 12, 20, 84, 14, 80},
        // Taller than the widget: the box overhangs both edges.
        {false, false, 10, 12, 17, 16, 30, 64},
    };
    for (const Case& c : cases) {
        check.SetBoxOnRight(c.onRight);
        check.SetFullTexture(c.full);
        Place(check, 10, 20, 84, c.h);
        const GUI::WidgetRect boxRect = check.GetBoxRect();
        const GUI::WidgetRect textRect = check.GetTextRect();
        EXPECT_EQ(boxRect.x, c.boxX) << c.onRight << c.full << c.h;
        EXPECT_EQ(boxRect.y, c.boxY) << c.onRight << c.full << c.h;
        EXPECT_EQ(boxRect.width, c.boxW) << c.onRight << c.full << c.h;
        EXPECT_EQ(textRect.x, c.textX) << c.onRight << c.full << c.h;
        EXPECT_EQ(textRect.width, c.textW) << c.onRight << c.full << c.h;
    }

    GUI::CheckBox empty;
    empty.SetDefaultTexture(box);
    empty.SetPadding(3);
    empty.SetSpacing(4);
    empty.ComputeWidth(1000);
    empty.ComputeHeight(1000);
    // Without a caption the spacing still counts: 3 + 16 + 4 + 3 = 26.
    EXPECT_EQ(empty.GetGeometry().width, 26u);
    EXPECT_EQ(empty.GetGeometry().height, 16u);
}

TEST_F(CheckBoxTest, ACheckBoxTogglesAndIgnoresTheCheckableProperty)
{
    GUI::CheckBox check;
    int changes = 0;
    check.Connect("changed()", [&changes] { ++changes; });
    check.EmitClick(0);
    EXPECT_TRUE(check.IsChecked());
    check.EmitClick(0);
    EXPECT_FALSE(check.IsChecked());
    EXPECT_EQ(changes, 2);
    // The value from a file or style is ignored, so a check box stays checkable. A direct call to
    // SetCheckable does count, and after it a click no longer toggles.
    check.SetCheckableIfNotCheckedByUser(false);
    EXPECT_TRUE(check.IsCheckable());
    // The caption is laid out to the left, code 1, although no alignment was set and the text form
    // is therefore empty.
    EXPECT_EQ(check.GetCaptionLayout().GetHorizontalAlignment(), 1);
    EXPECT_EQ(check.GetTextAlignmentAsString(), "");
    check.SetCheckable(false);
    check.EmitClick(0);
    EXPECT_FALSE(check.IsChecked());
}

TEST_F(CheckBoxTest, CheckingARadioButtonUnchecksOnlyItsRadioSiblings)
{
    GUI::Container group;
    GUI::Container other;
    auto add = [](GUI::Container& parent, GUI::AbstractButton* button, const char* name) {
        button->SetName(name);
        parent.Insert(button);
        return button;
    };
    GUI::AbstractButton* const a = add(group, new GUI::RadioButton, "A");
    GUI::AbstractButton* const b = add(group, new GUI::RadioButton, "B");
    GUI::AbstractButton* const c = add(group, new GUI::RadioButton, "C");
    // This local is a check box and hides the fixture's texture of the same name. It shares the
    // parent with the radio buttons to show that their rule leaves other kinds of button alone.
    GUI::AbstractButton* const box = add(group, new GUI::CheckBox, "Box");
    GUI::AbstractButton* const elsewhere = add(other, new GUI::RadioButton, "Elsewhere");
    // The starting state is set before any handler is connected, so the event list begins with the
    // click on B.
    box->Check();
    elsewhere->Check();
    a->Check();

    // Each entry names the sender and A's state at that moment, which makes the order visible. C
    // was not checked, so it has nothing to change and sends no entry.
    std::vector<std::string> events;
    for (GUI::AbstractButton* button : {a, b, c})
        button->Connect("changed()", [&events, a](GUI::Widget* w) {
            events.push_back(w->GetName() + (a->IsChecked() ? " A checked" : " A unchecked"));
        });
    b->EmitClick(0);
    EXPECT_TRUE(b->IsChecked());
    EXPECT_FALSE(a->IsChecked());
    EXPECT_FALSE(c->IsChecked());
    // A is unchecked while B emits, before B's later handlers.
    EXPECT_EQ(events, (std::vector<std::string>{"A A unchecked", "B A unchecked"}));
    EXPECT_TRUE(box->IsChecked());
    EXPECT_TRUE(elsewhere->IsChecked());

    events.clear();
    // Unlike a check box, a checked radio button does not toggle off on a click, and it sends no
    // change.
    b->EmitClick(0);
    EXPECT_TRUE(b->IsChecked());
    EXPECT_TRUE(events.empty());
    // A's checked state is the program's now.
    a->SetCheckedIfNotCheckedByUser(true);
    EXPECT_FALSE(a->IsChecked());
    // The program can uncheck a radio button directly, which leaves the group with none checked;
    // no sibling steps in.
    b->Uncheck();
    EXPECT_FALSE(a->IsChecked() || b->IsChecked() || c->IsChecked());

    // Held signals delay the unchecking to the release.
    c->Check();
    b->BeginChanges();
    // The siblings are unchecked by B's change signal and not by the call itself, so until
    // EndChanges both B and C are checked.
    b->Check();
    EXPECT_TRUE(c->IsChecked());
    b->EndChanges();
    EXPECT_FALSE(c->IsChecked());
    EXPECT_TRUE(b->IsChecked());
}

TEST_F(CheckBoxTest, ScreenFilesGiveTheBoxProperties)
{
    // The file turns checkable off before it asks for checked. A radio button ignores the first,
    // which is why the second still works; on a push button it would be dropped.
    GUI::ParsedXML* const parsed = Load(
        "boxes.ui",
        "<widget class=\"QRadioButton\" name=\"Radio\">"
        "<property name=\"spacing\"><number>7</number></property>"
        "<property name=\"boxOnRight\"><bool>true</bool></property>"
        "<property name=\"checkable\"><bool>false</bool></property>"
        "<property name=\"checked\"><bool>true</bool></property></widget>");
    ASSERT_NE(parsed, nullptr);
    std::unique_ptr<GUI::Widget> widget(parsed->LoadWidget("Radio", static_cast<GUI::Container*>(nullptr)));
    auto* const radio = dynamic_cast<GUI::RadioButton*>(widget.get());
    ASSERT_NE(radio, nullptr);
    EXPECT_EQ(radio->GetSpacing(), 7);
    EXPECT_TRUE(radio->GetBoxOnRight());
    EXPECT_TRUE(radio->IsCheckable());
    EXPECT_TRUE(radio->IsChecked());
    EXPECT_STREQ(radio->GetLuaClassName(), "RadioButton");
}

} // namespace

namespace {

// Registration has to run before the register is read. The abstract base is known as an ancestor
// but is not itself registered, so IsA answers for its name while IsRegistered says no. The label
// is in the register too, but outside the button family.
TEST_F(CheckBoxTest, StartUpRegistersTheButtonFamilyUnderItsBases)
{
    GUI::RegisterWidgetClasses();
    const GUI::WidgetRegister& classes = *GUI::WidgetRegister::PeekInstance();
    for (const char* name : {"QLabel", "QPushButton", "QToolButton", "QCheckBox", "QRadioButton"})
        EXPECT_TRUE(classes.IsRegistered(name)) << name;
    EXPECT_FALSE(classes.IsRegistered("GUI::AbstractButton"));
    EXPECT_TRUE(classes.IsA("QRadioButton", "QCheckBox"));
    EXPECT_TRUE(classes.IsA("QCheckBox", "GUI::AbstractButton"));
    EXPECT_TRUE(classes.IsA("QToolButton", "GUI::AbstractButton"));
    EXPECT_FALSE(classes.IsA("QLabel", "GUI::AbstractButton"));
}

} // namespace
