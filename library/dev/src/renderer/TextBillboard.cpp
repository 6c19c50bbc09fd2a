/*
 * Lays out and draws a block of text lines, with an optional frame and image, as quads in view
 * space that face the camera. Setters that affect size call Layout, which measures the lines with
 * the font and stores the block's width and height. Each frame, Prepare must run before Draw: it
 * places the anchor in view space and works out the size factor, scale and fade that the drawing
 * methods read. The lines, scales and colors vectors run in parallel and must grow and shrink
 * together. Font and textures are borrowed pointers that must stay valid while they are set.
 */
#include "library/dev/src/renderer/TextBillboard.h"

#include <algorithm>

#include "library/dev/src/dpy/AbstractTexture.h"
#include "library/dev/src/dpy/Immediate2dQuad.h"
#include "library/dev/src/dpy/RenderStateStackChange.h"
#include "library/dev/src/gui/AbstractFont.h"
#include "library/dev/src/gui/BidiLayout.h"
#include "library/dev/src/gui/FontHandler.h"
#include "library/dev/src/renderer/RendererLog.h"
#include "library/dev/src/spm/CameraNode.h"
#include "library/dev/src/sys/Unicode.h"

namespace Renderer {

namespace {

// Direction marks the bidi layout leaves in: they are neither drawn nor
// given room.
bool IsInvisibleMark(char16_t c)
{
    return c == 0x202D || c == 0x202E || c == 0xFEFF;
}

uint32_t WithAlpha(uint32_t color, float alpha)
{
    // The colour's own alpha is dropped, not multiplied: 0x80FF0000 with alpha 1 becomes
    // 0xFFFF0000.
    return (DPY::PackColorToARGB(0.0f, 0.0f, 0.0f, alpha) & 0xFF000000u) | (color & 0x00FFFFFFu);
}

// View-space quad: y grows upwards, so the top edge has the larger y. The
// layout's x grows to the screen's right, as the scene's view x does; the
// view-space camera's own view mirrors x (Mtx4x3::BuildViewMatrix), so the
// quad is mirrored once more on its way in, or every label would stand
// mirrored about the screen's middle, its text read backwards.
void QueueBillboardQuad(DPY::AbstractTexture* texture, float left, float top, float right, float bottom,
                        float depth, uint32_t color, const SPM::V2d& uvTopLeft, const SPM::V2d& uvBottomRight,
                        const SPM::V2d& uvTopRight, const SPM::V2d& uvBottomLeft)
{
    DPY::Immediate2dQuad quad(texture);
    quad.SetPosition(-left, top, -right, bottom);
    quad.SetDepth(depth);
    // The quad numbers its corners top left, bottom left, top right, bottom right, which is not
    // the order of the parameters; swapping two would twist the image.
    quad.SetCornerUV(0, uvTopLeft);
    quad.SetCornerUV(1, uvBottomLeft);
    quad.SetCornerUV(2, uvTopRight);
    quad.SetCornerUV(3, uvBottomRight);
    quad.SetColour(color);
    quad.Render();
}

void QueueBillboardQuad(DPY::AbstractTexture* texture, float left, float top, float right, float bottom,
                        float depth, uint32_t color, const SPM::V2d& uvTopLeft, const SPM::V2d& uvBottomRight)
{
    // For an upright source rectangle, the two missing corners follow from the two given ones.
    QueueBillboardQuad(texture, left, top, right, bottom, depth, color, uvTopLeft, uvBottomRight,
                       SPM::V2d(uvBottomRight.x, uvTopLeft.y), SPM::V2d(uvTopLeft.x, uvBottomRight.y));
}

} // namespace

// The result is already in visual order, so Layout and DrawLine can simply walk it from left to
// right.
std::u16string TextBillboard::ToDisplayText(const std::string& text)
{
    std::u16string wide;
    SYS::Unicode::Utf8OrLatin1ToWide(text, wide);
    return GUI::BidiLayout::Reorder(wide);
}

void TextBillboard::SetFont(const std::string& name)
{
    GUI::FontHandler* const fonts = GUI::FontHandler::PeekInstance();
    GUI::AbstractFont* const found = fonts ? fonts->GetFont(name) : nullptr;
    // A name that cannot be resolved yet is remembered, and Prepare tries it again. Until then the
    // font is null and no text is drawn.
    pendingFont = found ? std::string() : name;
    UseFont(found);
}

void TextBillboard::SetFont(GUI::AbstractFont* value)
{
    // A font given directly cancels any name still waiting; otherwise Prepare could later replace
    // it.
    pendingFont.clear();
    UseFont(value);
}

void TextBillboard::UseFont(GUI::AbstractFont* value)
{
    if (font == value)
        return;
    font = value;
    Layout();
}

uint32_t TextBillboard::AddLine(const std::string& text, float lineScale, uint32_t color)
{
    // An empty text adds no line and returns 0, which is also the index of the first line.
    if (text.empty())
        return 0;
    lines.push_back(ToDisplayText(text));
    scales.push_back(lineScale);
    colors.push_back(color);
    Layout();
    return uint32_t(lines.size() - 1);
}

// The caller keeps the index in range; one out of it is ignored like the
// other line setters do.
void TextBillboard::RemoveLine(uint32_t index)
{
    if (index >= lines.size())
        return;
    // Later lines move down by one, so indices the caller holds beyond this one are out of date.
    lines.erase(lines.begin() + index);
    scales.erase(scales.begin() + index);
    colors.erase(colors.begin() + index);
    Layout();
}

void TextBillboard::ClearLines()
{
    if (lines.empty())
        return;
    lines.clear();
    scales.clear();
    colors.clear();
    // With no lines left, Layout takes the block's size from the frame texture.
    Layout();
}

void TextBillboard::SetLineText(uint32_t index, const std::string& text)
{
    // Empty text is refused and the old text stays; RemoveLine is the way to drop a line.
    if (index >= lines.size() || text.empty()) {
        SYS_LOG_WARN(logger, "TextBillboard", "SetLineText used outside line count");
        return;
    }
    std::u16string display = ToDisplayText(text);
    // Compared after conversion, since the stored lines are in display form. Equal text saves a
    // new layout.
    if (display == lines[index])
        return;
    lines[index] = std::move(display);
    Layout();
}

void TextBillboard::SetLineScale(uint32_t index, float lineScale)
{
    // The negated comparison also refuses NaN, as in SetScale. The bounds test must come first
    // because the last test reads scales[index].
    if (index >= lines.size() || !(lineScale > 0.0f) || scales[index] == lineScale)
        return;
    scales[index] = lineScale;
    Layout();
}

void TextBillboard::SetLineColor(uint32_t index, uint32_t color)
{
    // Colour does not affect size, so no new layout is needed.
    if (index < colors.size())
        colors[index] = color;
}

void TextBillboard::SetColor(uint32_t color)
{
    defaultColor = color;
    // Overwrites colours set for single lines as well.
    std::fill(colors.begin(), colors.end(), color);
}

void TextBillboard::SetScale(float value)
{
    if (!(value > 0.0f) || value == scale)
        return;
    scale = value;
    Layout();
}

void TextBillboard::SetLinesSpacing(float value)
{
    if (value < 0.0f || value == lineSpacing)
        return;
    lineSpacing = value;
    Layout();
}

void TextBillboard::SetFrameTexture(DPY::AbstractTexture* texture)
{
    if (frameTexture == texture)
        return;
    frameTexture = texture;
    // The texture's size matters to the layout only while there are no lines.
    Layout();
}

void TextBillboard::SetFrameRectangle(const SPM::V2d& a, const SPM::V2d& b)
{
    if (frameA.x == a.x && frameA.y == a.y && frameB.x == b.x && frameB.y == b.y)
        return;
    frameA = a;
    frameB = b;
    Layout();
}

// Equal second coordinates would give an image of infinite width: the aspect
// stays 1 then.
void TextBillboard::SetImageAfterFirstLine(DPY::AbstractTexture* texture, const SPM::V2d& a, const SPM::V2d& b)
{
    imageTexture = texture;
    imageA = a;
    imageB = b;
    // The ratio is taken from the texture coordinates alone: a rectangle from (0, 0) to (1, 0.5)
    // gives 2, an image twice as wide as it is high. DrawImage sizes the image when drawing, so no
    // layout is needed.
    imageAspect = a.y == b.y ? 1.0f : (b.x - a.x) / (b.y - a.y);
}

void TextBillboard::SetMatrix(const SPM::Mtx4x3& value)
{
    matrix = value;
    // Removes scale and shear, so that Prepare only turns the offset by this matrix and does not
    // stretch it.
    matrix.GetRotation().Orthonormalize();
}

void TextBillboard::SetScreenOffset(float x, float y)
{
    screenOffsetX = x;
    screenOffsetY = y;
}

bool TextBillboard::CountDown(int32_t milliseconds)
{
    displayTime -= milliseconds;
    // Reaching exactly 0 counts as over: with 100 left, a step of 60 returns true and a second one
    // returns false.
    return displayTime > 0;
}

// A line is as high as its lowest-reaching character and as wide as the sum of its advances. With
// heights 10 and 20, line scales 1 and 0.5 and spacing 2, the block is 12 + 11 = 23 high, and an
// overall scale of 2 makes it 46. Without a font the lines measure 0 and only the spacing counts.
void TextBillboard::Layout()
{
    blockWidth = 0.0f;
    blockHeight = 0.0f;
    lineWidths.assign(lines.size(), 0.0f);
    lineHeights.assign(lines.size(), 0.0f);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (font) {
            // Called before the metrics are read, so that the font can make the line's characters
            // ready.
            font->PrepareText(lines[i]);
            for (const char16_t c : lines[i]) {
                if (IsInvisibleMark(c))
                    continue;
                lineHeights[i] = std::max(lineHeights[i], font->GetCharTopOffset(c) + font->GetCharHeight(c));
                lineWidths[i] += font->GetCharAdvance(c);
            }
        }
        blockHeight += scales[i] * (lineSpacing + lineHeights[i]);
        blockWidth = std::max(blockWidth, scales[i] * lineWidths[i]);
    }
    if (lines.empty() && frameTexture) {
        blockWidth = (frameB.x - frameA.x) * float(frameTexture->GetWidth());
        blockHeight = (frameB.y - frameA.y) * float(frameTexture->GetHeight());
    }
    // The stored size includes the overall scale, so drawing multiplies it by sizeFactor only,
    // while the glyphs use effectiveScale, which includes the scale itself.
    blockWidth *= scale;
    blockHeight *= scale;
}

