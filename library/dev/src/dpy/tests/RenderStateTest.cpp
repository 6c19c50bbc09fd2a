// Scoped render-state changes and their free functions, read back through
// the counting driver's state table.
#include "library/dev/src/dpy/RenderStateStackChange.h"

#include <cstring>

#include <gtest/gtest.h>

#include "platform/d3d9/D3D9Constants.h"
#include "library/dev/src/dpy/CountingRenderer.h"
#include "library/dev/src/dpy/Screen.h"
#include "library/dev/src/dpy/ShaderConstants.h"

namespace {

namespace RS = D3D9::RenderState;

// Gives each test a counting renderer, with both shader levels at 1, and the global constant
// storage, so that render states and shader constants can both be read back. The levels matter:
// fog stays off when the second one is 0.
class RenderStateTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        core = DPY::Core::GetInstance();
        renderer = new DPY::CountingRenderer;
        core->SetRenderer(renderer);
        DPY::Screen screen;
        renderer->Initialize(nullptr, screen);
        renderer->GetHardwareCapabilities().SetShaderLevels(1, 1);
        storage = DPY::DPY_ShaderGlobalConstantStorage::GetInstance();
    }
    void TearDown() override
    {
        // Released in the reverse of the order in which SetUp fetched them, so constants changed
        // by one test do not carry over into the next.
        DPY::DPY_ShaderGlobalConstantStorage::ReleaseInstance();
        DPY::Core::ReleaseInstance();
    }

    uint32_t State(uint32_t state) { return renderer->GetDriver()->GetRenderState(state); }
    void Set(uint32_t state, uint32_t value) { renderer->GetDriver()->SetRenderState(state, value); }
    float StateFloat(uint32_t state)
    {
        // Float states are kept as the raw bits of the float in a 32-bit value, so they are copied
        // back bit for bit; converting the integer would give a huge number instead of 10.0.
        const uint32_t bits = State(state);
        float value;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }
    // The pointer leads into the storage itself. Tests fetch it once and read it again after later
    // changes to see the new values.
    const float* Global(uint32_t id) { return storage->GetData(id); }

    DPY::Core* core = nullptr;
    DPY::CountingRenderer* renderer = nullptr;
    DPY::DPY_ShaderGlobalConstantStorage* storage = nullptr;
};

} // namespace

TEST_F(RenderStateTest, AlphaTestSetsItsTwoStatesAndRestoresThem)
{
    // A reference of 255 switches the test off, while 128 switches it on with GREATEREQUAL.
    // Leaving the scope must bring back both the 255 and the disabled state.
    DPY::Helper::ApplyAlphaTest(255);
    {
        DPY::Helper::AlphaTestStackChange change(128);
        EXPECT_EQ(State(RS::ALPHAREF), 128u);
        EXPECT_EQ(State(RS::ALPHATESTENABLE), 1u);
        EXPECT_EQ(State(RS::ALPHAFUNC), D3D9::Compare::GREATEREQUAL);
    }
    EXPECT_EQ(State(RS::ALPHAREF), 255u);
    EXPECT_EQ(State(RS::ALPHATESTENABLE), 0u);
}

