#pragma once

#include <cstdint>

#include "library/dev/src/gui/AbstractButton.h"

namespace GUI {

// A checkable button drawn as a box beside its caption: the frame's state
// textures are the box, the checked texture its mark.
class CheckBox : public AbstractButton
{
public:
    CheckBox();

    void ResetToDefaults() override;
    void ComputeWidth(uint32_t maximumWidth) override;
    void ComputeHeight(uint32_t maximumHeight) override;
    void Draw() override;
    void FinishLayout() override;
    void RegisterClassLuaMethods(LuaPlus::LuaObject& methods) override;
    const char* GetLuaClassName() const override { return "CheckBox"; }
    WidgetRect GetTextRect() override;

    void SetSpacing(int32_t value) { spacing = value; }
    int32_t GetSpacing() const { return spacing; }
    void SetFullTexture(bool value) { fullTexture = value; }
    bool GetFullTexture() const { return fullTexture; }
    void SetBoxOnRight(bool value) { boxOnRight = value; }
    bool GetBoxOnRight() const { return boxOnRight; }
    WidgetRect GetBoxRect() const;

    // The check box's XML properties, into its factory's register; once.
    static void RegisterXMLProperties();

private:
    void SetCheckBoxDefaults();

    int32_t spacing = 0;
    bool fullTexture = false;
    bool boxOnRight = false;
};

// A check box that a click only checks, and whose checking unchecks the
// other radio buttons among its parent's children.
class RadioButton : public CheckBox
{
public:
    RadioButton();

    const char* GetLuaClassName() const override { return "RadioButton"; }
    void OnClicked() override;
    void UncheckOtherRadioButtons();
};

} // namespace GUI