// Gives the projected height of an upright segment at this depth. Prepare uses only the ratio of
// two results, so their unit and sign cancel out.
float TextBillboard::MeasureAt(const SPM::CameraNode& camera, float depth, float height)
{
    SPM::ProjectedPoint low;
    SPM::ProjectedPoint high;
    camera.ProjectPoint(SPM::V3d(0.0f, 0.0f, depth), low);
    camera.ProjectPoint(SPM::V3d(0.0f, height, depth), high);
    return high.y - low.y;
}

void TextBillboard::Prepare(SPM::CameraNode& camera, float nearDistance, float middleDistance, float farDistance,
                            float referenceFieldOfView)
{
    // Made once declared (a font that still cannot be made warns once);
    // until then asked quietly, since it may never come.
    if (!pendingFont.empty())
        if (GUI::FontHandler* const fonts = GUI::FontHandler::PeekInstance())
            if (fonts->Declares(pendingFont)) {
                GUI::AbstractFont* const found = fonts->GetFont(pendingFont);
                // Cleared whether or not the font was found, so a declared font is tried just once
                // here.
                pendingFont.clear();
                UseFont(found);
            }
    const SPM::V3d worldAnchor = matrix.pos + offset * matrix.GetRotation();
    viewAnchor = worldAnchor * camera.GetViewMatrix();
    // sizeFactor still holds the value of the preceding Prepare here; the one for this call is set
    // further down.
    viewAnchor.x += screenOffsetX * sizeFactor;
    viewAnchor.y += screenOffsetY * sizeFactor;
    // Lowers the anchor by half the height the frame has lost: a factor of 0.5 and a frame height
    // of 40 move it down by 10.
    if (sizeFactor != 1.0f)
        viewAnchor.y -= (1.0f - sizeFactor) * 0.5f * frameHeight;

    fade = 1.0f;
    // Follows the camera's zoom: half the reference field of view halves the text scale. Without a
    // reference the factor is 1.
    const float k = referenceFieldOfView > 0.0f ? camera.GetFieldOfView() / referenceFieldOfView : 1.0f;
    // Zero tells Draw to skip the billboard, so the early return below hides it when it is too far
    // away or exactly at the camera's depth.
    effectiveScale = 0.0f;
    const float d = viewAnchor.z;
    if (d >= farDistance || d == 0.0f)
        return;
    effectiveScale = scale * k;
    sizeFactor = 1.0f;
    // Between the near and middle distances the billboard keeps its natural size and shrinks on
    // screen as any object does.
    if (nearDistance <= d && d <= middleDistance)
        return;
    const float height = frameHeight + (lines.empty() ? 0.0f : blockHeight);
    const float first = MeasureAt(camera, d, height);
    // A block without height has no ratio to compute; natural size and full opacity then stand.
    if (first == 0.0f)
        return;
    float second;
    if (d < nearDistance) {
        second = MeasureAt(camera, nearDistance, height);
    } else {
        second = MeasureAt(camera, middleDistance, height);
        // The fade is timed on the last quarter of the range: with middle 100 and far 200,
        // fadeStart is 175, a depth of 187.5 gives 0.5, and the value nears 0 towards 200.
        const float fadeStart = middleDistance + (farDistance - middleDistance) * 0.75f;
        fade = 1.0f - (d - fadeStart) / (farDistance - fadeStart);
    }
    // Holds the on-screen size at what it is at the edge of the band. In perspective, with a near
    // distance of 10 and a depth of 5, the projection is twice as large, so the factor is 0.5.
    sizeFactor = second / first;
    effectiveScale = k * sizeFactor * scale;
}

