// The slider: the value model (wanted value, steps, clamping), stepping and
// wrapping, the button's place, presses and drags, formats and re-styles.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dpy/CountingRenderer.h"
#include "gui/Slider.h"
#include "gui/TextureHandler.h"
#include "gui/TextureProperties.h"
#include "gui/XMLVocabulary.h"
#include "support/LuaWidgetFixture.h"
#include "support/ScreenFixture.h"

namespace {

class SliderTest : public GUI::Testing::ScreenFixture
{
protected:
    SliderTest() : sheet("sheet")
    {
        sheet.SetWidth(64);
        sheet.SetHeight(64);
    }
    void TearDown() override
    {
        for (GUI::Texture* texture : made) {
            GUI::TextureHandler::PeekInstance()->UnregisterInternalTexture(texture);
            delete texture;
        }
        ScreenFixture::TearDown();
    }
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
    static void Place(GUI::Widget& widget, int32_t x, int32_t y, uint32_t w, uint32_t h)
    {
        widget.SetPosition(x, y);
        widget.SetMinimumSize(w, h);
        widget.SetClampedWidth(w);
        widget.SetClampedHeight(h);
    }
    static int CountChanges(GUI::Slider& slider, int& counter)
    {
        slider.Connect(GUI::XMLVocabulary::Get().changedSignal, [&counter] { ++counter; });
        return 0;
    }

    DPY::CountingTexture sheet;
    std::vector<GUI::Texture*> made;
};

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
    slider.SetValue(50.0f);
    EXPECT_EQ(slider.GetValue(), 10.0f);
    changes = 0;
    slider.SetMaxValue(100.0f);
    EXPECT_EQ(slider.GetValue(), 50.0f);
    EXPECT_EQ(changes, 1);
    slider.SetValue(50.0f);
    EXPECT_EQ(changes, 1) << "an unchanged value emits nothing";
}

TEST_F(SliderTest, ValuesSnapToStepsFromTheMinimumAndClamp)
{
    struct Case
    {
        float minimum, maximum, step, wanted, shown;
    };
    const Case cases[] = {
        {0, 10, 3, 10, 9},    {0, 10, 3, 10.5f, 10}, {0, 10, 3, 4.5f, 6}, {0, 10, 25, 4, 0}, {0, 10, 25, 5, 10},
        {5, 5, 1, -3, 5},     {5, 5, 1, 40, 5},      {10, 0, 1, 3, 0},    {10, 0, 1, 30, 0}, {0, 100, 1, -2, 0},
    };
    for (const Case& c : cases) {
        GUI::Slider slider;
        slider.SetMinValue(c.minimum);
        slider.SetMaxValue(c.maximum);
        slider.SetStep(c.step);
        slider.SetValue(c.wanted);
        EXPECT_EQ(slider.GetValue(), c.shown) << c.minimum << ".." << c.maximum << " step " << c.step << " asked "
                                              << c.wanted;
    }
    GUI::Slider slider;
    slider.SetStep(0.0f);
    EXPECT_FLOAT_EQ(slider.GetSingleStep(), 0.001f);
    slider.SetStep(-1.0f);
    EXPECT_FLOAT_EQ(slider.GetSingleStep(), 0.001f);
    slider.SetStep(1.0f);
    slider.SetPageStep(0.5f);
    EXPECT_EQ(slider.GetPageStep(), 1.0f);
}

