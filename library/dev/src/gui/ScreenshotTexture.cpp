#include "library/dev/src/gui/ScreenshotTexture.h"

#include <cmath>

#include "library/dev/src/dpy/AbstractTexture.h"
#include "library/dev/src/dpy/Core.h"
#include "library/dev/src/dpy/Image.h"
#include "library/dev/src/gui/GuiLog.h"
#include "library/dev/src/gui/TextureHandler.h"
#include "library/dev/src/gui/TextureProperties.h"

namespace GUI {

namespace {

// Unbound rather than freed: a widget may still draw it (it then draws
// nothing); the collector frees it with its last holder.
void ReleaseScreenshotTexture(Texture* texture)
{
    if (texture)
        texture->SetDpyTexture(nullptr);
}

// The texture owns its properties; the entry only looks at them.
void KeepScreenshotProperties(InternalTextureProperties*) {}

} // namespace

void ScreenshotTexture::CreateOrUpdateFromImage(const DPY::Image& image, const std::string& displayName)
{
    if (texture && properties) {
        const uint32_t oldWidth = static_cast<uint32_t>(std::fabs(std::nearbyint(properties->GetRight() - properties->GetLeft())));
        const uint32_t oldHeight = static_cast<uint32_t>(std::fabs(std::nearbyint(properties->GetBottom() - properties->GetTop())));
        if (oldWidth == image.GetWidth() && oldHeight == image.GetHeight()) {
            // A texture without display, or one the writer cannot lock, is
            // made again below with the new pixels.
            if (!texture->GetDpyTexture() || texture->UpdateFromImage(image))
                return;
        }
    }
    if (properties) {
        SYS_LOG_WARN(logger, "ScreenshotTexture", "Resizing screenshot %s from %dx%d to %dx%d: this may break layouts",
                     displayName.c_str(), int(std::fabs(std::nearbyint(properties->GetRight() - properties->GetLeft()))),
                     int(std::fabs(std::nearbyint(properties->GetBottom() - properties->GetTop()))),
                     int(image.GetWidth()), int(image.GetHeight()));
    }
    Recreate(image, displayName);
}

void ScreenshotTexture::Recreate(const DPY::Image& image, const std::string& displayName)
{
    if (texture)
        texture->SetDpyTexture(nullptr);
    // The texture first: it drew from the display texture.
    texture.reset();
    properties.reset();
    dpyTexture.reset();

    DPY::Core* const core = DPY::Core::PeekInstance();
    if (core && core->GetRenderer()) {
        dpyTexture.reset(core->CreateEmptyTexture(displayName, 0));
        if (dpyTexture) {
            if (!dpyTexture->LoadFromImage(image)) {
                SYS_LOG_ERROR(logger, "ScreenshotTexture", "Cannot fill the texture of screenshot %s",
                              displayName.c_str());
                dpyTexture.reset();
            } else {
                dpyTexture->SetAddressMode(TextureManager::kAddressMode);
                dpyTexture->SetFilter(TextureManager::kFilter);
            }
        }
    }
    InternalTextureProperties* const made = new InternalTextureProperties;
    made->SetName(displayName);
    made->SetRectangle(0.0f, 0.0f, static_cast<float>(image.GetWidth()), static_cast<float>(image.GetHeight()));
    properties.reset(made, KeepScreenshotProperties);
    texture.reset(new Texture(made), ReleaseScreenshotTexture);
    if (dpyTexture)
        texture->SetDpyTexture(dpyTexture.get());
    else
        texture->UpdateSizeFromProperties();
}

} // namespace GUI
