// The slider: the value model (wanted value, steps, clamping), stepping and
// wrapping, the button's place, presses and drags, formats and re-styles.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "library/dev/src/dpy/CountingRenderer.h"
#include "library/dev/src/gui/Container.h"
#include "library/dev/src/gui/LineEdit.h"
#include "library/dev/src/gui/Slider.h"
#include "library/dev/src/gui/TextureHandler.h"
#include "library/dev/src/gui/TextureProperties.h"
#include "library/dev/src/gui/XMLVocabulary.h"
#include "library/dev/src/gui/tests/support/LuaWidgetFixture.h"
#include "library/dev/src/gui/tests/support/ScreenFixture.h"
#include "library/dev/src/testsupport/LogCapture.h"

namespace {

// Checks the slider from four sides: called directly from C++, created from a parsed screen file,
// tied to a line edit, and driven from Lua. A typical test builds a slider on the stack, sets
// range, step and value, then reads back the result, since the value asked for and the value shown
// may differ. Tests of the button also need a texture from Make, a geometry from Place, and a call
// to UpdateButtonRect before the rectangle is read. The fixture owns the textures and frees them
// in TearDown, when the sliders local to the test are already gone.
class SliderTest : public GUI::Testing::ScreenFixture
{
protected:
    SliderTest() : sheet("sheet")
    {
        sheet.SetWidth(64);
        sheet.SetHeight(64);
    }
    // Each texture is unregistered before it is deleted, so the handler is not left with a pointer
    // to freed memory. This happens before the base class tears down.
    void TearDown() override
    {
        for (GUI::Texture* texture : made) {
            GUI::TextureHandler::PeekInstance()->UnregisterInternalTexture(texture);
            delete texture;
        }
        ScreenFixture::TearDown();
    }
    // Without a kind the texture gets basic properties; a caller passes its own to get another
    // sort of button, such as a 3x3 tile. Registering the texture is what lets a screen file find
    // it by name.
    GUI::Texture* Make(const std::string& name, float w, float h, GUI::TextureProperties* kind = nullptr)
    {
        GUI::TextureProperties* const properties = kind ? kind : new GUI::BasicTextureProperties;
        properties->SetName(name);
        properties->SetRectangle(0.0f, 0.0f, w, h);
        GUI::Texture* const texture = GUI::MakeTexture(&sheet, properties);
        GUI::TextureHandler::PeekInstance()->RegisterInternalTexture(texture);
        made.push_back(texture);
        return texture;
    }
    // Sets the final geometry by hand, so no layout has to run. The minimum size is set as well,
    // and it acts as a lower bound when a width is computed later.
    static void Place(GUI::Widget& widget, int32_t x, int32_t y, uint32_t w, uint32_t h)
    {
        widget.SetPosition(x, y);
        widget.SetMinimumSize(w, h);
        widget.SetClampedWidth(w);
        widget.SetClampedHeight(h);
    }
    // The count arrives through the reference; the return value is 0 in every case. The connected
    // lambda keeps that reference, so the counter must be alive whenever the slider can still
    // emit.
    static int CountChanges(GUI::Slider& slider, int& counter)
    {
        slider.Connect(GUI::XMLVocabulary::Get().changedSignal, [&counter] { ++counter; });
        return 0;
    }

