#pragma once

#include <gtest/gtest.h>

#include "platform/d3d9/D3D9Device.h"
#include "library/dev/src/dpy/Core.h"
#include "library/dev/src/dpy/D3D9DeviceHandler.h"
#include "library/dev/src/dpy/D3D9Renderer.h"
#include "library/dev/src/dpy/Immediate2dQuad.h"
#include "library/dev/src/dpy/Screen.h"
#include "library/dev/src/dpy/TextureLoadingThread.h"

namespace TST {

// A core whose renderer is the Direct3D 9 one over a freshly scripted
// memory adapter; each test edits the script before MakeRenderer.
class D3D9Fixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        D3D9::ResetAdapterScript();
        DPY::D3D9DeviceHandler::ForgetBackBufferFormat();
        D3D9::SetCallRecording(true);
        D3D9::ClearCallLog();
        core = DPY::Core::GetInstance();
        screen.SetWidth(1024);
        screen.SetHeight(768);
        screen.SetWindowed(true);
    }
    void TearDown() override
    {
        core->GetGraphicConfiguration().SetScreen(nullptr);
        DPY::TextureLoadingThread::ReleaseInstance();
        // The start-up holds the quad batch for the process; its buffers and
        // queued texture are this device's, which goes with the test.
        while (DPY::Immediate2dQuadRenderer::PeekInstance())
            DPY::Immediate2dQuadRenderer::ReleaseInstance();
        DPY::Core::ReleaseInstance();
        D3D9::ResetAdapterScript();
        D3D9::SetCallRecording(false);
    }

    D3D9::AdapterScript& Script() { return D3D9::GetAdapterScript(); }
    // The default adapter has fixed-function drawing only; tests of shaders
    // and of hardware vertex processing script shader model 3.
    void ScriptShaderModel3()
    {
        Script().caps.VertexShaderVersion = 0xFFFE0300u;
        Script().caps.PixelShaderVersion = 0xFFFF0300u;
    }

    DPY::D3D9Renderer* MakeRenderer(bool gdiCompatible = false, bool initialize = true)
    {
        renderer = new DPY::D3D9Renderer(gdiCompatible);
        core->SetRenderer(renderer);
        if (initialize)
            renderer->InitializeWithHandle(nullptr, screen);
        D3D9::ClearCallLog();
        return renderer;
    }
    D3D9::Device* Device() const { return DPY::D3D9DeviceHandler::GetDevice(); }

    DPY::Core* core = nullptr;
    DPY::D3D9Renderer* renderer = nullptr;
    DPY::Screen screen;
};

} // namespace TST
