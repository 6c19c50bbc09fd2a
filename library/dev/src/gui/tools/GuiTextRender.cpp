// gui-text-render --font PATH --size N --width W --text TEXT OUT.png: wraps
// the UTF-8 text at W pixels (0: only at line feeds) in the outline font of
// PATH at N pixels, draws it through the glyph cache on the memory device and
// writes the picture as an RGBA PNG: black text on white, each line in
// display order, as wide as W (the widest line when W is 0) and as high as
// the wrapped text. Each glyph quad the GUI submits is copied from its cache
// page into the picture. The log goes to standard error.
// Exit status 0, 1 when the font or the picture fails, 2 on a usage error.
#include <ft2build.h>
#include FT_FREETYPE_H
#include <png.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "library/dev/src/dpy/AbstractTexture.h"
#include "library/dev/src/dpy/Core.h"
#include "library/dev/src/dpy/D3D9Renderer.h"
#include "library/dev/src/dpy/Image.h"
#include "library/dev/src/dpy/Immediate2dQuad.h"
#include "library/dev/src/dpy/Screen.h"
#include "library/dev/src/dpy/TextureLoadingThread.h"
#include "library/dev/src/gui/AbstractFont.h"
#include "library/dev/src/gui/BidiLayout.h"
#include "library/dev/src/gui/FontHandler.h"
#include "library/dev/src/gui/FreeTypeManager.h"
#include "library/dev/src/gui/RenderParameters.h"
#include "library/dev/src/sys/CommandLine.h"
#include "library/dev/src/sys/GarbageCollector.h"
#include "library/dev/src/sys/Unicode.h"

namespace {

const char kUsage[] = "usage: gui-text-render --font PATH --size N --width W --text TEXT OUT.png\n";
const char kFontName[] = "GuiTextRender";
const uint32_t kTextColour = 0xFF000000u;
// A picture no larger than the biggest GUI page, so a bad width cannot ask
// for gigabytes.
const uint32_t kMaxPictureSide = 8192;

bool ReadNumber(const char* text, uint32_t limit, uint32_t& value)
{
    char* end = nullptr;
    errno = 0;
    const unsigned long parsed = std::strtoul(text, &end, 10);
    if (end == text || *end != '\0' || errno != 0 || text[0] == '-' || parsed > limit)
        return false;
    value = static_cast<uint32_t>(parsed);
    return true;
}

struct Options
{
    std::string font;
    uint32_t size = 0;
    uint32_t width = 0;
    std::string text;
    std::string output;
};

bool ReadOptions(int argc, char** argv, Options& options)
{
    bool haveFont = false, haveSize = false, haveWidth = false, haveText = false;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        const bool hasValue = i + 1 < argc;
        if (argument == "--font" && hasValue) {
            options.font = argv[++i];
            haveFont = true;
        } else if (argument == "--size" && hasValue) {
            if (!ReadNumber(argv[++i], 1024, options.size) || options.size == 0)
                return false;
            haveSize = true;
        } else if (argument == "--width" && hasValue) {
            if (!ReadNumber(argv[++i], kMaxPictureSide, options.width))
                return false;
            haveWidth = true;
        } else if (argument == "--text" && hasValue) {
            options.text = argv[++i];
            haveText = true;
        } else if (argument.rfind("--", 0) != 0 && options.output.empty()) {
            options.output = argument;
        } else {
            return false;
        }
    }
    return haveFont && haveSize && haveWidth && haveText && !options.output.empty();
}

// Straight-alpha RGBA rows, top first.
class Canvas
{
public:
    Canvas(uint32_t width, uint32_t height) : width(width), height(height), pixels(std::size_t(width) * height * 4, 0xFF)
    {
    }

