#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "d3d9/D3D9Device.h"

namespace D3D9 {

namespace DrawTextFormat {
const uint32_t TOP = 0x000;
const uint32_t LEFT = 0x000;
const uint32_t NOCLIP = 0x100;
} // namespace DrawTextFormat

struct TextMetrics
{
    int32_t tmHeight = 0;
    int32_t tmAscent = 0;
    int32_t tmDescent = 0;
    int32_t tmAveCharWidth = 0;
    int32_t tmMaxCharWidth = 0;
    int32_t tmWeight = 0;
};

struct FontDesc
{
    int32_t Height = 0;
    uint32_t Width = 0;
    uint32_t Weight = 0;
    uint32_t MipLevels = 0;
    bool Italic = false;
    uint32_t CharSet = 0;
    uint32_t OutputPrecision = 0;
    uint32_t Quality = 0;
    uint32_t PitchAndFamily = 0;
    std::string FaceName;
};

// A helper-library font. No glyphs are rasterised here: every draw is kept
// (text, rectangle, format, colour) until a back end that draws glyphs
// reads them. Cells are fixed: half the height wide.
class Font : public Unknown
{
public:
    struct Draw
    {
        std::string text;
        Rect rect;
        uint32_t format;
        uint32_t colour;
    };

    explicit Font(const FontDesc& desc);

    const FontDesc& GetDesc() const { return desc; }
    bool GetTextMetricsA(TextMetrics* metrics) const;
    int32_t OnLostDevice();
    int32_t OnResetDevice();
    bool IsLost() const { return lost; }
    // The height of the text drawn, 0 when nothing was drawn. A count of -1
    // draws up to the terminating zero.
    int32_t DrawTextA(void* sprite, const char* text, int32_t count, Rect* rect, uint32_t format, uint32_t colour);
    const std::vector<Draw>& GetDraws() const { return draws; }
    void ClearDraws() { draws.clear(); }

private:
    FontDesc desc;
    bool lost = false;
    std::vector<Draw> draws;
};

int32_t D3DXCreateFontA(Device* device, int32_t height, uint32_t width, uint32_t weight, uint32_t mipLevels,
                        bool italic, uint32_t charSet, uint32_t outputPrecision, uint32_t quality,
                        uint32_t pitchAndFamily, const char* faceName, Font** font);

} // namespace D3D9
