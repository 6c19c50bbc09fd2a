/*
 * Gives post-processing tests an open scene on the counting back end, plus helpers to compare
 * render states around a pass. The constructor writes the effect files and then begins the scene;
 * the destructor ends it if the test has not. A typical test calls SetSceneStates, takes a States
 * snapshot, runs a pass and compares, using Effect to look at the uniforms the pass set.
 */
#pragma once

#include <array>
#include <cstdint>

#include <gtest/gtest.h>

#include "platform/d3d9/D3D9Constants.h"
#include "library/dev/src/dpy/CountingRenderer.h"
#include "library/dev/src/dpy/CountingShadingEffect.h"
#include "library/dev/src/dpy/ShadingEffectHandler.h"
#include "library/dev/src/renderer/tests/support/RenderTestDisplay.h"

namespace RendererTest {

// The counting back end with shaders and the post-processing effects,
// their sources declaring the uniforms the passes set; a scene is open.
class PostProcessFixture : public ::testing::Test
{
protected:
    PostProcessFixture()
    {
        // The second argument becomes the effect's .fx source. A uniform that a pass starts to set
        // has to be declared here too, as the counting effect records the declared ones.
        display.AddEffect("Bloom", "float4 vOffset01;\nfloat4 vOffset02;\nfloat bloomPower;\nfloat4 vParams;\n");
        display.AddEffect("Blur", "float4 vOffset01;\nfloat4 vOffset02;\n");
        display.AddEffect("BloomFinal", "float4 vOffset01;\nfloat4 vOffset02;\n");
        display.AddEffect("MotionBlur", "float2 pixelSize;\nfloat velocityFactor;\nfloat2 motionCenter;\n");
        display.AddEffect("DynamicWeather", "sampler2D tex0;\nfloat3 viewPosition;\nfloat3 viewDirection;\n"
                                            "float3 boxSize;\nfloat4 positionOffset;\nfloat3 sizeScale;\n");
        display.renderer->BeginRender();
    }
    ~PostProcessFixture() override
    {
        // A test may close the scene itself; the check keeps it from being ended twice.
        if (display.renderer->IsSceneOpen())
            display.renderer->EndRender();
    }

    DPY::CountingDriver& Driver() { return *static_cast<DPY::CountingDriver*>(display.renderer->GetDriver()); }
    DPY::CountingShadingEffect* Effect(const char* name)
    {
        // Null when the handler's effect is not a counting one, so check the result before using
        // it.
        return dynamic_cast<DPY::CountingShadingEffect*>(
            display.renderer->GetShadingEffectHandler()->GetShadingEffect(name));
    }
    std::array<uint32_t, 256> States()
    {
        // Indexed directly by D3D9 state number, so the D3D9::RenderState constants serve as
        // subscripts and two snapshots compare with ==.
        std::array<uint32_t, 256> states{};
        for (uint32_t state = 0; state < states.size(); ++state)
            states[state] = Driver().GetRenderState(state);
        return states;
    }
    static void ExpectViewport(const SPM::Rectangle<int, int>& actual, const std::array<int, 4>& expected)
    {
        // Expected order is x, y, width, height. The extra parentheses keep the macro from
        // splitting its arguments at the commas inside the array.
        EXPECT_EQ((std::array<int, 4>{actual.x, actual.y, actual.width, actual.height}), expected);
    }
    // Depth test and writes off, no culling, alpha reference 0, no blending.
    static void ExpectScreenPassStates(const std::array<uint32_t, 256>& states)
    {
        EXPECT_EQ(states[D3D9::RenderState::ZENABLE], 0u);
        EXPECT_EQ(states[D3D9::RenderState::ZWRITEENABLE], 0u);
        // 1 is D3DCULL_NONE; 0 is not a valid cull mode.
        EXPECT_EQ(states[D3D9::RenderState::CULLMODE], 1u);
        EXPECT_EQ(states[D3D9::RenderState::ALPHAREF], 0u);
        EXPECT_EQ(states[D3D9::RenderState::ALPHABLENDENABLE], 0u);
    }
    // A state table with everything a pass changes set otherwise.
    void SetSceneStates()
    {
        // These values differ from those ExpectScreenPassStates wants, for example cull 2 against
        // 1 and alpha reference 128 against 0, so a state the pass forgets to set shows up.
        Driver().SetRenderState(D3D9::RenderState::ZENABLE, 1);
        Driver().SetRenderState(D3D9::RenderState::ZWRITEENABLE, 1);
        Driver().SetRenderState(D3D9::RenderState::CULLMODE, 2);
        Driver().SetRenderState(D3D9::RenderState::ALPHAREF, 128);
        Driver().SetRenderState(D3D9::RenderState::ALPHATESTENABLE, 1);
        Driver().SetRenderState(D3D9::RenderState::ALPHABLENDENABLE, 1);
        // Source alpha / inverse source alpha, less-or-equal, greater-or-equal.
        Driver().SetRenderState(D3D9::RenderState::SRCBLEND, 5);
        Driver().SetRenderState(D3D9::RenderState::DESTBLEND, 6);
        Driver().SetRenderState(D3D9::RenderState::ZFUNC, 4);
        Driver().SetRenderState(D3D9::RenderState::ALPHAFUNC, 7);
    }

    // Built before the constructor body runs, which is why AddEffect and BeginRender can be used
    // there. `true` turns the shader levels on.
    RenderTestDisplay display{true};
};

} // namespace RendererTest
