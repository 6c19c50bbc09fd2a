/*
 * Parses a text descriptor into one GUI texture per glyph, all cut from a shared display texture,
 * and answers drawing and measuring queries from them. Load takes the font-wide values from the
 * first line and a glyph from each later one, then has UpdateMetrics derive the overall sizes. The
 * queries look the glyph up first, so a code without one draws nothing and has height 0. The font
 * deletes its glyph objects but only points to the display texture.
 */
#include "library/dev/src/gui/BitmapFont.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "library/dev/src/dpy/AbstractTexture.h"
#include "library/dev/src/gui/TextureHandler.h"
#include "library/dev/src/gui/TextureProperties.h"

namespace GUI {

namespace {

// Values by position: the integer after each "=" ("%d": no number reads 0);
// past the last "=" every value is 0.
std::vector<int32_t> DescriptorValues(const std::string& line, std::size_t count)
{
    std::vector<int32_t> values(count, 0);
    std::string::size_type at = 0;
    for (std::size_t index = 0; index < count; ++index) {
        // The search resumes behind the previous "=", so "a=5 b=12" with a count of 3 gives 5, 12,
        // 0.
        at = line.find('=', at);
        if (at == std::string::npos)
            break;
        ++at;
        const std::string rest = line.substr(at, 32);
        values[index] = int32_t(std::strtol(rest.c_str(), nullptr, 10));
    }
    return values;
}

std::vector<std::string> DescriptorLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::string::size_type start = 0;
    while (start < text.size()) {
        // Either character ends a line. The empty piece inside "\r\n" is skipped below, as are
        // blank lines.
        const std::string::size_type end = text.find_first_of("\r\n", start);
        const std::string::size_type stop = end == std::string::npos ? text.size() : end;
        if (stop > start)
            lines.push_back(text.substr(start, stop - start));
        start = stop + 1;
    }
    return lines;
}

// The glyph's own rectangle: a texture of an empty rectangle would report
// the whole font image as its size.
uint32_t GlyphWidth(const Texture& glyph)
{
    // The absolute value keeps the size positive when the rectangle's edges are swapped.
    return uint32_t(std::fabs(glyph.GetProperties()->GetRight() - glyph.GetProperties()->GetLeft()));
}

uint32_t GlyphHeight(const Texture& glyph)
{
    return uint32_t(std::fabs(glyph.GetProperties()->GetBottom() - glyph.GetProperties()->GetTop()));
}

} // namespace

BitmapFont::BitmapFont(const std::string& textureName, DPY::AbstractTexture* texture,
                       const TextureProperties* properties)
    : textureName(textureName), texture(texture),
      prototype(properties ? properties->Clone() : new BasicTextureProperties)
{
    // Default properties carry no name of the font's texture, so it is set here; given ones keep
    // their own.
    if (!properties)
        prototype->SetName(textureName);
}

BitmapFont::~BitmapFont()
{
    for (Texture* glyph : glyphs)
        delete glyph;
}

bool BitmapFont::Load(const std::string& descriptor)
{
    const std::vector<std::string> lines = DescriptorLines(descriptor);
    if (lines.empty())
        return false;
    const std::vector<int32_t> header = DescriptorValues(lines[0], 7);
    base = uint8_t(header[1]);
    // The seventh header value is taken off the first: 20 and 4 give a top of 16 and a line
    // spacing of 17.
    top = uint8_t(header[0] - header[6]);
    lineSpacing = int32_t(top) + 1;
    const uint8_t advanceExtra = uint8_t(header[5]);
    const int32_t trim = header[6];
    for (std::size_t index = 1; index < lines.size(); ++index) {
        const std::vector<int32_t> values = DescriptorValues(lines[index], 8);
        // The code is folded to eight bits: 65 gives entry 33.
        const uint8_t entry = Entry(uint32_t(values[0]));
        TextureProperties* const properties = prototype->Clone();
        const float x = float(values[1]);
        const float y = float(values[2]);
        properties->SetRectangle(x, y, x + float(values[3]), y + float(values[4]));
        // The trim already taken off the top is taken off here too, so a stored 6 with a trim of 4
        // becomes 2. Opposite sides get equal offsets, which shifts the glyph as a whole.
        properties->offsetTop = properties->offsetBottom = int16_t(values[6] - trim);
        properties->offsetLeft = properties->offsetRight = int16_t(values[5]);
        // A later line for the same entry replaces the earlier glyph.
        delete glyphs[entry];
        glyphs[entry] = new Texture(properties, texture);
        widths[entry] = uint8_t(values[3]);
        advances[entry] = uint8_t(values[7] + advanceExtra);
    }
    UpdateMetrics();
    return true;
}

void BitmapFont::UpdateMetrics()
{
    // Starting from 1 keeps both sizes above zero for a font without glyphs.
    uint32_t widest = 1;
    uint32_t tallest = 1;
    for (const Texture* glyph : glyphs) {
        if (!glyph)
            continue;
        widest = std::max(widest, GlyphWidth(*glyph));
        tallest = std::max(tallest, GlyphHeight(*glyph));
    }
    widestGlyph = uint8_t(std::min<uint32_t>(widest, 255));
    // The height covers the tallest glyph even where it exceeds the top: 16 and 19 give 19. The
    // limit of 255 keeps the narrowing to eight bits from wrapping.
    height = uint8_t(std::min<uint32_t>(std::max<uint32_t>(top, tallest), 255));
}

DPY::AbstractTexture* BitmapFont::GetGlyphTexture(char16_t c) const
{
    const Texture* const glyph = GetGlyph(c);
    return glyph ? glyph->GetDpyTexture() : nullptr;
}

bool BitmapFont::IsLoaded() const
{
    // This depends on the display texture alone, not on whether a descriptor was loaded.
    return texture && texture->IsLoaded();
}

void BitmapFont::DrawChar(char16_t c, int32_t x, int32_t y, uint32_t colour) const
{
    // A glyph with an empty rectangle, as a space may have, is not drawn; its advance still counts
    // when measuring.
    const Texture* const glyph = GetGlyph(c);
    if (!glyph || GlyphWidth(*glyph) == 0 || GlyphHeight(*glyph) == 0)
        return;
    glyph->Render(x, y, int32_t(GlyphWidth(*glyph)), int32_t(GlyphHeight(*glyph)), colour);
}

SPM::V2d BitmapFont::GetGlyphSourceMin(char16_t c) const
{
    const Texture* const glyph = GetGlyph(c);
    if (!glyph)
        return AbstractFont::GetGlyphSourceMin(c);
    return SPM::V2d(glyph->GetProperties()->GetLeft(), glyph->GetProperties()->GetTop());
}

SPM::V2d BitmapFont::GetGlyphSourceMax(char16_t c) const
{
    const Texture* const glyph = GetGlyph(c);
    if (!glyph)
        return AbstractFont::GetGlyphSourceMax(c);
    return SPM::V2d(glyph->GetProperties()->GetRight(), glyph->GetProperties()->GetBottom());
}

float BitmapFont::GetCharHeight(char16_t c) const
{
    const Texture* const glyph = GetGlyph(c);
    return glyph ? float(GlyphHeight(*glyph)) : 0.0f;
}

float BitmapFont::GetCharTopOffset(char16_t c) const
{
    const Texture* const glyph = GetGlyph(c);
    return glyph ? float(glyph->GetProperties()->offsetTop) : 0.0f;
}

} // namespace GUI
