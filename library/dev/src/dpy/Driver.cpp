/*
 * Keeps the frame buffer's colour and depth targets, the current camera, the ambient colour and a
 * texture copy of the last frame, and leaves device calls to the virtual functions of the back
 * end. Setting up for a screen sizes the default camera, constructs both targets and binds them.
 * The last-frame copy reads from that same colour target.
 */
#include "library/dev/src/dpy/Driver.h"

#include "library/dev/src/dpy/AbstractTexture.h"
#include "library/dev/src/dpy/Core.h"
#include "library/dev/src/dpy/DpyLog.h"
#include "library/dev/src/dpy/Image.h"
#include "library/dev/src/dpy/RenderTarget.h"
#include "library/dev/src/dpy/Screen.h"
#include "library/dev/src/sys/Log.h"

namespace DPY {

namespace {

const uint32_t kBackBufferTarget = 4;
const uint32_t kBackBufferDepthTarget = 5;
const uint32_t kColourFormat = 1;
const uint32_t kDepthFormat = 10;

} // namespace

AbstractDriver::AbstractDriver()
{
    defaultCamera.SetFieldOfView(60.0f);
}

AbstractDriver::~AbstractDriver() = default;

void AbstractDriver::InitDefaultRenderTarget(const Screen& screen)
{
    const uint32_t w = screen.GetWidth();
    const uint32_t h = screen.GetHeight();
    // A height of 0 keeps the former aspect instead of dividing by zero; 1280 by 720 gives about
    // 1.78.
    if (!defaultCamera.IsFixedAspect() && h != 0)
        defaultCamera.SetAspect(static_cast<float>(w) / static_cast<float>(h));
    defaultCamera.SetViewportSize(static_cast<float>(w), static_cast<float>(h));

    AbstractRenderer* const renderer = CurrentRenderer();
    if (!frameBufferColour && renderer)
        frameBufferColour = renderer->CreateRenderTarget();
    if (frameBufferColour &&
        !frameBufferColour->Construct(kBackBufferTarget, w, h, kColourFormat, screen.GetMultisampleType(), false))
        SYS_LOG_ERROR(logger, "AbstractDriver", "Unable to create frame buffer ");
    if (!frameBufferDepth && renderer)
        frameBufferDepth = renderer->CreateRenderTarget();
    // Direct3D 9 needs colour and depth surfaces of the same multisample type, so when the colour
    // target reports 0 the depth target takes 0 too, whatever the screen asks for.
    const uint32_t depthMultisample =
        frameBufferColour && frameBufferColour->GetMultisampleType() != 0 ? screen.GetMultisampleType() : 0;
    if (frameBufferDepth &&
        !frameBufferDepth->Construct(kBackBufferDepthTarget, w, h, kDepthFormat, depthMultisample, false))
        SYS_LOG_ERROR(logger, "AbstractDriver", "Unable to create depth buffer ");
    BindDefaultRenderTargets();
}

void AbstractDriver::BindDefaultRenderTargets()
{
    if (frameBufferDepth)
        SetDepthStencilSurface(frameBufferDepth);
    if (frameBufferColour)
        SetRenderTarget(0, frameBufferColour);
}

void AbstractDriver::SetCamera(SPM::CameraNode* value)
{
    camera = value;
    ApplyCamera();
}

void AbstractDriver::SetAmbientColour(uint32_t argb)
{
    ambientColour = argb;
    ApplyAmbientColour();
}

AbstractTexture* AbstractDriver::GetLastFrameTexture()
{
    if (!lastFrameTexture) {
        Core* const core = Core::PeekInstance();
        lastFrameTexture.reset(core ? core->CreateEmptyTexture("LastFrameBackBufferAsTexture", 0) : nullptr);
    }
    // After a release the texture is still there and only the image is missing, so this call makes
    // a new image and copies the frame at once.
    if (lastFrameTexture && !lastFrameImage) {
        lastFrameImage.reset(new Image);
        lastFrameTexture->CopyFromRenderTarget(frameBufferColour, lastFrameImage.get());
    }
    return lastFrameTexture.get();
}

void AbstractDriver::UpdateLastFrameTexture()
{
    if (lastFrameTexture && lastFrameImage)
        lastFrameTexture->CopyFromRenderTarget(frameBufferColour, lastFrameImage.get());
}

void AbstractDriver::ReleaseLastFrameTexture()
{
    // The texture object stays; the missing image is what stops the copying in
    // UpdateLastFrameTexture.
    lastFrameImage.reset();
}

} // namespace DPY
