#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/d3d9/D3D9Device.h"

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

class Texture;

// A helper-library font: FreeType glyphs of DejaVu Sans Bold for every face
// name, at the height asked, drawn through the device as one pre-transformed
// quad a text (drawn for real by the OpenGL back end, ignored by the memory
// one). The font holds a reference on its device, so the device outlives
// it. The last draws are kept (text, rectangle, format, colour) for checks.
// Without the face file the metrics fall back to fixed cells half the
// height wide and nothing is drawn.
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

    // Draws kept at most; older ones are dropped.
    static constexpr std::size_t kKeptDraws = 256;

    Font(const FontDesc& desc, Device* device);
    ~Font() override;
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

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
    // Whether the glyph face was loaded.
    bool HasGlyphs() const;

    class Face;

private:
    struct CachedText
    {
        Texture* texture;
        int32_t width;
        int32_t height;
    };

    CachedText* TextureFor(const std::string& text, uint32_t colour, int32_t width, int32_t height);
    void ReleaseTextures();
    void DrawQuad(const CachedText& cached, int32_t left, int32_t top);

    FontDesc desc;
    Device* device;
    std::unique_ptr<Face> face;
    bool lost = false;
    std::vector<Draw> draws;
    std::map<std::string, CachedText> textures;
};

int32_t D3DXCreateFontA(Device* device, int32_t height, uint32_t width, uint32_t weight, uint32_t mipLevels,
                        bool italic, uint32_t charSet, uint32_t outputPrecision, uint32_t quality,
                        uint32_t pitchAndFamily, const char* faceName, Font** font);

} // namespace D3D9