void TextBillboard::Draw() const
{
    if (effectiveScale == 0.0f)
        return;
    // Everything is placed at the anchor's depth, so the frame is queued first and the text last.
    if (frameShown)
        DrawFrame();
    if (imageTexture)
        DrawImage();
    DrawLines();
}

void TextBillboard::DrawFrame() const
{
    const float w = blockWidth * sizeFactor;
    const float h = blockHeight * sizeFactor;
    if (!plainFrame && frameTexture) {
        DrawBalloon(w, h);
        return;
    }
    const float x = viewAnchor.x;
    const float y = viewAnchor.y;
    // A plain frame is centred on the anchor. Without a texture it becomes a black panel at half
    // the current opacity.
    if (frameTexture)
        QueueBillboardQuad(frameTexture, x - w / 2, y + h / 2, x + w / 2, y - h / 2, viewAnchor.z,
                           DPY::PackColorToARGB(1.0f, 1.0f, 1.0f, fade), frameA, frameB);
    else
        QueueBillboardQuad(nullptr, x - w / 2, y + h / 2, x + w / 2, y - h / 2, viewAnchor.z,
                           DPY::PackColorToARGB(0.0f, 0.0f, 0.0f, fade * 0.5f), SPM::V2d(0.0f, 0.0f),
                           SPM::V2d(1.0f, 1.0f));
}

