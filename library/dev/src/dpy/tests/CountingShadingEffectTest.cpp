// The counting back end's effects: uniforms read from an effect's source,
// the values they are given, and validity; the Direct3D 9 effect's validity.
#include "library/dev/src/dpy/CountingShadingEffect.h"

#include <gtest/gtest.h>

#include "library/dev/src/dpy/CountingRenderer.h"
#include "library/dev/src/dpy/D3D9ShadingEffect.h"
#include "library/dev/src/dpy/ShadingEffectHandler.h"
#include "library/dev/src/dpy/TextureLoadingThread.h"
#include "library/dev/src/dpy/tests/support/D3D9Fixture.h"
#include "library/dev/src/sys/DiskFileSystem.h"
#include "library/dev/src/sys/MultiFileSystem.h"
#include "library/dev/src/testsupport/TempDir.h"

namespace {

// Each test gets a fresh counting renderer and a fresh temporary directory for shader files. SetUp
// hands the renderer to the core, and Load writes an effect's files and fetches the effect through
// the renderer's handler, so tests exercise the normal loading path and then read back what the
// counting back end recorded.
class CountingShadingEffectTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Load writes real files under dir, so the disk file system has to be the default before
        // any effect is asked for.
        SYS::MultiFileSystem::Instance().SetDefaultFileSystem(&SYS::GetStaticDiskFileSystem());
        renderer = new DPY::CountingRenderer;
        DPY::Core::GetInstance()->SetRenderer(renderer);
        renderer->Initialize(nullptr, screen);
        // The levels are set by hand after Initialize and before any effect is loaded; the sources
        // below use ps_2_0 entry points.
        renderer->GetHardwareCapabilities().SetShaderLevels(2, 2);
        renderer->GetShadingEffectHandler()->SetShaderDirectory(dir.MakeDir("Shaders") + "/");
    }
    void TearDown() override
    {
        // The loading thread goes first, so that it is no longer running when the core is
        // released.
        DPY::TextureLoadingThread::ReleaseInstance();
        DPY::Core::ReleaseInstance();
    }
    // Writes Shaders/name.sha, which names an effect of the same name, and adds the .fx source
    // only when one is given; a null source leaves a shader without an effect file. The cast
    // yields null if the handler returns nothing or an effect of another back end, so a test can
    // check the result before using it.
    DPY::CountingShadingEffect* Load(const std::string& name, const char* source)
    {
        dir.WriteFile("Shaders/" + name + ".sha", "[Shader]\neffect=" + name + "\n");
        if (source)
            dir.WriteFile("Shaders/" + name + ".fx", source);
        return dynamic_cast<DPY::CountingShadingEffect*>(renderer->GetShadingEffectHandler()->GetShadingEffect(name));
    }

    TST::TempDir dir;
    DPY::Screen screen;
    // A raw pointer to the object given to the core in SetUp; the fixture itself never deletes it.
    DPY::CountingRenderer* renderer = nullptr;
};

TEST_F(CountingShadingEffectTest, UniformsOfTheSourceRecordEveryValue)
{
    DPY::CountingShadingEffect* const effect =
        Load("Glow", "float4 tint;\nfloat2 offset;\nfloat power = 2;\nsampler2D map;\n"
                     "float4 Glow_ps_2_0() : COLOR { return tint; }\n");
    ASSERT_NE(effect, nullptr);
    EXPECT_TRUE(effect->IsValid());
    EXPECT_EQ(effect->GetKind(), DPY::AbstractShadingEffect::eKind_Programmable);
    const float first[4] = {1, 2, 3, 4};
    const float second[4] = {5, 6, 7, 8};
    EXPECT_TRUE(effect->SetConstant("tint", first));
    EXPECT_TRUE(effect->SetConstant("tint", second));
    EXPECT_TRUE(effect->SetConstant("offset", first));
    // A name the source does not declare is refused by the return value, and nothing else happens
    // that the test has to undo.
    EXPECT_FALSE(effect->SetConstant("undeclared", first));
    // Setting a uniform appends to its history instead of replacing the value, so the two calls
    // for tint leave two entries in call order.
    const auto& tints = effect->FindUniform("tint")->GetValues();
    ASSERT_EQ(tints.size(), 2u);
    EXPECT_EQ(tints[0], (DPY::CountingShaderConstant::Value{1, 2, 3, 4}));
    EXPECT_EQ(tints[1], (DPY::CountingShaderConstant::Value{5, 6, 7, 8}));
    // offset is a float2: of the four floats passed, 1 and 2 are kept and the other two components
    // read as zero.
    EXPECT_EQ(effect->FindUniform("offset")->GetLastValue(), (DPY::CountingShaderConstant::Value{1, 2, 0, 0}))
        << "only as many floats as the uniform holds";
    // The initial value of 2 in the source does not count as a value set, so power has no entry at
    // all.
    EXPECT_EQ(effect->GetLastValues().count("power"), 0u) << "never set";
    EXPECT_TRUE(effect->IsSamplerConstant("map"));

    // Begun, it is the renderer's current effect, and a quad records it.
    renderer->BeginRender();
    effect->Begin(0);
    EXPECT_EQ(renderer->GetCurrentEffect(), effect);
    // Three quads are asked for: this one with the effect begun, one after End and one after
    // EndRender. The first two are recorded, the second with a null effect, and the third leaves
    // no record.
    renderer->RenderScreenAlignedQuad(0, 0);
    effect->End();
    EXPECT_EQ(renderer->GetCurrentEffect(), nullptr);
    renderer->RenderScreenAlignedQuad(0, 0);
    renderer->EndRender();
    renderer->RenderScreenAlignedQuad(0, 0);
    ASSERT_EQ(renderer->GetQuadDraws().size(), 2u) << "none outside a scene";
    EXPECT_EQ(renderer->GetQuadDraws()[0].effect, effect);
    // A quad's record holds the value in force when it was drawn, here the second tint and not the
    // first.
    EXPECT_EQ(renderer->GetQuadDraws()[0].values.at("tint"), (DPY::CountingShaderConstant::Value{5, 6, 7, 8}));
    EXPECT_EQ(renderer->GetQuadDraws()[1].effect, nullptr);
}

