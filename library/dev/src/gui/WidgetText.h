#pragma once

#include <cstdint>
#include <string>

#include "library/dev/src/gui/TextBlock.h"
#include "library/dev/src/gui/Widget.h"

namespace GUI {

class AbstractFont;

// The laid-out text of a widget: text, font, alignment, target rectangle
// and caret, with the lines rebuilt lazily. Setters only mark what is
// stale; Update, the sized and caret getters and Render do the work.
class WidgetText
{
public:
    WidgetText();

    void SetText(const std::u16string& text);
    // Decoded as UTF-8, else byte by byte as Latin-1.
    void SetText(const std::string& text);
    const std::u16string& GetText() const { return text; }
    const std::string& GetUtf8Text() const { return utf8Text; }
    // Null keeps the font.
    void SetFont(AbstractFont* value);
    AbstractFont* GetFont() const { return font; }
    bool SetFontByName(const std::string& name);
    void SetAlignment(const std::string& text);
    std::string GetAlignment() const;
    void SetHorizontalAlignment(int32_t value);
    void SetVerticalAlignment(int32_t value);
    int32_t GetHorizontalAlignment() const { return horizontalAlignment; }
    int32_t GetVerticalAlignment() const { return verticalAlignment; }
    void SetWordWrap(bool value);
    void SetElide(bool value);
    void SetCaretMode(bool value) { caretMode = value; }
    void SetRect(int32_t x, int32_t y, int32_t w, int32_t h);
    void SetCaretIndex(uint32_t index);
    void SetCaretRect(int32_t x, int32_t y, int32_t w, int32_t h);
    void Scroll(int32_t dx);

    void Update();

    int32_t GetTextWidth();
    int32_t GetTextHeight();
    bool IsElided();
    int32_t GetFontHeight() const;
    int32_t GetCaretX();
    int32_t GetCaretY();
    uint32_t GetCaretLineStart();
    uint32_t GetCaretLineEnd();
    uint32_t IndexAtX(std::size_t line, int32_t x);
    uint32_t IndexBelow(int32_t n);
    uint32_t IndexAbove(int32_t n);
    void PreloadGlyphs() const;
    // Keeps the lines that fit in the height and returns the rest of the text.
    std::u16string Divide(int32_t availableHeight);
    void Render(uint32_t colour);
    void Reset();

    const TextBlock& GetBlock() const { return block; }
    const WidgetRect& GetContentRect() const { return contentRect; }
    const WidgetRect& GetTargetRect() const { return targetRect; }
    int32_t GetCaretLine() const { return caretLine; }

private:
    void MarkLayoutDirty()
    {
        sizeDirty = true;
        linesDirty = true;
        alignmentDirty = true;
    }
    void StoreText(const std::u16string& wide, const std::string& utf8);
    void RebuildLines();
    void UpdateSize();
    void UpdatePosition();
    void UpdateCaret();
    // Characters of the lines before the line.
    uint32_t LengthBefore(std::size_t line) const;
    uint32_t PrefixWidth(const std::u16string& text, std::size_t count) const;

    AbstractFont* font;
    std::u16string text;
    TextBlock block;
    std::string utf8Text;
    int32_t textWidth = 0;
    int32_t textHeight = 0;
    WidgetRect contentRect;
    WidgetRect targetRect;
    WidgetRect caretRect;
    int32_t caretX = 0;
    int32_t caretLine = 0;
    int32_t caretColumn = 0;
    uint32_t caretIndex = 0;
    int32_t horizontalAlignment = 1;
    int32_t verticalAlignment = 1;
    bool wordWrap = true;
    bool elide = false;
    bool caretMode = false;
    bool sizeDirty = false;
    bool linesDirty = false;
    bool alignmentDirty = false;
    bool positionDirty = false;
};

} // namespace GUI
