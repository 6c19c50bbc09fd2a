#pragma once

#include <cstdint>
#include <memory>

#include "library/dev/src/renderer/PostProcess.h"

namespace DPY {
class AbstractRenderTarget;
class AbstractShadingEffect;
} // namespace DPY

namespace Renderer {

// The frame blurred away from a point of the screen, by a velocity.
class MotionBlur : public AbstractPostProcess
{
public:
    MotionBlur() = default;
    ~MotionBlur() override;

    // Disabled without usable shaders, for a zero size or when the frame
    // copy cannot be made.
    void Initialize(float initialVelocity, uint32_t screenWidth, uint32_t screenHeight);
    // The two targets deleted, the effect forgotten.
    void Release();
    // Nothing when disabled or at velocity 0.
    void Render();

    // A value that is not >= 0 is logged and taken as 0.
    void SetVelocity(float value);
    float GetVelocity() const { return velocity; }
    // In screen fractions; (0.5, 0.5) is the centre.
    void SetCenter(float x, float y)
    {
        center[0] = x;
        center[1] = y;
    }
    float GetCenterX() const { return center[0]; }
    float GetCenterY() const { return center[1]; }
    bool IsDisabled() const { return disabled; }
    uint32_t GetWidth() const { return width; }
    uint32_t GetHeight() const { return height; }
    DPY::AbstractRenderTarget* GetBlurSource() const { return blurSource.get(); }
    DPY::AbstractRenderTarget* GetFrameCopy() const { return frameCopy.get(); }

private:
    // The frame into the frame copy, then into the blur source.
    bool CaptureFrame();

    uint32_t width = 0;
    uint32_t height = 0;
    float velocity = 0.0f;
    float center[2] = {0.5f, 0.5f};
    bool disabled = false;
    DPY::AbstractShadingEffect* effect = nullptr;
    std::unique_ptr<DPY::AbstractRenderTarget> blurSource;
    std::unique_ptr<DPY::AbstractRenderTarget> frameCopy;
};

} // namespace Renderer
