/*
 * Draws text by rasterising whole strings with FreeType into textures and putting each on screen
 * as one quad. DrawTextA measures the text, limits it to the rectangle, then gets a texture from
 * the cache or has it rendered, and draws it with the device states saved and restored around the
 * quad. The font holds a reference to its device and owns the cached textures. A font whose face
 * cannot be loaded still works for metrics and records its draws, but shows nothing. After
 * OnLostDevice drawing stops until OnResetDevice.
 */
#include "platform/d3d9/D3DXFont.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H
#include <unicode/utf8.h>

#include "platform/d3d9/D3D9Textures.h"
#include "platform/window/NativeWindow.h"

namespace D3D9 {

namespace {

// One face serves every name asked for ("Arial" included): the client's
// texts were laid out for a bold sans face of this size.
const char* const kFontFaceFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
// Once this many texts are cached, the next new one empties the whole cache.
const std::size_t kCachedTexts = 64;

// The field order has to match the vertex format set in DrawQuad: a transformed position of four
// floats, then one pair of texture coordinates, 24 bytes in all.
struct FontVertex
{
    float x, y, z, rhw, u, v;
};

// The client's texts are UTF-8; a byte that starts no valid sequence is
// taken as Latin-1, as older data files still hold it.
std::u32string DecodeText(const std::string& text)
{
    std::u32string characters;
    const auto* const bytes = reinterpret_cast<const uint8_t*>(text.data());
    const int32_t length = static_cast<int32_t>(text.size());
    for (int32_t at = 0; at < length;) {
        const int32_t start = at;
        UChar32 character = 0;
        // Moves the index past the sequence and gives a negative value for malformed input.
        U8_NEXT(bytes, at, length, character);
        if (character < 0) {
            // Only the first byte is consumed, so the bytes after it get their own chance to
            // decode. The pair C3 A9 gives U+00E9, and so does a lone E9 followed by a space.
            character = bytes[start];
            at = start + 1;
        }
        characters.push_back(static_cast<char32_t>(character));
    }
    return characters;
}

} // namespace

// The FreeType library and face of one font (a library each, so fonts on
// different threads share nothing).
class Font::Face
{
public:
    ~Face()
    {
        // The face goes first: closing the library destroys its faces too, and releasing one
        // afterwards would touch freed memory. Either may be null after a failed Load.
        if (face)
            FT_Done_Face(face);
        if (library)
            FT_Done_FreeType(library);
    }

    // A positive height is the cell (ascent and descent), a negative one
    // the character height, as for the system's fonts.
    bool Load(int32_t height)
    {
        if (FT_Init_FreeType(&library) != 0) {
            library = nullptr;
            WND::Report(2, "Font: FreeType could not be started");
            return false;
        }
        if (FT_New_Face(library, kFontFaceFile, 0, &face) != 0) {
            face = nullptr;
            WND::Report(2, std::string("Font: no glyphs, the face could not be read: ") + kFontFaceFile);
            return false;
        }
        // A height of 0 becomes one pixel. Sizes are in FreeType's 26.6 fixed point, 64 units to
        // the pixel.
        const int32_t size = std::max(1, std::abs(height));
        FT_F26Dot6 em = static_cast<FT_F26Dot6>(size) * 64;
        // The descender is negative, so subtracting it adds the part below the baseline.
        const long cell = static_cast<long>(face->ascender) - face->descender;
        if (height > 0 && cell > 0) {
            // Scales the em so that the cell, not the em, gets the requested height. With 2048
            // units per em, ascender 1900 and descender -500, the cell is 2400; height 24 gives 24
            // * 64 * 2048 / 2400 = 1310 units, about 20.5 pixels.
            em = static_cast<FT_F26Dot6>(static_cast<long long>(size) * 64 * face->units_per_EM / cell);
            cellHeight = size;
        }
        // At 72 dots an inch a point is a pixel.
        if (FT_Set_Char_Size(face, 0, em, 72, 72) != 0) {
            WND::Report(2, "Font: the face has no size " + std::to_string(height));
            return false;
        }
        return true;
    }

