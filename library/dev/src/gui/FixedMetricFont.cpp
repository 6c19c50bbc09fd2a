/*
 * Works out a glyph's rectangle on the texture from the character code alone; characters without a
 * glyph are passed on to the AbstractFont version of the same call.
 */
#include "library/dev/src/gui/FixedMetricFont.h"

namespace GUI {

namespace {

const unsigned kCellsPerRow = 16;

} // namespace

FixedMetricFont::FixedMetricFont(float size, float advance, float height, DPY::AbstractTexture* texture,
                                 int32_t lineSpacing)
    : size(size), advance(advance), height(height), texture(texture),
      lineSpacing(lineSpacing ? lineSpacing : int32_t(height))
{
}

SPM::V2d FixedMetricFont::GetGlyphSourceMin(char16_t c) const
{
    if (!HasGlyph(c))
        return AbstractFont::GetGlyphSourceMin(c);
    // Codes repeat every 256: 0x41 is cell 65, so column 1 of row 4, and 0x141 lands on that same
    // cell.
    const unsigned cell = unsigned(c) % (kCellsPerRow * kCellsPerRow);
    return SPM::V2d(float(cell % kCellsPerRow) * advance, float(cell / kCellsPerRow) * height);
}

SPM::V2d FixedMetricFont::GetGlyphSourceMax(char16_t c) const
{
    if (!HasGlyph(c))
        return AbstractFont::GetGlyphSourceMax(c);
    const SPM::V2d topLeft = GetGlyphSourceMin(c);
    return SPM::V2d(topLeft.x + advance, topLeft.y + height);
}

} // namespace GUI
