#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "library/dev/src/dpy/Blend.h"
#include "library/dev/src/dpy/RenderStateStackChange.h"

namespace DPY {
class AbstractDriver;
class AbstractRenderer;
class AbstractShadingEffect;
} // namespace DPY

namespace Renderer {

// Base of the screen effects that work on a copy of the frame.
class AbstractPostProcess
{
public:
    AbstractPostProcess() = default;
    virtual ~AbstractPostProcess() = default;
    AbstractPostProcess(const AbstractPostProcess&) = delete;
    AbstractPostProcess& operator=(const AbstractPostProcess&) = delete;
};

// The core's renderer when there is one and it has shaders to use.
DPY::AbstractRenderer* GetPostProcessRenderer();
bool ArePostProcessShadersUsable();
// Four floats whatever the uniform holds: the back end reads what it needs.
void SetEffectFloats(DPY::AbstractShadingEffect& effect, const std::string& name, const std::array<float, 4>& values);
// The effect with pass 0 over a screen-aligned quad.
void DrawScreenQuadWithEffect(DPY::AbstractRenderer& renderer, DPY::AbstractShadingEffect& effect);
// Stages 0 and 1 empty, shaders unbound.
void EmptyPostProcessStages(DPY::AbstractDriver& driver);

// The states of a full-screen pass, restored when it ends: no depth test or
// writes, no culling, no alpha test, no blending.
class ScreenPassStates
{
public:
    ScreenPassStates();
    ScreenPassStates(const ScreenPassStates&) = delete;
    ScreenPassStates& operator=(const ScreenPassStates&) = delete;

private:
    DPY::Helper::DepthTestStackChange depthTest;
    DPY::Helper::DepthWriteStackChange depthWrite;
    DPY::Helper::CullingStackChange culling;
    DPY::Helper::AlphaTestStackChange alphaTest;
    DPY::Helper::BlendingStackChange blending;
};

} // namespace Renderer
