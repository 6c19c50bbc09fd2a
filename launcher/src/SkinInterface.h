#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <xercesc/dom/DOM.hpp>

#include "library/dev/src/sys/GarbageCollector.h"

namespace Launcher {

// "#RRGGBB" (opaque) or "#AARRGGBB"; anything else, or nothing, is the
// default (opaque black). Straight alpha in the top byte.
uint32_t ParseSkinColor(const std::string& text, uint32_t fallback = 0xFF000000u);

// Sizes and intervals in English: "512 bytes", "12.3 KB", "4.50 MB";
// "45 sec", "1 min 30 sec", "2 hr 5 min" (two significant parts).
std::string FormatByteSize(int64_t bytes);
std::string FormatInterval(int64_t milliseconds);

// A 32-bit picture, straight (not premultiplied) alpha, 0xAARRGGBB.
class ArgbImage
{
public:
    void Create(int width, int height, uint32_t fill = 0);
    int Width() const { return width; }
    int Height() const { return height; }
    uint32_t At(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
    void Set(int x, int y, uint32_t argb) { pixels[static_cast<std::size_t>(y) * width + x] = argb; }
    const uint32_t* Data() const { return pixels.data(); }
    // Source over, both straight alpha.
    void Blend(int x, int y, uint32_t argb);
    void FillRect(int x, int y, int w, int h, uint32_t argb);
    // Copies a rectangle of source at (sx, sy) to (dx, dy).
    void CopyFrom(const ArgbImage& source, int sx, int sy, int w, int h, int dx, int dy);
    bool WritePng(const std::string& path) const;

private:
    int width = 0;
    int height = 0;
    SYS::PointerFreeVector<uint32_t> pixels;
};

// A hit area's shape: rectangle and ellipse (left, top, right, bottom),
// circle (centre and radius), polygon (points, alternate filling).
struct AreaShape
{
    enum Kind
    {
        kRectangle,
        kEllipse,
        kCircle,
        kPolygon,
    };
    Kind kind = kRectangle;
    std::vector<int> coords;

    bool Contains(int x, int y) const;
    // left, top, right, bottom
    void Bounds(int& left, int& top, int& right, int& bottom) const;
};

// A hit area: its own shape less the areas declared before it.
struct CArea
{
    AreaShape shape;
    std::vector<AreaShape> before;
    int pressed[2] = {0, 0};
    int hover[2] = {0, 0};
    int disabled[2] = {0, 0};
    std::string target;
    bool clickable = false;

    bool Contains(int x, int y) const;
};

// What the spans and bars show.
struct SkinState
{
    int32_t shownVersion = 0;
    int64_t received = 0;
    int64_t total = 0;
    int64_t elapsedMs = -1;     // since the round's first report; -1 before it
    int64_t roundBytes = 0;     // received since the round began
    int64_t speed = -1;         // bytes a second; -1 unknown
    int downloadLength = 0;     // bar lengths in pixels
    int installLength = 0;
    bool installingUpdate = false;
    bool installingDependency = false;
    int32_t installingFrom = 0;
    int32_t installingTo = 0;
    std::string installerTitle;
};
bool IsConditionMet(const std::string& condition, const SkinState& state);
// A bar's length for done of total on a bar of width pixels: 0 at 0, the
// width at the total, else width x done / (total - 1) + 1, rounded; a total
// of 0 or 1 gives the width.
int ProgressLength(int64_t done, int64_t total, float width);
std::string GetVariableText(const std::string& name, const SkinState& state, float barWidth);

// The interface element of "Launcher.xml": its size, skin images, bars,
// spans and areas, and the drawing of the window's picture.
class SkinInterface
{
public:
    // False (with the reason) for an interface the launcher refuses.
    bool Parse(const xercesc::DOMElement* interfaceNode, std::string& error);
    // The skin from the main image and the alpha image's palette indexes.
    bool LoadSkin(const std::string& mainFile, const std::string& alphaFile, std::string& error);
    // The clean skin with bars and spans drawn over it.
    void Draw(const SkinState& state, ArgbImage& picture) const;

    int Width() const { return width; }
    int Height() const { return height; }
    const std::string& Caption() const { return caption; }
    const std::string& MainImage() const { return mainImage; }
    const std::string& AlphaImage() const { return alphaImage; }
    const std::vector<CArea>& Areas() const { return areas; }
    // The first area that contains the point; null when none does.
    const CArea* AreaAt(int x, int y) const;
    bool HasServerTree() const { return hasServerTree; }
    bool HasUpdateArea() const;
    float BarWidth() const { return progress[2] - progress[0]; }
    // The tree's and the embedded page's rectangles (left, top, right,
    // bottom, within the window) and the page's address.
    const int* TreeRect() const { return treeRect; }
    bool HasFrame() const { return hasFrame; }
    const int* FrameRect() const { return frameRect; }
    const std::string& FrameSource() const { return frameSource; }
    // One line of text in the rectangle, vertically centred.
    void DrawText(ArgbImage& picture, const std::string& text, int x, int y, int w, int h, uint32_t color,
                  int size) const;

private:
    struct Span
    {
        bool formatted = false;
        std::string text;
        std::vector<float> coords;
        std::string onlyIf;
        uint32_t color = 0xFF000000u;
        int style = 0;
        int size = 0;
        std::string face;
        std::string align;
        std::string valign;
        std::string args[4];
    };
    void DrawSpan(const Span& span, const SkinState& state, ArgbImage& picture) const;
    void ReadRectangle(const std::string& coords, int rect[4]) const;

    int width = 0;
    int height = 0;
    std::string caption;
    std::string mainImage;
    std::string alphaImage;
    bool hasServerTree = false;
    int treeRect[4] = {0, 0, 0, 0};
    bool hasFrame = false;
    int frameRect[4] = {0, 0, 0, 0};
    std::string frameSource;
    bool hasProgress = false;
    std::size_t spansBeforeProgress = 0;
    float progress[4] = {0, 0, 0, 0};
    std::vector<int> progressDeltas;
    uint32_t barColor = 0xFF000000u;
    uint32_t installColor = 0xFF000000u;
    std::vector<Span> spans;
    std::vector<CArea> areas;
    ArgbImage skin;
};

} // namespace Launcher
