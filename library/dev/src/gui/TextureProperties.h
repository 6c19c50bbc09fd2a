#pragma once

#include <cstdint>
#include <string>

namespace DPY {
class AbstractTexture;
}
namespace XML {
class Element;
}

namespace GUI {

// How a GUI texture's rectangle of its display texture fills a destination:
// the rectangle in display-texture pixels, trim offsets moving the
// destination's edges, the texture's name, and the kind that draws it.
class TextureProperties
{
public:
    virtual ~TextureProperties() = default;

    // Properties of the kind: "SingleBlock" and any name not known yet give
    // a single block.
    static TextureProperties* Create(const std::string& kind);

    virtual const char* GetKindName() const = 0;
    virtual TextureProperties* Clone() const = 0;
    // The display texture the properties draw from, none when it cannot be made.
    virtual DPY::AbstractTexture* CreateDpyTexture() const = 0;
    virtual const std::string& GetFile() const = 0;
    // Attributes of the kind in a texture definition.
    virtual void ReadExtraAttributes(const XML::Element&) {}
    // Draws the UV range (u0, v0)-(u1, v1) of the display texture into the
    // destination's edges, tinted with the ARGB colour.
    virtual void Draw(DPY::AbstractTexture* texture, float left, float top, float right, float bottom, float u0,
                      float v0, float u1, float v1, uint32_t colour) const = 0;

    const std::string& GetName() const { return name; }
    void SetName(const std::string& value) { name = value; }
    void SetRectangle(float newLeft, float newTop, float newRight, float newBottom)
    {
        left = newLeft;
        top = newTop;
        right = newRight;
        bottom = newBottom;
    }
    float GetLeft() const { return left; }
    float GetTop() const { return top; }
    float GetRight() const { return right; }
    float GetBottom() const { return bottom; }

    int16_t offsetTop = 0;
    int16_t offsetBottom = 0;
    int16_t offsetLeft = 0;
    int16_t offsetRight = 0;

private:
    std::string name;
    float left = 0.0f;
    float top = 0.0f;
    float right = 0.0f;
    float bottom = 0.0f;
};

// Properties whose display texture is an image file, loaded by the texture
// manager.
class FileTextureProperties : public TextureProperties
{
public:
    DPY::AbstractTexture* CreateDpyTexture() const override;
    const std::string& GetFile() const override { return path; }
    // An empty path changes nothing; a texture without a name takes the stem.
    void SetPath(const std::string& value);

private:
    std::string path;
};

// The whole rectangle stretched over the destination.
class BasicTextureProperties : public FileTextureProperties
{
public:
    static constexpr const char* kKindName = "SingleBlock";

    const char* GetKindName() const override { return kKindName; }
    TextureProperties* Clone() const override { return new BasicTextureProperties(*this); }
    void Draw(DPY::AbstractTexture* texture, float left, float top, float right, float bottom, float u0, float v0,
              float u1, float v1, uint32_t colour) const override;
};

} // namespace GUI
