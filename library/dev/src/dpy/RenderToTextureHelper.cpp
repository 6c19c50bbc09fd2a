/*
 * Renders a picture off screen and hands it over as a registered texture or as an image.
 * PrepareRender creates a colour and a depth target, begins a frame and binds them; the caller
 * then draws, and RestoreDefaultTargets ends the frame and binds the default targets again.
 * GetResultAsImage makes that last call itself, while GetResultAsTexture leaves it to the caller.
 * Both result methods delete the targets, so one rendering yields one result.
 */
#include "library/dev/src/dpy/RenderToTextureHelper.h"

#include "library/dev/src/dpy/AbstractTexture.h"
#include "library/dev/src/dpy/Core.h"
#include "library/dev/src/dpy/DpyLog.h"
#include "library/dev/src/dpy/Driver.h"
#include "library/dev/src/dpy/HardwareCapabilities.h"
#include "library/dev/src/dpy/Image.h"
#include "library/dev/src/dpy/RenderTarget.h"
#include "library/dev/src/dpy/TextureHandler.h"
#include "library/dev/src/sys/Log.h"

namespace DPY {

namespace {

const uint32_t kHighestRenderMultisample = 8;

// An empty texture of the name, registered, whose pixels will come from
// memory (no file to load them from).
AbstractTexture* CreateRegisteredEmptyTexture(const std::string& name)
{
    // Gives null when there is no core or renderer, or when the core makes no texture;
    // GetResultAsTexture passes that null on.
    Core* const core = Core::PeekInstance();
    AbstractRenderer* const renderer = core ? core->GetRenderer() : nullptr;
    if (!renderer)
        return nullptr;
    AbstractTexture* const texture = core->CreateEmptyTexture(name, eTextureType_2D);
    if (!texture)
        return nullptr;
    texture->SetFilePath(std::string());
    renderer->GetTextureHandler().AddTexture(name, texture);
    return texture;
}

} // namespace

RenderToTextureHelper::RenderToTextureHelper(uint32_t width, uint32_t height, const std::string& name)
    : width(width), height(height), name(name)
{
}

// Defined here because deleting through unique_ptr needs the complete AbstractRenderTarget, which
// the header only declares.
RenderToTextureHelper::~RenderToTextureHelper()
{
    DeleteTargets();
}

void RenderToTextureHelper::DeleteTargets()
{
    colour.reset();
    depth.reset();
}

bool RenderToTextureHelper::PrepareRender(uint32_t clearColour)
{
    // Drops the targets of an earlier rendering, so a helper can be prepared again.
    DeleteTargets();
    AbstractRenderer* const renderer = CurrentRenderer();
    if (!renderer || !renderer->CheckDevice()) {
        SYS_LOG_INFO(logger, "RenderToTextureHelper", "RenderToTextureHelper can't render texture %s : device is certainly lost",
                     name.c_str());
        if (renderer && !renderer->GetTextureHandler().FindTexture(name))
            CreateRegisteredEmptyTexture(name);
        return false;
    }
    SYS_LOG_DEBUG(logger, "RenderToTextureHelper", "RenderToTextureHelper will render texture %s", name.c_str());
    const HardwareCapabilities& caps = renderer->GetHardwareCapabilities();
    if (width == 0 || height == 0 || width > caps.GetMaxTextureWidth() || height > caps.GetMaxTextureHeight()) {
        SYS_LOG_ERROR(logger, "RenderToTextureHelper", "RenderToTexture uses size outside hardware capabilities : %dx%d",
                      static_cast<int>(width), static_cast<int>(height));
        return false;
    }
    // Both targets get the same multisample type, because Direct3D 9 requires the depth surface to
    // match the colour surface it is used with.
    const uint32_t multisample = caps.GetBestMultisampleType(kHighestRenderMultisample);
    colour.reset(renderer->CreateRenderTarget());
    if (!colour || !colour->Construct(eRenderTarget_ColorSurface, width, height, TextureFormat::A8R8G8B8, multisample,
                                      false)) {
        DeleteTargets();
        SYS_LOG_ERROR(logger, "RenderToTextureHelper",
                      "Unable to render to Texture, Color RenderTarget cannot be constructed");
        return false;
    }
    depth.reset(renderer->CreateRenderTarget());
    if (!depth ||
        !depth->Construct(eRenderTarget_DepthSurface, width, height, TextureFormat::D16, multisample, false)) {
        DeleteTargets();
        SYS_LOG_ERROR(logger, "RenderToTextureHelper",
                      "Unable to render to Texture, Depth RenderTarget cannot be constructed");
        return false;
    }
    // On failure the new targets stay in the helper until the next PrepareRender, a result method
    // or the destructor deletes them.
    if (!renderer->BeginRender())
        return false;
    if (AbstractDriver* const driver = renderer->GetDriver()) {
        // Binding comes before ClearAll, so the clear reaches these targets and not the ones bound
        // before. The viewport comes last because Direct3D 9 resets it when render target 0 is
        // set.
        driver->SetRenderTarget(0, colour.get());
        driver->SetDepthStencilSurface(depth.get());
        renderer->ClearAll(clearColour);
        driver->SetViewport(SPM::Rectangle<int, int>(0, 0, static_cast<int>(width), static_cast<int>(height)));
    }
    return true;
}

void RenderToTextureHelper::RestoreDefaultTargets()
{
    AbstractRenderer* const renderer = CurrentRenderer();
    if (!renderer)
        return;
    // The frame ends while the off-screen targets are still bound; only then are the default ones
    // put back.
    renderer->EndRender();
    if (AbstractDriver* const driver = renderer->GetDriver())
        driver->BindDefaultRenderTargets();
}

// A texture already registered under the name is refilled, not replaced, so pointers to it stay
// valid and show the new picture.
AbstractTexture* RenderToTextureHelper::GetResultAsTexture()
{
    AbstractRenderer* const renderer = CurrentRenderer();
    AbstractTexture* texture = renderer ? renderer->GetTextureHandler().FindTexture(name) : nullptr;
    if (texture)
        SYS_LOG_INFO(logger, "RenderToTextureHelper", "RenderToTexture name already used, replacing old datas %s | %s ",
                     name.c_str(), texture->GetName().c_str());
    else
        texture = CreateRegisteredEmptyTexture(name);
    // colour is null when PrepareRender failed before building it or a result was already taken;
    // the texture is then returned without a copy.
    if (texture && renderer && renderer->CheckDevice() && colour)
        texture->CopyFromRenderTarget(colour.get(), nullptr);
    DeleteTargets();
    return texture;
}

// The size read is the caller's, from the corner (0, 0), not the helper's own. The image is
// returned even when there was no colour target to read.
Image* RenderToTextureHelper::GetResultAsImage(uint32_t imageWidth, uint32_t imageHeight)
{
    RestoreDefaultTargets();
    Image* const image = new Image;
    if (colour)
        colour->ReadPixels(*image, 0, 0, imageWidth, imageHeight);
    // Has to follow ReadPixels, which still needs the colour target.
    DeleteTargets();
    return image;
}

} // namespace DPY
