/*
 * Turns font files into glyph textures with FreeType and draws characters from them. Registering a
 * font ties a face, shared by path, to a glyph cache that fonts of equal path, size and style
 * flags can share, and measures that cache from '?'. A character gets its record when first
 * measured and its pixels, in a texture packer page, when first drawn or asked for as a texture. A
 * face has a single glyph slot that the next load overwrites, so a slot must be read at once.
 * PrepareText must run before a font's text is drawn, since the baseline lives in the shared
 * cache.
 */
#include "library/dev/src/gui/FreeTypeManager.h"

#include <algorithm>
#include <vector>

#include <boost/algorithm/string/predicate.hpp>
#include <boost/filesystem.hpp>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_SYNTHESIS_H

#include "library/dev/src/dpy/Image.h"
#include "library/dev/src/gui/BidiLayout.h"
#include "library/dev/src/gui/GuiLog.h"
#include "library/dev/src/gui/TextureHandler.h"
#include "library/dev/src/gui/TextureProperties.h"
#include "library/dev/src/sys/GarbageCollector.h"
#include "library/dev/src/sys/MemFile.h"
#include "library/dev/src/sys/MultiFileSystem.h"
#include "library/dev/src/sys/UserFolders.h"

namespace GUI {

const std::string kDefaultFontFile = "arial.ttf";
// The text face chosen when the configured one is missing.
const std::string kTextFontFile = "DejaVuSans.ttf";
// PostInitInstance registers the default typeface under this name, so GetFont finds it like any
// other font.
const std::string kDefaultFontName = "FreeTypeDefaultFont";
// Compared without regard to case, so "FONT.TTF" matches too.
const std::string kOutlineFontExtension = ".ttf";

namespace {

constexpr const char* kUnknownGlyphLine =
    "FreeTypeManager : attempt to load unknown glyph (glyphCode:%u), loading default glyph(?)";

// 26.6 fixed point to pixels, rounding toward minus infinity.
int32_t ToPixels(FT_Pos value)
{
    // The shift floors: 100 (1.5625 pixels) gives 1 and -100 gives -2, where dividing by 64 would
    // give -1.
    return int32_t(value >> 6);
}

FT_GlyphSlot AsSlot(GlyphSlot slot)
{
    return static_cast<FT_GlyphSlot>(slot);
}

// A maths or symbol face draws no readable text: never the default.
bool IsTextFace(FT_Library library, const std::string& path)
{
    FT_Face face = nullptr;
    // FreeType returns 0 on success; a file it cannot open is passed over and leaves no face to
    // release.
    if (!library || FT_New_Face(library, path.c_str(), 0, &face) != 0)
        return false;
    // Copied into a string because FT_Done_Face frees the name along with the face. A face may
    // also have no family name at all.
    const std::string family = face->family_name ? face->family_name : "";
    const bool unicode = FT_Select_Charmap(face, FT_ENCODING_UNICODE) == 0;
    FT_Done_Face(face);
    return unicode && !boost::algorithm::icontains(family, "math") && !boost::algorithm::icontains(family, "symbol");
}

// In name order: the directory's own order differs between file systems.
std::string FirstOutlineFont(FT_Library library, const std::string& folder)
{
    // With an error code the iterator does not throw: an unreadable folder ends the loop, and the
    // paths gathered so far are still tried.
    boost::system::error_code ec;
    std::vector<std::string> paths;
    for (boost::filesystem::directory_iterator entry(folder, ec), end; !ec && entry != end; entry.increment(ec)) {
        boost::system::error_code kindError;
        if (boost::filesystem::is_directory(entry->path(), kindError))
            continue;
        if (boost::algorithm::iequals(entry->path().extension().string(), kOutlineFontExtension))
            paths.push_back(entry->path().generic_string());
    }
    std::sort(paths.begin(), paths.end());
    for (const std::string& path : paths)
        if (IsTextFace(library, path))
            return path;
    // An empty path tells PostInitInstance that the folder holds no usable face.
    return std::string();
}

// White pixels whose alpha is the coverage; rows from the top whatever the
// pitch's sign (a negative pitch means the buffer starts at the bottom row).
bool ConvertBitmap(const FT_Bitmap& bitmap, SYS::PointerFreeVector<uint32_t>& pixels)
{
    // The caller must rule out zero rows, because h - 1 would wrap around, and must size the
    // target to w * h pixels.
    const uint32_t w = bitmap.width;
    const uint32_t h = bitmap.rows;
    const int32_t pitch = bitmap.pitch;
    const unsigned char* row = bitmap.buffer;
    // With a pitch of -4 and 3 rows the start moves on 8 bytes, and adding the pitch then walks
    // back through offsets 8, 4 and 0.
    if (pitch < 0)
        row -= std::ptrdiff_t(pitch) * std::ptrdiff_t(h - 1);
    if (bitmap.pixel_mode != FT_PIXEL_MODE_MONO && bitmap.pixel_mode != FT_PIXEL_MODE_GRAY)
        return false;
    for (uint32_t y = 0; y < h; ++y, row += pitch) {
        for (uint32_t x = 0; x < w; ++x) {
            // The target rows are packed w pixels apart, while the source rows lie a pitch apart
            // and may carry padding.
            uint32_t& pixel = pixels[std::size_t(y) * w + x];
            // Mono holds eight pixels a byte, leftmost in the high bit: x = 10 tests byte 1 with
            // mask 0x20. Gray holds one byte a pixel, so a coverage of 0x80 becomes 0x80FFFFFF.
            if (bitmap.pixel_mode == FT_PIXEL_MODE_MONO)
                pixel = (row[x / 8] & (0x80u >> (x % 8))) ? 0xFFFFFFFFu : 0x00FFFFFFu;
            else
                pixel = uint32_t(row[x]) << 24 | 0x00FFFFFFu;
        }
    }
    return true;
}

} // namespace

// The cache owns its records and their textures. Codes that were never asked for are still null in
// the table.
FreeTypeGUIRenderer::~FreeTypeGUIRenderer()
{
    for (GlyphRecord* record : table) {
        if (!record)
            continue;
        delete record->texture;
        delete record;
    }
}

// Run once for a new cache, while the slot still holds '?' and its face still has this font's
// size. Running it again would drop the pointers to the records already made.
void FreeTypeGUIRenderer::Initialize(GlyphSlot defaultSlot, OutLineFont& font)
{
    outlined = (font.GetStyleFlags() & OutLineFont::kStyleOutlined) != 0;
    // The outline adds one pixel on each side, so widths and heights below grow by two and
    // advances by one.
    outlineWidth = outlined ? 1 : 0;
    const FT_GlyphSlot slot = AsSlot(defaultSlot);
    if (slot) {
        const FT_Size_Metrics& metrics = slot->face->size->metrics;
        widestAdvance = ToPixels(metrics.max_advance) + 2 * outlineWidth;
        ascender = ToPixels(metrics.ascender) + outlineWidth;
        descender = ToPixels(metrics.descender) - outlineWidth;
        height = ToPixels(metrics.height);
        // The descender is negative below the baseline: height 20, ascender 15 and descender -4
        // leave a gap of 1. An outline moves both by one pixel and so takes 2 from the gap.
        lineGap = height - ascender + descender;
    }
    // The font copies these measures, so this has to follow their calculation.
    font.UpdateMetrics();
    // The default glyph lends its measures to codes without a record but never gets a texture, so
    // it draws nothing.
    defaultGlyph = GlyphRecord();
    if (slot) {
        defaultGlyph.code = kDefaultGlyphCode;
        defaultGlyph.advance = ToPixels(slot->advance.x) + outlineWidth;
        defaultGlyph.topBearing = slot->bitmap_top;
        defaultGlyph.leftBearing = slot->bitmap_left;
        defaultGlyph.height = int32_t(slot->bitmap.rows) + 2 * outlineWidth;
        defaultGlyph.width = int32_t(slot->bitmap.width) + 2 * outlineWidth;
    }
    // Until the table has its size, HasSlot refuses every code and no record can be made.
    table.assign(kTableSize, nullptr);
    initialised = true;
}

void FreeTypeGUIRenderer::AddGlyph(uint32_t code, GlyphSlot slotHandle)
{
    // Replacing an existing record would lose the only pointer to it and to its texture.
    if (!HasSlot(code) || table[code])
        return;
    GlyphRecord* const record = new GlyphRecord;
    record->code = code;
    // Neither the character nor '?' loaded: an empty record, never drawn.
    if (const FT_GlyphSlot slot = AsSlot(slotHandle)) {
        // Advance and bearings come from the slot in 26.6 units, the bitmap's size in whole
        // pixels. A 9 x 12 bitmap with an outline is recorded as 11 x 14.
        record->advance = ToPixels(slot->advance.x) + outlineWidth;
        record->topBearing = ToPixels(slot->metrics.horiBearingY);
        record->leftBearing = ToPixels(slot->metrics.horiBearingX);
        record->height = int32_t(slot->bitmap.rows) + 2 * outlineWidth;
        record->width = int32_t(slot->bitmap.width) + 2 * outlineWidth;
    } else {
        // Counting as rendered keeps EnsureGlyph from loading the character again at each draw.
        record->rendered = true;
    }
    table[code] = record;
    ++glyphCount;
    // Starts at 999 and only falls, so a later glyph can change the top offsets that
    // GetCharTopOffset returns for earlier ones.
    smallestTopBearing = std::min(smallestTopBearing, record->topBearing);
}

const FreeTypeGUIRenderer::GlyphRecord& FreeTypeGUIRenderer::GetRecord(uint32_t code) const
{
    // The reference outlasts later additions, since the table holds pointers and records stay
    // until the cache is destroyed.
    const GlyphRecord* const record = FindRecord(code);
    return record ? *record : defaultGlyph;
}

// The slot must hold this very code, and AddGlyph must have made its record; without a record
// nothing happens. The bitmap is converted to 32-bit pixels, placed in a packer page and wrapped
// in a texture.
void FreeTypeGUIRenderer::RenderGlyphIntoCachePrivate(GlyphSlot slotHandle, uint32_t code)
{
    GlyphRecord* const record = FindRecord(code);
    if (!record)
        return;
    const FT_GlyphSlot slot = AsSlot(slotHandle);
    const uint32_t w = slot ? slot->bitmap.width : 0;
    const uint32_t h = slot ? slot->bitmap.rows : 0;
    // A glyph left unrendered (too large for a page) keeps its measures but
    // has no pixels.
    if (w == 0 || h == 0 || !slot->bitmap.buffer) {
        // A space ends here as well: it has an advance but no pixels, and is not loaded again.
        record->rendered = true;
        return;
    }
    SYS::PointerFreeVector<uint32_t> pixels(std::size_t(w) * h, 0u);
    if (!ConvertBitmap(slot->bitmap, pixels)) {
        SYS_LOG_WARN(logger, "FreetypeRenderer", "FreetypeRenderer : unsupported pixel format %d",
                     int(slot->bitmap.pixel_mode));
        // The glyph becomes fully transparent but still takes its place in a page.
        std::fill(pixels.begin(), pixels.end(), 0u);
    }
    TextureHandler* const textures = TextureHandler::PeekInstance();
    const uint32_t o = uint32_t(outlineWidth);
    // The rectangle leaves room for the outline on each side and so matches the width and height
    // in the record.
    std::unique_ptr<TexturePackerRect> rect(
        textures ? textures->GetTexturePacker().AllocateRect(w + 2 * o, h + 2 * o) : nullptr);
    if (rect) {
        // The pixels have to be in the page's image before the upload copies them on.
        BlitGlyph(pixels.data(), w, h, *rect);
        textures->GetTexturePacker().UploadRect(*rect);
        record->texture = rect->MakeTexture(TexturePacker::kPageName, false);
    }
    // Set even when no rectangle was found: the glyph then keeps its measures, stays undrawn and
    // is not tried again.
    record->rendered = true;
}

// A plain glyph is copied as it is. An outlined one is built in layers: a black silhouette stamped
// at eight offsets, then the white glyph in the middle.
void FreeTypeGUIRenderer::BlitGlyph(const uint32_t* buffer, uint32_t w, uint32_t h, TexturePackerRect& rect) const
{
    DPY::Image& image = rect.GetImage();
    if (!outlined) {
        image.WriteRegion(DPY::TextureFormat::A8R8G8B8, h, buffer, w * 4, w, 0, 0);
        return;
    }
    if (w == 0 || h == 0)
        return;
    SYS::PointerFreeVector<uint32_t> mask(buffer, buffer + std::size_t(w) * h);
    // Keeping only the alpha turns the white glyph into a black one of the same shape.
    for (uint32_t& pixel : mask)
        pixel &= 0xFF000000u;
    const int32_t o = outlineWidth;
    // The eight cells around the centre of a 3 x 3 grid. Offsets start at 0 rather than -1, so the
    // stamps stay within the w + 2 by h + 2 rectangle.
    static const int32_t kSteps[8][2] = {{0, 0}, {1, 0}, {2, 0}, {0, 1}, {2, 1}, {0, 2}, {1, 2}, {2, 2}};
    for (const auto& step : kSteps)
        Stamp(mask.data(), w, h, step[0] * o, step[1] * o, rect);
    // Stamped last and in the centre, so that the glyph lies over its outline.
    Stamp(buffer, w, h, o, o, rect);
}

// Blends a block into the rectangle with its top left corner at (dx, dy). The index gives the
// position: with w = 4, pixel 10 is column 2 of row 2.
void FreeTypeGUIRenderer::Stamp(const uint32_t* block, uint32_t w, uint32_t h, int32_t dx, int32_t dy,
                                TexturePackerRect& rect) const
{
    DPY::Image& image = rect.GetImage();
    const uint32_t format = image.GetFormat();
    for (uint32_t i = 0; i < w * h; ++i) {
        const uint32_t source = block[i];
        // Blending a transparent source would still scale the destination by its own alpha and
        // darken it: 0x80FFFFFF would become 0x80808080.
        if ((source >> 24) == 0)
            continue;
        const uint32_t column = uint32_t(dx) + i % w;
        const uint32_t row = uint32_t(dy) + i / w;
        uint32_t destination = 0xFF000000u;
        if (format == DPY::TextureFormat::A8R8G8B8 || format == DPY::TextureFormat::X8R8G8B8 ||
            format == DPY::TextureFormat::L8)
            destination = image.GetPixel(column, row);
        const uint32_t blended = BlendPixel(destination, source);
        if (format == DPY::TextureFormat::A8R8G8B8 || format == DPY::TextureFormat::X8R8G8B8)
            image.SetPixel(column, row, blended);
    }
}

uint32_t FreeTypeGUIRenderer::BlendPixel(uint32_t destination, uint32_t source)
{
    const uint32_t sa = source >> 24;
    const uint32_t da = destination >> 24;
    // The destination is not reduced by the source's alpha, so sums can pass 255 and are capped.
    // 0x80FFFFFF over 0xFF000000 gives 0xFF808080; over another 0x80FFFFFF it gives 0xFFFFFFFF.
    uint32_t result = std::min<uint32_t>(255, sa + da) << 24;
    for (const int shift : {16, 8, 0}) {
        const uint32_t s = (source >> shift) & 0xFF;
        const uint32_t d = (destination >> shift) & 0xFF;
        result |= std::min<uint32_t>(255, sa * s / 255 + da * d / 255) << shift;
    }
    return result;
}

// Only looks the glyph up and never renders it: DrawChar calls EnsureGlyph first.
void FreeTypeGUIRenderer::DrawGlyph(uint32_t code, int32_t x, int32_t y, uint32_t colour) const
{
    const GlyphRecord& record = GetRecord(code);
    if (!record.texture)
        return;
    // Drawing right to left mirrors the glyph within its advance. With x = 100, advance 10, left
    // bearing 1 and width 7, the left edge is 101 normally and 102 mirrored, which puts the
    // bearing on the right.
    int32_t left = x + record.leftBearing;
    if (BidiLayout::IsDrawingRightToLeft())
        left = x + record.advance - record.leftBearing - record.width;
    // The top bearing counts upwards from the baseline: y = 50, baseline 15 and bearing 12 put the
    // top edge at 53.
    const int32_t top = y + baseline - record.topBearing;
    record.texture->Render(left, top, record.width, record.height, colour);
}

// The face stays null until RegisterXmlFont sets it, and the cache is borrowed from the manager.
OutLineFont::OutLineFont(FreeTypeGUIRenderer* cache, const std::string& path, uint32_t size,
                         int32_t verticalCorrection, uint32_t colour, uint32_t styleFlags)
    : cache(cache), path(path), size(size), verticalCorrection(verticalCorrection), colour(colour),
      styleFlags(styleFlags)
{
}

bool OutLineFont::HasGlyph(char16_t c) const
{
    // Index 0 is the face's box for missing characters, not a glyph of the character's own.
    return face && IsCharSupported(c) && FT_Get_Char_Index(static_cast<FT_Face>(face), c) != 0;
}

// The slot returned belongs to the face and holds this glyph only until the next load on that
// face, by whichever font.
GlyphSlot OutLineFont::GetGlyph(uint32_t code) const
{
    FreeTypeManager* const manager = FreeTypeManager::PeekInstance();
    if (!manager)
        return nullptr;
    if (const GlyphSlot slot = manager->LoadGlyph(size, *this, code))
        return slot;
    SYS_LOG_WARN(logger, "FreeTypeManager", kUnknownGlyphLine, code);
    // If '?' fails too the result is null, and AddGlyph turns that into an empty record.
    return manager->LoadGlyph(size, *this, FreeTypeGUIRenderer::kDefaultGlyphCode);
}

// Makes the measures alone, so that text can be laid out without taking space in a texture page.
void OutLineFont::EnsureGlyphRecord(uint32_t code) const
{
    if (cache->HasSlot(code) && !cache->FindRecord(code))
        cache->AddGlyph(code, GetGlyph(code));
}

void OutLineFont::EnsureGlyph(uint32_t code) const
{
    if (!cache->HasSlot(code))
        return;
    const FreeTypeGUIRenderer::GlyphRecord* const record = cache->FindRecord(code);
    // The usual way out once a character has been drawn: no further load is needed.
    if (record && record->rendered)
        return;
    EnsureGlyphRecord(code);
    // The record's load and this one share the face's single slot: reload.
    if (code != 0)
        cache->RenderGlyphIntoCachePrivate(GetGlyph(code), code);
}

Texture* OutLineFont::GetGlyphGuiTexture(char16_t c) const
{
    // Rendering happens here on first use, so asking for a texture or its source corners can fill
    // a page as well.
    EnsureGlyph(c);
    return cache->HasSlot(c) ? cache->GetRecord(c).texture : nullptr;
}

DPY::AbstractTexture* OutLineFont::GetGlyphTexture(char16_t c) const
{
    const Texture* const texture = GetGlyphGuiTexture(c);
    return texture ? texture->GetDpyTexture() : nullptr;
}

void OutLineFont::PrepareText(const std::u16string&)
{
    // Fonts sharing a cache may differ in their vertical correction, so each sets the baseline
    // anew before its text. Ascender 15, gap 1 and correction -1 give 15.
    cache->SetBaseline(cache->GetAscender() + cache->GetLineGap() + verticalCorrection);
}

SPM::V2d OutLineFont::GetGlyphSourceMin(char16_t c) const
{
    const Texture* const texture = GetGlyphGuiTexture(c);
    // Without a texture the two corners are (0, 0) and (1, 1), the full range.
    if (!texture)
        return SPM::V2d(0.0f, 0.0f);
    return SPM::V2d(texture->GetProperties()->GetLeft(), texture->GetProperties()->GetTop());
}

SPM::V2d OutLineFont::GetGlyphSourceMax(char16_t c) const
{
    const Texture* const texture = GetGlyphGuiTexture(c);
    if (!texture)
        return SPM::V2d(1.0f, 1.0f);
    return SPM::V2d(texture->GetProperties()->GetRight(), texture->GetProperties()->GetBottom());
}

float OutLineFont::GetCharWidth(char16_t c) const
{
    if (!IsCharSupported(c))
        return 0.0f;
    // The record must exist before it is read, or GetRecord would answer with the measures of '?'.
    EnsureGlyphRecord(c);
    return float(cache->GetRecord(c).width);
}

float OutLineFont::GetCharAdvance(char16_t c) const
{
    if (!IsCharSupported(c))
        return 0.0f;
    EnsureGlyphRecord(c);
    return float(cache->GetRecord(c).advance);
}

float OutLineFont::GetCharHeight(char16_t c) const
{
    if (!IsCharSupported(c))
        return 0.0f;
    EnsureGlyphRecord(c);
    return float(cache->GetRecord(c).height);
}

float OutLineFont::GetCharTopOffset(char16_t c) const
{
    if (!IsCharSupported(c))
        return 0.0f;
    // Comes first because adding this record may lower the smallest top bearing used below. With
    // smallest 2, baseline 15 and top bearing 12 the offset is 5.
    EnsureGlyphRecord(c);
    return float(cache->GetSmallestTopBearing() + cache->GetBaseline() - cache->GetRecord(c).topBearing);
}

float OutLineFont::GetCharLeftOffset(char16_t c) const
{
    // Asks for a table slot rather than a supported character, so codes below 32 are measured here
    // too.
    if (!cache->HasSlot(c))
        return 0.0f;
    EnsureGlyphRecord(c);
    return float(cache->GetRecord(c).leftBearing);
}

void OutLineFont::DrawChar(char16_t c, int32_t x, int32_t y, uint32_t drawColour) const
{
    if (!IsCharSupported(c))
        return;
    // DrawGlyph draws nothing for a glyph that has no texture yet.
    EnsureGlyph(c);
    cache->DrawGlyph(c, x, y, drawColour);
}

// Takes a copy of the cache's current measures, so it has to be called again whenever Initialize
// changes them.
void OutLineFont::UpdateMetrics()
{
    widestGlyph = uint8_t(cache->GetWidestAdvance());
    height = uint8_t(cache->GetHeight());
    lineSpacing = int32_t(height) + 1;
}

FreeTypeManager::FreeTypeManager()
{
    FT_Library ftLibrary = nullptr;
    // On failure the library stays null; the functions that open faces check for that and return
    // without one.
    if (FT_Init_FreeType(&ftLibrary) != 0)
        SYS_LOG_ERROR(logger, "FreeTypeManager", "FreeType cannot be initialised");
    library = ftLibrary;
}

FreeTypeManager::~FreeTypeManager()
{
    // Faces go before the library, because FT_Done_FreeType destroys any that remain and they
    // could not be released afterwards.
    for (const auto& entry : faces)
        if (entry.second)
            FT_Done_Face(static_cast<FT_Face>(entry.second));
    faces.clear();
    // Both font maps hold the same pointers; deleting through the map by name frees each font
    // once.
    for (const auto& entry : fontsByName)
        delete entry.second;
    fontsByName.clear();
    fontsByPath.clear();
    // Fonts may share a cache, so caches are deleted from their own list and not through the
    // fonts.
    for (FreeTypeGUIRenderer* cache : caches)
        delete cache;
    caches.clear();
    if (library)
        FT_Done_FreeType(static_cast<FT_Library>(library));
    // Faces opened from memory read these buffers for as long as they live, so the files go last.
    memoryFiles.clear();
}

// Chooses the default typeface from the system folder: the preferred file, then the known text
// face, then the first text face in name order. Load falls back on this choice.
void FreeTypeManager::PostInitInstance()
{
    const std::string folder = SYS::GetSystemFontFolder();
    boost::system::error_code ec;
    if (!folder.empty() && boost::filesystem::is_directory(folder, ec)) {
        const std::string preferred = folder + "/" + kDefaultFontFile;
        const std::string text = folder + "/" + kTextFontFile;
        if (boost::filesystem::exists(preferred, ec)) {
            defaultTypeface = preferred;
            SYS_LOG_INFO(logger, "FreeTypeManager", "Using default font %s", preferred.c_str());
        } else if (boost::filesystem::exists(text, ec)) {
            defaultTypeface = text;
            SYS_LOG_INFO(logger, "FreeTypeManager", "Using default font %s", text.c_str());
        } else if (!(defaultTypeface = FirstOutlineFont(static_cast<FT_Library>(library), folder)).empty()) {
            SYS_LOG_WARN(logger, "FreeTypeManager", "Found default font %s", defaultTypeface.c_str());
        }
    }
    if (defaultTypeface.empty()) {
        SYS_LOG_ERROR(logger, "FreeTypeManager", "Unable to find a default font");
        return;
    }
    RegisterXmlFont(kDefaultFontName, defaultTypeface, kDefaultTypefaceSize, 0xFF000000u, OutLineFont::kStyleNormal,
                    0);
}

void FreeTypeManager::RegisterXmlFont(const std::string& name, const std::string& path, uint32_t size,
                                      uint32_t colour, uint32_t styleFlags, int32_t verticalCorrection)
{
    // Fonts already handed out by GetFont stay valid, since a repeated name neither replaces nor
    // deletes them.
    if (fontsByName.count(name))
        return;
    FreeTypeGUIRenderer* cache = nullptr;
    // Only a font with the same path, size and style flags can lend its cache. Colour and vertical
    // correction may differ, as neither is baked into the glyph pixels.
    const auto range = fontsByPath.equal_range(path);
    for (auto it = range.first; it != range.second && !cache; ++it)
        if (it->second->GetPixelSize() == size && it->second->GetStyleFlags() == styleFlags)
            cache = it->second->GetCache();
    const bool shared = cache != nullptr;
    if (!shared) {
        cache = new FreeTypeGUIRenderer;
        caches.push_back(cache);
    }
    OutLineFont* const font = new OutLineFont(cache, path, size ? size : kDefaultSize, verticalCorrection,
                                              colour ? colour : 0xFF000000u, styleFlags);
    // A shared cache already has its measures, and this is the font's only copy of them. A new
    // cache still reads zero here, and Initialize repeats the call.
    font->UpdateMetrics();
    fontsByPath.emplace(path, font);
    fontsByName.emplace(name, font);
    // LoadGlyph takes the face from the font, so it must be set before the load below.
    font->face = GetFace(path);
    // The shared cache is already measured, and initialising it again would lose its records.
    if (shared)
        return;
    // This load also sets the face's pixel size, from which Initialize reads the line metrics.
    const GlyphSlot slot = LoadGlyph(font->GetPixelSize(), *font, FreeTypeGUIRenderer::kDefaultGlyphCode);
    if (!slot)
        SYS_LOG_WARN(logger, "FreeTypeManager", kUnknownGlyphLine, FreeTypeGUIRenderer::kDefaultGlyphCode);
    // Called even without a slot, so the table gets its size and characters can have records.
    cache->Initialize(slot, *font);
}

OutLineFont* FreeTypeManager::GetFont(const std::string& name) const
{
    const auto found = fontsByName.find(name);
    return found == fontsByName.end() ? nullptr : found->second;
}

bool FreeTypeManager::Owns(const AbstractFont* font) const
{
    // Compares addresses only and never looks into the font it is given.
    for (const auto& entry : fontsByName)
        if (entry.second == font)
            return true;
    return false;
}

FontFace FreeTypeManager::GetFace(const std::string& path)
{
    const auto found = faces.find(path);
    if (found != faces.end())
        return found->second;
    const FontFace face = Load(path);
    // A null face is remembered as well, so a path that cannot be loaded is tried only once.
    faces.emplace(path, face);
    return face;
}

FontFace FreeTypeManager::OpenFace(const std::string& path)
{
    if (!library)
        return nullptr;
    SYS::MultiFileSystem& files = SYS::MultiFileSystem::Instance();
    FT_Face face = nullptr;
    // FreeType reads a disk file by itself; other paths are loaded into memory first.
    if (files.IsDiskFile(path))
        return FT_New_Face(static_cast<FT_Library>(library), files.FindFile(path).c_str(), 0, &face) == 0 ? face
                                                                                                           : nullptr;
    std::unique_ptr<SYS_MemFile> file(files.OpenReadOnlyMem(path));
    if (!file || !file->GetData())
        return nullptr;
    const FT_Error error =
        FT_New_Memory_Face(static_cast<FT_Library>(library), reinterpret_cast<const FT_Byte*>(file->GetData()),
                           FT_Long(file->GetSize()), 0, &face);
    // FreeType does not copy the buffer of a memory face, so the file must be kept until the face
    // is released.
    memoryFiles.push_back(std::move(file));
    return error == 0 ? face : nullptr;
}

// Tries the path itself, then the default typeface. GetFace stores the result under the path asked
// for, so text in a missing font still draws.
FontFace FreeTypeManager::Load(const std::string& path)
{
    if (const FontFace face = OpenFace(path))
        return face;
    if (!library || defaultTypeface.empty())
        return nullptr;
    FT_Face face = nullptr;
    if (FT_New_Face(static_cast<FT_Library>(library), defaultTypeface.c_str(), 0, &face) != 0)
        return nullptr;
    SYS_LOG_WARN(logger, "FreeTypeManager",
                 "Trying to load font from path %s which does not exist, replacing by default typeface %s",
                 path.c_str(), defaultTypeface.c_str());
    return face;
}

// Leaves the glyph in the face's slot, rendered and, for a bold font, thickened. Null means the
// face, the size, the character or the rendering failed.
GlyphSlot FreeTypeManager::LoadGlyph(uint32_t size, const OutLineFont& font, uint32_t code)
{
    const FT_Face face = static_cast<FT_Face>(font.GetFace());
    if (!face)
        return nullptr;
    // Set for each load because fonts of different sizes share one face.
    if (FT_Set_Pixel_Sizes(face, size, size) != 0)
        return nullptr;
    // A code the character map lacks would load the face's empty box
    // without an error: it counts as unknown.
    const FT_UInt index = FT_Get_Char_Index(face, code);
    if (index == 0 || FT_Load_Glyph(face, index, FT_LOAD_DEFAULT) != 0)
        return nullptr;
    // An outline wider or taller than a cache page could never be drawn:
    // it stays unrendered (its measures, no pixels) instead of filling a
    // bitmap of whatever size a broken face gives it.
    const FT_GlyphSlot slot = face->glyph;
    if (slot->format == FT_GLYPH_FORMAT_OUTLINE) {
        FT_BBox box;
        // The control box encloses the outline's points and is never smaller than the outline
        // itself, so the test below errs towards refusing.
        FT_Outline_Get_CBox(&slot->outline, &box);
        TextureHandler* const textures = TextureHandler::PeekInstance();
        const uint32_t side = textures ? std::max(textures->GetTexturePacker().GetMaxPageWidth(),
                                                  textures->GetTexturePacker().GetMaxPageHeight())
                                       : TexturePacker::kDefaultPageSize;
        // In 26.6 units like the box, with two pixels to spare: a page side of 1024 gives 1026 *
        // 64 = 65664.
        const FT_Pos limit = (FT_Pos(side) + 2) * 64;
        if (box.xMax - box.xMin > limit || box.yMax - box.yMin > limit) {
            SYS_LOG_WARN(logger, "FreeTypeManager",
                         "FreeTypeManager : glyph %u of %s is larger than a glyph page (%u pixels): not drawn",
                         code, font.GetName().c_str(), side);
            // The slot still has its metrics but no bitmap buffer, which
            // RenderGlyphIntoCachePrivate takes as nothing to draw.
            return slot;
        }
    }
    if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0)
        return nullptr;
    // Works on the finished bitmap and adjusts the slot's measures with it, so it must come before
    // the caller reads them.
    if (font.GetStyleFlags() & OutLineFont::kStyleBold)
        FT_GlyphSlot_Embolden(face->glyph);
    return face->glyph;
}

} // namespace GUI
