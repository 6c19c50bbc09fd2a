#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "library/dev/src/spm/V2d.h"
#include "library/dev/src/sys/GarbageCollector.h"

namespace DPY {
class AbstractTexture;
}
namespace XML {
class Element;
}

namespace GUI {

namespace implementation {
class XMLResourceContainer;
}

// One line of a wrapped text, placed in its widget.
struct TextLine
{
    std::u16string text;
    uint32_t width = 0;
    int32_t x = 0;
    int32_t y = 0;
};

// A font the GUI draws text with, and the process-wide default that labels
// and buttons start with. The base has no glyph at all: every character gives
// zero metrics and the rectangle (0, 0) to (1, 1). Fonts are left to the
// collector: the font handler's cache holds them weakly.
class AbstractFont : public SYS::GcObject
{
public:
    virtual ~AbstractFont() = default;

    // Null when the character has no glyph.
    virtual DPY::AbstractTexture* GetGlyphTexture(char16_t) const { return nullptr; }
    virtual bool HasGlyph(char16_t) const { return false; }
    // Makes the text's glyphs available at the font's size.
    virtual void PrepareText(const std::u16string&) {}
    // The glyph's rectangle in its texture, in texels.
    virtual SPM::V2d GetGlyphSourceMin(char16_t) const { return SPM::V2d(0.0f, 0.0f); }
    virtual SPM::V2d GetGlyphSourceMax(char16_t) const { return SPM::V2d(1.0f, 1.0f); }
    virtual float GetCharAdvance(char16_t) const { return 0.0f; }
    virtual float GetCharHeight(char16_t) const { return 0.0f; }
    // From the line's top to the glyph's top.
    virtual float GetCharTopOffset(char16_t) const { return 0.0f; }
    virtual float GetCharLeftOffset(char16_t) const { return 0.0f; }
    // The nominal size the font was made for.
    virtual float GetSize() const { return 0.0f; }

    // Draws the character with its pen at (x, y) in the ARGB colour.
    virtual void DrawChar(char16_t, int32_t, int32_t, uint32_t) const {}
    // True when the font can draw now.
    virtual bool IsLoaded() const { return true; }

    // Glyph metrics of the line as a whole.
    virtual int32_t GetLineSpacing() const { return lineSpacing; }
    virtual uint8_t GetHeight() const { return height; }

    // The texture name of a bitmap font, the file of an outline one.
    virtual const std::string& GetName() const;
    virtual bool IsCharSupported(char16_t c) const { return HasGlyph(c); }
    virtual float GetCharWidth(char16_t) const { return 0.0f; }
    // Recomputes the widest glyph, the height and (outline fonts) the line spacing.
    virtual void UpdateMetrics() {}

    uint8_t GetBase() const { return base; }
    uint8_t GetTop() const { return top; }
    uint8_t GetWidestGlyph() const { return widestGlyph; }

    // Text measurement over any font: advances without kerning; U+202D,
    // U+202E and U+FEFF are invisible.
    static uint32_t GetTextWidth(const std::u16string& text, const AbstractFont& font);
    static uint32_t GetTextWidth(const char16_t* begin, const char16_t* end, const AbstractFont& font);
    // The characters up to and including the first break or new-line
    // character, or to the end; returns the position after the word.
    static std::size_t NextWord(const std::u16string& text, std::size_t position, std::u16string& word);
    // Wraps at maxWidth (0: only at line feeds); each line gets its
    // visual-to-logical map and embedding levels. Empty text, no line.
    static void SplitTextInLines(const std::u16string& text, const AbstractFont& font, uint32_t maxWidth,
                                 std::vector<std::u16string>& lines, std::vector<std::vector<int32_t>>& indexMaps,
                                 std::vector<std::vector<uint8_t>>& levels);
    static void SplitTextInLines(std::vector<std::u16string>& lines, const AbstractFont& font,
                                 const std::u16string& text, uint32_t maxWidth);
    static int32_t GetLineCount(const std::u16string& text, const AbstractFont& font, uint32_t maxWidth);
    static int32_t GetTextHeight(const std::u16string& text, const AbstractFont& font, uint32_t maxWidth);
    // The part [begin, end) wrapped on its own.
    static int32_t GetTextHeight(const char16_t* begin, const char16_t* end, const AbstractFont& font,
                                 uint32_t maxWidth);
    // The widest piece wrapping cannot break.
    static uint32_t GetMinimumWrapWidth(const AbstractFont& font, const std::u16string& text);
    // Keeps the line whose top is lineTop in a view of viewHeight.
    static int32_t GetLineScrollOffset(int32_t viewHeight, int32_t lineTop, int32_t contentHeight);

    // Nothing is drawn while the font is not loaded or the window handler's
    // text drawing is off.
    // Draws [begin, end) with the pen starting at (x, y); line feeds return
    // to x one line lower. Right to left (the window handler's), each run
    // between line feeds ends where a left-to-right one would start.
    static void DrawString(const AbstractFont& font, const char16_t* begin, const char16_t* end, int32_t x, int32_t y,
                           uint32_t colour);
    // Lines prepared by wrapping, each at the origin plus its own place;
    // a line the window handler shows no part of is not drawn.
    static void DrawTextLines(const std::vector<TextLine>& lines, const AbstractFont& font, int32_t originX,
                              int32_t originY, uint32_t colour);

    // The "/Fonts" group of a resource collection: every entry in order,
    // from the collection's folder and the group's "path".
    static void ReadFontFile(const XML::Element& group, implementation::XMLResourceContainer& container);
    // One entry (a plain file, or a "font" with its "lang" alternatives):
    // registered with the font handler, loaded and held by the container.
    static void ReadFontFileElement(implementation::XMLResourceContainer& container, const std::string& directory,
                                    const XML::Element& element);

    // Not owned: fonts belong to the font handler.
    static void SetDefaultFont(AbstractFont* font);
    static AbstractFont* GetDefaultFont();

protected:
    int32_t lineSpacing = 1;
    uint8_t base = 1;
    uint8_t top = 1;
    uint8_t spare = 1;
    uint8_t widestGlyph = 1;
    uint8_t height = 1;
};

} // namespace GUI