TEST_F(SliderTest, WrappingStartsFromTheExactEndAndDisabledSlidersIgnoreSteps)
{
    GUI::Slider slider;
    slider.SetWrapping(true);
    slider.SetValue(100.0f);
    slider.StepUp();
    EXPECT_EQ(slider.GetValue(), 0.0f);
    slider.StepDown();
    EXPECT_EQ(slider.GetValue(), 100.0f);

    GUI::Slider narrow;
    narrow.SetMaxValue(10.0f);
    narrow.SetStep(3.0f);
    narrow.SetWrapping(true);
    narrow.SetValue(9.0f);
    narrow.StepUp();
    EXPECT_EQ(narrow.GetValue(), 10.0f) << "12 clamped";
    narrow.StepUp();
    EXPECT_EQ(narrow.GetValue(), 0.0f);

    GUI::Slider plain;
    int changes = 0;
    CountChanges(plain, changes);
    plain.SetValue(100.0f);
    changes = 0;
    plain.StepUp();
    EXPECT_EQ(plain.GetValue(), 100.0f);
    EXPECT_EQ(changes, 0);

    plain.SetValue(50.0f);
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
    slider.SetButtonTexture(Make("Thumb", 16, 20));
    EXPECT_FALSE(slider.IsButtonProportional());
    const std::pair<float, int32_t> cases[] = {{50, 40}, {25, 20}, {100, 80}, {0, 0}};
    for (const auto& [value, offset] : cases) {
        slider.SetValue(value);
        slider.UpdateButtonRect();
        EXPECT_EQ(slider.GetButtonRect().y, 7 + offset) << value;
        EXPECT_EQ(slider.GetButtonRect().x, 5);
        EXPECT_EQ(slider.GetButtonRect().width, 16u);
        EXPECT_EQ(slider.GetButtonSize(), 20u);
    }

    auto* const patch = new GUI::Tile3x3TextureProperties;
    patch->SetBlockSize(4, 4);
    GUI::Slider proportional;
    Place(proportional, 0, 0, 16, 200);
    proportional.SetButtonTexture(Make("Patch", 16, 16, patch));
    EXPECT_TRUE(proportional.IsButtonProportional());
    EXPECT_EQ(proportional.GetButtonSize(), 18u) << "10 / 110 of 200";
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
    slider.OnPressed(4, 10);
    EXPECT_EQ(slider.GetValue(), 40.0f) << "above the button: one page down";
    slider.UpdateButtonRect();
    const int32_t top = slider.GetButtonRect().y;
    slider.OnPressed(4, top + 5);
    EXPECT_EQ(slider.GetValue(), 40.0f) << "on the button: only a grab";
    slider.DragTo(4, 60 + 5);
    EXPECT_EQ(slider.GetValue(), 75.0f) << "(65 - 5) / 80";
    slider.OnPressed(4, 99);
    EXPECT_EQ(slider.GetValue(), 85.0f);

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
    slider.SetStep(0.1f);
    slider.SetValue(0.1f);
    EXPECT_EQ(slider.FormatValue(), "0.100000001");
    slider.SetStep(1.0f);
    slider.SetValue(5.0f);
    slider.SetFormat("%.2f");
    EXPECT_EQ(slider.FormatValue(), "5.00");
    slider.SetFormat("%d %d");
    EXPECT_EQ(slider.FormatValue(), "5") << "a refused format falls back to the plain form";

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
    EXPECT_EQ(sliders[1]->GetOrientation(), 0u);

    bar.SetMaxValue(80.0f);
    bar.SetOrientation(0);
    bar.SetButtonTexture(nullptr);
    bar.Restyle();
    EXPECT_EQ(bar.GetMaxValue(), 80.0f) << "set by code, kept";
    EXPECT_EQ(bar.GetMinValue(), 2.0f);
    EXPECT_EQ(bar.GetOrientation(), 1u) << "no flag: the file's comes back";
    EXPECT_NE(bar.GetButtonTexture(), nullptr);
}

class SliderLuaTest : public GUITEST::LuaWidgetFixture
{
};

TEST_F(SliderLuaTest, MethodsCheckTheirArguments)
{
    GUI::Slider slider;
    Expose("slider", slider);
    Run("slider:SetMaximum(20) slider:SetMinimum(4) slider:SetStep(2) slider:SetValue(9)"
        " v = slider:Value() s = slider:GetStep() slider:SetWrapping(true) w = slider:IsWrapping()"
        " slider:SetFormat('%.1f') f = slider:GetFormat() b = slider:GetButtonSize()");
    EXPECT_EQ(Global("v").GetNumber(), 10);
    EXPECT_EQ(Global("s").GetNumber(), 2);
    EXPECT_TRUE(Global("w").GetBoolean());
    EXPECT_STREQ(Global("f").GetString(), "%.1f");
    EXPECT_EQ(Global("b").GetNumber(), 0);
    for (const char* bad : {"slider:SetValue('x')", "slider:SetWrapping(1)", "slider:SetFormat(2)"})
        EXPECT_NE(Fail(bad).find("bad argument"), std::string::npos) << bad;
    EXPECT_NE(Fail("slider:SetZoom(2)"), "") << "the frame's methods are not the slider's";
}

} // namespace