    // Source over: the glyph's alpha times the draw colour's.
    void Blend(int32_t x, int32_t y, uint32_t argb)
    {
        if (x < 0 || y < 0 || uint32_t(x) >= width || uint32_t(y) >= height)
            return;
        const uint32_t alpha = argb >> 24;
        if (alpha == 0)
            return;
        uint8_t* const pixel = &pixels[(std::size_t(y) * width + uint32_t(x)) * 4];
        const uint32_t source[3] = {(argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF};
        for (int channel = 0; channel < 3; ++channel)
            pixel[channel] = uint8_t((source[channel] * alpha + pixel[channel] * (255 - alpha) + 127) / 255);
        pixel[3] = 0xFF;
    }

    bool Write(const std::string& path) const
    {
        png_image image;
        std::memset(&image, 0, sizeof(image));
        image.version = PNG_IMAGE_VERSION;
        image.width = width;
        image.height = height;
        image.format = PNG_FORMAT_RGBA;
        if (!png_image_write_to_file(&image, path.c_str(), 0, pixels.data(), 0, nullptr)) {
            std::fprintf(stderr, "gui-text-render: cannot write '%s': %s\n", path.c_str(), image.message);
            return false;
        }
        return true;
    }

    uint32_t width;
    uint32_t height;

private:
    SYS::PointerFreeVector<uint8_t> pixels;
};

// Copies each submitted quad from its texture into the canvas: glyph quads
// are axis-aligned, so every picture pixel takes its nearest texel.
class QuadRasteriser
{
public:
    explicit QuadRasteriser(Canvas& canvas) : canvas(canvas)
    {
        // The display layer's half-pixel shift, taken back out.
        DPY::Immediate2dQuad probe;
        probe.SetCorner(0, SPM::V2d(0.0f, 0.0f));
        offsetX = probe.GetVertex(0).position.x;
        offsetY = probe.GetVertex(0).position.y;
    }

    void Draw(const DPY::Immediate2dQuad& quad)
    {
        DPY::AbstractTexture* const texture = quad.GetTexture();
        const DPY::Image* const page = ReadPage(texture);
        if (!page)
            return;
        const DPY::QuadVertex& topLeft = quad.GetVertex(0);
        const DPY::QuadVertex& bottomRight = quad.GetVertex(3);
        const float left = topLeft.position.x - offsetX;
        const float top = topLeft.position.y - offsetY;
        const float right = bottomRight.position.x - offsetX;
        const float bottom = bottomRight.position.y - offsetY;
        if (!(right > left) || !(bottom > top))
            return;
        const uint32_t colour = topLeft.colour;
        for (int32_t y = int32_t(std::floor(top)); y < int32_t(std::ceil(bottom)); ++y) {
            const float v = topLeft.v + (bottomRight.v - topLeft.v) * ((float(y) + 0.5f - top) / (bottom - top));
            for (int32_t x = int32_t(std::floor(left)); x < int32_t(std::ceil(right)); ++x) {
                const float u = topLeft.u + (bottomRight.u - topLeft.u) * ((float(x) + 0.5f - left) / (right - left));
                const int64_t tx = int64_t(std::floor(u * float(page->GetWidth())));
                const int64_t ty = int64_t(std::floor(v * float(page->GetHeight())));
                if (tx < 0 || ty < 0 || tx >= int64_t(page->GetWidth()) || ty >= int64_t(page->GetHeight()))
                    continue;
                canvas.Blend(x, y, Modulate(page->GetPixel(uint32_t(tx), uint32_t(ty)), colour));
            }
        }
    }

private:
    static uint32_t Modulate(uint32_t texel, uint32_t colour)
    {
        uint32_t result = 0;
        for (int shift = 0; shift < 32; shift += 8) {
            const uint32_t product = ((texel >> shift) & 0xFF) * ((colour >> shift) & 0xFF) / 255;
            result |= product << shift;
        }
        return result;
    }

    // Pages are read back once: the glyphs are all in before drawing starts.
    const DPY::Image* ReadPage(DPY::AbstractTexture* texture)
    {
        if (!texture || texture->GetWidth() == 0 || texture->GetHeight() == 0)
            return nullptr;
        auto found = pages.find(texture);
        if (found == pages.end()) {
            std::unique_ptr<DPY::Image> image(new DPY::Image);
            if (!image->Construct(texture->GetWidth(), texture->GetHeight(), 1) ||
                !texture->ReadRegion(*image, 0, 0, texture->GetWidth(), texture->GetHeight()))
                image.reset();
            found = pages.emplace(texture, std::move(image)).first;
        }
        return found->second.get();
    }

