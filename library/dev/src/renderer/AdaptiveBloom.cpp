/*
 * Draws a filtered, blurred copy of the frame back over it as a post process. Initialize looks up
 * three effects and builds five targets, and Render works only while the constructed flag is set.
 * The order within a frame is fixed: the frame buffer is copied to full and half size, the bright
 * pass draws the half-size copy into an eighth-size surface, the blur works on that surface, and
 * the final pass combines it with the full-size copy. A failed capture clears the flag until
 * Initialize succeeds again.
 */
#include "library/dev/src/renderer/AdaptiveBloom.h"

#include "library/dev/src/dpy/Core.h"
#include "library/dev/src/dpy/Driver.h"
#include "library/dev/src/dpy/Image.h"
#include "library/dev/src/dpy/RenderTarget.h"
#include "library/dev/src/dpy/ShadingEffect.h"
#include "library/dev/src/dpy/ShadingEffectHandler.h"
#include "library/dev/src/renderer/RendererLog.h"

namespace Renderer {

namespace {

const uint32_t kBloomFormatARGB = DPY::TextureFormat::A8R8G8B8;
const uint32_t kBloomFormatD16 = DPY::TextureFormat::D16;

// Made and constructed, or null with the target's failure logged.
std::unique_ptr<DPY::AbstractRenderTarget> MakeBloomTarget(DPY::AbstractRenderer& renderer, uint32_t type,
                                                           uint32_t width, uint32_t height, uint32_t format,
                                                           bool mips, const char* failure)
{
    std::unique_ptr<DPY::AbstractRenderTarget> target(renderer.CreateRenderTarget());
    if (!target || !target->Construct(type, width, height, format, 0, mips)) {
        SYS_LOG_ERROR(logger, "AdaptiveBloom", "%s", failure);
        return nullptr;
    }
    return target;
}

// A held effect is returned as it is, so a repeated Initialize keeps its pointers and looks up
// only those that are null.
DPY::AbstractShadingEffect* FetchBloomEffect(DPY::AbstractRenderer& renderer, DPY::AbstractShadingEffect* held,
                                             const char* name)
{
    if (held)
        return held;
    DPY::ShadingEffectHandler* const handler = renderer.GetShadingEffectHandler();
    return handler ? handler->GetShadingEffect(name) : nullptr;
}

bool IsUsableBloomEffect(const DPY::AbstractShadingEffect* effect)
{
    return effect && effect->IsValid();
}

} // namespace

AdaptiveBloom::~AdaptiveBloom()
{
    ReleaseTargets();
}

void AdaptiveBloom::SetPower(float value)
{
    // NaN fails both comparisons, so like zero, negatives and values above 4 it leaves the old
    // power in place.
    if (value > 0.0f && value <= kMaxPower)
        power = value;
}

void AdaptiveBloom::SetBlurPassCount(uint32_t value)
{
    if (value < kPassCountLimit)
        blurPassCount = value;
}

void AdaptiveBloom::ReleaseTargets()
{
    depthStencilSurface.reset();
    backgroundSurface.reset();
    bloomSurface.reset();
    resizedSurface.reset();
    bluredSurface.reset();
}

void AdaptiveBloom::Release()
{
    ReleaseTargets();
    blurEffect = bloomEffect = finalEffect = nullptr;
    constructed = false;
}

void AdaptiveBloom::Initialize(uint32_t screenWidth, uint32_t screenHeight)
{
    // Cleared first, so each early return below leaves Render refusing to draw, even if targets
    // from an earlier call are still held.
    constructed = false;
    DPY::AbstractRenderer* const renderer = GetPostProcessRenderer();
    if (!renderer || screenWidth == 0 || screenHeight == 0)
        return;
    width = screenWidth;
    height = screenHeight;
    blurEffect = FetchBloomEffect(*renderer, blurEffect, "Blur");
    bloomEffect = FetchBloomEffect(*renderer, bloomEffect, "Bloom");
    finalEffect = FetchBloomEffect(*renderer, finalEffect, "BloomFinal");
    if (!IsUsableBloomEffect(blurEffect) || !IsUsableBloomEffect(bloomEffect) || !IsUsableBloomEffect(finalEffect))
        return;
    constructed = CreateTargets();
}

// Stops at the first failure, leaving the targets already made in their members until the next
// ReleaseTargets. For a 1920 by 1080 screen the background is full size, the resized surface 960
// by 540, and the bloom and blured surfaces 240 by 135.
bool AdaptiveBloom::CreateTargets()
{
    ReleaseTargets();
    DPY::AbstractRenderer* const renderer = DPY::CurrentRenderer();
    if (!renderer)
        return false;
    backgroundSurface = MakeBloomTarget(*renderer, DPY::eRenderTarget_ColorTexture, width, height, kBloomFormatARGB,
                                        true, "Unable to construct background surface");
    if (!backgroundSurface)
        return false;
    bloomSurface = MakeBloomTarget(*renderer, DPY::eRenderTarget_ColorTexture, width / 8, height / 8,
                                   kBloomFormatARGB, true, "Unable to construct bloom surface");
    if (!bloomSurface)
        return false;
    // Takes its format from bloomSurface, which therefore has to be built first.
    resizedSurface = MakeBloomTarget(*renderer, DPY::eRenderTarget_ColorTexture, width / 2, height / 2,
                                     bloomSurface->GetFormat(), true, "Unable to construct resized surface");
    if (!resizedSurface)
        return false;
    depthStencilSurface = MakeBloomTarget(*renderer, DPY::eRenderTarget_DepthSurface, width, height, kBloomFormatD16,
                                          false, "Unable to construct depth stencil surface");
    if (!depthStencilSurface)
        return false;
    bluredSurface = MakeBloomTarget(*renderer, DPY::eRenderTarget_ColorTexture, width / 8, height / 8,
                                    kBloomFormatARGB, false, "Unable to construct blured surface");
    return bluredSurface != nullptr;
}

bool AdaptiveBloom::CaptureFrame()
{
    // Render has checked the renderer and the driver before this call, so the passes use both
    // without testing them.
    DPY::AbstractDriver& driver = *DPY::CurrentRenderer()->GetDriver();
    DPY::AbstractRenderTarget* const frame = driver.GetFrameBufferColourTarget();
    bool copied = frame && backgroundSurface->StretchFrom(nullptr, *frame, nullptr);
    if (copied) {
        // Rebuilt after the copy so that the smaller levels match the new frame before the resized
        // surface and the final pass read it.
        backgroundSurface->GenerateMipMaps();
        copied = resizedSurface->StretchFrom(nullptr, *backgroundSurface, nullptr);
    }
    if (!copied) {
        // Puts the frame's own targets back and ends the effect: later Render calls log an error
        // and return until Initialize succeeds.
        driver.BindDefaultRenderTargets();
        constructed = false;
        return false;
    }
    driver.SetDepthStencilSurface(depthStencilSurface.get());
    DPY::CurrentRenderer()->PrepareScreenAlignedQuad();
    return true;
}

void AdaptiveBloom::RenderBrightPass()
{
    DPY::AbstractRenderer& renderer = *DPY::CurrentRenderer();
    DPY::AbstractDriver& driver = *renderer.GetDriver();
    // Half a texel of the source, the distance from a texel's edge to its centre: for 960 by 540
    // about 0.00052 and 0.00093.
    const float hx = 0.5f / static_cast<float>(resizedSurface->GetWidth());
    const float hy = 0.5f / static_cast<float>(resizedSurface->GetHeight());
    SetEffectFloats(*bloomEffect, "vOffset01", {hx, hy, hx, hy});
    SetEffectFloats(*bloomEffect, "vOffset02", {hx, hy, hx, hy});
    SetEffectFloats(*bloomEffect, "bloomPower", {power, 0.0f, 0.0f, 0.0f});
    SetEffectFloats(*bloomEffect, "vParams", {filterColor.red, filterColor.green, filterColor.blue, filterColor.alpha});
    driver.SetRenderTarget(0, bloomSurface.get());
    driver.SetViewport(SPM::Rectangle<int, int>(0, 0, static_cast<int>(bloomSurface->GetWidth()),
                                                static_cast<int>(bloomSurface->GetHeight())));
    driver.SetTextureFromRenderTarget(0, resizedSurface.get());
    DrawScreenQuadWithEffect(renderer, *bloomEffect);
}

void AdaptiveBloom::RenderBlur()
{
    // With no passes bloomSurface keeps the bright pass result, which the final pass then uses
    // unblurred.
    if (blurPassCount == 0)
        return;
    DPY::AbstractRenderer& renderer = *DPY::CurrentRenderer();
    DPY::AbstractDriver& driver = *renderer.GetDriver();
    driver.SetViewport(SPM::Rectangle<int, int>(0, 0, static_cast<int>(bloomSurface->GetWidth()),
                                                static_cast<int>(bloomSurface->GetHeight())));
    bluredSurface->StretchFrom(nullptr, *bloomSurface, nullptr);
    driver.SetRenderTarget(0, bluredSurface.get());
    driver.SetTextureFromRenderTarget(0, bloomSurface.get());
    const float hx = 0.5f / static_cast<float>(bloomSurface->GetWidth());
    const float hy = 0.5f / static_cast<float>(bloomSurface->GetHeight());
    // Each pass samples the same bloomSurface, not the result of the pass before; only the offsets
    // grow. Taken as x, y pairs in half texels, pass 0 gives (1, 1), (-1, 1), (-1, -1) and (1,
    // -1), the corners of a square. Pass 1 gives (2, 3), (-3, 2), (-2, -3) and (3, -2), a larger
    // square turned a little.
    for (uint32_t pass = 0; pass < blurPassCount; ++pass) {
        const float i = static_cast<float>(pass);
        SetEffectFloats(*blurEffect, "vOffset01", {(i + 1) * hx, hy + 2 * i * hy, -2 * i * hx - hx, (i + 1) * hy});
        SetEffectFloats(*blurEffect, "vOffset02", {-(i + 1) * hx, -2 * i * hy - hy, hx + 2 * i * hx, -(i + 1) * hy});
        DrawScreenQuadWithEffect(renderer, *blurEffect);
    }
    // The final pass reads bloomSurface, so the blurred image has to be copied back once the
    // passes no longer sample it.
    bloomSurface->StretchFrom(nullptr, *bluredSurface, nullptr);
}

void AdaptiveBloom::RenderFinalPass()
{
    DPY::AbstractRenderer& renderer = *DPY::CurrentRenderer();
    DPY::AbstractDriver& driver = *renderer.GetDriver();
    const float count = static_cast<float>(blurPassCount);
    // The first pair is half a screen texel. The second is half a bloom texel times the pass
    // count: 3 passes at 240 by 135 give 0.00625 and about 0.0111.
    SetEffectFloats(*finalEffect, "vOffset01",
                    {0.5f / static_cast<float>(width), 0.5f / static_cast<float>(height),
                     0.5f * count / static_cast<float>(bloomSurface->GetWidth()),
                     0.5f * count / static_cast<float>(bloomSurface->GetHeight())});
    SetEffectFloats(*finalEffect, "vOffset02", {0.0f, 0.0f, 0.0f, 0.0f});
    driver.SetTextureFromRenderTarget(0, backgroundSurface.get());
    driver.SetTextureFromRenderTarget(1, bloomSurface.get());
    DrawScreenQuadWithEffect(renderer, *finalEffect);
    driver.SetTexture(0, nullptr);
    driver.SetTexture(1, nullptr);
}

void AdaptiveBloom::Render()
{
    if (!constructed) {
        SYS_LOG_ERROR(logger, "AdaptiveBloom", "Bloom has not been constructed correctly");
        return;
    }
    const uint32_t packedFilter =
        DPY::PackColorToARGB(filterColor.red, filterColor.green, filterColor.blue, filterColor.alpha);
    // Zero power or an opaque white filter skips the effect before any copy is made, leaving the
    // frame as it was.
    if (power == 0.0f || packedFilter == 0xFFFFFFFFu)
        return;
    DPY::AbstractRenderer* const renderer = DPY::CurrentRenderer();
    if (!renderer || !renderer->GetDriver())
        return;
    DPY::AbstractDriver& driver = *renderer->GetDriver();
    if (CaptureFrame()) {
        // Lives through the three passes and ends with this block, before the viewport and the
        // stages are reset below.
        ScreenPassStates states;
        RenderBrightPass();
        RenderBlur();
        // The final pass draws into the frame itself, so the full-size viewport and the frame's
        // targets come back before it.
        driver.SetViewport(SPM::Rectangle<int, int>(0, 0, static_cast<int>(width), static_cast<int>(height)));
        driver.BindDefaultRenderTargets();
        RenderFinalPass();
    }
    driver.SetViewport(SPM::Rectangle<int, int>(0, 0, static_cast<int>(width), static_cast<int>(height)));
    EmptyPostProcessStages(driver);
}

} // namespace Renderer
