#include "d3d9/D3DXFont.h"

#include <cstdlib>
#include <cstring>

namespace D3D9 {

Font::Font(const FontDesc& desc) : desc(desc) {}

bool Font::GetTextMetricsA(TextMetrics* metrics) const
{
    if (!metrics)
        return false;
    const int32_t height = std::abs(desc.Height);
    metrics->tmHeight = height;
    metrics->tmAscent = height - height / 5;
    metrics->tmDescent = height / 5;
    metrics->tmAveCharWidth = desc.Width ? static_cast<int32_t>(desc.Width) : (height + 1) / 2;
    metrics->tmMaxCharWidth = metrics->tmAveCharWidth;
    metrics->tmWeight = static_cast<int32_t>(desc.Weight);
    return true;
}

int32_t Font::OnLostDevice()
{
    lost = true;
    return LogCall("OnLostDevice");
}

int32_t Font::OnResetDevice()
{
    lost = false;
    return LogCall("OnResetDevice");
}

int32_t Font::DrawTextA(void*, const char* text, int32_t count, Rect* rect, uint32_t format, uint32_t colour)
{
    if (Failed(LogCall("DrawText")) || lost || !text || !rect)
        return 0;
    const std::size_t length = count < 0 ? std::strlen(text) : ::strnlen(text, static_cast<std::size_t>(count));
    draws.push_back(Draw{std::string(text, length), *rect, format, colour});
    return std::abs(desc.Height);
}

int32_t D3DXCreateFontA(Device* device, int32_t height, uint32_t width, uint32_t weight, uint32_t mipLevels,
                        bool italic, uint32_t charSet, uint32_t outputPrecision, uint32_t quality,
                        uint32_t pitchAndFamily, const char* faceName, Font** font)
{
    if (!font)
        return Result::INVALIDCALL;
    *font = nullptr;
    const int32_t result = LogCall("D3DXCreateFont");
    if (Failed(result))
        return result;
    if (!device || !faceName)
        return Result::INVALIDCALL;
    FontDesc desc;
    desc.Height = height;
    desc.Width = width;
    desc.Weight = weight;
    desc.MipLevels = mipLevels;
    desc.Italic = italic;
    desc.CharSet = charSet;
    desc.OutputPrecision = outputPrecision;
    desc.Quality = quality;
    desc.PitchAndFamily = pitchAndFamily;
    desc.FaceName = faceName;
    *font = new Font(desc);
    return Result::OK;
}

} // namespace D3D9