    Canvas& canvas;
    float offsetX = 0.0f;
    float offsetY = 0.0f;
    std::map<DPY::AbstractTexture*, std::unique_ptr<DPY::Image>> pages;
};

// The manager would quietly draw a missing or broken face with the default
// typeface: the tool draws with the named one or not at all.
bool IsOpenableFace(const std::string& path)
{
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0)
        return false;
    FT_Face face = nullptr;
    const bool opened = FT_New_Face(library, path.c_str(), 0, &face) == 0;
    if (opened)
        FT_Done_Face(face);
    FT_Done_FreeType(library);
    return opened;
}

int Render(const Options& options)
{
    std::u16string text;
    if (!SYS::Unicode::Utf8ToWide(options.text, text)) {
        std::fprintf(stderr, "gui-text-render: the text is not UTF-8\n");
        return 2;
    }
    if (!IsOpenableFace(options.font)) {
        std::fprintf(stderr, "gui-text-render: '%s' is no font FreeType can open\n", options.font.c_str());
        return 1;
    }
    GUI::FreeTypeManager* const manager = GUI::FreeTypeManager::PeekInstance();
    manager->RegisterXmlFont(kFontName, options.font, options.size, 0, GUI::OutLineFont::kStyleNormal, 0);
    GUI::OutLineFont* const font = manager->GetFont(kFontName);
    if (!font || !font->GetFace()) {
        std::fprintf(stderr, "gui-text-render: no font from '%s'\n", options.font.c_str());
        return 1;
    }
    font->UpdateMetrics();
    font->PrepareText(text);

    std::vector<std::u16string> wrapped;
    GUI::AbstractFont::SplitTextInLines(wrapped, *font, text, options.width);
    std::vector<GUI::TextLine> lines(wrapped.size());
    uint32_t widest = 0;
    for (std::size_t i = 0; i < wrapped.size(); ++i) {
        // Lines wrap in logical order and are shown in visual order.
        std::u16string shown = wrapped[i];
        shown.erase(std::remove(shown.begin(), shown.end(), u'\n'), shown.end());
        lines[i].text = GUI::BidiLayout::Reorder(shown);
        lines[i].width = GUI::AbstractFont::GetTextWidth(wrapped[i], *font);
        lines[i].y = int32_t(i) * font->GetLineSpacing();
        widest = std::max(widest, lines[i].width);
        // Glyphs go into the cache before any page is read back.
        for (const char16_t c : lines[i].text)
            font->GetGlyphTexture(c);
    }
    const int32_t textHeight = GUI::AbstractFont::GetTextHeight(text, *font, options.width);
    Canvas canvas(std::clamp<uint32_t>(options.width ? options.width : widest, 1, kMaxPictureSide),
                  std::clamp<uint32_t>(uint32_t(std::max(textHeight, 1)), 1, kMaxPictureSide));
    QuadRasteriser rasteriser(canvas);
    GUI::RenderParameters::SetQuadListener([&rasteriser](const DPY::Immediate2dQuad& quad) { rasteriser.Draw(quad); });
    GUI::AbstractFont::DrawTextLines(lines, *font, 0, 0, kTextColour);
    GUI::RenderParameters::SetQuadListener(nullptr);
    std::fprintf(stderr, "gui-text-render: %zu lines, %ux%u\n", lines.size(), canvas.width, canvas.height);
    return canvas.Write(options.output) ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    if (SYS::AnswerHelp(argc, argv, kUsage))
        return 0;
    Options options;
    if (!ReadOptions(argc, argv, options)) {
        std::fprintf(stderr, "%s", kUsage);
        return 2;
    }
    DPY::Core* const core = DPY::Core::GetInstance();
    DPY::Screen screen;
    screen.SetWidth(640);
    screen.SetHeight(480);
    screen.SetWindowed(true);
    DPY::D3D9Renderer* const renderer = new DPY::D3D9Renderer(false);
    core->SetRenderer(renderer);
    int status = 1;
    if (!renderer->InitializeWithHandle(nullptr, screen)) {
        std::fprintf(stderr, "gui-text-render: the display device did not start\n");
    } else {
        GUI::FontHandler::GetInstance();
        status = Render(options);
        GUI::FontHandler::ReleaseInstance();
    }
    core->GetGraphicConfiguration().SetScreen(nullptr);
    DPY::TextureLoadingThread::ReleaseInstance();
    DPY::Core::ReleaseInstance();
    return status;
}
