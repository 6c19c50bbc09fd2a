#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "gui/AbstractFont.h"

namespace GUI {

// Glyphs that are rectangles of one texture, laid out by a ".fnt"
// descriptor: a header line, then one line a glyph, values taken by
// position after each "=". Codes 32 to 255 only.
class BitmapFont : public AbstractFont
{
public:
    // The texture may be absent: the font then measures but draws nothing.
    BitmapFont(const std::string& textureName, DPY::AbstractTexture* texture);

    // False, and the font unusable, when the descriptor has no header line.
    bool Load(const std::string& descriptor);

    DPY::AbstractTexture* GetGlyphTexture(char16_t c) const override { return HasGlyph(c) ? texture : nullptr; }
    bool HasGlyph(char16_t c) const override { return IsCharSupported(c) && glyphs[Entry(c)].present; }
    // The glyph's rectangle of the font image, moved by its offsets.
    void DrawChar(char16_t c, int32_t x, int32_t y, uint32_t colour) const override;
    SPM::V2d GetGlyphSourceMin(char16_t c) const override;
    SPM::V2d GetGlyphSourceMax(char16_t c) const override;
    float GetCharAdvance(char16_t c) const override { return IsCharSupported(c) ? glyphs[Entry(c)].advance : 0.0f; }
    float GetCharHeight(char16_t c) const override { return HasGlyph(c) ? float(glyphs[Entry(c)].height) : 0.0f; }
    float GetCharTopOffset(char16_t c) const override { return HasGlyph(c) ? float(glyphs[Entry(c)].offsetTop) : 0.0f; }
    float GetSize() const override { return float(height); }
    int32_t GetLineSpacing() const override { return lineSpacing; }
    uint8_t GetHeight() const override { return height; }

    bool IsCharSupported(char16_t c) const override { return c >= 32 && c < 256; }
    float GetCharWidth(char16_t c) const override { return IsCharSupported(c) ? glyphs[Entry(c)].width : 0.0f; }
    const std::string& GetName() const override { return textureName; }
    void UpdateMetrics() override;

private:
    struct Glyph
    {
        bool present = false;
        int32_t x = 0;
        int32_t y = 0;
        uint32_t width = 0;
        uint32_t height = 0;
        int32_t offsetTop = 0;
        int32_t offsetLeft = 0;
        uint8_t advance = 0;
    };

    // The low eight bits minus 32, as the descriptor's codes are stored.
    static uint8_t Entry(uint32_t code) { return uint8_t(code - 32); }

    std::string textureName;
    DPY::AbstractTexture* texture;
    std::array<Glyph, 256> glyphs{};
};

} // namespace GUI
