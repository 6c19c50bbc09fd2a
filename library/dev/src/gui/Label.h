#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "library/dev/src/gui/Widget.h"
#include "library/dev/src/gui/WidgetText.h"

namespace GUI {

class AbstractFont;

// A text in one font and alignment: wrapped when the label may grow
// vertically, over-long lines elided otherwise. Sizes itself from the text.
class Label : public Widget
{
public:
    Label();

    // Widget slots.
    void ResetToDefaults() override;
    void SetWidthIfStretchable(uint32_t width) override;
    void ComputeWidth(uint32_t maximumWidth) override;
    void ComputeHeight(uint32_t maximumHeight) override;
    void Draw() override;
    void FinishLayout() override;
    bool CanBeDivided() const override { return true; }
    void Divide(int32_t x0, int32_t used, int32_t y, int32_t lineWidth, std::vector<Widget*>& pieces) override;
    void RegisterClassLuaMethods(LuaPlus::LuaObject& methods) override;
    const char* GetLuaClassName() const override { return "Label"; }

    // As the program's: documents and styles no longer change it. The text
    // already shown marks nothing.
    void SetText(const std::string& value);
    void SetTextPropertyIfNotSetByUser(const std::string& value);
    void SetWideTextPropertyIfNotSetByUser(const std::u16string& value);
    const std::string& GetText() const { return text; }
    const std::u16string& GetWideText() const { return wideText; }
    // In UTF-16 code units.
    uint32_t GetTextLength() const { return uint32_t(wideText.size()); }
    bool IsTextSetByUser() const { return textSetByUser; }

    void SetAlignment(const std::string& alignment);
    void SetAlignmentIfNotSetByUser(const std::string& alignment);
    std::string GetAlignmentAsString() const { return textLayout.GetAlignment(); }
    void SetFont(AbstractFont* font);
    void SetFontIfNotSetByUser(AbstractFont* font);
    // The font handler's font of that name, when it has one; marks in every case.
    void SetFontByName(const std::string& fontName);
    AbstractFont* GetFont() const { return textLayout.GetFont(); }
    // Moves the label and its text; the offsets add up.
    void SetTextXOffset(int32_t dx);
    void SetUpdateSizeAfterText(bool value) { updateSizeAfterText = value; }
    bool GetUpdateSizeAfterText() const { return updateSizeAfterText; }

    WidgetText& GetTextLayout() { return textLayout; }

    // The label's XML properties, into its factory's register; once.
    static void RegisterXMLProperties();

private:
    // Around every text and font change: relayouts the screen only when the
    // text's size, font or eliding changed.
    class TextSizeGuard;

    void ApplyWordWrapRule();
    void PlaceText();
    void StoreWideText(const std::u16string& wide, const std::string& utf8);
    // Fills a piece of a division with the first line of the text; returns the rest.
    std::u16string FillPiece(const Label& source, const std::u16string& remaining, uint32_t width,
                             uint32_t maximumHeight, int32_t x, int32_t y);

    std::u16string wideText;
    std::string text;
    WidgetText textLayout;
    bool updateSizeAfterText = false;
    bool textSetByUser = false;
    bool fontSetByUser = false;
    bool alignmentSetByUser = false;
};

} // namespace GUI
