#pragma once

#include <memory>
#include <string>

namespace DPY {
class AbstractTexture;
class Image;
}

namespace GUI {

class InternalTextureProperties;
class Texture;

// A GUI texture whose pixels come from a picture made at run time. Copies
// share their members; the last holder releases them: the display texture
// is destroyed, the texture unbound and left to the collector, since
// widgets may still hold it.
class ScreenshotTexture
{
public:
    ScreenshotTexture() = default;
    virtual ~ScreenshotTexture() = default;

    // Same size: written into the current display texture; else made again
    // (with a warning when an earlier image had another size).
    void CreateOrUpdateFromImage(const DPY::Image& image, const std::string& displayName);

    InternalTextureProperties* GetProperties() const { return properties.get(); }
    DPY::AbstractTexture* GetDpyTexture() const { return dpyTexture.get(); }
    Texture* GetTexture() const { return texture.get(); }

private:
    void Recreate(const DPY::Image& image, const std::string& displayName);

    // Declared so that the texture, released first, is unbound while its
    // display texture still exists.
    std::shared_ptr<InternalTextureProperties> properties;
    std::shared_ptr<DPY::AbstractTexture> dpyTexture;
    std::shared_ptr<Texture> texture;
};

} // namespace GUI
