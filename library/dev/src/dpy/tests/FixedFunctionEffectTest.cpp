// The fixed-function effect over the Direct3D 9 driver: presets as stage
// and render states, the texture transform, vertex blending and fog.
#include "library/dev/src/dpy/D3D9ShadingEffect.h"

#include <cstring>
#include <functional>

#include <gtest/gtest.h>

#include "platform/d3d9/D3DXShader.h"
#include "library/dev/src/dpy/D3D9Driver.h"
#include "library/dev/src/dpy/ShaderConstants.h"
#include "library/dev/src/dpy/tests/support/D3D9Fixture.h"

namespace {

// Runs the fixed-function effect against the recording device and reads back the stage states,
// render states and transforms that Begin and End leave there. A test sets the inputs, such as the
// preset, constants, constant colour or vertex format, then calls Begin, inspects the device and
// calls End. Begin skips its work when its inputs and the device state are as it last left them,
// so many checks count calls as well as compare values. The constant colour lives in storage
// shared by the whole process, so it is returned to white around each test.
class FixedFunctionEffectTest : public TST::D3D9Fixture
{
protected:
    // The shader model is scripted before the renderer is made, and the driver can only be fetched
    // once the renderer exists. White leaves modulated colours unchanged, so tests that ignore the
    // constant colour are not affected by it.
    void SetUp() override
    {
        TST::D3D9Fixture::SetUp();
        ScriptShaderModel3();
        MakeRenderer();
        driver = renderer->GetDriver();
        SetConstColor(1.0f, 1.0f, 1.0f, 1.0f);
    }
    void TearDown() override
    {
        // Done before the base class tears down, so a colour set by one test does not reach the
        // next.
        SetConstColor(1.0f, 1.0f, 1.0f, 1.0f);
        TST::D3D9Fixture::TearDown();
    }
    static void SetConstColor(float r, float g, float b, float a)
    {
        const float colour[4] = {r, g, b, a};
        // Copies four floats straight into the storage slot, with no notice to the effect, which
        // has to find the change by itself at the next Begin.
        std::memcpy(DPY::DPY_ShaderGlobalConstantStorage::GetInstance()->GetData(
                        DPY::DPY_ShaderGlobalConstantStorage::eConstColor),
                    colour, sizeof colour);
    }
    // Gives 0xDEAD for a state that was never sent, so a test expecting 0 fails when the effect
    // forgot to send it. The records are copied into a local, which keeps the iterator valid until
    // the value is returned.
    uint32_t Stage(uint32_t stage, uint32_t type) const
    {
        const auto records = Device()->GetRecords();
        const auto found = records.stageStates[stage].find(type);
        return found == records.stageStates[stage].end() ? 0xDEADu : found->second;
    }
    uint32_t State(uint32_t state) const
    {
        const auto records = Device()->GetRecords();
        const auto found = records.renderStates.find(state);
        return found == records.renderStates.end() ? 0xDEADu : found->second;
    }
    static uint32_t Id(const char* name)
    {
        // Names are turned into dictionary ids because the constant sets are keyed by id.
        return static_cast<uint32_t>(DPY::DPY_ShaderConstantDictionary::GetInstance()->GetId(name));
    }

    // Borrowed from the renderer, and null until SetUp has made one.
    DPY::AbstractDriver* driver = nullptr;
};

} // namespace

TEST_F(FixedFunctionEffectTest, ConstColorDrawsTheConstantColourAsTextureFactor)
{
    DPY::D3D9ShadingEffectFixed effect;
    EXPECT_EQ(effect.GetKind(), DPY::AbstractShadingEffect::eKind_Fixed);
    effect.SetPreset(DPY::AbstractShadingEffect::ePreset_ConstColor);
    // The colour is changed after the preset is chosen but before Begin, which is when it is
    // turned into the texture factor: red with full alpha gives 0xFFFF0000.
    SetConstColor(1.0f, 0.0f, 0.0f, 1.0f);
    ASSERT_TRUE(effect.Begin(0));
    using namespace D3D9;
    EXPECT_EQ(State(RenderState::TEXTUREFACTOR), 0xFFFF0000u);
    EXPECT_EQ(State(RenderState::COLORVERTEX), 0u);
    for (uint32_t type : {TextureStage::COLORARG1, TextureStage::COLORARG2, TextureStage::ALPHAARG1,
                          TextureStage::ALPHAARG2})
        EXPECT_EQ(Stage(0, type), TextureArg::TFACTOR) << type;
    EXPECT_EQ(Stage(0, TextureStage::COLOROP), TextureOp::SELECTARG1);
    EXPECT_EQ(Stage(0, TextureStage::ALPHAOP), TextureOp::SELECTARG1);
    // Disabling stage 1 ends the texture cascade, so stage 0 alone decides the colour.
    EXPECT_EQ(Stage(1, TextureStage::COLOROP), TextureOp::DISABLE);
    effect.End();

    // Each channel is rounded, and one outside 0..1 stays in its byte.
    SetConstColor(0.5f, 2.0f, -1.0f, 0.25f);
    // The result is packed as ARGB. Alpha 0.25 x 255 is 63.75 and rounds to 0x40, red 0.5 gives
    // 127.5 and rounds to 0x80, green 2.0 stops at 0xFF and blue -1.0 stops at 0x00.
    EXPECT_EQ(DPY::D3D9ShadingEffectFixed::GetConstColor(), 0x4080FF00u);
    EXPECT_EQ(effect.GetPixelShader()->GetConstants().size(), 0u);
    // The effect has no shader constants, so setting one by name is refused even for a name that
    // sounds familiar.
    EXPECT_FALSE(effect.SetConstant("g_cConstColor", nullptr));
}

