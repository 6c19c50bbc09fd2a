#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "library/dev/src/spm/Mtx4x3.h"
#include "library/dev/src/spm/V2d.h"
#include "library/dev/src/spm/V3d.h"

namespace DPY {
class AbstractTexture;
}
namespace GUI {
class AbstractFont;
}
namespace SPM {
class CameraNode;
}

namespace Renderer {

// Lines of text with an optional frame and an image after the first line,
// anchored to a point of the world and drawn parallel to the screen. Each
// frame the renderer prepares it (scale and fade by distance), then draws it.
class TextBillboard
{
public:
    TextBillboard() = default;
    TextBillboard(const TextBillboard&) = delete;
    TextBillboard& operator=(const TextBillboard&) = delete;

    // By name from the font handler; null when it has none of that name
    // yet. A name the handler does not know is taken when it does, at a
    // later Prepare: the GUI and its fonts are made anew at each change of
    // game, and the document that registers a font may come after the
    // billboards that use it.
    void SetFont(const std::string& name);
    void SetFont(GUI::AbstractFont* value);
    // The new line's index; an empty text adds nothing and gives 0.
    uint32_t AddLine(const std::string& text, float scale, uint32_t color);
    void RemoveLine(uint32_t index);
    void ClearLines();
    void SetLineText(uint32_t index, const std::string& text);
    void SetLineScale(uint32_t index, float scale);
    void SetLineColor(uint32_t index, uint32_t color);
    void SetColor(uint32_t color);
    void SetScale(float value);
    void SetLinesSpacing(float value);
    void SetFrameTexture(DPY::AbstractTexture* texture);
    void SetFrameRectangle(const SPM::V2d& a, const SPM::V2d& b);
    void SetImageAfterFirstLine(DPY::AbstractTexture* texture, const SPM::V2d& a, const SPM::V2d& b);
    void SetMatrix(const SPM::Mtx4x3& matrix);
    void SetOffset(const SPM::V3d& value) { offset = value; }
    // Still above 0 after taking the time off.
    bool CountDown(int32_t milliseconds);

    void SetFrameShown(bool value) { frameShown = value; }
    void SetPlainFrame(bool value) { plainFrame = value; }
    void SetScreenOffset(float x, float y);
    void SetFrameHeight(float value) { frameHeight = value; }
    void SetDisplayTime(int32_t value) { displayTime = value; }

    void Layout();
    void Prepare(SPM::CameraNode& camera, float nearDistance, float middleDistance, float farDistance,
                 float referenceFieldOfView);
    void Draw() const;

    // The point the renderer sorts by: position plus the offset, not turned.
    SPM::V3d GetSortPosition() const { return matrix.pos + offset; }
    GUI::AbstractFont* GetFont() const { return font; }
    uint32_t GetLineCount() const { return uint32_t(lines.size()); }
    const std::u16string& GetLineText(uint32_t index) const { return lines[index]; }
    uint32_t GetLineColor(uint32_t index) const { return colors[index]; }
    float GetBlockWidth() const { return blockWidth; }
    float GetBlockHeight() const { return blockHeight; }
    float GetImageAspect() const { return imageAspect; }
    float GetFade() const { return fade; }
    float GetEffectiveScale() const { return effectiveScale; }
    float GetSizeFactor() const { return sizeFactor; }
    const SPM::V3d& GetViewAnchor() const { return viewAnchor; }
    const SPM::Mtx4x3& GetMatrix() const { return matrix; }
    int32_t GetDisplayTime() const { return displayTime; }

private:
    // Wide, bidi-ordered text of a UTF-8 (or, failing that, Latin-1) string.
    static std::u16string ToDisplayText(const std::string& text);
    // On-screen height of `height` view units at `depth`; 0 when either
    // point cannot be projected.
    static float MeasureAt(const SPM::CameraNode& camera, float depth, float height);
    void DrawFrame() const;
    void DrawBalloon(float w, float h) const;
    void DrawImage() const;
    void DrawLines() const;
    void DrawLine(uint32_t index, float penY) const;

    void UseFont(GUI::AbstractFont* value);

    GUI::AbstractFont* font = nullptr;
    // The font asked for by name and not known when asked; empty once taken.
    std::string pendingFont;
    std::vector<std::u16string> lines;
    std::vector<float> scales;
    std::vector<uint32_t> colors;
    // Per line, from the layout.
    std::vector<float> lineWidths;
    std::vector<float> lineHeights;
    float lineSpacing = 0.0f;
    uint32_t defaultColor = 0xFFFFFFFFu;
    bool frameShown = false;
    bool plainFrame = true;
    DPY::AbstractTexture* frameTexture = nullptr;
    SPM::V2d frameA{1.0f, 0.0f};
    SPM::V2d frameB{0.0f, 1.0f};
    DPY::AbstractTexture* imageTexture = nullptr;
    SPM::V2d imageA{1.0f, 0.0f};
    SPM::V2d imageB{0.0f, 1.0f};
    float imageAspect = 1.0f;
    float fade = 1.0f;
    int32_t displayTime = 0;
    SPM::Mtx4x3 matrix = SPM::Mtx4x3::Identity();
    SPM::V3d offset;
    float screenOffsetX = 0.0f;
    float screenOffsetY = 0.0f;
    SPM::V3d viewAnchor;
    float scale = 1.0f;
    float effectiveScale = 1.0f;
    float sizeFactor = 0.0f;
    float blockWidth = 0.0f;
    float blockHeight = 0.0f;
    float frameHeight = 0.0f;
};

} // namespace Renderer