TEST_F(CountingShadingEffectTest, ASourceThatDoesNotParseMakesAnInvalidEffect)
{
    // The result is used without a null check because a source that fails to parse still yields an
    // effect object; only IsValid tells it apart.
    EXPECT_FALSE(Load("Broken", "float4 ;;; {")->IsValid());
    DPY::CountingShadingEffect* const plain = Load("Plain", nullptr);
    ASSERT_NE(plain, nullptr);
    EXPECT_TRUE(plain->IsValid());
    // Without an .fx file the effect is valid and still has a pixel shader object, just one with
    // no constants.
    EXPECT_TRUE(plain->GetPixelShader()->GetConstants().empty());
}

TEST_F(CountingShadingEffectTest, TargetsFailWhenToldAndRecordCopies)
{
    // The test owns both targets, and they go at the end of its body, before TearDown releases the
    // core.
    std::unique_ptr<DPY::AbstractRenderTarget> a(renderer->CreateRenderTarget());
    std::unique_ptr<DPY::AbstractRenderTarget> b(renderer->CreateRenderTarget());
    // The argument lets one construction through and fails the next: a succeeds, b fails, and b's
    // second attempt succeeds because the failure is used up.
    renderer->FailTargetConstruction(1);
    EXPECT_TRUE(a->Construct(DPY::eRenderTarget_ColorTexture, 4, 4, 1, 0, true));
    EXPECT_FALSE(b->Construct(DPY::eRenderTarget_ColorTexture, 4, 4, 1, 0, false));
    EXPECT_TRUE(b->Construct(DPY::eRenderTarget_ColorTexture, 4, 4, 1, 0, false)) << "once";
    EXPECT_TRUE(b->StretchFrom(nullptr, *a, nullptr));
    EXPECT_TRUE(a->CopyFrom(*b));
    renderer->SetTargetCopiesFail(true);
    EXPECT_FALSE(a->CopyFrom(*b));
    using Copy = std::pair<const DPY::AbstractRenderTarget*, const DPY::AbstractRenderTarget*>;
    // Each pair is source first, destination second, for stretches and copies alike. The copy
    // refused after SetTargetCopiesFail leaves no entry, so two pairs remain from three attempts.
    EXPECT_EQ(renderer->GetTargetCopies(), (std::vector<Copy>{{a.get(), b.get()}, {b.get(), a.get()}}));
}

using D3D9EffectValidityTest = TST::D3D9Fixture;

TEST_F(D3D9EffectValidityTest, AProgrammableEffectIsValidOnlyOnceCompiled)
{
    // The adapter is scripted before the renderer is made, since the renderer takes its
    // capabilities from it on creation.
    ScriptShaderModel3();
    MakeRenderer();
    TST::TempDir dir;
    DPY::ShadingEffectHandler* const handler = renderer->GetShadingEffectHandler();
    handler->SetShaderDirectory(dir.MakeDir("Shaders") + "/");
    handler->SetCacheDirectory(dir.MakeDir("Cache"));
    dir.WriteFile("Shaders/Good.sha", "[Shader]\nname = Good\neffect = Good\n");
    dir.WriteFile("Shaders/Good.fx", "float4 tint;\nfloat4 Good_ps_2_0() : COLOR { return tint; }\n"
                                     "float4 Good_vs_2_0(float4 p : POSITION) : POSITION { return p; }\n");
    dir.WriteFile("Shaders/Bad.sha", "[Shader]\nname = Bad\neffect = Bad\n");
    dir.WriteFile("Shaders/Bad.fx", "this would not compile");
    ASSERT_NE(handler->GetShadingEffect("Good"), nullptr);
    EXPECT_TRUE(handler->GetShadingEffect("Good")->IsValid());
    // The handler returns an effect even when its source does not compile, so a null check alone
    // would not reveal the failure.
    ASSERT_NE(handler->GetShadingEffect("Bad"), nullptr);
    EXPECT_FALSE(handler->GetShadingEffect("Bad")->IsValid());
    // The fixed effect has no source to compile and is valid as soon as it is constructed.
    DPY::D3D9ShadingEffectFixed fixed;
    EXPECT_TRUE(fixed.IsValid());
}

} // namespace
