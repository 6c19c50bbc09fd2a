// The spin box: its parts from the file, text and value kept in step both
// ways, the arrow buttons, re-styles, the factory's failure and Lua.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <lua.hpp>

#include "library/dev/src/gui/LayoutBox.h"
#include "library/dev/src/gui/LineEdit.h"
#include "library/dev/src/gui/Slider.h"
#include "library/dev/src/gui/SpinBox.h"
#include "library/dev/src/gui/WidgetRegister.h"
#include "platform/luaplus/LuaState.h"
#include "library/dev/src/gui/tests/support/ScreenFixture.h"
#include "library/dev/src/testsupport/LogCapture.h"
#include "platform/winconst/WinConstants.h"

namespace {

// Builds spin boxes from the screen file text below and checks that the slider, which holds the
// value, and the line edit, which shows it, stay in step. Changes run both ways: new text is
// parsed, snapped and clamped by the slider and written back in its format, while a new slider
// value rewrites the text. SetUp parses the text afresh for each test, Make creates a box by name,
// and the boxes live until TearDown. The five boxes differ in what they spell out, down to Bare,
// which names no parts at all.
const char* const kSpinBoxScreen =
    "<widget class=\"QSpinBox\" name=\"Count\">"
    "<spinboxslider>"
    "<property name=\"minimum\"><number>0</number></property>"
    "<property name=\"maximum\"><number>10</number></property>"
    "<property name=\"singleStep\"><number>1</number></property>"
    "<property name=\"value\"><number>3</number></property>"
    "</spinboxslider><spinboxlineedit/></widget>"
    "<widget class=\"QDoubleSpinBox\" name=\"Ratio\">"
    "<spinboxslider>"
    "<property name=\"maximum\"><number>10</number></property>"
    "<property name=\"value\"><number>3</number></property>"
    "<property name=\"format\"><string>%.1f</string></property>"
    "</spinboxslider><spinboxlineedit/></widget>"
    "<widget class=\"QSpinBox\" name=\"Wide\">"
    "<spinboxslider><property name=\"value\"><number>1</number></property></spinboxslider>"
    "<spinboxlineedit/></widget>"
    "<widget class=\"QSpinBox\" name=\"Arrows\">"
    "<spinboxslider>"
    "<property name=\"maximum\"><number>100</number></property>"
    "<property name=\"value\"><number>99</number></property>"
    "<property name=\"wrapping\"><bool>true</bool></property>"
    "<property name=\"sliderIncrButton\"><widget class=\"QToolButton\" name=\"Up\"/></property>"
    "<property name=\"sliderDecrButton\"><widget class=\"QToolButton\" name=\"Down\"/></property>"
    "</spinboxslider><spinboxlineedit/></widget>"
    "<widget class=\"QSpinBox\" name=\"Bare\"/>";

// Keeps the parsed document and the widgets made from it. The tests work with plain pointers into
// those widgets and own none of them.
class SpinBoxTest : public GUI::Testing::ScreenFixture
{
protected:
    void SetUp() override
    {
        ScreenFixture::SetUp();
        parsed = Load("spin.ui", kSpinBoxScreen);
        // A fatal failure in SetUp makes the test framework skip the test body, so the tests can
        // use the document without checking it again.
        ASSERT_NE(parsed, nullptr);
    }
    void TearDown() override
    {
        // Left to the destructor, the widgets would die only after the base class had torn down
        // the screen, so they are released here first.
        made.clear();
        ScreenFixture::TearDown();
    }
    // The widget is stored before the cast, so it is freed even when it turns out not to be a spin
    // box and the caller gets null.
    GUI::SpinBox* Make(const char* name)
    {
        GUI::Widget* const widget = parsed->CreateWidget(parsed->FindWidgetElement(name), nullptr);
        made.emplace_back(widget);
        return dynamic_cast<GUI::SpinBox*>(widget);
    }
    // Sends a character event, the kind that inserts text; cursor keys go in as key events with a
    // key code instead.
    static void Type(GUI::LineEdit& edit, char16_t unit)
    {
        edit.ProcessInputEvent(unit, 1, IPT::KeyboardDevice_ABC::eCharacter);
    }

