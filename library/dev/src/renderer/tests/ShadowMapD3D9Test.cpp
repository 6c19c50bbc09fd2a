// The depth shadow map over the Direct3D 9 memory device: the formats the
// device is asked for follow what it says it can blend into.
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "platform/d3d9/D3D9Device.h"
#include "platform/d3d9/D3D9Textures.h"
#include "library/dev/src/dpy/AbstractTexture.h"
#include "library/dev/src/dpy/Core.h"
#include "library/dev/src/dpy/D3D9DeviceHandler.h"
#include "library/dev/src/dpy/D3D9RenderTarget.h"
#include "library/dev/src/dpy/D3D9Renderer.h"
#include "library/dev/src/dpy/Image.h"
#include "library/dev/src/dpy/Screen.h"
#include "library/dev/src/dpy/ShadingEffectHandler.h"
#include "library/dev/src/dpy/TextureLoadingThread.h"
#include "library/dev/src/renderer/DepthShadowMap.h"
#include "library/dev/src/sys/DiskFileSystem.h"
#include "library/dev/src/sys/MultiFileSystem.h"
#include "library/dev/src/testsupport/LogCapture.h"
#include "library/dev/src/testsupport/TempDir.h"

namespace {

// Runs the map over the Direct3D 9 renderer with an in-memory device whose abilities come from a
// script. A test can make and release several devices in a row, each with its own list of
// blendable formats.
class ShadowMapD3D9Test : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The handler reads the shader files through this file system, so it must reach the
        // temporary folder on disk.
        SYS::MultiFileSystem::Instance().SetDefaultFileSystem(&SYS::GetStaticDiskFileSystem());
        screen.SetWidth(1024);
        screen.SetHeight(768);
        screen.SetWindowed(true);
        // A minimal effect with one pixel and one vertex function, enough for Build to find
        // DepthShadow and succeed.
        dir.WriteFile("Shaders/DepthShadow.sha", "[Shader]\nname = DepthShadow\neffect = DepthShadow\n");
        dir.WriteFile("Shaders/DepthShadow.fx",
                      "float4 DepthShadow_ps_2_0() : COLOR { return float4(1, 1, 1, 1); }\n"
                      "float4 DepthShadow_vs_2_0(float4 p : POSITION) : POSITION { return p; }\n");
        cacheDir = dir.MakeDir("Cache");
    }
    void TearDown() override { ReleaseDevice(); }

    // The capabilities are read when the device is made: the script names
    // what it blends into first.
    void MakeDevice(const std::set<uint32_t>& blendable)
    {
        // The script is global, so settings of an earlier device are dropped before the new ones
        // are written.
        D3D9::ResetAdapterScript();
        DPY::D3D9DeviceHandler::ForgetBackBufferFormat();
        D3D9::GetAdapterScript().caps.VertexShaderVersion = 0xFFFE0300u;
        D3D9::GetAdapterScript().caps.PixelShaderVersion = 0xFFFF0300u;
        D3D9::GetAdapterScript().blendableFormats = blendable;
        core = DPY::Core::GetInstance();
        renderer = new DPY::D3D9Renderer(false);
        core->SetRenderer(renderer);
        ASSERT_TRUE(renderer->InitializeWithHandle(nullptr, screen));
        DPY::ShadingEffectHandler* const handler = renderer->GetShadingEffectHandler();
        // Set after initialization, which creates the handler, and before a map is built, which
        // looks the effect up there.
        handler->SetShaderDirectory(dir.Join("Shaders") + "/");
        handler->SetCacheDirectory(cacheDir);
        ASSERT_TRUE(renderer->BeginRender());
    }
    // Called after each row and again by TearDown; the null core makes a repeated call do nothing.
    // The open scene is ended first, while the renderer still exists, and the pointers are cleared
    // last because releasing the core ends the renderer's use here.
    void ReleaseDevice()
    {
        if (!core)
            return;
        if (renderer->IsSceneOpen())
            renderer->EndRender();
        // The screen belongs to the fixture, not to the core, so the configuration lets go of it
        // before the core is released.
        core->GetGraphicConfiguration().SetScreen(nullptr);
        DPY::TextureLoadingThread::ReleaseInstance();
        DPY::Core::ReleaseInstance();
        D3D9::ResetAdapterScript();
        core = nullptr;
        renderer = nullptr;
    }

    TST::TempDir dir;
    std::string cacheDir;
    DPY::Core* core = nullptr;
    DPY::D3D9Renderer* renderer = nullptr;
    DPY::Screen screen;
};

TEST_F(ShadowMapD3D9Test, TargetsAreMadeInTheFormatsTheDeviceBlendsInto)
{
    // One device: what it can blend into, the engine format the map should report, and the device
    // format its surface should really have.
    struct Row
    {
        std::set<uint32_t> blendable;
        uint32_t format;
        uint32_t deviceFormat;
    };
    const Row rows[] = {
        {{D3D9::Format::R32F, D3D9::Format::R16F}, DPY::TextureFormat::R32F, D3D9::Format::R32F},
        {{D3D9::Format::R16F}, DPY::TextureFormat::R16F, D3D9::Format::R16F},
        {{}, DPY::TextureFormat::A8R8G8B8, D3D9::Format::A8R8G8B8},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.format);
        MakeDevice(row.blendable);
        {
            TST::LogCapture capture;
            // The inner block destroys the map while the device is still alive. Its surfaces must
            // be gone before ReleaseDevice below.
            Renderer::DepthShadowMap map;
            ASSERT_TRUE(map.Build());
            const auto* const color = static_cast<DPY::D3D9RenderTarget*>(map.GetColorTarget());
            const auto* const depth = static_cast<DPY::D3D9RenderTarget*>(map.GetDepthSurface());
            EXPECT_EQ(color->GetFormat(), row.format);
            ASSERT_NE(color->GetSurface(), nullptr);
            // The engine's format and the device surface's format are checked apart, since a wrong
            // conversion between the two would leave the first one correct.
            EXPECT_EQ(color->GetSurface()->GetFormat(), row.deviceFormat);
            EXPECT_EQ(depth->GetFormat(), uint32_t(DPY::TextureFormat::D16));
            ASSERT_NE(depth->GetSurface(), nullptr);
            // The depth surface stays D16 in all three rows; only the colour target follows the
            // blending abilities.
            EXPECT_EQ(depth->GetSurface()->GetFormat(), uint32_t(D3D9::Format::D16));
            EXPECT_NE(map.GetShadowTexture(), nullptr);
            // A fallback is a normal choice, so no error may be logged even for the device that
            // blends into neither float format.
            for (const TST::LogEntry& entry : capture.Entries()) {
                EXPECT_NE(entry.level, "ERROR") << entry.message;
            }
        }
        // The device must be made anew for the next row, because a living one would keep the
        // capabilities it read at creation.
        ReleaseDevice();
    }
}

} // namespace