TEST_F(RenderStateTest, FillModeCullingAndDepthNestAndRestore)
{
    Set(RS::FILLMODE, D3D9::FillMode::SOLID);
    Set(RS::CULLMODE, D3D9::Cull::CCW);
    {
        // Passing false selects wireframe. The inner scope asks for the same mode and must restore
        // the wireframe it found, not the solid mode from before the outer scope.
        DPY::Helper::FillModeStackChange outer(false);
        {
            DPY::Helper::FillModeStackChange inner(false);
            DPY::Helper::CullingStackChange culling(0);
            EXPECT_EQ(State(RS::CULLMODE), D3D9::Cull::NONE);
        }
        EXPECT_EQ(State(RS::CULLMODE), D3D9::Cull::CCW);
        EXPECT_EQ(State(RS::FILLMODE), D3D9::FillMode::WIREFRAME);
    }
    EXPECT_EQ(State(RS::FILLMODE), D3D9::FillMode::SOLID);

    Set(RS::ZWRITEENABLE, 1);
    {
        DPY::Helper::DepthWriteStackChange write(false);
        EXPECT_EQ(State(RS::ZWRITEENABLE), 0u);
        EXPECT_EQ(State(RS::ZFUNC), D3D9::Compare::LESSEQUAL);
        // Changed by hand inside the scope, so the check below can tell that leaving it restores
        // the depth comparison together with the write flag.
        Set(RS::ZFUNC, D3D9::Compare::ALWAYS);
    }
    EXPECT_EQ(State(RS::ZWRITEENABLE), 1u);
    EXPECT_EQ(State(RS::ZFUNC), D3D9::Compare::LESSEQUAL);

    // The bias is cut towards zero, so -3.7 becomes -3, kept as a signed integer in an unsigned
    // state and therefore cast back below. A bias other than zero also sets the slope scale to 1;
    // a bias of zero clears both states.
    DPY::Helper::ApplyDepthBias(-3.7f);
    {
        DPY::Helper::DepthBiasStackChange bias(0.0f);
        EXPECT_EQ(State(RS::SLOPESCALEDEPTHBIAS), 0u);
        EXPECT_EQ(State(RS::DEPTHBIAS), 0u);
    }
    EXPECT_EQ(static_cast<int32_t>(State(RS::DEPTHBIAS)), -3);
    EXPECT_EQ(State(RS::SLOPESCALEDEPTHBIAS), 1u);
}

TEST_F(RenderStateTest, BlendingIsOffOnlyForOneZeroAndSeparateAlphaUsesMaximum)
{
    // One and zero yield the source colour unchanged, so blending can be switched off; one and one
    // adds the destination and needs it on.
    DPY::Helper::ApplyBlending(DPY::Blend::BLEND_ONE, DPY::Blend::BLEND_ZERO);
    EXPECT_EQ(State(RS::ALPHABLENDENABLE), 0u);
    {
        DPY::Helper::BlendingStackChange change(DPY::Blend::BLEND_ONE, DPY::Blend::BLEND_ONE);
        EXPECT_EQ(State(RS::ALPHABLENDENABLE), 1u);
        EXPECT_EQ(State(RS::SRCBLEND), D3D9::BlendFactor::ONE);
        EXPECT_EQ(State(RS::DESTBLEND), D3D9::BlendFactor::ONE);
    }
    EXPECT_EQ(State(RS::ALPHABLENDENABLE), 0u);
    EXPECT_EQ(State(RS::DESTBLEND), D3D9::BlendFactor::ZERO);

    {
        DPY::Helper::SeparateAlphaBlendingStackChange change(DPY::Blend::BLEND_SRC_ALPHA, DPY::Blend::BLEND_DEST_ALPHA);
        EXPECT_EQ(State(RS::SEPARATEALPHABLENDENABLE), 1u);
        EXPECT_EQ(State(RS::SRCBLENDALPHA), D3D9::BlendFactor::SRCALPHA);
        EXPECT_EQ(State(RS::DESTBLENDALPHA), D3D9::BlendFactor::DESTALPHA);
        EXPECT_EQ(State(RS::BLENDOPALPHA), D3D9::BlendOp::MAX);
    }
    EXPECT_EQ(State(RS::SEPARATEALPHABLENDENABLE), 0u);
    // Only the enable flag goes back. The operation keeps its MAX, which has no effect while
    // separate alpha blending is off.
    EXPECT_EQ(State(RS::BLENDOPALPHA), D3D9::BlendOp::MAX);
}