// Five columns and three rows cut from the frame texture: the corners and
// the middle keep their size, the rest stretch. Its size needs the font's
// size, so a billboard without a font has none.
void TextBillboard::DrawBalloon(float w, float h) const
{
    if (!font)
        return;
    const float sf = sizeFactor;
    const float balloonWidth = w + font->GetSize() * sf;
    const float balloonHeight = h + font->GetSize() * sf;
    // Here frameA.x is taken as the larger coordinate. For a texture part 100 wide and a balloon
    // of 300, c is 20 and s is 120, so the columns 20, 120, 20, 120, 20 fill the width. A balloon
    // narrower than the texture part gets five equal columns.
    const float c = 0.2f * std::min((frameA.x - frameB.x) * float(frameTexture->GetWidth()) * sf, balloonWidth);
    const float r = std::min(balloonHeight, (frameB.y - frameA.y) * float(frameTexture->GetHeight()) * sf) / 3.0f;
    const float s = (balloonWidth - 3.0f * c) / 2.0f;

    float columnLeft[6];
    const float columnWidth[5] = {c, s, c, s, c};
    columnLeft[0] = viewAnchor.x - balloonWidth / 2.0f;
    for (int k = 0; k < 5; ++k)
        columnLeft[k + 1] = columnLeft[k] + columnWidth[k];
    float rowTop[4];
    const float rowHeight[3] = {r, balloonHeight - 2.0f * r, r};
    // The bottom row hangs below the anchor: with a height of 100 and r of 20, the row edges lie
    // at 80, 60, 0 and -20 from it.
    rowTop[0] = viewAnchor.y + balloonHeight - r;
    for (int i = 0; i < 3; ++i)
        rowTop[i + 1] = rowTop[i] - rowHeight[i];

    const uint32_t color = DPY::PackColorToARGB(1.0f, 1.0f, 1.0f, fade);
    const auto cell = [&](int k, int i) {
        // Texture columns are counted back from frameA.x: with frameA.x at 1, screen column 0 has
        // j = 4 and takes 0 to 0.2, and column 4 takes 0.8 to 1.
        const int j = 4 - k;
        const SPM::V2d uvTopLeft(frameA.x - 0.2f * float(j + 1), frameA.y + float(i) / 3.0f);
        const SPM::V2d uvBottomRight(frameA.x - 0.2f * float(j), frameA.y + float(i + 1) / 3.0f);
        QueueBillboardQuad(frameTexture, columnLeft[k], rowTop[i], columnLeft[k + 1], rowTop[i + 1], viewAnchor.z,
                           color, uvTopLeft, uvBottomRight);
    };
    // Fixed cells, the stretched cells of the outer rows, then the middle row.
    const int order[15][2] = {{4, 0}, {4, 2}, {0, 0}, {0, 2}, {2, 0}, {2, 2}, {3, 0}, {3, 2},
                              {1, 0}, {1, 2}, {4, 1}, {0, 1}, {2, 1}, {3, 1}, {1, 1}};
    for (const auto& entry : order)
        cell(entry[0], entry[1]);
}

