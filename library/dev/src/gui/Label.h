#pragma once

#include <string>

#include "gui/Widget.h"

namespace GUI {

// A line of text.
class Label : public Widget
{
public:
    const char* GetLuaClassName() const override { return "Label"; }
    // Until fonts measure the text, a label takes its minimum size.
    void ComputeWidth(uint32_t) override { SetClampedWidth(GetMinimumWidth()); }
    void ComputeHeight(uint32_t) override { SetClampedHeight(GetMinimumHeight()); }
    // Text is drawn by the font layer, not yet here.
    void Draw() override {}

    const std::string& GetText() const { return text; }
    // As set by the user: screen files and styles no longer change it.
    void SetText(const std::string& value);
    void SetTextPropertyIfNotSetByUser(const std::string& value);
    bool IsTextSetByUser() const { return textSetByUser; }

private:
    void ApplyText(const std::string& value);

    std::string text;
    bool textSetByUser = false;
};

} // namespace GUI
