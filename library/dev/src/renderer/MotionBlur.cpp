/*
 * Blurs the finished frame by copying it into a texture and drawing that texture back over the
 * screen with the MotionBlur effect. Initialize has to succeed first, since it finds the effect
 * and makes both targets. Render then captures the frame, sends the constants and draws the quad.
 * A failure on the way sets the disabled flag, which turns Render into a no-op until a later
 * Initialize succeeds.
 */
#include "library/dev/src/renderer/MotionBlur.h"

#include "library/dev/src/dpy/Core.h"
#include "library/dev/src/dpy/Driver.h"
#include "library/dev/src/dpy/Image.h"
#include "library/dev/src/dpy/RenderTarget.h"
#include "library/dev/src/dpy/ShadingEffect.h"
#include "library/dev/src/dpy/ShadingEffectHandler.h"
#include "library/dev/src/renderer/RendererLog.h"

namespace Renderer {

namespace {

const uint32_t kMotionBlurFormatARGB = DPY::TextureFormat::A8R8G8B8;

// Returns null both when no target is created and when its construction fails; in the second case
// the unique_ptr deletes the unusable target.
std::unique_ptr<DPY::AbstractRenderTarget> MakeMotionBlurTarget(DPY::AbstractRenderer& renderer, uint32_t width,
                                                                uint32_t height)
{
    std::unique_ptr<DPY::AbstractRenderTarget> target(renderer.CreateRenderTarget());
    if (!target || !target->Construct(DPY::eRenderTarget_ColorTexture, width, height, kMotionBlurFormatARGB, 0, false))
        return nullptr;
    return target;
}

} // namespace

MotionBlur::~MotionBlur()
{
    Release();
}

void MotionBlur::Release()
{
    blurSource.reset();
    frameCopy.reset();
    effect = nullptr;
}

void MotionBlur::SetVelocity(float value)
{
    // Written so that a value that is not a number falls back as well.
    if (!(value >= 0.0f)) {
        SYS_LOG_ERROR(logger, "MotionBlur", "Trying to force negative velocity on MotionBlur, ( %f ) fall back to 0",
                      static_cast<double>(value));
        value = 0.0f;
    }
    velocity = value;
}

void MotionBlur::Initialize(float initialVelocity, uint32_t screenWidth, uint32_t screenHeight)
{
    DPY::AbstractRenderer* const renderer = GetPostProcessRenderer();
    if (!renderer || screenWidth == 0 || screenHeight == 0) {
        disabled = true;
        return;
    }
    width = screenWidth;
    height = screenHeight;
    SetVelocity(initialVelocity);
    if (!effect)
        if (DPY::ShadingEffectHandler* const handler = renderer->GetShadingEffectHandler())
            effect = handler->GetShadingEffect("MotionBlur");
    if (!effect || !effect->IsValid()) {
        disabled = true;
        return;
    }
    // Assigning here deletes a target left from an earlier Initialize, so the sizes follow the new
    // screen.
    blurSource = MakeMotionBlurTarget(*renderer, width, height);
    if (!blurSource) {
        SYS_LOG_ERROR(logger, "MotionBlur", "Unable to create color rendertarget");
        disabled = true;
        return;
    }
    frameCopy = MakeMotionBlurTarget(*renderer, width, height);
    if (!frameCopy) {
        SYS_LOG_ERROR(logger, "MotionBlur", "Unable to get current color surface");
        disabled = true;
        return;
    }
    // Cleared only once the effect and both targets are there, so a repeated Initialize can bring
    // the blur back after a failure.
    disabled = false;
}

// Dereferences the renderer, its driver and both targets without checks, and relies on Render
// having tested them just before.
bool MotionBlur::CaptureFrame()
{
    DPY::AbstractRenderer& renderer = *DPY::CurrentRenderer();
    DPY::AbstractRenderTarget* const frame = renderer.GetDriver()->GetFrameBufferColourTarget();
    if (!frame || !frameCopy->StretchFrom(nullptr, *frame, nullptr))
        return false;
    renderer.PrepareScreenAlignedQuad();
    return blurSource->StretchFrom(nullptr, *frameCopy, nullptr);
}

void MotionBlur::Render()
{
    if (disabled || velocity == 0.0f)
        return;
    DPY::AbstractRenderer* const renderer = DPY::CurrentRenderer();
    if (!renderer || !renderer->GetDriver() || !effect || !blurSource || !frameCopy)
        return;
    // A failed capture switches the blur off rather than trying again on the next frame.
    if (!CaptureFrame()) {
        disabled = true;
        return;
    }
    DPY::AbstractDriver& driver = *renderer->GetDriver();
    // Lives until Render returns, so its states cover the quad and are then put back.
    ScreenPassStates states;
    // The size of one pixel as a fraction of the screen: 1280 by 720 gives about 0.00078 and
    // 0.00139.
    SetEffectFloats(*effect, "pixelSize", {1.0f / static_cast<float>(width), 1.0f / static_cast<float>(height), 0.0f, 0.0f});
    SetEffectFloats(*effect, "velocityFactor", {velocity, 0.0f, 0.0f, 0.0f});
    SetEffectFloats(*effect, "motionCenter", {center[0], center[1], 0.0f, 0.0f});
    driver.SetTextureFromRenderTarget(0, blurSource.get());
    driver.SetViewport(SPM::Rectangle<int, int>(0, 0, static_cast<int>(width), static_cast<int>(height)));
    DrawScreenQuadWithEffect(*renderer, *effect);
    // Without this the blur source would still be bound as a texture when the next capture copies
    // into it.
    driver.SetTexture(0, nullptr);
    driver.ResetShaders();
}

} // namespace Renderer
