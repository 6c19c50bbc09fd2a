/*
 * Draws a texture as a wipe that grows round the frame's centre as the step goes from 0 to 1. Draw
 * splits the rectangle into four quarters, skips those not reached yet, trims the one the wipe's
 * edge is in and submits each as its own quad. It relies on SetCurrentStep keeping the step in
 * range.
 */
#include "library/dev/src/gui/ReloadableFrame.h"

#include <algorithm>
#include <cmath>

#include "library/dev/src/dpy/AbstractTexture.h"
#include "library/dev/src/dpy/Immediate2dQuad.h"
#include "library/dev/src/gui/GuiLog.h"
#include "library/dev/src/gui/RenderParameters.h"
#include "library/dev/src/gui/TextureHandler.h"
#include "library/dev/src/gui/TextureProperties.h"
#include "library/dev/src/gui/WidgetLuaMethods.h"
#include "library/dev/src/gui/WindowHandler.h"

namespace GUI {

namespace {

// A point of the wipe with its texture coordinate.
struct WipePoint
{
    SPM::V2d position;
    SPM::V2d uv;
};

// Position and texture coordinate move together, so the image is uncovered without being
// stretched. Close to either end the exact end point is returned, free of rounding.
WipePoint LerpWipe(const WipePoint& a, const WipePoint& b, float f)
{
    if (f <= 0.0001f)
        return a;
    if (f >= 0.9999f)
        return b;
    return {SPM::V2d(a.position.x + (b.position.x - a.position.x) * f, a.position.y + (b.position.y - a.position.y) * f),
            SPM::V2d(a.uv.x + (b.uv.x - a.uv.x) * f, a.uv.y + (b.uv.y - a.uv.y) * f)};
}

} // namespace

void ReloadableFrame::SetCurrentStep(float step)
{
    // NaN fails both comparisons and ends as 0; 1.5 becomes 1 and -0.2 becomes 0.
    const float clamped = step >= 0.0f && step <= 1.0f ? step : step > 1.0f ? 1.0f : 0.0f;
    if (clamped != step || std::isnan(step))
        SYS_LOG_WARN(logger, "ReloadableFrame", "Forcing an invalid value %f, I clamped it between 0 and 1",
                     static_cast<double>(step));
    currentStep = clamped;
}

void ReloadableFrame::Draw()
{
    if (currentStep == 0.0f)
        return;
    WidgetRect rectangle = GetEffectiveGeometry();
    if (const WindowHandler* const gui = WindowHandler::PeekInstance())
        rectangle = gui->MapRectToScreen(rectangle);
    const Texture* const texture = GetCurrentTexture();
    DPY::AbstractTexture* const image = texture ? texture->GetDpyTexture() : nullptr;
    if (!image)
        return;
    const float wd = static_cast<float>(image->GetWidth());
    const float hd = static_cast<float>(image->GetHeight());
    // An image not loaded yet has no size to normalise by.
    if (wd <= 0.0f || hd <= 0.0f)
        return;
    const TextureProperties& properties = *texture->GetProperties();
    // Pixel edges become shares of the image: a left edge of 32 in an image 128 wide gives 0.25.
    const float nu0 = properties.GetLeft() / wd;
    const float nv0 = properties.GetTop() / hd;
    const float nu1 = properties.GetRight() / wd;
    const float nv1 = properties.GetBottom() / hd;
    const float halfU = (nu1 - nu0) * 0.5f;
    const float halfV = (nv1 - nv0) * 0.5f;
    const float centreU = (nu0 + nu1) * 0.5f;
    const float centreV = (nv0 + nv1) * 0.5f;

    const float cx = static_cast<float>(rectangle.x + static_cast<int32_t>(rectangle.width / 2));
    const float cy = static_cast<float>(rectangle.y + static_cast<int32_t>(rectangle.height / 2));
    const float hx = static_cast<float>(rectangle.width) * 0.5f;
    const float hy = static_cast<float>(rectangle.height) * 0.5f;
    // Maps -1, 0 and 1 on each axis to the rectangle's near side, centre and far side, with the
    // matching texture coordinate. As y grows downwards, (0, -1) is twelve o'clock.
    auto at = [&](int sx, int sy) {
        return WipePoint{SPM::V2d(cx + float(sx) * hx, cy + float(sy) * hy),
                         SPM::V2d(centreU + float(sx) * halfU, centreV + float(sy) * halfV)};
    };

    DPY::Immediate2dQuad quad(image);
    quad.SetColour(GetCurrentColor());
    // Corner 2 stays at the centre for all four quads; the loop rewrites only the other three.
    quad.SetCorner(2, SPM::V2d(cx, cy));
    quad.SetCornerUV(2, SPM::V2d(centreU, centreV));

    struct Quadrant
    {
        // Going clockwise, a is the middle of the side where the quarter begins, p the rectangle's
        // corner and b the middle of the next side. The two starts are the steps at which the
        // quarter begins to show in each direction.
        int ax, ay, px, py, bx, by;
        float clockwiseStart, counterStart;
    };
    // Top right, bottom right, bottom left, top left. Counter-clockwise, the last is uncovered
    // first, so its start is 0.
    static const Quadrant quadrants[] = {
        {0, -1, 1, -1, 1, 0, 0.0f, 0.75f},
        {1, 0, 1, 1, 0, 1, 0.25f, 0.5f},
        {0, 1, -1, 1, -1, 0, 0.5f, 0.25f},
        {-1, 0, -1, -1, 0, -1, 0.75f, 0.0f},
    };
    const float t = currentStep;
    for (const Quadrant& q : quadrants) {
        const float start = renderClockWise ? q.clockwiseStart : q.counterStart;
        if (!(t > start))
            continue;
        WipePoint a = at(q.ax, q.ay);
        WipePoint p = at(q.px, q.py);
        WipePoint b = at(q.bx, q.by);
        // At this step the wipe's edge passes through corner p; each half of a quarter takes 0.125
        // of the step.
        const float mid = start + 0.125f;
        if (t <= mid) {
            // The share of the first half still hidden. Clockwise in the top right quarter, step
            // 0.0625 gives 0.5: p moves halfway back towards a, and b joins it so that the second
            // half has no area.
            const float f = std::clamp((mid - t) * 8.0f, 0.0f, 1.0f);
            if (renderClockWise) {
                p = LerpWipe(p, a, f);
                b = p;
            } else {
                p = LerpWipe(p, b, f);
                a = p;
            }
        } else {
            // The share of the second half already shown. Step 0.1875 in the same quarter gives
            // 0.5, putting b halfway along the side; from 0.25 on, the clamp holds it at 1 and the
            // quarter stays whole.
            const float f = std::clamp((t - mid) * 8.0f, 0.0f, 1.0f);
            if (renderClockWise)
                b = LerpWipe(p, b, f);
            else
                a = LerpWipe(p, a, f);
        }
        quad.SetCorner(0, a.position);
        quad.SetCornerUV(0, a.uv);
        quad.SetCorner(1, p.position);
        quad.SetCornerUV(1, p.uv);
        quad.SetCorner(3, b.position);
        quad.SetCornerUV(3, b.uv);
        RenderParameters::Submit(quad);
    }
}

void ReloadableFrame::RegisterClassLuaMethods(LuaPlus::LuaObject& methods)
{
    // The widget's methods and these four; not the frame's.
    Widget::RegisterClassLuaMethods(methods);
    LuaMethods::Register(methods, "SetCurrentStep", &ReloadableFrame::SetCurrentStep);
    LuaMethods::Register(methods, "GetCurrentStep", &ReloadableFrame::GetCurrentStep);
    LuaMethods::Register(methods, "IsReloading", &ReloadableFrame::IsReloading);
    LuaMethods::Register(methods, "SetRenderClockWise", &ReloadableFrame::SetRenderClockWise);
}

} // namespace GUI
