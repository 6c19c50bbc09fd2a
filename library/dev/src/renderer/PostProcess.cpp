/*
 * Holds the steps that screen effects share: getting a renderer that can use shaders, sending
 * constants, drawing the quad and setting its render states. A null from GetPostProcessRenderer is
 * the sign for an effect to stay off, as MotionBlur does.
 */
#include "library/dev/src/renderer/PostProcess.h"

#include "library/dev/src/dpy/Core.h"
#include "library/dev/src/dpy/Driver.h"
#include "library/dev/src/dpy/ShadingEffect.h"

namespace Renderer {

DPY::AbstractRenderer* GetPostProcessRenderer()
{
    DPY::Core* const core = DPY::Core::PeekInstance();
    return core && core->CanUseShaders() ? core->GetRenderer() : nullptr;
}

bool ArePostProcessShadersUsable()
{
    return GetPostProcessRenderer() != nullptr;
}

void SetEffectFloats(DPY::AbstractShadingEffect& effect, const std::string& name, const std::array<float, 4>& values)
{
    effect.SetConstant(name, values.data());
}

void DrawScreenQuadWithEffect(DPY::AbstractRenderer& renderer, DPY::AbstractShadingEffect& effect)
{
    // Values left by a model draw must not be sent again with this quad.
    effect.SetCurrentConstants(nullptr);
    effect.Begin(0);
    renderer.RenderScreenAlignedQuad(0.0f, 0.0f);
    effect.End();
}

void EmptyPostProcessStages(DPY::AbstractDriver& driver)
{
    driver.SetTexture(0, nullptr);
    driver.SetTexture(1, nullptr);
    driver.ResetShaders();
}

// BLEND_ONE with BLEND_ZERO gives source * 1 + target * 0, so the quad replaces the pixels under
// it.
ScreenPassStates::ScreenPassStates()
    : depthTest(false), depthWrite(false), culling(DPY::Helper::CullingStackChange::eCull_None), alphaTest(0),
      blending(DPY::Blend::BLEND_ONE, DPY::Blend::BLEND_ZERO)
{
}

} // namespace Renderer