    // Scaling font units gives 26.6 values; adding 32 before the shift rounds to the nearest
    // pixel.
    int32_t Ascent() const
    {
        return static_cast<int32_t>((FT_MulFix(face->ascender, face->size->metrics.y_scale) + 32) >> 6);
    }
    int32_t Descent() const
    {
        // Taken as the remainder, so ascent and descent add up to the requested cell exactly.
        // Rounding both separately could miss it by a pixel.
        if (cellHeight)
            return cellHeight - Ascent();
        return static_cast<int32_t>((FT_MulFix(-face->descender, face->size->metrics.y_scale) + 32) >> 6);
    }
    int32_t LineHeight() const { return Ascent() + Descent(); }
    // Adding 63 rounds up, so the widest advance is not understated.
    int32_t MaxAdvance() const { return static_cast<int32_t>((face->size->metrics.max_advance + 63) >> 6); }
    // Prefers the average stored in the font's OS/2 table and falls back to the width of an x if
    // that is absent or not positive.
    int32_t AverageAdvance()
    {
        const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
        if (os2 && os2->xAvgCharWidth > 0)
            return static_cast<int32_t>((FT_MulFix(os2->xAvgCharWidth, face->size->metrics.x_scale) + 32) >> 6);
        return Advance('x');
    }
    // The pen advance of a character in whole pixels, 0 when it has no glyph.
    int32_t Advance(char32_t character)
    {
        if (FT_Load_Char(face, character, FT_LOAD_DEFAULT) != 0)
            return 0;
        return static_cast<int32_t>((face->glyph->advance.x + 32) >> 6);
    }
    // Renders the character; its bitmap stays valid until the next call.
    FT_GlyphSlot Render(char32_t character)
    {
        if (FT_Load_Char(face, character, FT_LOAD_RENDER) != 0)
            return nullptr;
        // The slot belongs to the face and is reused by every character load, Advance included, so
        // the bitmap must be copied out first.
        return face->glyph;
    }

private:
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    int32_t cellHeight = 0;
};

// Takes a reference to the device, given back in the destructor. A failed load leaves the face
// null and the font usable, so code that needs glyphs has to test for it.
Font::Font(const FontDesc& desc, Device* device) : desc(desc), device(device)
{
    if (device)
        device->AddRef();
    auto loaded = std::make_unique<Face>();
    if (loaded->Load(desc.Height))
        face = std::move(loaded);
}

Font::~Font()
{
    // The cached textures were created by the device, so they go before the font's reference to it
    // is dropped.
    ReleaseTextures();
    face.reset();
    if (device)
        device->Release();
}

bool Font::HasGlyphs() const
{
    return face != nullptr;
}

// Without a face the values are estimated from the description: height 16 gives descent 3, ascent
// 13 and, if no width was asked for, an average width of 8. The ascent is the remainder, so the
// two parts always make up the height.
bool Font::GetTextMetricsA(TextMetrics* metrics) const
{
    if (!metrics)
        return false;
    const int32_t height = std::abs(desc.Height);
    if (face) {
        metrics->tmAscent = face->Ascent();
        metrics->tmDescent = face->Descent();
        metrics->tmHeight = face->LineHeight();
        metrics->tmAveCharWidth = face->AverageAdvance();
        metrics->tmMaxCharWidth = face->MaxAdvance();
    } else {
        metrics->tmHeight = height;
        metrics->tmAscent = height - height / 5;
        metrics->tmDescent = height / 5;
        metrics->tmAveCharWidth = desc.Width ? static_cast<int32_t>(desc.Width) : (height + 1) / 2;
        metrics->tmMaxCharWidth = metrics->tmAveCharWidth;
    }
    metrics->tmWeight = static_cast<int32_t>(desc.Weight);
    return true;
}

// The flag is set and the cache dropped even if LogCall then reports a failure.
int32_t Font::OnLostDevice()
{
    lost = true;
    ReleaseTextures();
    return LogCall("OnLostDevice");
}

int32_t Font::OnResetDevice()
{
    lost = false;
    return LogCall("OnResetDevice");
}

// Gives back the one reference the cache holds for each texture. Pointers obtained from TextureFor
// are invalid afterwards.
void Font::ReleaseTextures()
{
    for (auto& entry : textures)
        entry.second.texture->Release();
    textures.clear();
}

// Finds or renders the texture for a text. Needs a loaded face and a device, which DrawTextA
// checks first. The entry belongs to the cache and may vanish on the next call, so it should be
// used at once. Null means the texture could not be made or locked.
Font::CachedText* Font::TextureFor(const std::string& text, uint32_t colour, int32_t width, int32_t height)
{
    std::string key = text;
    // DrawTextA cuts its text at the first zero byte, so this separator cannot occur within it and
    // text ending in digits cannot be mistaken for the numbers that follow. Size is part of the
    // key because a clipped text has a different image.
    key += '\0';
    key += std::to_string(colour) + ' ' + std::to_string(width) + ' ' + std::to_string(height);
    const auto found = textures.find(key);
    if (found != textures.end())
        return &found->second;
    if (textures.size() >= kCachedTexts)
        ReleaseTextures();

    Texture* texture = nullptr;
    // With no usage flags, a managed texture can be locked, whereas one in the default pool could
    // not.
    if (Failed(device->CreateTexture(static_cast<uint32_t>(width), static_cast<uint32_t>(height), 1, 0,
                                     Format::A8R8G8B8, Pool::MANAGED, &texture, nullptr)) ||
        !texture)
        return nullptr;
    LockedRect locked;
    if (Failed(texture->LockRect(0, &locked, nullptr, 0)) || !locked.pBits) {
        texture->Release();
        return nullptr;
    }
    auto* const bits = static_cast<uint8_t*>(locked.pBits);
    // Cleared by row because the pitch decides where each row starts; untouched texels stay fully
    // transparent.
    for (int32_t row = 0; row < height; ++row)
        std::memset(bits + static_cast<std::ptrdiff_t>(row) * locked.Pitch, 0, static_cast<std::size_t>(width) * 4);
    const uint32_t alpha = colour >> 24;
    const uint32_t rgb = colour & 0x00FFFFFFu;
    const int32_t lineHeight = face->LineHeight();
    int32_t penX = 0;
    int32_t lineTop = 0;
    for (const char32_t character : DecodeText(text)) {
        if (character == '\n') {
            penX = 0;
            lineTop += lineHeight;
            continue;
        }
        const FT_GlyphSlot glyph = face->Render(character);
        // A character that cannot be rendered leaves the pen where it is, just as Advance counts
        // it as 0 wide.
        if (!glyph)
            continue;
        const FT_Bitmap& bitmap = glyph->bitmap;
        const int32_t originX = penX + glyph->bitmap_left;
        // bitmap_top is measured upwards from the baseline, which lies one ascent below the line's
        // top. With line top 24, ascent 19 and bitmap_top 14, the glyph starts at row 29.
        const int32_t originY = lineTop + face->Ascent() - glyph->bitmap_top;
        for (uint32_t y = 0; y < bitmap.rows; ++y) {
            const int32_t targetY = originY + static_cast<int32_t>(y);
            // Pixels outside the texture are dropped one by one. This does the clipping, as the
            // texture may be smaller than the text.
            if (targetY < 0 || targetY >= height)
                continue;
            auto* const row = reinterpret_cast<uint32_t*>(bits + static_cast<std::ptrdiff_t>(targetY) * locked.Pitch);
            const uint8_t* const source = bitmap.buffer + static_cast<std::ptrdiff_t>(y) * bitmap.pitch;
            for (uint32_t x = 0; x < bitmap.width; ++x) {
                const int32_t targetX = originX + static_cast<int32_t>(x);
                if (targetX < 0 || targetX >= width || source[x] == 0)
                    continue;
                // Glyph coverage is scaled by the colour's alpha: 128 with alpha 128 gives (16384
                // + 127) / 255 = 64. The larger value wins where glyphs overlap, so a faint edge
                // does not erase its neighbour.
                const uint32_t coverage = std::max(row[targetX] >> 24, (source[x] * alpha + 127) / 255);
                row[targetX] = coverage << 24 | rgb;
            }
        }
        // Must round as Advance does, or the rendered line would drift from the width DrawTextA
        // measured.
        penX += static_cast<int32_t>((glyph->advance.x + 32) >> 6);
    }
    texture->UnlockRect(0);
    return &textures.emplace(key, CachedText{texture, width, height}).first->second;
}

// One screen quad with the text's texture, blended by its coverage; the
// device states changed for it are put back afterwards (unset ones to the
// device's defaults).
void Font::DrawQuad(const CachedText& cached, int32_t left, int32_t top)
{
    // State, value for the text, default.
    static const uint32_t renderStates[][3] = {
        {RenderState::ZENABLE, 0, 1},
        {RenderState::ZWRITEENABLE, 0, 1},
        {RenderState::ALPHATESTENABLE, 0, 0},
        {RenderState::ALPHABLENDENABLE, 1, 0},
        {RenderState::SEPARATEALPHABLENDENABLE, 0, 0},
        {RenderState::SRCBLEND, BlendFactor::SRCALPHA, BlendFactor::ONE},
        {RenderState::DESTBLEND, BlendFactor::INVSRCALPHA, BlendFactor::ZERO},
        {RenderState::CULLMODE, Cull::NONE, Cull::CCW},
        {RenderState::FILLMODE, FillMode::SOLID, FillMode::SOLID},
        {RenderState::FOGENABLE, 0, 0},
        {RenderState::LIGHTING, 0, 1},
    };
    // Stage, state, value for the text, default.
    static const uint32_t stageStates[][4] = {
        {0, TextureStage::COLOROP, TextureOp::SELECTARG1, TextureOp::MODULATE},
        {0, TextureStage::COLORARG1, TextureArg::TEXTURE, TextureArg::TEXTURE},
        {0, TextureStage::ALPHAOP, TextureOp::SELECTARG1, TextureOp::SELECTARG1},
        {0, TextureStage::ALPHAARG1, TextureArg::TEXTURE, TextureArg::TEXTURE},
        {0, TextureStage::TEXCOORDINDEX, 0, 0},
        {0, TextureStage::TEXTURETRANSFORMFLAGS, TextureTransform::DISABLE, TextureTransform::DISABLE},
        {1, TextureStage::COLOROP, TextureOp::DISABLE, TextureOp::DISABLE},
        {1, TextureStage::ALPHAOP, TextureOp::DISABLE, TextureOp::DISABLE},
    };
    // Sampler 0 state, value for the text, default.
    static const uint32_t samplerStates[][3] = {
        {SamplerState::MAGFILTER, Filter::POINT, Filter::POINT},
        {SamplerState::MINFILTER, Filter::POINT, Filter::POINT},
        {SamplerState::MIPFILTER, Filter::NONE, Filter::NONE},
        {SamplerState::ADDRESSU, TextureAddress::CLAMP, TextureAddress::WRAP},
        {SamplerState::ADDRESSV, TextureAddress::CLAMP, TextureAddress::WRAP},
    };
    // Looks up a recorded state; one that was never set gets the default from the table.
    const auto previous = [](const std::map<uint32_t, uint32_t>& states, uint32_t state, uint32_t fallback) {
        const auto found = states.find(state);
        return found == states.end() ? fallback : found->second;
    };
    // A copy, taken before the first change, so the calls below cannot alter what will be
    // restored.
    const DeviceRecords saved = device->GetRecords();
    for (const auto& state : renderStates)
        device->SetRenderState(state[0], state[1]);
    for (const auto& state : stageStates)
        device->SetTextureStageState(state[0], state[1], state[2]);
    for (const auto& state : samplerStates)
        device->SetSamplerState(0, state[0], state[1]);
    // With no shaders bound, the fixed-function stages set above decide the colour and alpha.
    device->SetVertexShader(nullptr);
    device->SetPixelShader(nullptr);
    device->SetTexture(0, cached.texture);
    device->SetFVF(Fvf::XYZRHW | Fvf::TEX1);

    // Pixel centres sit at whole coordinates: the half-pixel shift maps
    // texels onto pixels one to one.
    const float x0 = static_cast<float>(left) - 0.5f;
    const float y0 = static_cast<float>(top) - 0.5f;
    const float x1 = x0 + static_cast<float>(cached.width);
    const float y1 = y0 + static_cast<float>(cached.height);
    const FontVertex quad[4] = {
        {x0, y0, 0.0f, 1.0f, 0.0f, 0.0f},
        {x1, y0, 0.0f, 1.0f, 1.0f, 0.0f},
        {x0, y1, 0.0f, 1.0f, 0.0f, 1.0f},
        {x1, y1, 0.0f, 1.0f, 1.0f, 1.0f},
    };
    // Four vertices in strip order, top pair before bottom pair, make the two triangles. Position
    // and size come straight from the cached texture, so nothing is scaled.
    device->DrawPrimitiveUP(Primitive::TRIANGLESTRIP, 2, quad, sizeof(FontVertex));

    for (const auto& state : renderStates)
        device->SetRenderState(state[0], previous(saved.renderStates, state[0], state[2]));
    // Stage states are recorded per stage, so the first column picks the map and the second the
    // state in it.
    for (const auto& state : stageStates)
        device->SetTextureStageState(state[0], state[1], previous(saved.stageStates[state[0]], state[1], state[3]));
    for (const auto& state : samplerStates)
        device->SetSamplerState(0, state[0], previous(saved.samplerStates[0], state[0], state[2]));
    device->SetTexture(0, saved.textures[0]);
    device->SetVertexShader(saved.vertexShader);
    device->SetPixelShader(saved.pixelShader);
    // A vertex declaration and a vertex format replace each other, so only the one set last is
    // restored; restoring both would leave the wrong one active.
    if (saved.declarationLatest && saved.declaration)
        device->SetVertexDeclaration(const_cast<VertexDeclaration*>(static_cast<const VertexDeclaration*>(saved.declaration)));
    else
        device->SetFVF(saved.fvf);
}

int32_t Font::DrawTextA(void*, const char* text, int32_t count, Rect* rect, uint32_t format, uint32_t colour)
{
    // LogCall comes first in the test, so the call is logged even if the device is lost or an
    // argument is null.
    if (Failed(LogCall("DrawText")) || lost || !text || !rect)
        return 0;
    // A negative count means the text ends at its zero byte. Otherwise the count is an upper
    // limit, and an earlier zero byte still ends the text.
    const std::size_t length = count < 0 ? std::strlen(text) : ::strnlen(text, static_cast<std::size_t>(count));
    if (draws.size() >= kKeptDraws)
        draws.erase(draws.begin());
    const std::string line(text, length);
    // Recorded before the face is checked, so draws are kept even when nothing can be shown. The
    // oldest entry makes room once kKeptDraws is reached.
    draws.push_back(Draw{line, *rect, format, colour});
    if (!face || !device)
        return std::abs(desc.Height);

    int32_t lines = 1;
    int32_t width = 0;
    int32_t penX = 0;
    // Measures the widest line: advances 10 and 11, a line break, then 9 give width 21 and two
    // lines.
    for (const char32_t character : DecodeText(line)) {
        if (character == '\n') {
            ++lines;
            penX = 0;
            continue;
        }
        penX += face->Advance(character);
        width = std::max(width, penX);
    }
    const int32_t textHeight = lines * face->LineHeight();
    int32_t height = textHeight;
    // Without NOCLIP the texture itself is cut to the rectangle, which trims the text on the right
    // and at the bottom. An empty rectangle leaves no size, and nothing is drawn.
    if (!(format & DrawTextFormat::NOCLIP)) {
        width = std::min(width, rect->right - rect->left);
        height = std::min(height, rect->bottom - rect->top);
    }
    if (width > 0 && height > 0) {
        if (CachedText* cached = TextureFor(line, colour, width, height))
            DrawQuad(*cached, rect->left, rect->top);
    }
    // The full height of all lines is returned, even if part was clipped or nothing was drawn.
    return textHeight;
}

// The output is cleared before anything else can fail. The description is stored in full, but the
// face is loaded by height alone. Creation succeeds even if no glyphs could be loaded, which
// HasGlyphs reveals.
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
    *font = new Font(desc, device);
    return Result::OK;
}

} // namespace D3D9
