#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace DPY {
class AbstractTexture;
class Image;
} // namespace DPY
namespace XML {
class Element;
}

namespace GUI {
namespace implementation {
class XMLResourceContainer;
}

class RenderParameters;
class Texture;
struct WidgetRect;

// How a GUI texture's rectangle of its display texture fills a destination:
// the rectangle in display-texture pixels, trim offsets moving the
// destination's edges, the texture's name, and the kind that draws it.
class TextureProperties
{
public:
    // How a definition's "invert" turns the rectangle.
    enum OrientationX
    {
        kNotMirroredX = 0,
        kMirroredX = 1,
        kNearToFar = 2, // mirrored only when the GUI draws right to left
        kFarToNear = 3, // mirrored only when it draws left to right
    };
    enum OrientationY
    {
        kNotMirroredY = 0,
        kMirroredY = 1,
    };

    virtual ~TextureProperties() = default;

    // Properties of the kind: "Tile3x3", "DiscGeometry", "RepeatableBlock",
    // and a single block for "SingleBlock" and any other name (exact case).
    static TextureProperties* Create(const std::string& kind);

    virtual const char* GetKindName() const = 0;
    virtual TextureProperties* Clone() const = 0;
    // The display texture the properties draw from, none when it cannot be made.
    virtual DPY::AbstractTexture* CreateDpyTexture() const = 0;
    virtual const std::string& GetFile() const = 0;
    // Attributes of the kind in a texture definition.
    virtual void ReadExtraAttributes(const XML::Element&) {}
    // Draws the parameters' window into the GUI rectangle.
    virtual void Draw(const RenderParameters& parameters, const WidgetRect& rectangle) const = 0;
    // Non-zero for a nine-patch: such a texture must not be cropped along that axis.
    virtual uint32_t GetBlockWidth() const { return 0; }
    virtual uint32_t GetBlockHeight() const { return 0; }

    const std::string& GetName() const { return name; }
    void SetName(const std::string& value) { name = value; }
    void SetRectangle(float newLeft, float newTop, float newRight, float newBottom)
    {
        left = newLeft;
        top = newTop;
        right = newRight;
        bottom = newBottom;
    }
    // (x, y, x + width, y + height), the sides swapped as the orientations
    // say; right to left is the GUI's direction of the moment.
    void SetRectangle(int32_t x, int32_t y, int32_t width, int32_t height, OrientationX orientationX,
                      OrientationY orientationY);
    float GetLeft() const { return left; }
    float GetTop() const { return top; }
    float GetRight() const { return right; }
    float GetBottom() const { return bottom; }
    // |round(right - left)| and |round(bottom - top)|, ties to even.
    uint32_t GetPixelWidth() const;
    uint32_t GetPixelHeight() const;
    // Mirrors the drawing of every texture sharing the properties.
    void SwapLeftAndRight() { std::swap(left, right); }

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
    void Draw(const RenderParameters& parameters, const WidgetRect& rectangle) const override;
};

// The rectangle repeated at its own size from the destination's top left,
// the last column and row cropped.
class RepeatableBlockTextureProperties : public FileTextureProperties
{
public:
    static constexpr const char* kKindName = "RepeatableBlock";

    const char* GetKindName() const override { return kKindName; }
    TextureProperties* Clone() const override { return new RepeatableBlockTextureProperties(*this); }
    // Nothing for an empty rectangle: it cannot be tiled.
    void Draw(const RenderParameters& parameters, const WidgetRect& rectangle) const override;
};

// A nine-patch: the corner blocks keep their pixel size while the edges and
// the centre stretch.
class Tile3x3TextureProperties : public FileTextureProperties
{
public:
    static constexpr const char* kKindName = "Tile3x3";

