// Bloom and motion blur over the Direct3D 9 memory device: what reaches the
// device (surface copies, samplers, quads, unbinding) beyond what the
// counting back end can show.
#include <string>

#include <gtest/gtest.h>

#include "platform/d3d9/D3D9Device.h"
#include "library/dev/src/dpy/Core.h"
#include "library/dev/src/dpy/D3D9DeviceHandler.h"
#include "library/dev/src/dpy/D3D9RenderTarget.h"
#include "library/dev/src/dpy/D3D9Renderer.h"
#include "library/dev/src/dpy/Screen.h"
#include "library/dev/src/dpy/ShadingEffectHandler.h"
#include "library/dev/src/dpy/TextureLoadingThread.h"
#include "library/dev/src/renderer/AdaptiveBloom.h"
#include "library/dev/src/renderer/MotionBlur.h"
#include "library/dev/src/renderer/WeatherEffect.h"
#include "library/dev/src/spm/CameraNode.h"
#include "library/dev/src/sys/DiskFileSystem.h"
#include "library/dev/src/sys/MultiFileSystem.h"
#include "library/dev/src/testsupport/TempDir.h"

namespace {

// An effect whose pixel entry point reads every uniform named.
std::string EffectSource(const std::string& name, const std::string& uniforms, const std::string& sum)
{
    // The pixel function returns a sum of the uniforms because an HLSL compiler may drop one that
    // is never read, and setting it would then reach nothing. For Blur this gives Blur_ps_2_0,
    // which returns vOffset01 + vOffset02, next to a vertex function that passes the position
    // through.
    return uniforms + "float4 " + name + "_ps_2_0() : COLOR { return " + sum + "; }\n" + "float4 " + name +
           "_vs_2_0(float4 p : POSITION) : POSITION { return p; }\n";
}

class PostProcessD3D9Test : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The adapter script and the call log are global, so leftovers of another test are cleared
        // before anything is created.
        D3D9::ResetAdapterScript();
        D3D9::SetCallRecording(true);
        DPY::D3D9DeviceHandler::ForgetBackBufferFormat();
        // These are the Direct3D version tokens for vertex and pixel shader 3.0. They must be in
        // place before InitializeWithHandle creates the device, which is when a renderer reads its
        // capabilities.
        D3D9::GetAdapterScript().caps.VertexShaderVersion = 0xFFFE0300u;
        D3D9::GetAdapterScript().caps.PixelShaderVersion = 0xFFFF0300u;
        SYS::MultiFileSystem::Instance().SetDefaultFileSystem(&SYS::GetStaticDiskFileSystem());
        core = DPY::Core::GetInstance();
        screen.SetWidth(1024);
        screen.SetHeight(768);
        screen.SetWindowed(true);
        renderer = new DPY::D3D9Renderer(false);
        // The core is handed the renderer. The fixture keeps a plain pointer for access and does
        // not delete it.
        core->SetRenderer(renderer);
        ASSERT_TRUE(renderer->InitializeWithHandle(nullptr, screen));
        DPY::ShadingEffectHandler* const handler = renderer->GetShadingEffectHandler();
        handler->SetShaderDirectory(dir.MakeDir("Shaders") + "/");
        handler->SetCacheDirectory(dir.MakeDir("Cache"));
        const std::string offsets = "float4 vOffset01;\nfloat4 vOffset02;\n";
        AddEffect("Bloom", offsets + "float bloomPower;\nfloat4 vParams;\n",
                  "vOffset01 + vOffset02 + vParams * bloomPower");
        AddEffect("Blur", offsets, "vOffset01 + vOffset02");
        AddEffect("BloomFinal", offsets, "vOffset01 + vOffset02");
        AddEffect("MotionBlur", "float4 pixelSize;\nfloat4 velocityFactor;\nfloat4 motionCenter;\n",
                  "pixelSize + velocityFactor + motionCenter");
        AddEffect("DynamicWeather",
                  "sampler2D tex0;\nfloat4 viewPosition;\nfloat4 viewDirection;\nfloat4 boxSize;\n"
                  "float4 positionOffset;\nfloat4 sizeScale;\n",
                  "viewPosition + viewDirection + boxSize + positionOffset + sizeScale");
        // The passes draw inside an open scene, which TearDown closes again.
        ASSERT_TRUE(renderer->BeginRender());
        // Forgets the calls made while setting up.
        D3D9::ClearCallLog();
    }
    void TearDown() override
    {
        // The scene may not be open if SetUp stopped early, so this is checked before ending it.
        if (renderer->IsSceneOpen())
            renderer->EndRender();
        // The screen is a member of this fixture, so the configuration must drop its pointer
        // before the fixture goes away.
        core->GetGraphicConfiguration().SetScreen(nullptr);
        DPY::TextureLoadingThread::ReleaseInstance();
        DPY::Core::ReleaseInstance();
        D3D9::ResetAdapterScript();
        D3D9::SetCallRecording(false);
    }

    void AddEffect(const std::string& name, const std::string& uniforms, const std::string& sum)
    {
        // An effect takes two files: the .sha description that names it and the .fx source it
        // refers to by the same name.
        dir.WriteFile("Shaders/" + name + ".sha", "[Shader]\nname = " + name + "\neffect = " + name + "\n");
        dir.WriteFile("Shaders/" + name + ".fx", EffectSource(name, uniforms, sum));
    }
    // Returns a copy, so records taken before and after a call can be compared.
    D3D9::DeviceRecords Records() const { return DPY::D3D9DeviceHandler::GetDevice()->GetRecords(); }
    // Clamping keeps samples taken beyond the edge from wrapping round to the opposite side of the
    // picture, and linear filtering blends samples that fall between texels.
    static void ExpectClampedLinear(const D3D9::DeviceRecords& records)
    {
        for (uint32_t sampler = 0; sampler < 2; ++sampler) {
            SCOPED_TRACE(sampler);
            auto& states = records.samplerStates[sampler];
            EXPECT_EQ(states.at(D3D9::SamplerState::ADDRESSU), D3D9::TextureAddress::CLAMP);
            EXPECT_EQ(states.at(D3D9::SamplerState::ADDRESSV), D3D9::TextureAddress::CLAMP);
            EXPECT_EQ(states.at(D3D9::SamplerState::MINFILTER), D3D9::Filter::LINEAR);
            EXPECT_EQ(states.at(D3D9::SamplerState::MAGFILTER), D3D9::Filter::LINEAR);
        }
    }
    // After a pass the device must hold none of its textures or shaders, and the viewport must
    // cover the full screen. A texture left bound could not properly serve as a render target in
    // the next frame.
    static void ExpectUnbound(const D3D9::DeviceRecords& records)
    {
        EXPECT_EQ(records.textures[0], nullptr);
        EXPECT_EQ(records.textures[1], nullptr);
        EXPECT_EQ(records.pixelShader, nullptr);
        EXPECT_EQ(records.vertexShader, nullptr);
        EXPECT_EQ(records.viewport.Width, 1024u);
        EXPECT_EQ(records.viewport.Height, 768u);
    }

    TST::TempDir dir;
    DPY::Core* core = nullptr;
    DPY::D3D9Renderer* renderer = nullptr;
    DPY::Screen screen;
};

