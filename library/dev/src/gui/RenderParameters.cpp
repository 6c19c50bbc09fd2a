/*
 * Builds textured, coloured quads from rectangles, pixel parts of a texture window, line segments
 * and rotated boxes. Rectangles go through DrawQuad, which maps them to the screen when a window
 * handler exists; segments and rotated boxes use their points as given. Every quad ends in Submit,
 * which shows it to the listener, if one is set, before rendering it.
 */
#include "library/dev/src/gui/RenderParameters.h"

#include <cmath>

#include "library/dev/src/dpy/AbstractTexture.h"
#include "library/dev/src/dpy/Immediate2dQuad.h"
#include "library/dev/src/gui/WindowHandler.h"

namespace GUI {

namespace {

RenderParameters::QuadListener& QuadListenerSlot()
{
    // One slot serves all callers: setting a listener replaces the previous one, and an empty one
    // turns listening off.
    static RenderParameters::QuadListener listener;
    return listener;
}

void SetQuadColourAndUV(DPY::Immediate2dQuad& quad, const SPM::V2d& t0, const SPM::V2d& t1, uint32_t colour)
{
    // Fixes the corner order: 0 top left, 1 bottom left, 2 top right, 3 bottom right. Code that
    // sets corners itself must keep to it, or the texture comes out twisted.
    quad.SetCornerUV(0, SPM::V2d(t0.x, t0.y));
    quad.SetCornerUV(1, SPM::V2d(t0.x, t1.y));
    quad.SetCornerUV(2, SPM::V2d(t1.x, t0.y));
    quad.SetCornerUV(3, SPM::V2d(t1.x, t1.y));
    quad.SetColour(colour);
}

} // namespace

void RenderParameters::SetQuadListener(const QuadListener& listener)
{
    QuadListenerSlot() = listener;
}

void RenderParameters::Submit(const DPY::Immediate2dQuad& quad)
{
    if (const QuadListener& listener = QuadListenerSlot())
        listener(quad);
    quad.Render();
}

void RenderParameters::Render(const WidgetRect& rectangle) const
{
    DrawQuad(rectangle, windowTopLeft, windowBottomRight);
}

void RenderParameters::DrawQuad(const WidgetRect& rectangle, const SPM::V2d& uvTopLeft,
                                const SPM::V2d& uvBottomRight) const
{
    WidgetRect screen = rectangle;
    if (const WindowHandler* const gui = WindowHandler::PeekInstance())
        screen = gui->MapRectToScreen(rectangle);
    const float left = static_cast<float>(screen.x);
    const float top = static_cast<float>(screen.y);
    // Added in 64 bits, since x + width may exceed the 32-bit range.
    const float right = static_cast<float>(int64_t(screen.x) + screen.width);
    const float bottom = static_cast<float>(int64_t(screen.y) + screen.height);
    DPY::Immediate2dQuad quad(dpyTexture);
    quad.SetPosition(left, top, right, bottom);
    SetQuadColourAndUV(quad, uvTopLeft, uvBottomRight, colour);
    Submit(quad);
}

// Draws a part of the texture window, given in pixels counted from the window's top left corner.
// The part is not clipped to the window.
void RenderParameters::RenderPart(const WidgetRect& pixels, const WidgetRect& rectangle) const
{
    const float textureWidth = dpyTexture ? static_cast<float>(dpyTexture->GetWidth()) : 0.0f;
    const float textureHeight = dpyTexture ? static_cast<float>(dpyTexture->GetHeight()) : 0.0f;
    if (textureWidth <= 0.0f || textureHeight <= 0.0f)
        return; // no texel size to count pixels in
    // The size of one pixel in texture coordinates, negative for a mirrored window so that
    // counting still runs inwards. With a texture 64 wide, pixel 8 of a window from 0.25 to 0.75
    // lies at 0.375; from 0.75 to 0.25 it lies at 0.625.
    const float sx = (windowBottomRight.x > windowTopLeft.x ? 1.0f : -1.0f) / textureWidth;
    const float sy = (windowBottomRight.y > windowTopLeft.y ? 1.0f : -1.0f) / textureHeight;
    const float px = static_cast<float>(pixels.x);
    const float py = static_cast<float>(pixels.y);
    const float pr = static_cast<float>(int64_t(pixels.x) + pixels.width);
    const float pb = static_cast<float>(int64_t(pixels.y) + pixels.height);
    DrawQuad(rectangle, SPM::V2d(windowTopLeft.x + px * sx, windowTopLeft.y + py * sy),
             SPM::V2d(windowTopLeft.x + pr * sx, windowTopLeft.y + pb * sy));
}

// The end points are not mapped to the screen here, unlike the rectangles in DrawQuad.
void RenderParameters::DrawSegment(const SPM::V2d& a, const SPM::V2d& b, float thickness) const
{
    const float dx = a.x - b.x;
    const float dy = a.y - b.y;
    const float lengthSquared = dx * dx + dy * dy;
    // A point gives a degenerate quad, which the display layer skips.
    const float k = lengthSquared > 0.0f ? std::sqrt(thickness * thickness / lengthSquared) / 2.0f : 0.0f;
    // Half the thickness, at right angles to the segment. From b (0, 0) to a (10, 0) with
    // thickness 4, k is 0.2 and the offset (0, 2), so the quad spans y from -2 to 2.
    const float ox = k * dy;
    const float oy = k * dx;
    DPY::Immediate2dQuad quad(dpyTexture);
    quad.SetCorner(0, SPM::V2d(b.x - ox, b.y + oy));
    quad.SetCorner(1, SPM::V2d(b.x + ox, b.y - oy));
    quad.SetCorner(2, SPM::V2d(a.x - ox, a.y + oy));
    quad.SetCorner(3, SPM::V2d(a.x + ox, a.y - oy));
    SetQuadColourAndUV(quad, windowTopLeft, windowBottomRight, colour);
    Submit(quad);
}

void RotationRenderParameters::Render(const WidgetRect& rectangle) const
{
    // Only an almost unrotated box uses the rectangle passed in. Beyond this angle the shape comes
    // from centre and halfSize alone, so these must agree with the rectangle and already be in
    // screen coordinates.
    if (std::fabs(angle) < 0.0001f) {
        DrawQuad(rectangle, windowTopLeft, windowBottomRight);
        return;
    }
    // The angle is in degrees; the factor is pi / 180.
    const double radians = double(angle) * 0.017453292519943295;
    const float c = static_cast<float>(std::cos(radians));
    const float s = static_cast<float>(std::sin(radians));
    // Offsets from the centre in the corner order that the texture coordinates expect.
    const float dxs[4] = {-halfSize.x, -halfSize.x, halfSize.x, halfSize.x};
    const float dys[4] = {-halfSize.y, halfSize.y, -halfSize.y, halfSize.y};
    DPY::Immediate2dQuad quad(dpyTexture);
    // With y growing downwards, a positive angle turns counter-clockwise: at 90 degrees the offset
    // (20, 10) becomes (10, -20).
    for (unsigned i = 0; i < 4; ++i)
        quad.SetCorner(i, SPM::V2d(centre.x + dxs[i] * c + dys[i] * s, centre.y - dxs[i] * s + dys[i] * c));
    SetQuadColourAndUV(quad, windowTopLeft, windowBottomRight, colour);
    Submit(quad);
}

} // namespace GUI