    GUI::ParsedXML* parsed = nullptr;
    std::vector<std::unique_ptr<GUI::Widget>> made;
};

TEST_F(SpinBoxTest, ThePartsComeFromTheChildElementsAndShowTheValue)
{
    for (const char* className : {"QSpinBox", "QDoubleSpinBox"})
        EXPECT_NE(GUI::WidgetRegister::PeekInstance()->FindWidgetFactory(className), nullptr) << className;
    GUI::SpinBox* const spin = Make("Count");
    ASSERT_NE(spin, nullptr);
    GUI::Slider* const slider = spin->GetSlider();
    GUI::LineEdit* const edit = spin->GetLineEdit();
    ASSERT_NE(slider, nullptr);
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(slider->GetMaxValue(), 10.0f);
    EXPECT_EQ(edit->GetEditText(), "3");
    EXPECT_EQ(edit->GetTextAlignmentAsString().find("AlignRight") != std::string::npos, true)
        << edit->GetTextAlignmentAsString();
    // The slider's own default is three steps per wheel unit; inside a spin box the factory sets
    // one step in the opposite direction.
    EXPECT_EQ(slider->GetWheelFactor(), -1.0f);
    // The box takes over the stretch a vertical slider has by default, 0 across and 1 down, and
    // the slider's own stretch is then 1 both ways.
    EXPECT_EQ(spin->GetHStretch(), 0u) << "the vertical slider's stretch";
    EXPECT_EQ(spin->GetVStretch(), 1u);
    EXPECT_EQ(slider->GetHStretch(), 1u);
    EXPECT_EQ(slider->GetVStretch(), 1u);
    ASSERT_EQ(spin->GetNumberOfChildren(), 2u);
    // The slider is a child, but it has no layout item, so the row does not give it a place.
    EXPECT_EQ(spin->GetChildren()->at(0), slider) << "first, outside the layout";
    EXPECT_EQ(slider->GetLayoutItem(), nullptr);
    EXPECT_EQ(spin->GetChildren()->at(1), edit);
    EXPECT_NE(dynamic_cast<GUI::LayoutHBox*>(spin->GetLayout()), nullptr);

    GUI::SpinBox* const ratio = Make("Ratio");
    ASSERT_NE(ratio, nullptr);
    EXPECT_EQ(ratio->GetLineEdit()->GetEditText(), "3.0");

    // With no child elements in the file both parts are still created, with the slider's defaults,
    // so the text is 0 and there are no arrow buttons.
    GUI::SpinBox* const bare = Make("Bare");
    ASSERT_NE(bare, nullptr);
    ASSERT_NE(bare->GetLineEdit(), nullptr);
    EXPECT_EQ(bare->GetLineEdit()->GetEditText(), "0");
    EXPECT_EQ(bare->GetSlider()->GetIncrementButton(), nullptr);
    EXPECT_EQ(bare->GetNumberOfChildren(), 2u);
}

TEST_F(SpinBoxTest, EditTextsSetTheValueAndComeBackFormatted)
{
    GUI::SpinBox* const spin = Make("Count");
    ASSERT_NE(spin, nullptr);
    GUI::LineEdit& edit = *spin->GetLineEdit();
    const struct
    {
        const char* text;
        float value;
        const char* shown;
    } cases[] = {{"7", 7, "7"}, {"12", 10, "10"}, {"2.6", 3, "3"}, {"", 0, "0"}};
    for (const auto& c : cases) {
        // Setting the text is enough: the edit's change reaches the slider, and the slider's
        // result comes back as text, with no further call. For 12 the maximum of 10 decides both.
        edit.SetEditText(c.text);
        EXPECT_EQ(spin->GetSlider()->GetValue(), c.value) << c.text;
        EXPECT_EQ(edit.GetEditText(), c.shown) << c.text;
    }
    spin->GetSlider()->SetValue(4.0f);
    EXPECT_EQ(edit.GetEditText(), "4") << "a value change rewrites the text";

    // This box sets no maximum, so the default of 100 leaves room for 15; in the Count box it
    // would be clamped to 10.
    GUI::SpinBox* const wide = Make("Wide");
    ASSERT_NE(wide, nullptr);
    GUI::LineEdit& typed = *wide->GetLineEdit();
    ASSERT_TRUE(typed.SetInputState(true));
    // Moves the cursor behind the 1, so that the typed 5 is appended and makes 15.
    typed.ProcessInputEvent(WIN::VK_RIGHT, 1, IPT::KeyboardDevice_ABC::eKey);
    Type(typed, u'5');
    EXPECT_EQ(typed.GetEditText(), "15");
    EXPECT_EQ(wide->GetSlider()->GetValue(), 15.0f) << "read back at every keystroke";
    // Opened only now, so that it holds nothing but the effect of the x. The text 15x is no
    // number, so the value stays at 15, the text is rewritten from it, and the error is logged
    // once although the text changes twice.
    TST::LogCapture capture;
    Type(typed, u'x');
    EXPECT_EQ(typed.GetEditText(), "15");
    EXPECT_EQ(wide->GetSlider()->GetValue(), 15.0f);
    int errors = 0;
    for (const TST::LogEntry& entry : capture.Entries())
        if (entry.message.rfind("boost::bad_lexical_cast: ", 0) == 0 && entry.logger == "Quarrow.GUI")
            ++errors;
    EXPECT_EQ(errors, 1) << capture.Dump();
}

TEST_F(SpinBoxTest, ArrowsLeaveTextModeBeforeTheyStepAndWrap)
{
    GUI::SpinBox* const spin = Make("Arrows");
    ASSERT_NE(spin, nullptr);
    GUI::Slider& slider = *spin->GetSlider();
    GUI::LineEdit& edit = *spin->GetLineEdit();
    ASSERT_NE(slider.GetIncrementButton(), nullptr);
    ASSERT_NE(slider.GetDecrementButton(), nullptr);
    // The order of children is fixed: slider, edit, increment button, decrement button. The layout
    // differs from it, with the edit and a column of the two buttons making up the row.
    const std::vector<GUI::Widget*> expected = {&slider, &edit, slider.GetIncrementButton(),
                                                slider.GetDecrementButton()};
    EXPECT_EQ(*spin->GetChildren(), expected);
    auto* const row = dynamic_cast<GUI::LayoutHBox*>(spin->GetLayout());
    ASSERT_NE(row, nullptr);
    ASSERT_EQ(row->GetSize(), 2u);
    auto* const column = dynamic_cast<GUI::LayoutVBox*>(row->GetItem(1));
    ASSERT_NE(column, nullptr);
    EXPECT_EQ(column->GetHorizontalAlignment(), 2);
    EXPECT_EQ(column->GetVerticalAlignment(), 2);
    EXPECT_EQ(column->GetSize(), 2u);

    std::vector<std::string> events;
    // Both handlers write to one list, so the list shows the order in which the two parts emit.
    edit.Connect("changed()", [&] { events.push_back("changed at " + edit.GetEditText()); });
    slider.Connect("changed()", [&] { events.push_back("value " + std::to_string(int(slider.GetValue()))); });
    ASSERT_TRUE(edit.SetInputState(true));
    edit.SetEditText("100");
    EXPECT_EQ(slider.GetValue(), 100.0f);
    // Typing 100 already produced events, which are dropped so that only those of the press
    // remain.
    events.clear();
    slider.GetIncrementButton()->Press(1, 1, 0);
    // Leaving text mode emits the edit's change while the text is still 100. That equals the
    // slider's value, so no value event comes in between, and the step then wraps from 100 to 0.
    const std::vector<std::string> order = {"changed at 100", "value 0"};
    EXPECT_EQ(events, order) << "text mode ends before the step; at the maximum the step wraps";
    // The arrow does not take the focus away from the edit.
    EXPECT_TRUE(edit.IsFocused());
    EXPECT_EQ(edit.GetEditText(), "0");
    slider.GetDecrementButton()->Press(1, 1, 0);
    EXPECT_EQ(slider.GetValue(), 100.0f);
}

TEST_F(SpinBoxTest, ARestyleRereadsTheSliderButNotTheFactorysSettings)
{
    GUI::SpinBox* const spin = Make("Count");
    ASSERT_NE(spin, nullptr);
    GUI::Slider& slider = *spin->GetSlider();
    // A step set by code is marked as such and outlasts the restyle, even though the file gives a
    // step of 1.
    slider.SetStep(2.0f);
    spin->Restyle();
    EXPECT_EQ(slider.GetMaxValue(), 10.0f) << "the file's range comes back";
    EXPECT_EQ(slider.GetSingleStep(), 2.0f) << "set by code, kept";
    // The restyle goes back to the slider's default of 3; the -1 came from the factory, which does
    // not run again.
    EXPECT_EQ(slider.GetWheelFactor(), 3.0f);
}

TEST_F(SpinBoxTest, APartDeletedFirstIsForgotten)
{
    GUI::SpinBox* const spin = Make("Arrows");
    ASSERT_NE(spin, nullptr);
    GUI::Slider& slider = *spin->GetSlider();
    // Fetched while the slider still exists, because the button is used after the slider has been
    // deleted.
    GUI::ToolButton* const up = slider.GetIncrementButton();
    // The box must drop its pointer when a part dies, or it would later reach freed memory. From
    // then on the line edit reads as null and the text as empty, while the slider still goes from
    // 99 to 100.
    delete spin->GetLineEdit();
    EXPECT_EQ(spin->GetLineEdit(), nullptr);
    EXPECT_EQ(spin->GetText(), "");
    up->Press(1, 1, 0);
    EXPECT_EQ(slider.GetValue(), 100.0f) << "the arrow still steps";
    delete &slider;
    EXPECT_EQ(spin->GetSlider(), nullptr);
    up->Release(0, 1, 1);
    // There is no slider left to step and no value to compare; the check is that the press runs
    // through without either deleted part.
    up->Press(1, 1, 0);
}

TEST_F(SpinBoxTest, NoSliderFailsAndLuaReachesTheParts)
{
    {
        TST::LogCapture capture;
        GUI::SpinBoxFactory* const factory = GUI::SpinBoxFactory::Instance();
        // The slider argument is null. Both new widgets are handed over with no pointer kept here,
        // and the call returns null and logs an error with the document.
        EXPECT_EQ(factory->Create(new GUI::SpinBox, parsed, nullptr, nullptr, new GUI::LineEdit), nullptr);
        EXPECT_TRUE(capture.Contains("SpinBoxFactory::Create FAILED (NULL slider); xml= ", "ERROR", "Quarrow.GUI"))
            << capture.Dump();
    }
    GUI::SpinBox* const spin = Make("Count");
    ASSERT_NE(spin, nullptr);
    // A box built directly, not by the factory, has no parts, so Lua gets an empty text and nil
    // from it.
    GUI::SpinBox empty;
    LuaPlus::LuaState* const state = LuaPlus::LuaState::Create(true);
    state->GetGlobals().SetObject("spin", spin->GetLuaObject(state));
    state->GetGlobals().SetObject("empty", empty.GetLuaObject(state));
    lua_State* const L = state->GetCState();
    // Setting the value through the slider's Lua object also updates the edit, so both ways of
    // reading the text give 8.
    const char* const chunk = "spin:GetSlider():SetValue(8) t = spin:GetText() e = spin:GetLineEdit():GetEditText()"
                              " n = empty:GetText() s = empty:GetSlider()";
    // The chunk runs only if it compiled; in either failure the message is on top of the stack and
    // is printed.
    ASSERT_EQ(luaL_loadstring(L, chunk) || lua_pcall(L, 0, 0, 0), 0) << lua_tostring(L, -1);
    EXPECT_STREQ(state->GetGlobal("t").GetString(), "8");
    EXPECT_STREQ(state->GetGlobal("e").GetString(), "8");
    EXPECT_STREQ(state->GetGlobal("n").GetString(), "");
    EXPECT_TRUE(state->GetGlobal("s").IsNil());
    // The Lua state goes first, while the two boxes its globals refer to are still alive.
    LuaPlus::LuaState::Destroy(state);
}

} // namespace
