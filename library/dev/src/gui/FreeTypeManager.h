#pragma once

#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "library/dev/src/gui/AbstractFont.h"
#include "library/dev/src/sys/Singleton.h"

class SYS_MemFile;

namespace GUI {

extern const std::string kDefaultFontFile;      // "arial.ttf"
extern const std::string kDefaultFontName;      // "FreeTypeDefaultFont"
extern const std::string kOutlineFontExtension; // ".ttf"

class FreeTypeManager;
class OutLineFont;
class Texture;
class TexturePackerRect;

// FreeType's glyph slot and face, kept out of the header.
using GlyphSlot = void*;
using FontFace = void*;

// The glyph cache of one (file, size, style flags): a record a UTF-16 code,
// made on first use, and the glyph's rectangle of a packer page once drawn.
// Nothing is evicted.
class FreeTypeGUIRenderer
{
public:
    struct GlyphRecord
    {
        uint32_t code = 0;
        int32_t advance = 0;
        int32_t topBearing = 0;
        int32_t leftBearing = 0;
        int32_t height = 0;
        int32_t width = 0;
        bool rendered = false;
        Texture* texture = nullptr;
    };

    // Code 65535 has no slot.
    static constexpr uint32_t kTableSize = 65535;
    static constexpr uint32_t kDefaultGlyphCode = 63;

    FreeTypeGUIRenderer() = default;
    ~FreeTypeGUIRenderer();
    FreeTypeGUIRenderer(const FreeTypeGUIRenderer&) = delete;
    FreeTypeGUIRenderer& operator=(const FreeTypeGUIRenderer&) = delete;

    // Metrics from the face's size and the default glyph from '?' (both
    // zero without a slot).
    void Initialize(GlyphSlot defaultSlot, OutLineFont& font);
    // Without a slot the record is empty: nothing to measure or draw.
    void AddGlyph(uint32_t code, GlyphSlot slot);
    void RenderGlyphIntoCachePrivate(GlyphSlot slot, uint32_t code);
    void DrawGlyph(uint32_t code, int32_t x, int32_t y, uint32_t colour) const;

    // Null when the code has no record yet or lies outside the table.
    GlyphRecord* FindRecord(uint32_t code) const { return code < table.size() ? table[code] : nullptr; }
    // The code's record, else the default glyph.
    const GlyphRecord& GetRecord(uint32_t code) const;
    bool HasSlot(uint32_t code) const { return code < table.size(); }

    // The buffer (w x h, 32-bit) into the rectangle's pixels, with the
    // outline stamped around it when the cache is outlined.
    void BlitGlyph(const uint32_t* buffer, uint32_t w, uint32_t h, TexturePackerRect& rect) const;
    // Source over destination, each weighted by its own alpha, saturated.
    static uint32_t BlendPixel(uint32_t destination, uint32_t source);

    bool IsInitialised() const { return initialised; }
    bool IsOutlined() const { return outlined; }
    int32_t GetOutlineWidth() const { return outlineWidth; }
    int32_t GetHeight() const { return height; }
    int32_t GetWidestAdvance() const { return widestAdvance; }
    int32_t GetAscender() const { return ascender; }
    int32_t GetDescender() const { return descender; }
    int32_t GetLineGap() const { return lineGap; }
    int32_t GetBaseline() const { return baseline; }
    void SetBaseline(int32_t value) { baseline = value; }
    int32_t GetSmallestTopBearing() const { return smallestTopBearing; }
    uint32_t GetGlyphCount() const { return glyphCount; }
    const GlyphRecord& GetDefaultGlyph() const { return defaultGlyph; }

private:
    void Stamp(const uint32_t* block, uint32_t w, uint32_t h, int32_t dx, int32_t dy, TexturePackerRect& rect) const;

    std::vector<GlyphRecord*> table;
    GlyphRecord defaultGlyph;
    uint32_t glyphCount = 0;
    int32_t baseline = 0;
    int32_t lineGap = 0;
    bool initialised = false;
    bool outlined = false;
    int32_t outlineWidth = 0;
    int32_t height = 0;
    int32_t widestAdvance = 0;
    int32_t smallestTopBearing = 999;
    int32_t ascender = 0;
    int32_t descender = 0;
};

// An outline font: one file at one pixel size with its style flags (2
// always, 4 bold, 16 outlined), drawn through a glyph cache it may share
// with other fonts of the same file, size and flags. Owned by the manager.
class OutLineFont : public AbstractFont
{
public:
    static constexpr uint32_t kStyleNormal = 2;
    static constexpr uint32_t kStyleBold = 4;
    static constexpr uint32_t kStyleOutlined = 16;