TEST_F(RenderStateTest, FogParametersAndTheirRestoration)
{
    // Start and end are equal, so the range is 0. The fourth value holds 1 / (end - start) and
    // must be 0 here, not a division by zero.
    DPY::Helper::ApplyFog(1, 0xFF336699u, 0.5f, 100.0f, 100.0f);
    const float* const fog = Global(DPY::DPY_ShaderGlobalConstantStorage::eFogParameters);
    EXPECT_EQ(fog[0], 0.5f);
    EXPECT_EQ(fog[3], 0.0f);
    EXPECT_EQ(State(RS::FOGENABLE), 1u);
    EXPECT_EQ(State(RS::FOGVERTEXMODE), D3D9::Fog::LINEAR);

    DPY::Helper::ApplyFog(0, 0xFF000000u, 0.7f, 10.0f, 20.0f);
    // Type 0 clears the first value, although 0.7 was passed, but the range is still worked out: 1
    // / (20 - 10) = 0.1.
    EXPECT_EQ(fog[0], 0.0f);
    EXPECT_FLOAT_EQ(fog[3], 0.1f);
    EXPECT_EQ(State(RS::FOGENABLE), 0u);

    DPY::Helper::ApplyFog(1, 0xFF336699u, 0.0f, 10.0f, 500.0f);
    {
        // The scope changes type, colour and distances at once, and each of them must come back
        // when it ends, not just the enable flag.
        DPY::Helper::FogStackChange change(2, 0xFFFFFFFFu, 0.2f, 1.0f, 2.0f);
        EXPECT_EQ(State(RS::FOGVERTEXMODE), D3D9::Fog::EXP);
        EXPECT_EQ(Global(DPY::DPY_ShaderGlobalConstantStorage::eFogColor)[0], 1.0f);
    }
    EXPECT_EQ(StateFloat(RS::FOGSTART), 10.0f);
    EXPECT_EQ(StateFloat(RS::FOGEND), 500.0f);
    EXPECT_EQ(State(RS::FOGVERTEXMODE), D3D9::Fog::LINEAR);
    EXPECT_EQ(State(RS::FOGCOLOR), 0xFF336699u);

    // Without shaders there is no fog.
    renderer->GetHardwareCapabilities().SetShaderLevels(1, 0);
    DPY::Helper::ApplyFog(1, 0xFF336699u, 0.0f, 10.0f, 500.0f);
    EXPECT_EQ(State(RS::FOGENABLE), 0u);
}

TEST_F(RenderStateTest, ConstColourTakesFloatsOrPackedColoursAndRestores)
{
    const float* const colour = Global(DPY::DPY_ShaderGlobalConstantStorage::eConstColor);
    EXPECT_EQ(colour[0], 1.0f);
    {
        // The packed colour splits into alpha 0x80, red 0xFF, green 0 and blue 0, stored as red,
        // green, blue, alpha. Red is 1 before and inside the scope, so green and alpha are what
        // show the change and its undoing.
        DPY::Helper::ConstColorStackChange change(0x80FF0000u);
        EXPECT_EQ(colour[0], 1.0f);
        EXPECT_EQ(colour[1], 0.0f);
        EXPECT_FLOAT_EQ(colour[3], 128.0f / 255.0f);
    }
    EXPECT_EQ(colour[1], 1.0f);
    EXPECT_EQ(colour[3], 1.0f);
}

TEST(ColourPackingTest, ChannelsAreClampedAndRounded)
{
    // 0.5 * 255 = 127.5 rounds up to 0x80; cutting it off would give 0x7F.
    EXPECT_EQ(DPY::PackColorToARGB(1.0f, 0.0f, 0.5f, 1.0f), 0xFFFF0080u);
    // Out-of-range channels are held to 0 and 1 first: red 2.0 gives 0xFF and green -1.0 gives 0,
    // with no spill into a neighbouring channel.
    EXPECT_EQ(DPY::PackColorToARGB(2.0f, -1.0f, 0.0f, 0.0f), 0x00FF0000u);
    const auto floats = DPY::UnpackARGB(0xFF336699u);
    // A round trip must give the same bits. Green 0x66 is 102 / 255 = 0.4, and rounding keeps a
    // tiny float error from turning it into 101.
    EXPECT_EQ(DPY::PackColorToARGB(floats[0], floats[1], floats[2], floats[3]), 0xFF336699u);
}