void TextBillboard::DrawImage() const
{
    if (lines.empty())
        return;
    const float lineScale = scales[0] * effectiveScale;
    const float height = lineHeights[0] * lineScale;
    const float width = imageAspect * height;
    // DrawLine shifts the first line left by half the image's width, so the pair is centred
    // together. With text 100 wide, an image of 20 and scale 1, the text runs from -60 to 40 and
    // the image from 45 to 65.
    const float left = viewAnchor.x + (lineWidths[0] * lineScale - width) * 0.5f + 5.0f * lineScale;
    const float top = viewAnchor.y + blockHeight * sizeFactor;
    QueueBillboardQuad(imageTexture, left, top, left + width, top - height, viewAnchor.z,
                       DPY::PackColorToARGB(1.0f, 1.0f, 1.0f, fade), imageA, imageB);
}

void TextBillboard::DrawLines() const
{
    if (!font || lines.empty())
        return;
    // The pen starts at the top of the block and goes down. It stops at the middle of each line,
    // because DrawLine expects a centre: with a height of 10 and spacing 2 at scale 1, the first
    // centre is 5 below the top and the next line starts 12 below it.
    float penY = viewAnchor.y + blockHeight * sizeFactor;
    for (uint32_t i = 0; i < lines.size(); ++i) {
        const float half = lineHeights[i] * 0.5f * effectiveScale * scales[i];
        penY -= half;
        DrawLine(i, penY);
        penY -= lineSpacing + half;
    }
}

void TextBillboard::DrawLine(uint32_t index, float penY) const
{
    // Relies on DrawLines having checked that there is a font.
    const float s = scales[index] * effectiveScale;
    float penX = viewAnchor.x - lineWidths[index] * s / 2.0f;
    if (index == 0 && imageTexture)
        penX -= imageAspect * lineHeights[0] * s / 2.0f;
    const float lineTop = penY + lineHeights[index] * s / 2.0f;
    const uint32_t color = WithAlpha(colors[index], fade);
    for (const char16_t c : lines[index]) {
        // The same characters are skipped as in Layout, so the drawn text matches the width used
        // to centre it.
        if (IsInvisibleMark(c))
            continue;
        if (DPY::AbstractTexture* const texture = font->GetGlyphTexture(c)) {
            const SPM::V2d topLeft = font->GetGlyphSourceMin(c);
            const SPM::V2d bottomRight = font->GetGlyphSourceMax(c);
            // Glyph rectangles are in texels and are divided by the texture's size below; the
            // minimum of 1 prevents a division by zero.
            const float texelsWide = std::max(1.0f, float(texture->GetWidth()));
            const float texelsHigh = std::max(1.0f, float(texture->GetHeight()));
            const float left = penX + font->GetCharLeftOffset(c) * s;
            const float top = lineTop - font->GetCharTopOffset(c) * s;
            QueueBillboardQuad(texture, left, top, left + (bottomRight.x - topLeft.x) * s,
                               top - font->GetCharHeight(c) * s, viewAnchor.z, color,
                               SPM::V2d(topLeft.x / texelsWide, topLeft.y / texelsHigh),
                               SPM::V2d(bottomRight.x / texelsWide, bottomRight.y / texelsHigh));
        }
        // Outside the texture test, so a character without an image, such as a space, still takes
        // its room.
        penX += font->GetCharAdvance(c) * s;
    }
}

} // namespace Renderer