TEST_F(FixedFunctionEffectTest, RepeatAndOffsetMakeTheTextureTransform)
{
    DPY::D3D9ShadingEffectFixed effect;
    DPY::ShaderConstants constants;
    // The first two components are the repeats in u and v, and they end up on the diagonal of the
    // matrix.
    constants.SetConstant(Id("vRepeatUV"), {2.0f, 3.0f, 0.0f, 0.0f});
    effect.SetCurrentConstants(&constants);
    ASSERT_TRUE(effect.Begin(0));
    const D3D9::Matrix repeat = Device()->GetRecords().transforms[D3D9::Transform::TEXTURE0];
    const float expected[4][4] = {{2, 0, 0, 0}, {0, 3, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(repeat.m[r][c], expected[r][c]) << r << "," << c;
    effect.End();

    // The set is changed in place and not handed to the effect again, so Begin has to notice the
    // new contents behind the same pointer.
    constants.SetConstant(Id("vTextureOffset"), {0.25f, 0.5f, 9.0f, 9.0f});
    ASSERT_TRUE(effect.Begin(0));
    const D3D9::Matrix both = Device()->GetRecords().transforms[D3D9::Transform::TEXTURE0];
    EXPECT_EQ(both.m[0][0], 2.0f);
    // The offset goes in the third row, because a two-component texture coordinate is extended
    // with a 1 in third place. The two 9.0 values must have no effect, hence the 0 expected at
    // [2][2].
    EXPECT_EQ(both.m[2][0], 0.25f);
    EXPECT_EQ(both.m[2][1], 0.5f);
    EXPECT_EQ(both.m[2][2], 0.0f);
    effect.End();
}

TEST_F(FixedFunctionEffectTest, ASecondBodyOfTheSameEffectSendsNoTextureStageOrTransformAgain)
{
    using namespace D3D9;
    DPY::D3D9ShadingEffectFixed effect;
    effect.SetPreset(DPY::AbstractShadingEffect::ePreset_TexGouraud);
    ASSERT_TRUE(effect.Begin(0));
    effect.End();
    // The log is cleared between the bodies so that only what the second Begin sends is counted.
    ClearCallLog();
    ASSERT_TRUE(effect.Begin(0));
    EXPECT_EQ(CountCalls("SetTexture"), 0);
    EXPECT_EQ(CountCalls("SetTextureStageState"), 0);
    EXPECT_EQ(CountCalls("SetTransform"), 0);
    // Untextured, the stage still modulates (as the first Begin left it).
    EXPECT_EQ(Stage(0, TextureStage::COLOROP), TextureOp::MODULATE);
    EXPECT_EQ(Device()->GetRecords().textures[0], nullptr);
    effect.End();
}

// A Begin that finds its states as its last one set them sets nothing (no
// shader reset either); a change of what it sets them from, or any state sent
// since, makes it set them again.
TEST_F(FixedFunctionEffectTest, ABodyAfterAnotherWithTheSameInputsSetsNothingUntilSomethingChanged)
{
    using namespace D3D9;
    DPY::D3D9ShadingEffectFixed effect;
    effect.SetPreset(DPY::AbstractShadingEffect::ePreset_TexGouraud);
    DPY::ShaderConstants constants;
    constants.SetConstant(Id("vRepeatUV"), {2.0f, 3.0f, 0.0f, 0.0f});
    effect.SetCurrentConstants(&constants);
    // Draws one empty body and tells a full Begin from a skipped one by the vertex shader reset,
    // which is sent once in a full Begin and not at all in a skipped one.
    const auto drawOne = [&](const char* what, bool wholeBegin) {
        SCOPED_TRACE(what);
        ClearCallLog();
        ASSERT_TRUE(effect.Begin(0));
        EXPECT_EQ(CountCalls("SetVertexShader"), wholeBegin ? 1 : 0);
        effect.End();
    };
    drawOne("the first body", true);
    // Its End sent the blending states, never set before.
    drawOne("the second body", true);
    drawOne("the same again", false);

    struct Row
    {
        const char* what;
        std::function<void()> change;
        std::function<void()> check;
    };
    // The rows run in order on one effect and their changes add up: the red constant colour from
    // the second row is still set when the last one switches to the preset that draws with it. The
    // third row works because the Gouraud preset wants lighting on, so a 0 sent from outside has
    // to be undone.
    const Row rows[] = {
        {"a constant of the set changed", [&] { constants.SetConstant(Id("vRepeatUV"), {4.0f, 3.0f, 0.0f, 0.0f}); },
         [&] { EXPECT_EQ(Device()->GetRecords().transforms[Transform::TEXTURE0].m[0][0], 4.0f); }},
        {"another constant colour", [&] { SetConstColor(1.0f, 0.0f, 0.0f, 1.0f); },
         [&] { EXPECT_EQ(State(RenderState::TEXTUREFACTOR), 0xFFFF0000u); }},
        {"a state sent between", [&] { driver->SetRenderState(RenderState::LIGHTING, 0); },
         [&] { EXPECT_EQ(State(RenderState::LIGHTING), 1u); }},
        {"another preset", [&] { effect.SetPreset(DPY::AbstractShadingEffect::ePreset_ConstColor); },
         [&] { EXPECT_EQ(Stage(0, TextureStage::COLORARG1), TextureArg::TFACTOR); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        row.change();
        ClearCallLog();
        ASSERT_TRUE(effect.Begin(0));
        EXPECT_EQ(CountCalls("SetVertexShader"), 1);
        row.check();
        effect.End();
        drawOne("the same again", false);
        // Checked once more after a skipped body, to show that the states are still right on the
        // device when nothing is sent.
        ASSERT_TRUE(effect.Begin(0));
        row.check();
        effect.End();
    }
    // A body that set nothing ends with nothing sent, unless a state was
    // sent during its draw: its End then restores the blending states.
    drawOne("the same again", false);
    ClearCallLog();
    ASSERT_TRUE(effect.Begin(0));
    effect.End();
    EXPECT_EQ(CountCalls("SetRenderState"), 0);
    ASSERT_TRUE(effect.Begin(0));
    // Sending a state inside the body makes End restore the blending, even though its own Begin
    // had set nothing.
    driver->SetRenderState(RenderState::VERTEXBLEND, VertexBlend::WEIGHTS1);
    effect.End();
    EXPECT_EQ(State(RenderState::VERTEXBLEND), 0u);
    // Fog restored by End: the next Begin turns it off again.
    driver->SetRenderState(RenderState::FOGENABLE, 1);
    drawOne("with fog", true);
    EXPECT_EQ(State(RenderState::FOGENABLE), 1u);
    ASSERT_TRUE(effect.Begin(0));
    EXPECT_EQ(State(RenderState::FOGENABLE), 0u);
    effect.End();
}

TEST_F(FixedFunctionEffectTest, PresetsSetTheirStagesAndLighting)
{
    DPY::NullTexture texture("diffuse");
    DPY::ShaderConstants constants;
    // The texture is put on sampler 2, and the textured rows below show that this is where the
    // effect looks for the one it draws with.
    constants.SetSampler(2, &texture);
    using namespace D3D9;
    struct Row
    {
        uint32_t preset;
        bool withTexture;
        uint32_t colourOp;
        uint32_t lighting;
        uint32_t shadeMode; // 0: left as it was
    };
    // Gouraud lights the vertices and sets shade mode 2, Gouraud shading in Direct3D. Raster turns
    // lighting off, and without a texture it selects the vertex colour instead of modulating.
    const Row rows[] = {
        {DPY::AbstractShadingEffect::ePreset_TexGouraud, true, TextureOp::MODULATE, 1, 2},
        {DPY::AbstractShadingEffect::ePreset_Raster, true, TextureOp::MODULATE, 0, 0},
        {DPY::AbstractShadingEffect::ePreset_Raster, false, TextureOp::SELECTARG1, 0, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.preset * 10 + row.withTexture);
        // The effect is new for each row but the device is not, so states sent by an earlier row
        // remain. That is why a shade mode the preset leaves alone is not compared.
        DPY::D3D9ShadingEffectFixed effect;
        effect.SetPreset(row.preset);
        effect.SetCurrentConstants(row.withTexture ? &constants : nullptr);
        ASSERT_TRUE(effect.Begin(0));
        EXPECT_EQ(Stage(0, TextureStage::COLOROP), row.colourOp);
        EXPECT_EQ(State(RenderState::LIGHTING), row.lighting);
        if (row.shadeMode != 0) {
            EXPECT_EQ(State(RenderState::SHADEMODE), row.shadeMode);
        }
        if (row.colourOp == TextureOp::MODULATE) {
            EXPECT_EQ(Stage(0, TextureStage::COLORARG1), TextureArg::TEXTURE);
            // With a texture, stage 0 combines it with the vertex colour and stage 1 brings in the
            // constant colour through the texture factor. White is expected there because SetUp
            // set it.
            EXPECT_EQ(Stage(1, TextureStage::COLORARG1), TextureArg::TFACTOR);
            EXPECT_EQ(State(RenderState::TEXTUREFACTOR), 0xFFFFFFFFu);
        } else {
            EXPECT_EQ(Stage(0, TextureStage::COLORARG1), TextureArg::DIFFUSE);
        }
        effect.End();
    }
}

TEST_F(FixedFunctionEffectTest, SkinnedFormatsBlendOnTheDeviceUntilEnd)
{
    using namespace D3D9;
    struct Row
    {
        uint32_t fvf;
        uint32_t blend;
    };
    // The number in the format counts the blend values per vertex. When the last one holds the
    // bone indices it is no weight, so XYZB1 with indices leaves zero weights and XYZB4 with
    // indices leaves three; without indices the counts match.
    const Row rows[] = {
        {Fvf::XYZB1 | Fvf::LASTBETA_UBYTE4, VertexBlend::ZEROWEIGHTS},
        {Fvf::XYZB1, VertexBlend::WEIGHTS1},
        {Fvf::XYZB2, VertexBlend::WEIGHTS2},
        {Fvf::XYZB4 | Fvf::LASTBETA_UBYTE4, VertexBlend::WEIGHTS3},
    };
    DPY::D3D9ShadingEffectFixed effect;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.fvf);
        // Set before Begin, which picks the blend mode from the driver's current vertex format.
        driver->SetCurrentVertexFormat(row.fvf);
        ASSERT_TRUE(effect.Begin(0));
        EXPECT_EQ(State(RenderState::INDEXEDVERTEXBLENDENABLE), 1u);
        EXPECT_EQ(State(RenderState::VERTEXBLEND), row.blend);
        // Hardware vertex processing: the device switches to software for it.
        EXPECT_TRUE(Device()->GetSoftwareVertexProcessing());
        effect.End();
        EXPECT_EQ(State(RenderState::INDEXEDVERTEXBLENDENABLE), 0u);
        EXPECT_EQ(State(RenderState::VERTEXBLEND), 0u);
        // End has to switch back to hardware processing, or later unskinned draws would stay on
        // the slower software path.
        EXPECT_FALSE(Device()->GetSoftwareVertexProcessing());
    }
    driver->SetCurrentVertexFormat(Fvf::XYZ | Fvf::NORMAL);
    D3D9::ClearCallLog();
    ASSERT_TRUE(effect.Begin(0));
    // A format without blend weights must not touch the processing mode at all, which is why calls
    // are counted and not just the final state compared.
    EXPECT_EQ(D3D9::CountCalls("SetSoftwareVertexProcessing"), 0) << "nothing to blend";
    effect.End();
}

TEST_F(FixedFunctionEffectTest, FogOnBeforeBeginIsOnAgainAfterEnd)
{
    DPY::D3D9ShadingEffectFixed effect;
    // Both values are tried, so that an End which always turned fog on, or never did, would fail
    // one of them.
    for (const uint32_t fog : {1u, 0u}) {
        SCOPED_TRACE(fog);
        driver->SetRenderState(D3D9::RenderState::FOGENABLE, fog);
        ASSERT_TRUE(effect.Begin(0));
        EXPECT_EQ(State(D3D9::RenderState::FOGENABLE), 0u);
        effect.End();
        EXPECT_EQ(State(D3D9::RenderState::FOGENABLE), fog);
    }
}