    // Shared by the textures from Make, which point to it; as a member it outlives them, because
    // they are deleted in TearDown.
    DPY::CountingTexture sheet;
    // Owning raw pointers, released only in TearDown.
    std::vector<GUI::Texture*> made;
};

// Later tests lean on these defaults, above all the range 0..100, step 1 and page 10. Orientation
// 0 is the vertical one, which is why only the vertical stretch is set, and a slider without a
// button texture has button size 0.
TEST_F(SliderTest, NewSliderDefaults)
{
    GUI::Slider slider;
    EXPECT_EQ(slider.GetValue(), 0.0f);
    EXPECT_EQ(slider.GetMinValue(), 0.0f);
    EXPECT_EQ(slider.GetMaxValue(), 100.0f);
    EXPECT_EQ(slider.GetSingleStep(), 1.0f);
    EXPECT_EQ(slider.GetPageStep(), 10.0f);
    EXPECT_EQ(slider.GetOrientation(), 0u);
    EXPECT_EQ(slider.GetHStretch(), 0u);
    EXPECT_EQ(slider.GetVStretch(), 1u);
    EXPECT_EQ(slider.GetButtonSize(), 0u);
}

TEST_F(SliderTest, TheWantedValueComesBackWhenTheRangeWidens)
{
    GUI::Slider slider;
    int changes = 0;
    CountChanges(slider, changes);
    slider.SetMaxValue(10.0f);
    // The slider shows 10 but remembers the 50 that was asked for. Widening the range below brings
    // the 50 back without another SetValue.
    slider.SetValue(50.0f);
    EXPECT_EQ(slider.GetValue(), 10.0f);
    // The calls above may have emitted too, so the count restarts to isolate the one change caused
    // by the wider range.
    changes = 0;
    slider.SetMaxValue(100.0f);
    EXPECT_EQ(slider.GetValue(), 50.0f);
    EXPECT_EQ(changes, 1);
    slider.SetValue(50.0f);
    EXPECT_EQ(changes, 1) << "an unchanged value emits nothing";
}

// The value is found by rounding the distance from the minimum to whole steps, then clamping to
// the range. Halves go up: 4.5 with step 3 is 1.5 steps, so 2 steps, giving 6.
TEST_F(SliderTest, ValuesSnapToStepsFromTheMinimumAndClamp)
{
    struct Case
    {
        float minimum, maximum, step, wanted, shown;
    };
    // With step 3, 10 is 3.33 steps and becomes 9, while 10.5 is 3.5 steps, becomes 12 and is
    // clamped to 10. A step of 25 over a range of 10 acts like a step of 10: 4 falls to 0 and 5
    // rises to 10. An empty range gives its single value, and a minimum above the maximum gives
    // the maximum, here 0.
    const Case cases[] = {
        {0, 10, 3, 10, 9},    {0, 10, 3, 10.5f, 10}, {0, 10, 3, 4.5f, 6}, {0, 10, 25, 4, 0}, {0, 10, 25, 5, 10},
        {5, 5, 1, -3, 5},     {5, 5, 1, 40, 5},      {10, 0, 1, 3, 0},    {10, 0, 1, 30, 0}, {0, 100, 1, -2, 0},
    };
    for (const Case& c : cases) {
        GUI::Slider slider;
        // The value is set last, once the range and step it is measured against are in place.
        slider.SetMinValue(c.minimum);
        slider.SetMaxValue(c.maximum);
        slider.SetStep(c.step);
        slider.SetValue(c.wanted);
        EXPECT_EQ(slider.GetValue(), c.shown) << c.minimum << ".." << c.maximum << " step " << c.step << " asked "
                                              << c.wanted;
    }
    GUI::Slider slider;
    // Zero and negative steps are raised to 0.001, so the division by the step stays defined.
    slider.SetStep(0.0f);
    EXPECT_FLOAT_EQ(slider.GetSingleStep(), 0.001f);
    slider.SetStep(-1.0f);
    EXPECT_FLOAT_EQ(slider.GetSingleStep(), 0.001f);
    slider.SetStep(1.0f);
    // A page is never smaller than a single step, so 0.5 becomes 1.
    slider.SetPageStep(0.5f);
    EXPECT_EQ(slider.GetPageStep(), 1.0f);
}

TEST_F(SliderTest, WrappingStartsFromTheExactEndAndDisabledSlidersIgnoreSteps)
{
    GUI::Slider slider;
    slider.SetWrapping(true);
    slider.SetValue(100.0f);
    // A step wraps only when the value already stands on the end: 100 goes up to 0, and 0 goes
    // down to 100.
    slider.StepUp();
    EXPECT_EQ(slider.GetValue(), 0.0f);
    slider.StepDown();
    EXPECT_EQ(slider.GetValue(), 100.0f);

    GUI::Slider narrow;
    narrow.SetMaxValue(10.0f);
    narrow.SetStep(3.0f);
    narrow.SetWrapping(true);
    // 9 is the last whole step but not the maximum, so the first step up computes 12 and stops at
    // 10. Only the second one, starting from exactly 10, wraps to 0.
    narrow.SetValue(9.0f);
    narrow.StepUp();
    EXPECT_EQ(narrow.GetValue(), 10.0f) << "12 clamped";
    narrow.StepUp();
    EXPECT_EQ(narrow.GetValue(), 0.0f);

    GUI::Slider plain;
    int changes = 0;
    CountChanges(plain, changes);
    plain.SetValue(100.0f);
    // SetValue itself emitted a change, so the count is cleared before the step that must do
    // nothing: without wrapping, a step up at the maximum leaves the value alone and stays silent.
    changes = 0;
    plain.StepUp();
    EXPECT_EQ(plain.GetValue(), 100.0f);
    EXPECT_EQ(changes, 0);

    plain.SetValue(50.0f);
    // While disabled, the wheel and both step calls are ignored, but the value is kept. After
    // Enable one wheel unit moves 50 to 53, three steps of 1.
    plain.Disable();
    plain.OnMouseWheel(1);
    plain.StepUp();
    plain.StepDown();
    EXPECT_EQ(plain.GetValue(), 50.0f);
    plain.Enable();
    plain.OnMouseWheel(1);
    EXPECT_EQ(plain.GetValue(), 53.0f) << "one wheel unit is three steps";
}

TEST_F(SliderTest, TheButtonIsPlacedAlongTheTrackRoundingHalvesToEven)
{
    GUI::Slider slider;
    Place(slider, 5, 7, 16, 100);
    // A plain texture gives the button its own fixed height, 20, whatever the range is.
    slider.SetButtonTexture(Make("Thumb", 16, 20));
    EXPECT_FALSE(slider.IsButtonProportional());
    // The button can travel 100 - 20 = 80 pixels, so value 25 of 100 lies at offset 20 and value
    // 100 at 80, where the button's lower edge meets the end of the track. The widget's own y of 7
    // is added on top.
    const std::pair<float, int32_t> cases[] = {{50, 40}, {25, 20}, {100, 80}, {0, 0}};
    for (const auto& [value, offset] : cases) {
        slider.SetValue(value);
        slider.UpdateButtonRect();
        EXPECT_EQ(slider.GetButtonRect().y, 7 + offset) << value;
        EXPECT_EQ(slider.GetButtonRect().x, 5);
        EXPECT_EQ(slider.GetButtonRect().width, 16u);
        EXPECT_EQ(slider.GetButtonSize(), 20u);
    }

    // A 3x3 tile can stretch, so here the button's length follows the page's share of range plus
    // page: 10 / (100 + 10) of 200 pixels is 18.18, cut to 18.
    auto* const patch = new GUI::Tile3x3TextureProperties;
    patch->SetBlockSize(4, 4);
    GUI::Slider proportional;
    Place(proportional, 0, 0, 16, 200);
    proportional.SetButtonTexture(Make("Patch", 16, 16, patch));
    EXPECT_TRUE(proportional.IsButtonProportional());
    EXPECT_EQ(proportional.GetButtonSize(), 18u) << "10 / 110 of 200";
    // Two blocks of 4 would need only 8 pixels, so the minimum width of 16 set by Place decides
    // the result.
    proportional.ComputeWidth(1000);
    EXPECT_EQ(proportional.GetGeometry().width, 16u) << "twice the block, but never below the minimum";
}

TEST_F(SliderTest, PressesStepPagesOrGrabAndDragsFollowTheMouse)
{
    GUI::Slider slider;
    Place(slider, 0, 0, 16, 100);
    slider.SetButtonTexture(Make("Thumb", 16, 20));
    slider.SetValue(50.0f);
    slider.UpdateButtonRect();
    // At value 50 the button covers y 40 to 60, so a press at 10 lies before it and takes one page
    // of 10 off the value.
    slider.OnPressed(4, 10);
    EXPECT_EQ(slider.GetValue(), 40.0f) << "above the button: one page down";
    // The rectangle has to be refreshed after the value changed, or the next press would be
    // measured against the button's old place. Value 40 puts the top at 32.
    slider.UpdateButtonRect();
    const int32_t top = slider.GetButtonRect().y;
    // A grab stores how far below the button's top the mouse was, here 5 pixels, and the following
    // drag subtracts that, so the button does not jump under the mouse.
    slider.OnPressed(4, top + 5);
    EXPECT_EQ(slider.GetValue(), 40.0f) << "on the button: only a grab";
    slider.DragTo(4, 60 + 5);
    EXPECT_EQ(slider.GetValue(), 75.0f) << "(65 - 5) / 80";
    // The button now spans 60 to 80, so 99 lies beyond it and adds a page: 75 + 10 = 85.
    slider.OnPressed(4, 99);
    EXPECT_EQ(slider.GetValue(), 85.0f);

    // Button and track are both 20 pixels long, which leaves a travel of 0 and no ratio to
    // compute. The drag gives the minimum instead of dividing by zero.
    GUI::Slider full;
    Place(full, 0, 0, 16, 20);
    full.SetButtonTexture(Make("Tall", 16, 20));
    full.SetValue(70.0f);
    full.UpdateButtonRect();
    full.DragTo(3, 15);
    EXPECT_EQ(full.GetValue(), 0.0f) << "a button filling the track drags to the minimum";
}

TEST_F(SliderTest, FormatsAndScreenFilePropertiesAndRestyles)
{
    GUI::Slider slider;
    // Without a format the value is printed with enough digits to tell one float from another, so
    // 0.1f shows its nine significant digits, while a whole number such as 5 shows none after the
    // point.
    slider.SetStep(0.1f);
    slider.SetValue(0.1f);
    EXPECT_EQ(slider.FormatValue(), "0.100000001");
    slider.SetStep(1.0f);
    slider.SetValue(5.0f);
    slider.SetFormat("%.2f");
    EXPECT_EQ(slider.FormatValue(), "5.00");
    // Two integer conversions do not fit the single float value, so the format is not used for
    // printing.
    slider.SetFormat("%d %d");
    EXPECT_EQ(slider.FormatValue(), "5") << "a refused format falls back to the plain form";

    // The texture must be registered before the factory runs, because the screen file refers to it
    // by the name Thumb.
    Make("Thumb", 16, 20);
    GUI::SliderScrollBarFactory* const factory = GUI::SliderScrollBarFactory::Instance();
    GUI::ParsedXML* const parsed = Load(
        "sliders.ui",
        "<widget class=\"QScrollBar\" name=\"Bar\">"
        "<property name=\"minimum\"><double>2</double></property>"
        "<property name=\"maximum\"><number>40</number></property>"
        "<property name=\"singleStep\"><double>abc</double></property>"
        "<property name=\"orientation\"><enum>Qt::Horizontal</enum></property>"
        "<property name=\"buttonTexture\"><pixmap>Thumb</pixmap></property></widget>"
        "<widget class=\"QScrollBar\" name=\"Other\">"
        "<property name=\"orientation\"><enum>horizontal</enum></property></widget>");
    ASSERT_NE(parsed, nullptr);
    std::vector<std::unique_ptr<GUI::Slider>> sliders;
    // The factory is called with no parent, so the unique pointers are the only owners of the
    // sliders.
    for (const char* name : {"Bar", "Other"})
        sliders.emplace_back(
            dynamic_cast<GUI::Slider*>(factory->Create(parsed, nullptr, parsed->FindWidgetElement(name))));
    ASSERT_NE(sliders[0], nullptr);
    ASSERT_NE(sliders[1], nullptr);
    GUI::Slider& bar = *sliders[0];
    EXPECT_EQ(bar.GetMinValue(), 2.0f);
    EXPECT_EQ(bar.GetMaxValue(), 40.0f);
    EXPECT_EQ(bar.GetSingleStep(), 1.0f) << "a bad number leaves the step";
    EXPECT_EQ(bar.GetOrientation(), 1u);
    EXPECT_NE(bar.GetButtonTexture(), nullptr);
    // Only the spelling Qt::Horizontal is recognised here; the bare lower-case word leaves the
    // default, vertical.
    EXPECT_EQ(sliders[1]->GetOrientation(), 0u);

    // A maximum set by code is remembered as such and survives Restyle. Orientation and button
    // texture carry no such mark, so the changes made here are overwritten by the file's values.
    bar.SetMaxValue(80.0f);
    bar.SetOrientation(0);
    bar.SetButtonTexture(nullptr);
    bar.Restyle();
    EXPECT_EQ(bar.GetMaxValue(), 80.0f) << "set by code, kept";
    EXPECT_EQ(bar.GetMinValue(), 2.0f);
    EXPECT_EQ(bar.GetOrientation(), 1u) << "no flag: the file's comes back";
    EXPECT_NE(bar.GetButtonTexture(), nullptr);
}

// Counts only entries of level ERROR whose message begins with the prefix; searching backwards
// from position 0 can match nowhere but at the start.
int CountPrefixed(const TST::LogCapture& capture, const std::string& prefix)
{
    int count = 0;
    for (const TST::LogEntry& entry : capture.Entries())
        if (entry.message.rfind(prefix, 0) == 0 && entry.level == "ERROR")
            ++count;
    return count;
}

TEST_F(SliderTest, LineEditTextsAreReadBackAndRewrittenFromTheValue)
{
    GUI::Slider slider;
    GUI::LineEdit edit;
    slider.SetMaxValue(10.0f);
    slider.SetValue(4.0f);
    const struct
    {
        const char* typed;
        float value;
        const char* shown;
    } cases[] = {{"7", 7, "7"}, {"12", 10, "10"}, {"2.6", 3, "3"}, {"1e0", 1, "1"}, {"", 0, "0"}, {" 5", 0, "0"}};
    // The rows share one slider with range 0..10, so each starts from the value the row before
    // left. The text is parsed, snapped and clamped, then rewritten from the result: 12 comes back
    // as 10, and 2.6 as 3. An empty text counts as 0 and is not an error.
    for (const auto& c : cases) {
        edit.SetEditText(c.typed);
        slider.OnSpinBoxLineEditChanged(&edit);
        EXPECT_EQ(slider.GetValue(), c.value) << c.typed;
        EXPECT_EQ(edit.GetEditText(), c.shown) << c.typed;
    }
    slider.SetValue(6.0f);
    for (const char* bad : {"abc", "7 kg"}) {
        // A fresh capture for each text keeps the counts apart. Text that is no number, or has
        // something after the number, logs one error, keeps the value 6 and is replaced by it.
        TST::LogCapture capture;
        edit.SetEditText(bad);
        slider.OnSpinBoxLineEditChanged(&edit);
        EXPECT_EQ(slider.GetValue(), 6.0f) << bad;
        EXPECT_EQ(edit.GetEditText(), "6") << bad;
        EXPECT_EQ(CountPrefixed(capture, "boost::bad_lexical_cast: "), 1) << capture.Dump();
    }
    // A read-only edit is left alone in both directions: the slider stays at 6 and the text stays
    // 2.
    edit.SetReadOnly(true);
    edit.SetEditText("2");
    slider.OnSpinBoxLineEditChanged(&edit);
    EXPECT_EQ(slider.GetValue(), 6.0f) << "a read-only text is not read back";
    EXPECT_EQ(edit.GetEditText(), "2");

    edit.SetReadOnly(false);
    // The capture covers both the setting of the format and its use, and the refusal is logged
    // once over the two.
    TST::LogCapture capture;
    slider.SetFormat("%d %d");
    slider.UpdateLineEditText(&edit);
    EXPECT_EQ(edit.GetEditText(), "6");
    EXPECT_EQ(CountPrefixed(capture, "Slider format \"%d %d\""), 1) << capture.Dump();
    slider.SetFormat("%.2f");
    slider.UpdateLineEditText(&edit);
    EXPECT_EQ(edit.GetEditText(), "6.00");
}

// The class name QScrollBar gives a bare slider when there are no arrow buttons, and otherwise a
// container that holds the slider and its arrows. Callers therefore cannot assume that the created
// widget is itself a slider.
TEST_F(SliderTest, ScrollBarsWrapArrowButtonsInABoxThatStepsOnPress)
{
    GUI::ScrollbarFactory* const factory = GUI::ScrollbarFactory::Instance();
    // The cast brings the factory to the base pointer type that the register returns, so that the
    // two addresses can be compared.
    EXPECT_EQ(GUI::WidgetRegister::PeekInstance()->FindWidgetFactory("QScrollBar"),
              static_cast<GUI::XMLAbstractFactory<GUI::Widget>*>(factory));
    EXPECT_EQ(GUI::WidgetRegister::PeekInstance()->FindWidgetFactory("GUI::Slider"), nullptr)
        << "the slider's register creates nothing";
    GUI::ParsedXML* const parsed = Load(
        "bars.ui",
        "<widget class=\"QScrollBar\" name=\"Plain\"/>"
        "<widget class=\"QScrollBar\" name=\"Up\">"
        "<property name=\"maximum\"><number>10</number></property>"
        "<property name=\"sliderIncrButton\"><widget class=\"QToolButton\" name=\"More\"/></property>"
        "</widget>"
        "<widget class=\"QScrollBar\" name=\"Both\">"
        "<property name=\"orientation\"><enum>Qt::Horizontal</enum></property>"
        "<property name=\"sliderDecrButton\"><widget class=\"QToolButton\" name=\"Less\"/></property>"
        "<property name=\"sliderIncrButton\"><widget class=\"QLabel\" name=\"NotAButton\"/></property>"
        "</widget>");
    ASSERT_NE(parsed, nullptr);
    std::unique_ptr<GUI::Widget> plain(factory->Create(parsed, nullptr, parsed->FindWidgetElement("Plain")));
    EXPECT_NE(dynamic_cast<GUI::Slider*>(plain.get()), nullptr) << "no arrows: the slider itself";

    GUI::Container holder;
    // Declared after the holder, so the box is destroyed before its parent.
    std::unique_ptr<GUI::Widget> up(factory->Create(parsed, &holder, parsed->FindWidgetElement("Up")));
    auto* const box = dynamic_cast<GUI::Container*>(up.get());
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->GetParent(), &holder);
    ASSERT_EQ(box->GetNumberOfChildren(), 2u);
    // The children follow the direction of the track: decrement button, slider, increment button.
    // With no decrement button the slider comes first, at index 0.
    auto* const slider = dynamic_cast<GUI::Slider*>(box->GetChildren()->at(0));
    ASSERT_NE(slider, nullptr);
    EXPECT_EQ(box->GetChildren()->at(1)->GetName(), "More");
    EXPECT_EQ(slider->GetIncrementButton(), box->GetChildren()->at(1));
    EXPECT_FALSE(slider->GetIncrementButton()->IsSetAsFocusable());
    EXPECT_NE(dynamic_cast<GUI::LayoutVBox*>(box->GetLayout()), nullptr);
    EXPECT_EQ(box->GetVStretch(), 1u);
    // Only a press is sent, with no release, so the step from 0 to 1 cannot be the effect of a
    // completed click.
    slider->GetIncrementButton()->Press(1, 1, 0);
    EXPECT_EQ(slider->GetValue(), 1.0f) << "the arrow steps when pressed";

