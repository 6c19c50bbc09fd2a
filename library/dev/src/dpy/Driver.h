#pragma once

#include <cstdint>

namespace DPY {

class AbstractRenderTarget;
class AbstractTexture;

// Device states keyed by Direct3D render-state numbers, the bound render
// targets and the default (frame-buffer) targets.
class AbstractDriver
{
public:
    virtual ~AbstractDriver() = default;

    virtual void SetRenderState(uint32_t state, uint32_t value) = 0;
    virtual uint32_t GetRenderState(uint32_t state) = 0;
    virtual void SetTexture(uint32_t stage, AbstractTexture* texture) = 0;
    virtual void SetDepthStencilSurface(AbstractRenderTarget* target) { depthSurface = target; }
    virtual void SetRenderTarget(uint32_t index, AbstractRenderTarget* target)
    {
        if (index == 0)
            renderTarget = target;
    }

    // The frame buffer's targets, when the back end made them.
    AbstractRenderTarget* GetFrameBufferColourTarget() const { return frameBufferColour; }
    AbstractRenderTarget* GetFrameBufferDepthTarget() const { return frameBufferDepth; }
    void SetFrameBufferTargets(AbstractRenderTarget* colour, AbstractRenderTarget* depth)
    {
        frameBufferColour = colour;
        frameBufferDepth = depth;
    }
    // Depth target, then colour target 0, each when present.
    void BindDefaultRenderTargets();

    AbstractRenderTarget* GetRenderTarget() const { return renderTarget; }
    AbstractRenderTarget* GetDepthStencilSurface() const { return depthSurface; }

private:
    AbstractRenderTarget* frameBufferColour = nullptr;
    AbstractRenderTarget* frameBufferDepth = nullptr;
    AbstractRenderTarget* renderTarget = nullptr;
    AbstractRenderTarget* depthSurface = nullptr;
};

// No device: states read 0 and nothing is drawn.
class NullDriver : public AbstractDriver
{
public:
    void SetRenderState(uint32_t, uint32_t) override {}
    uint32_t GetRenderState(uint32_t) override { return 0; }
    void SetTexture(uint32_t, AbstractTexture*) override {}
};

} // namespace DPY