    ~OutLineFont() override = default;

    // Whether the face maps the character to a glyph of its own.
    bool HasGlyph(char16_t c) const override;
    // Code 65535 lies outside the glyph table.
    bool IsCharSupported(char16_t c) const override { return c >= 32 && c < FreeTypeGUIRenderer::kTableSize; }
    DPY::AbstractTexture* GetGlyphTexture(char16_t c) const override;
    Texture* GetGlyphGuiTexture(char16_t c) const;
    // Sets the shared cache's baseline for this font.
    void PrepareText(const std::u16string&) override;
    SPM::V2d GetGlyphSourceMin(char16_t c) const override;
    SPM::V2d GetGlyphSourceMax(char16_t c) const override;
    float GetCharWidth(char16_t c) const override;
    float GetCharAdvance(char16_t c) const override;
    float GetCharHeight(char16_t c) const override;
    float GetCharTopOffset(char16_t c) const override;
    float GetCharLeftOffset(char16_t c) const override;
    float GetSize() const override { return float(size); }
    void DrawChar(char16_t c, int32_t x, int32_t y, uint32_t colour) const override;
    bool IsLoaded() const override { return true; }
    const std::string& GetName() const override { return path; }
    void UpdateMetrics() override;

    // The face's slot with the character rendered, else '?' (logged), else null.
    GlyphSlot GetGlyph(uint32_t code) const;

    FreeTypeGUIRenderer* GetCache() const { return cache; }
    FontFace GetFace() const { return face; }
    uint32_t GetPixelSize() const { return size; }
    int32_t GetVerticalCorrection() const { return verticalCorrection; }
    uint32_t GetColour() const { return colour; }
    uint32_t GetStyleFlags() const { return styleFlags; }

private:
    friend class FreeTypeManager;
    OutLineFont(FreeTypeGUIRenderer* cache, const std::string& path, uint32_t size, int32_t verticalCorrection,
                uint32_t colour, uint32_t styleFlags);

    void EnsureGlyphRecord(uint32_t code) const;
    void EnsureGlyph(uint32_t code) const;

    FreeTypeGUIRenderer* cache;
    FontFace face = nullptr;
    std::string path;
    uint32_t size;
    int32_t verticalCorrection;
    uint32_t colour;
    uint32_t styleFlags;
};

// FreeType's library, the faces (one a path), the outline fonts registered
// from the resource collections and the default typeface of the system's
// font folder.
class FreeTypeManager : public SYS::Singleton<FreeTypeManager>
{
public:
    // The pixel size of a font registered with size 0.
    static constexpr uint32_t kDefaultSize = 16;
    static constexpr uint32_t kDefaultTypefaceSize = 12;

    ~FreeTypeManager() override;

    // A name already registered changes nothing.
    void RegisterXmlFont(const std::string& name, const std::string& path, uint32_t size, uint32_t colour,
                         uint32_t styleFlags, int32_t verticalCorrection);
    // Null when the name is not registered.
    OutLineFont* GetFont(const std::string& name) const;
    FontFace GetFace(const std::string& path);
    // A new face, or the default typeface's, or null.
    FontFace Load(const std::string& path);
    GlyphSlot LoadGlyph(uint32_t size, const OutLineFont& font, uint32_t code);

    const std::string& GetDefaultFontPath() const { return defaultTypeface; }
    bool Owns(const AbstractFont* font) const;
    std::size_t GetGlyphCacheCount() const { return caches.size(); }

private:
    friend class SYS::Singleton<FreeTypeManager>;
    FreeTypeManager();
    void PostInitInstance() override;
    FontFace OpenFace(const std::string& path);

    void* library = nullptr; // FT_Library
    std::unordered_map<std::string, OutLineFont*> fontsByName;
    // Ordered within one path, so the first match shares its cache.
    std::multimap<std::string, OutLineFont*> fontsByPath;
    std::string defaultTypeface;
    std::map<std::string, FontFace> faces;
    std::list<FreeTypeGUIRenderer*> caches;
    std::list<std::unique_ptr<SYS_MemFile>> memoryFiles;
};

} // namespace GUI
