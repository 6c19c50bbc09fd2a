/*
 * Blends one colour into another over time, draws it as a quad across the screen, and runs a Lua
 * function when the time is up. Start arms the fade, Update advances it and Render draws the
 * current mix. Between updates the progress value tells the state: 0 to 1 while fading, the
 * inactive marker otherwise.
 */
#include "library/dev/src/lsd/FullScreenFader.h"

#include <algorithm>
#include <cmath>

#include "library/dev/src/dpy/Blend.h"
#include "library/dev/src/dpy/Immediate2dQuad.h"
#include "library/dev/src/dpy/RenderStateStackChange.h"
#include "library/dev/src/lua/ErrorReport.h"
#include "platform/luaplus/LuaFunction.h"

namespace LSD {

void FullScreenFader::Start(const Colour& from, const Colour& to, uint32_t durationMs,
                            const LuaPlus::LuaObject& onEnd)
{
    startColour = from;
    endColour = to;
    duration = static_cast<float>(durationMs);
    // Replaces the callback of a fade still running, which is then not called.
    callback = onEnd;
    progress = 0.0f;
}

void FullScreenFader::Update(float dtMs)
{
    if (!IsActive())
        return;
    // 0 / 0 under a period of 0 would never end the fade.
    if (duration <= 0.0f)
        progress = 2.0f;
    else
        progress += dtMs / duration;
    // Exactly 1 is still active, so the full end colour can be drawn: with 1000 ms and steps of
    // 500, progress goes 0.5, 1.0, and the third update ends the fade.
    if (progress <= 1.0f)
        return;
    // Progress and callback are both cleared before the call; clearing them afterwards would wipe
    // out a fade started by the function.
    progress = kInactive;
    if (callback.IsNil())
        return;
    // A callback starting another fade keeps the new one's callback.
    const LuaPlus::LuaObject function = callback;
    callback = LuaPlus::LuaObject();
    try {
        const LuaPlus::LuaFunction<void> call(function);
        call();
    } catch (const LuaPlus::LuaException& e) {
        LUA::ReportException(e);
    }
}

FullScreenFader::Colour FullScreenFader::GetCurrentColour() const
{
    Colour colour;
    for (size_t i = 0; i < colour.size(); ++i)
        colour[i] = startColour[i] + (endColour[i] - startColour[i]) * progress;
    return colour;
}

uint32_t FullScreenFader::GetCurrentArgb() const
{
    const Colour colour = GetCurrentColour();
    const auto byte = [](float value) {
        return static_cast<uint32_t>(std::lround(std::clamp(value * 255.0f, 0.0f, 255.0f)));
    };
    // Colour stores alpha last while ARGB has it in the top byte. An alpha of 0.5 gives 127.5,
    // rounded to 128 (0x80).
    return byte(colour[3]) << 24 | byte(colour[0]) << 16 | byte(colour[1]) << 8 | byte(colour[2]);
}

FullScreenFader::Colour FullScreenFader::FromArgb(uint32_t argb)
{
    const auto component = [argb](int shift) { return static_cast<float>((argb >> shift) & 0xFFu) / 255.0f; };
    return Colour{component(16), component(8), component(0), component(24)};
}

void FullScreenFader::Render(int32_t width, int32_t height) const
{
    if (!IsActive())
        return;
    DPY::Helper::BlendingStackChange blending(DPY::Blend::BLEND_SRC_ALPHA, DPY::Blend::BLEND_INV_SRC_ALPHA);
    DPY::Helper::AlphaTestStackChange alphaTest(1);
    DPY::Helper::DepthTestStackChange depthTest(false);
    DPY::Helper::DepthWriteStackChange depthWrite(false);
    DPY::Immediate2dQuad quad;
    quad.SetPosition(0.0f, 0.0f, static_cast<float>(width), static_cast<float>(height));
    quad.SetColour(GetCurrentArgb());
    quad.Render();
    // Flushed while the four state changes above are still in scope, so the quad is drawn under
    // them.
    DPY::Immediate2dQuadRenderer::GetInstance()->FlushRender();
    DPY::Immediate2dQuadRenderer::ReleaseInstance();
}

} // namespace LSD
