#pragma once

#include <cstdint>
#include <memory>

#include "library/dev/src/dpy/Light.h"
#include "library/dev/src/renderer/PostProcess.h"

namespace DPY {
class AbstractRenderTarget;
class AbstractShadingEffect;
} // namespace DPY

namespace Renderer {

// A filtered, powered copy of the frame, blurred at an eighth of its size
// and added back onto it.
class AdaptiveBloom : public AbstractPostProcess
{
public:
    static constexpr float kMaxPower = 4.0f;
    static constexpr uint32_t kPassCountLimit = 10;

    AdaptiveBloom() = default;
    ~AdaptiveBloom() override;

    // Not constructed without usable shaders, for a zero size, without the
    // three effects or when a target cannot be made.
    void Initialize(uint32_t screenWidth, uint32_t screenHeight);
    // The targets and the effects are let go.
    void Release();
    void Render();

    bool IsConstructed() const { return constructed; }
    const DPY::Colour4& GetFilterColor() const { return filterColor; }
    void SetFilterColor(const DPY::Colour4& value) { filterColor = value; }
    float GetPower() const { return power; }
    // Kept only when 0 < power <= 4.
    void SetPower(float value);
    uint32_t GetBlurPassCount() const { return blurPassCount; }
    // Kept only below 10.
    void SetBlurPassCount(uint32_t value);
    uint32_t GetWidth() const { return width; }
    uint32_t GetHeight() const { return height; }

    DPY::AbstractRenderTarget* GetDepthStencilSurface() const { return depthStencilSurface.get(); }
    DPY::AbstractRenderTarget* GetBackgroundSurface() const { return backgroundSurface.get(); }
    DPY::AbstractRenderTarget* GetBloomSurface() const { return bloomSurface.get(); }
    DPY::AbstractRenderTarget* GetResizedSurface() const { return resizedSurface.get(); }
    DPY::AbstractRenderTarget* GetBluredSurface() const { return bluredSurface.get(); }

private:
    void ReleaseTargets();
    bool CreateTargets();
    // The frame into the background and the resized surfaces; false, and
    // the frame's targets bound again, when a copy fails.
    bool CaptureFrame();
    void RenderBrightPass();
    void RenderBlur();
    void RenderFinalPass();

    uint32_t width = 0;
    uint32_t height = 0;
    DPY::Colour4 filterColor{0.4f, 0.4f, 0.4f, 1.0f};
    float power = 1.0f;
    bool constructed = false;
    uint32_t blurPassCount = 3;
    DPY::AbstractShadingEffect* blurEffect = nullptr;
    DPY::AbstractShadingEffect* bloomEffect = nullptr;
    DPY::AbstractShadingEffect* finalEffect = nullptr;
    std::unique_ptr<DPY::AbstractRenderTarget> depthStencilSurface;
    std::unique_ptr<DPY::AbstractRenderTarget> backgroundSurface;
    std::unique_ptr<DPY::AbstractRenderTarget> bloomSurface;
    std::unique_ptr<DPY::AbstractRenderTarget> resizedSurface;
    std::unique_ptr<DPY::AbstractRenderTarget> bluredSurface;
};

} // namespace Renderer
