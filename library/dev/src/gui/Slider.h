#pragma once

#include <cstdint>
#include <string>

#include "library/dev/src/gui/Frame.h"
#include "library/dev/src/gui/Container.h"

namespace GUI {

class Container;
class Layout;
class LayoutBox;
class LineEdit;
class Texture;
class ToolButton;

// A value between a minimum and a maximum shown as a button along the
// frame's track. The last value asked for is kept apart from the shown one,
// so a value cut off by a narrow range comes back when the range widens.
class Slider : public Frame
{
public:
    // Set-by-user bits.
    enum : uint32_t
    {
        eWrappingSet = 0x01,
        eFormatSet = 0x02,
        eMinimumSet = 0x04,
        eMaximumSet = 0x08,
        eSingleStepSet = 0x10,
        ePageStepSet = 0x20,
        eValueSet = 0x40,
    };

    Slider();
    ~Slider() override;

    void ResetToDefaults() override;
    void ComputeWidth(uint32_t maximumWidth) override;
    void ComputeHeight(uint32_t maximumHeight) override;
    void Draw() override;
    void FinishLayout() override;
    void RegisterClassLuaMethods(LuaPlus::LuaObject& methods) override;
    const char* GetLuaClassName() const override { return "Slider"; }

    void SetValue(float value);
    void SetValueIfNotSetByUser(float value);
    float GetValue() const { return value; }
    float GetWantedValue() const { return wanted; }
    void SetMinValue(float value);
    void SetMinValueIfNotSetByUser(float value);
    float GetMinValue() const { return minimum; }
    void SetMaxValue(float value);
    void SetMaxValueIfNotSetByUser(float value);
    float GetMaxValue() const { return maximum; }
    void SetStep(float value);
    void SetStepIfNotSetByUser(float value);
    float GetSingleStep() const { return singleStep; }
    void SetPageStep(float value);
    void SetPageStepIfNotSetByUser(float value);
    float GetPageStep() const { return pageStep; }
    void SetWrapping(bool value);
    void SetWrappingIfNotSetByUser(bool value);
    bool IsWrapping() const { return wrapping; }
    void SetFormat(const std::string& value);
    void SetFormatIfNotSetByUser(const std::string& value);
    const std::string& GetFormat() const { return format; }
    std::string GetFormatCopy() const { return format; }
    // 1 horizontal; anything else vertical. Sets the stretch along it.
    void SetOrientation(uint32_t value);
    uint32_t GetOrientation() const { return orientation; }
    void SetButtonTexture(const Texture* texture);
    const Texture* GetButtonTexture() const { return buttonTexture; }
    bool IsButtonProportional() const { return proportional; }
    uint32_t GetButtonSize() const;
    const WidgetRect& GetButtonRect() const { return buttonRect; }
    ToolButton* GetDecrementButton() const { return decrementButton; }
    ToolButton* GetIncrementButton() const { return incrementButton; }
    void SetDecrementButton(ToolButton* button) { decrementButton = button; }
    void SetIncrementButton(ToolButton* button) { incrementButton = button; }
    // A spin box turns the wheel the other way.
    void SetWheelFactor(float value) { wheelFactor = value; }
    float GetWheelFactor() const { return wheelFactor; }
    uint32_t GetSetByUserFlags() const { return setByUser; }

    void StepUp();
    void StepDown();
    void StepPages(float pages);
    // Handlers of the slider's own "pressed()", "drag()" and "mouse_wheel()".
    void OnPressed(int32_t x, int32_t y);
    void OnDrag();
    // The drag's work, from the mouse in the slider's own coordinates.
    void DragTo(int32_t localX, int32_t localY);
    void OnMouseWheel(int32_t amount);

    void UpdateValue();
    void UpdateButtonRect();

    // The value as a line edit shows it: the format through Boost.Format, or
    // 9 significant digits; a format Boost.Format refuses falls back to the
    // plain form with one ERROR.
    std::string FormatValue() const;
    // A spin box keeps its line edit and the value in step with these two.
    void UpdateLineEditText(LineEdit* lineEdit);
    void OnSpinBoxLineEditChanged(Widget* sender);

    // Readers of the arrow-button properties.
    static bool ReadDecrementButton(ParsedXML* context, Slider* slider, const XML::Element* value);
    static bool ReadIncrementButton(ParsedXML* context, Slider* slider, const XML::Element* value);
    // The slider's XML properties, into the "GUI::Slider" register; once.
    static void RegisterXMLProperties();

private:
    void StoreMinimum(float value);
    void StoreMaximum(float value);
    void StoreStep(float value);
    void StorePageStep(float value);
    void AskValue(float value);
    static ToolButton* CreateArrowButton(ParsedXML* context, Slider* slider, const XML::Element* value);

    ToolButton* decrementButton = nullptr;
    ToolButton* incrementButton = nullptr;
    const Texture* buttonTexture = nullptr;
    WidgetRect buttonRect;
    float singleStep = 1.0f;
    float pageStep = 10.0f;
    float minimum = 0.0f;
    float maximum = 100.0f;
    float wanted = 0.0f;
    float value = 0.0f;
    uint32_t setByUser = 0;
    std::string format;
    uint32_t orientation = 0;
    float wheelFactor = 3.0f;
    bool wrapping = false;
    bool proportional = false;
    int32_t grabOffsetX = 0;
    int32_t grabOffsetY = 0;
};

// The parts the scroll bar and spin box factories assemble around a slider:
// a new box styled by the file's unnamed styles of its class, and the file's
// container styles named by a new container's style name.
void StyleNewBox(ParsedXML* context, LayoutBox* box);
void StyleNewContainer(ParsedXML* context, Container* container);

} // namespace GUI