TEST_F(PostProcessD3D9Test, BloomCopiesSurfacesAndDrawsItsQuadsOnTheDevice)
{
    Renderer::AdaptiveBloom bloom;
    bloom.Initialize(1024, 768);
    ASSERT_TRUE(bloom.IsConstructed());
    // Initialize may use the device too, so the log is emptied to count the calls of Render alone.
    D3D9::ClearCallLog();
    bloom.Render();
    EXPECT_TRUE(bloom.IsConstructed());
    EXPECT_EQ(D3D9::CountCalls("StretchRect"), 4);
    EXPECT_EQ(D3D9::CountCalls("DrawPrimitiveUP"), 5) << "bright pass, three blur passes, final pass";
    // The cast holds because the targets here come from the Direct3D 9 renderer. It gives access
    // to the texture, whose mip levels must have been generated for the bloom.
    const auto* const background = static_cast<DPY::D3D9RenderTarget*>(bloom.GetBackgroundSurface());
    EXPECT_GE(background->GetTexture()->GetGeneratedMipCount(), 1u);
    const D3D9::DeviceRecords records = Records();
    ExpectClampedLinear(records);
    ExpectUnbound(records);
}

TEST_F(PostProcessD3D9Test, MotionBlurCopiesTheFrameTwiceAndDrawsOnce)
{
    Renderer::MotionBlur blur;
    // The velocity must be above zero, since Render draws nothing at zero.
    blur.Initialize(1.5f, 1024, 768);
    ASSERT_FALSE(blur.IsDisabled());
    D3D9::ClearCallLog();
    blur.Render();
    EXPECT_FALSE(blur.IsDisabled());
    // Frame buffer to frame copy, then frame copy to blur source.
    EXPECT_EQ(D3D9::CountCalls("StretchRect"), 2);
    EXPECT_EQ(D3D9::CountCalls("DrawPrimitiveUP"), 1);
    const D3D9::DeviceRecords records = Records();
    ExpectClampedLinear(records);
    ExpectUnbound(records);
}

TEST_F(PostProcessD3D9Test, WeatherDrawsItsIndexedMeshOncePerLayer)
{
    Renderer::WeatherEffect weather;
    weather.Initialize();
    ASSERT_TRUE(weather.IsConstructed());
    weather.SetDensity(0.5f);
    weather.SetAlpha(1.0f);
    SPM::CameraNode camera;
    // Clearing the call log is separate from this counter, so the test takes the difference around
    // Render.
    const uint32_t drawnBefore = Records().primitivesDrawn;
    D3D9::ClearCallLog();
    weather.Render(camera);
    EXPECT_EQ(D3D9::CountCalls("DrawIndexedPrimitive"), 5);
    // Five layers share the total, which makes 10000 primitives a layer when the same mesh is
    // drawn for each.
    EXPECT_EQ(Records().primitivesDrawn - drawnBefore, 50000u);
}

} // namespace
