#pragma once

#include "library/dev/src/gui/AbstractFont.h"

namespace GUI {

// Every character but the control ones has a glyph of one width and height,
// laid out on one texture in cells of that size, 16 to a row. Stands in for
// the bitmap and outline fonts until they are loaded from files.
class FixedMetricFont : public AbstractFont
{
public:
    // A line spacing of 0 is the glyph height.
    FixedMetricFont(float size, float advance, float height, DPY::AbstractTexture* texture, int32_t lineSpacing = 0);

    DPY::AbstractTexture* GetGlyphTexture(char16_t c) const override { return HasGlyph(c) ? texture : nullptr; }
    bool HasGlyph(char16_t c) const override { return c >= 0x20; }
    SPM::V2d GetGlyphSourceMin(char16_t c) const override;
    SPM::V2d GetGlyphSourceMax(char16_t c) const override;
    float GetCharAdvance(char16_t c) const override { return HasGlyph(c) ? advance : 0.0f; }
    float GetCharHeight(char16_t c) const override { return HasGlyph(c) ? height : 0.0f; }
    float GetSize() const override { return size; }
    int32_t GetLineSpacing() const override { return lineSpacing; }
    uint8_t GetHeight() const override { return uint8_t(height); }

private:
    float size;
    float advance;
    float height;
    DPY::AbstractTexture* texture;
    int32_t lineSpacing;
};

} // namespace GUI
