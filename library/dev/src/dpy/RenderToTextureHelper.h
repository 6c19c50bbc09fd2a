#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace DPY {

class AbstractRenderTarget;
class AbstractTexture;
class Image;

// One rendering into an off-screen colour and depth target: PrepareRender,
// drawing, RestoreDefaultTargets, then the picture as a named texture or
// as an image. Targets left over are deleted with the helper.
class RenderToTextureHelper
{
public:
    RenderToTextureHelper(uint32_t width, uint32_t height, const std::string& name);
    ~RenderToTextureHelper();
    RenderToTextureHelper(const RenderToTextureHelper&) = delete;
    RenderToTextureHelper& operator=(const RenderToTextureHelper&) = delete;

    // False when the device is lost (an empty texture of the name is left
    // registered), the size is beyond the hardware, or a target or the
    // frame cannot be begun.
    bool PrepareRender(uint32_t clearColour);
    void RestoreDefaultTargets();
    // The registered texture of the name, holding the picture when the
    // device could read it back.
    AbstractTexture* GetResultAsTexture();
    // Owned by the caller.
    Image* GetResultAsImage(uint32_t width, uint32_t height);

    uint32_t GetWidth() const { return width; }
    uint32_t GetHeight() const { return height; }
    const std::string& GetName() const { return name; }

private:
    void DeleteTargets();

    uint32_t width;
    uint32_t height;
    std::string name;
    std::unique_ptr<AbstractRenderTarget> colour;
    std::unique_ptr<AbstractRenderTarget> depth;
};

} // namespace DPY
