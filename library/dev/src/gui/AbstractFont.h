#pragma once

#include <cstdint>
#include <string>

#include "spm/V2d.h"
#include "sys/GarbageCollector.h"

namespace DPY {
class AbstractTexture;
}

namespace GUI {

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
    virtual SPM::V2d GetGlyphTopLeft(char16_t) const { return SPM::V2d(0.0f, 0.0f); }
    virtual SPM::V2d GetGlyphBottomRight(char16_t) const { return SPM::V2d(1.0f, 1.0f); }
    virtual float GetAdvance(char16_t) const { return 0.0f; }
    virtual float GetGlyphHeight(char16_t) const { return 0.0f; }
    // From the line's top to the glyph's top.
    virtual float GetGlyphTop(char16_t) const { return 0.0f; }
    virtual float GetGlyphLeft(char16_t) const { return 0.0f; }
    // The nominal size the font was made for.
    virtual float GetSize() const { return 0.0f; }

    // Glyph metrics of the line as a whole.
    virtual int32_t GetLineSpacing() const { return 1; }
    virtual uint8_t GetHeight() const { return 1; }

    // Not owned: fonts belong to the font handler.
    static void SetDefaultFont(AbstractFont* font);
    static AbstractFont* GetDefaultFont();
};

} // namespace GUI