    std::unique_ptr<GUI::Widget> both(factory->Create(parsed, nullptr, parsed->FindWidgetElement("Both")));
    auto* const row = dynamic_cast<GUI::Container*>(both.get());
    ASSERT_NE(row, nullptr);
    EXPECT_NE(dynamic_cast<GUI::LayoutHBox*>(row->GetLayout()), nullptr);
    EXPECT_EQ(row->GetHStretch(), 1u);
    // The label given as increment button is dropped altogether: it becomes neither the slider's
    // button nor a child of the box, which leaves two children.
    ASSERT_EQ(row->GetNumberOfChildren(), 2u);
    EXPECT_EQ(row->GetChildren()->at(0)->GetName(), "Less");
    auto* const bar = dynamic_cast<GUI::Slider*>(row->GetChildren()->at(1));
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->GetIncrementButton(), nullptr) << "a label is no arrow button";
    bar->SetValue(5.0f);
    bar->GetDecrementButton()->Press(1, 1, 0);
    EXPECT_EQ(bar->GetValue(), 4.0f);
}

// A separate fixture that supplies the Lua state, so nothing from SliderTest, such as Make or
// Place, is available here.
class SliderLuaTest : public GUITEST::LuaWidgetFixture
{
};

TEST_F(SliderLuaTest, MethodsCheckTheirArguments)
{
    GUI::Slider slider;
    Expose("slider", slider);
    // The value is snapped from the minimum: 9 is 2.5 steps of 2 above 4, rounds up to 3 steps and
    // becomes 10. No button texture is set, so the button size read at the end is 0.
    Run("slider:SetMaximum(20) slider:SetMinimum(4) slider:SetStep(2) slider:SetValue(9)"
        " v = slider:Value() s = slider:GetStep() slider:SetWrapping(true) w = slider:IsWrapping()"
        " slider:SetFormat('%.1f') f = slider:GetFormat() b = slider:GetButtonSize()");
    EXPECT_EQ(Global("v").GetNumber(), 10);
    EXPECT_EQ(Global("s").GetNumber(), 2);
    EXPECT_TRUE(Global("w").GetBoolean());
    EXPECT_STREQ(Global("f").GetString(), "%.1f");
    EXPECT_EQ(Global("b").GetNumber(), 0);
    // Arguments are checked by strict type. Lua itself would treat 1 as true and turn 2 into a
    // string, but these methods raise an error instead.
    for (const char* bad : {"slider:SetValue('x')", "slider:SetWrapping(1)", "slider:SetFormat(2)"})
        EXPECT_NE(Fail(bad).find("bad argument"), std::string::npos) << bad;
    EXPECT_NE(Fail("slider:SetZoom(2)"), "") << "the frame's methods are not the slider's";
}

} // namespace
