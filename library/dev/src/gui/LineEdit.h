#pragma once

#include <cstdint>
#include <string>

#include "gui/Widget.h"

namespace GUI {

// The text-input widget: while focused it takes the keyboard's typed
// characters through the window handler's text input.
class LineEdit : public Widget
{
public:
    LineEdit();
    // Leaves text input when it has it.
    ~LineEdit() override;
    const char* GetLuaClassName() const override { return "LineEdit"; }
    // Until fonts measure the text, a line edit takes its minimum size.
    void ComputeWidth(uint32_t) override { SetClampedWidth(GetMinimumWidth()); }
    void ComputeHeight(uint32_t) override { SetClampedHeight(GetMinimumHeight()); }
    void Draw() override {}
    // Asks for the keyboard's characters while focused, then types them.
    void HandleFocusedInput() override;

    const std::string& GetText() const { return text; }
    void SetText(const std::string& value) { text = value; }
    // A character the keyboard typed; backspace removes the last one.
    void TypeCharacter(uint32_t code);
    // The keyboard has left text mode for this line edit.
    void LeftTextInput() { ++textInputEnds; }
    uint32_t GetTextInputEndCount() const { return textInputEnds; }

private:
    std::string text;
    uint32_t textInputEnds = 0;
};

} // namespace GUI