    const char* GetKindName() const override { return kKindName; }
    TextureProperties* Clone() const override { return new Tile3x3TextureProperties(*this); }
    // "blockWidth" and "blockHeight"; without either, a third of the
    // texture rounded up.
    void ReadExtraAttributes(const XML::Element& element) override;
    void Draw(const RenderParameters& parameters, const WidgetRect& rectangle) const override;
    uint32_t GetBlockWidth() const override { return blockWidth; }
    uint32_t GetBlockHeight() const override { return blockHeight; }
    void SetBlockSize(uint32_t width, uint32_t height)
    {
        blockWidth = width;
        blockHeight = height;
    }

private:
    uint32_t blockWidth = 0;
    uint32_t blockHeight = 0;
};

// The texture drawn as a disc inscribed in the rectangle, a fan of
// "discSubdivisions" sectors (made even, at most kMaxSubdivisions).
class DiscGeometryTextureProperties : public FileTextureProperties
{
public:
    static constexpr const char* kKindName = "DiscGeometry";
    static constexpr uint32_t kMaxSubdivisions = 1024;

    const char* GetKindName() const override { return kKindName; }
    TextureProperties* Clone() const override { return new DiscGeometryTextureProperties(*this); }
    void ReadExtraAttributes(const XML::Element& element) override;
    void SetSubdivisions(uint32_t value);
    void Draw(const RenderParameters& parameters, const WidgetRect& rectangle) const override;

    uint32_t GetSubdivisions() const { return subdivisions; }
    float GetStep() const { return step; }
    const std::vector<float>& GetSines() const { return sines; }
    const std::vector<float>& GetCosines() const { return cosines; }

private:
    uint32_t subdivisions = 1;
    float step = 1.0f;
    std::vector<float> sines;
    std::vector<float> cosines;
};

// A texture made in memory (video frames, packed textures, glyph caches):
// its display texture is created empty under its name.
class InternalTextureProperties : public FileTextureProperties
{
public:
    const char* GetKindName() const override { return BasicTextureProperties::kKindName; }
    // A single block with the same fields.
    TextureProperties* Clone() const override;
    DPY::AbstractTexture* CreateDpyTexture() const override;
    void Draw(const RenderParameters& parameters, const WidgetRect& rectangle) const override;
};

// Texture definitions of a collection by name (case-sensitive).
using TextureDefinitionMap = std::map<std::string, TextureProperties*>;

// The orientations of an element's "invert" (none without one; an unknown
// value is warned about).
void ReadInvertProperty(const XML::Element& element, TextureProperties::OrientationX& orientationX,
                        TextureProperties::OrientationY& orientationY);
// One definition (a "file" element, or a font's image element) into the
// map, relative to the directory; a later definition of a name replaces
// the earlier.
void ReadTextureFile(const XML::Element& element, TextureDefinitionMap& definitions, const std::string& directory);
// A "qresource" group of definitions, a sprite sheet when it spreads on X
// or Y, into the collection's map.
void ReadTextureGroup(implementation::XMLResourceContainer& container, const XML::Element& group);

// A GUI texture with the properties (owned by it) bound to the display texture.
Texture* MakeTexture(DPY::AbstractTexture* dpyTexture, TextureProperties* properties);

// One rectangle of a packed atlas with its own pixels.
class TexturePackerRect
{
public:
    TexturePackerRect(uint32_t width, uint32_t height, DPY::AbstractTexture* atlas, uint32_t x, uint32_t y,
                      uint32_t format = 1);
    virtual ~TexturePackerRect();
    TexturePackerRect(const TexturePackerRect&) = delete;
    TexturePackerRect& operator=(const TexturePackerRect&) = delete;

    // Null for an empty rectangle; else a texture of the rectangle, known
    // to the texture handler by its name unless told otherwise (the glyph
    // cache's textures share one name: registered, each would replace the
    // last).
    Texture* MakeTexture(const std::string& name, bool registerByName = true) const;

    uint32_t GetX() const { return x; }
    uint32_t GetY() const { return y; }
    uint32_t GetWidth() const { return width; }
    uint32_t GetHeight() const { return height; }
    DPY::AbstractTexture* GetAtlas() const { return atlas; }
    DPY::Image& GetImage() { return *image; }
    const DPY::Image& GetImage() const { return *image; }

private:
    DPY::Image* image;
    DPY::AbstractTexture* atlas;
    uint32_t x;
    uint32_t y;
    uint32_t width;
    uint32_t height;
};

} // namespace GUI
