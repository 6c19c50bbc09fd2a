#include "gui/BitmapFont.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "dpy/AbstractTexture.h"
#include "dpy/Immediate2dQuad.h"

namespace GUI {

namespace {

// Values by position: the integer after each "=" ("%d": no number reads 0);
// past the last "=" every value is 0.
std::vector<int32_t> DescriptorValues(const std::string& line, std::size_t count)
{
    std::vector<int32_t> values(count, 0);
    std::string::size_type at = 0;
    for (std::size_t index = 0; index < count; ++index) {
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
        const std::string::size_type end = text.find_first_of("\r\n", start);
        const std::string::size_type stop = end == std::string::npos ? text.size() : end;
        if (stop > start)
            lines.push_back(text.substr(start, stop - start));
        start = stop + 1;
    }
    return lines;
}

} // namespace

BitmapFont::BitmapFont(const std::string& textureName, DPY::AbstractTexture* texture)
    : textureName(textureName), texture(texture)
{
}

bool BitmapFont::Load(const std::string& descriptor)
{
    const std::vector<std::string> lines = DescriptorLines(descriptor);
    if (lines.empty())
        return false;
    const std::vector<int32_t> header = DescriptorValues(lines[0], 7);
    base = uint8_t(header[1]);
    top = uint8_t(header[0] - header[6]);
    lineSpacing = int32_t(top) + 1;
    const uint8_t advanceExtra = uint8_t(header[5]);
    const int32_t trim = header[6];
    for (std::size_t index = 1; index < lines.size(); ++index) {
        const std::vector<int32_t> values = DescriptorValues(lines[index], 8);
        Glyph& glyph = glyphs[Entry(uint32_t(values[0]))];
        glyph.present = true;
        glyph.x = values[1];
        glyph.y = values[2];
        glyph.width = uint32_t(values[3]);
        glyph.height = uint32_t(values[4]);
        glyph.offsetLeft = values[5];
        glyph.offsetTop = values[6] - trim;
        glyph.advance = uint8_t(values[7] + advanceExtra);
    }
    UpdateMetrics();
    return true;
}

void BitmapFont::UpdateMetrics()
{
    uint32_t widest = 1;
    uint32_t tallest = 1;
    for (const Glyph& glyph : glyphs) {
        if (!glyph.present)
            continue;
        widest = std::max(widest, glyph.width);
        tallest = std::max(tallest, glyph.height);
    }
    widestGlyph = uint8_t(std::min<uint32_t>(widest, 255));
    height = uint8_t(std::min<uint32_t>(std::max<uint32_t>(top, tallest), 255));
}

void BitmapFont::DrawChar(char16_t c, int32_t x, int32_t y, uint32_t colour) const
{
    if (!texture || !HasGlyph(c) || texture->GetWidth() == 0 || texture->GetHeight() == 0)
        return;
    const Glyph& glyph = glyphs[Entry(c)];
    const float width = static_cast<float>(texture->GetWidth());
    const float height = static_cast<float>(texture->GetHeight());
    const float left = static_cast<float>(x + glyph.offsetLeft);
    const float top = static_cast<float>(y + glyph.offsetTop);
    DPY::Immediate2dQuad quad(texture);
    quad.SetPosition(left, top, left + static_cast<float>(glyph.width), top + static_cast<float>(glyph.height));
    quad.SetUV(SPM::V2d(static_cast<float>(glyph.x) / width, static_cast<float>(glyph.y) / height),
               SPM::V2d(static_cast<float>(glyph.x + int32_t(glyph.width)) / width,
                        static_cast<float>(glyph.y + int32_t(glyph.height)) / height));
    quad.SetColour(colour);
    quad.Render();
}

SPM::V2d BitmapFont::GetGlyphSourceMin(char16_t c) const
{
    if (!HasGlyph(c))
        return AbstractFont::GetGlyphSourceMin(c);
    const Glyph& glyph = glyphs[Entry(c)];
    return SPM::V2d(float(glyph.x), float(glyph.y));
}

SPM::V2d BitmapFont::GetGlyphSourceMax(char16_t c) const
{
    if (!HasGlyph(c))
        return AbstractFont::GetGlyphSourceMax(c);
    const Glyph& glyph = glyphs[Entry(c)];
    return SPM::V2d(float(glyph.x) + float(glyph.width), float(glyph.y) + float(glyph.height));
}

} // namespace GUI
