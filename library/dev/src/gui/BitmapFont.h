#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "library/dev/src/gui/AbstractFont.h"

namespace GUI {

class Texture;
class TextureProperties;

// Glyphs that are rectangles of one texture, laid out by a ".fnt"
// descriptor: a header line, then one line a glyph, values taken by
// position after each "=". Codes 32 to 255 only; each glyph is a GUI
// texture of the font's display texture.
class BitmapFont : public AbstractFont
{
public:
    // The properties (copied) are those of the font's GUI texture, cloned
    // for every glyph; without them glyphs are single blocks. The display
    // texture may be absent: the font then measures but draws nothing.
    BitmapFont(const std::string& textureName, DPY::AbstractTexture* texture,
               const TextureProperties* properties = nullptr);
    ~BitmapFont() override;
    BitmapFont(const BitmapFont&) = delete;
    BitmapFont& operator=(const BitmapFont&) = delete;

    // False, and the font unusable, when the descriptor has no header line.
    bool Load(const std::string& descriptor);

    DPY::AbstractTexture* GetGlyphTexture(char16_t c) const override;
    Texture* GetGlyph(char16_t c) const { return IsCharSupported(c) ? glyphs[Entry(c)] : nullptr; }
    bool HasGlyph(char16_t c) const override { return GetGlyph(c) != nullptr; }
    // The glyph texture at the pen, moved by its offsets.
    void DrawChar(char16_t c, int32_t x, int32_t y, uint32_t colour) const override;
    SPM::V2d GetGlyphSourceMin(char16_t c) const override;
    SPM::V2d GetGlyphSourceMax(char16_t c) const override;
    float GetCharAdvance(char16_t c) const override { return IsCharSupported(c) ? advances[Entry(c)] : 0.0f; }
    float GetCharHeight(char16_t c) const override;
    float GetCharTopOffset(char16_t c) const override;
    float GetSize() const override { return float(height); }
    bool IsLoaded() const override;

    bool IsCharSupported(char16_t c) const override { return c >= 32 && c < 256; }
    float GetCharWidth(char16_t c) const override { return IsCharSupported(c) ? widths[Entry(c)] : 0.0f; }
    const std::string& GetName() const override { return textureName; }
    void UpdateMetrics() override;

private:
    // The low eight bits minus 32, as the descriptor's codes are stored.
    static uint8_t Entry(uint32_t code) { return uint8_t(code - 32); }

    std::string textureName;
    DPY::AbstractTexture* texture;
    std::unique_ptr<TextureProperties> prototype;
    std::array<Texture*, 256> glyphs{};
    std::array<uint8_t, 256> widths{};
    std::array<uint8_t, 256> advances{};
};

} // namespace GUI
