// The Direct3D 9 device handler over the scripted memory adapter: format,
// mode, multisample and refresh-rate choices, creation errors, screen
// changes and the reset sequence with its fatal endings.
#include "library/dev/src/dpy/D3D9DeviceHandler.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include "library/dev/src/dpy/HardwareCapabilities.h"
#include "library/dev/src/dpy/TextureLoadingMutex.h"
#include "library/dev/src/dpy/tests/support/D3D9Fixture.h"
#include "library/dev/src/sys/MessageBox.h"
#include "library/dev/src/testsupport/LogCapture.h"

namespace {

using D3D9DeviceHandlerTest = TST::D3D9Fixture;

// Gives count modes that differ in width, 64 apart: 3 makes 640, 704 and 768, and 0 makes an empty
// list. The format field stays 0, since the script is keyed by format and the tests care about how
// many modes each one has.
std::vector<D3D9::DisplayMode> Modes(uint32_t count)
{
    std::vector<D3D9::DisplayMode> modes;
    for (uint32_t i = 0; i < count; ++i)
        modes.push_back(D3D9::DisplayMode{640 + 64 * i, 480, 60, 0});
    return modes;
}

} // namespace

TEST_F(D3D9DeviceHandlerTest, BackBufferFormatIsTheOneWithStrictlyMoreModes)
{
    struct Row
    {
        uint32_t x8Modes;
        uint32_t a8Modes;
        int expected;
    };
    // 22 stands for X8R8G8B8 and 21 for A8R8G8B8. A tie of 4 to 4 keeps 22, and so does having no
    // modes at all; 21 wins only with more modes, as with 3 against 0.
    const Row rows[] = {{4, 4, 22}, {0, 3, 21}, {0, 0, 22}, {5, 2, 22}};
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.x8Modes << " / " << row.a8Modes);
        D3D9::ResetAdapterScript();
        // The format is kept for the whole process, so without this the second row would get the
        // answer found for the first.
        DPY::D3D9DeviceHandler::ForgetBackBufferFormat();
        Script().modes[D3D9::Format::X8R8G8B8] = Modes(row.x8Modes);
        Script().modes[D3D9::Format::A8R8G8B8] = Modes(row.a8Modes);
        TST::LogCapture log;
        MakeRenderer(false, false);
        EXPECT_EQ(log.Count("Best back buffer format found : " + std::to_string(row.expected), "INFO"), 1)
            << log.Dump();
        // Found once for the process.
        EXPECT_EQ(static_cast<int>(renderer->GetDeviceHandler().FindBackBufferFormat()), row.expected);
        // Still one message after asking again: the second answer came from the kept value,
        // without another search.
        EXPECT_EQ(log.Count("Best back buffer format found : " + std::to_string(row.expected)), 1);
        const auto& modes = renderer->GetHardwareCapabilities().GetVideoModes();
        // The video modes offered are those of the chosen format alone, not of both together.
        EXPECT_EQ(modes.size(), std::max(row.expected == 22 ? row.x8Modes : row.a8Modes, 0u));
        EXPECT_EQ(log.Count("No supported video mode found.", "ERROR"), modes.empty() ? 1 : 0);
        // Drops this row's renderer before the script is reset for the next one.
        core->SetRenderer(nullptr);
    }
}

TEST_F(D3D9DeviceHandlerTest, CapabilitiesComeFromTheAdapter)
{
    // POW2 is a restriction, so setting it is what makes the check for other sizes come out false.
    // The volume bit is missing, which gives no volume textures.
    Script().caps.TextureCaps = D3D9::TextureCaps::CUBEMAP | D3D9::TextureCaps::POW2;
    // A largest point size of 1 means no point sprites, while sizes given per vertex are reported
    // separately and still available.
    Script().caps.MaxPointSize = 1.0f;
    Script().caps.MaxTextureWidth = 2048;
    Script().multisampleTypes = {0, 1, 2, 8};
    ScriptShaderModel3();
    MakeRenderer();
    const DPY::HardwareCapabilities& caps = renderer->GetHardwareCapabilities();
    EXPECT_EQ(caps.GetMaxTextureWidth(), 2048u);
    EXPECT_TRUE(caps.HasCubeTextures());
    EXPECT_FALSE(caps.HasVolumeTextures());
    EXPECT_FALSE(caps.HasNonPowerOfTwoTextures());
    EXPECT_FALSE(caps.HasPointSprites());
    EXPECT_TRUE(caps.HasPointSizeInVertices());
    // The level is the renderer's own number and not the shader version: it is 1 here with shader
    // model 3 scripted, and 0 on an adapter without shaders.
    EXPECT_EQ(caps.GetVertexShaderLevel(), 1u);
    EXPECT_EQ(caps.GetPixelShaderLevel(), 1u);
    EXPECT_EQ(caps.GetAdapterDescription(), "Memory adapter");
    EXPECT_EQ(caps.GetDeviceIdentifier()[15], 15);
    EXPECT_EQ(caps.GetTextureMemoryAtStart(), 256u);
    // Type 1 is never offered, even though the adapter accepts it.
    std::vector<bool> expected(17, false);
    // The list is indexed by multisample type, 0 to 16. Of the scripted 0, 1, 2 and 8, all but 1
    // come through.
    expected[0] = expected[2] = expected[8] = true;
    EXPECT_EQ(caps.GetMultisampleTypes(), expected);
    EXPECT_TRUE(caps.CanAlphaBlendRenderTarget(7));
    EXPECT_FALSE(caps.CanAlphaBlendRenderTarget(5));
    const uint32_t flags = renderer->GetDeviceHandler().GetBehaviourFlags();
    EXPECT_EQ(flags, D3D9::Create::HARDWARE_VERTEXPROCESSING | D3D9::Create::FPU_PRESERVE |
                         D3D9::Create::MULTITHREADED);
    EXPECT_TRUE(Device()->IsMultithreaded());
    // With hardware processing, buffers need no extra usage flag; the buffer tests rely on this 0.
    EXPECT_EQ(DPY::D3D9DeviceHandler::GetVertexProcessingUsage(), 0u);
}

TEST_F(D3D9DeviceHandlerTest, TheDefaultAdapterOffersNoShadersAndSoftwareProcessing)
{
    TST::LogCapture log;
    MakeRenderer();
    const DPY::HardwareCapabilities& caps = renderer->GetHardwareCapabilities();
    EXPECT_EQ(caps.GetVertexShaderLevel(), 0u);
    EXPECT_EQ(caps.GetPixelShaderLevel(), 0u);
    EXPECT_TRUE(log.Contains("No Pixel Shader support", "INFO"));
    // The mask keeps the software and hardware vertex processing bits, so the other creation flags
    // do not affect the comparison.
    EXPECT_EQ(renderer->GetDeviceHandler().GetBehaviourFlags() & 0x60u, D3D9::Create::SOFTWARE_VERTEXPROCESSING);
}

TEST_F(D3D9DeviceHandlerTest, WithoutShaderModelTwoVerticesAreProcessedInSoftware)
{
    ScriptShaderModel3();
    // Lowers only the vertex shader version, to 1.1, and does so after the shader model 3 script,
    // which would otherwise overwrite it. Pixel shaders stay available, so just the vertex message
    // is expected.
    Script().caps.VertexShaderVersion = 0xFFFE0101u;
    TST::LogCapture log;
    MakeRenderer();
    EXPECT_TRUE(log.Contains("No Vertex Shader support", "INFO"));
    EXPECT_FALSE(log.Contains("No Pixel Shader support"));
    EXPECT_TRUE(log.Contains("Using Software Vertex Processing", "INFO"));
    EXPECT_EQ(renderer->GetDeviceHandler().GetBehaviourFlags() & 0x60u, D3D9::Create::SOFTWARE_VERTEXPROCESSING);
    // Goes with the creation flag above: on such a device the buffers are made with the software
    // processing usage as well.
    EXPECT_EQ(DPY::D3D9DeviceHandler::GetVertexProcessingUsage(), D3D9::Usage::SOFTWAREPROCESSING);
}

TEST_F(D3D9DeviceHandlerTest, RefreshRateOfTheFirstMatchingFullScreenMode)
{
    MakeRenderer(false, false);
    DPY::D3D9DeviceHandler& handler = renderer->GetDeviceHandler();
    struct Row
    {
        uint32_t width, height;
        bool windowed;
        uint32_t rate;
        const char* info;
        const char* error;
    };
    // A windowed screen has no rate of its own and gets 0 without a message. In full screen the
    // rate is taken from a mode of the same size; 1280x1024 has none, so the result is 0 again,
    // this time with an error logged.
    const Row rows[] = {
        {1024, 768, true, 0, nullptr, nullptr},
        {1024, 768, false, 60, "Fullscreen will use RefreshRate : 60", nullptr},
        {1280, 1024, false, 0, nullptr, "No FullScreen RefreshRate found !"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.width);
        DPY::Screen s;
        s.SetWidth(row.width);
        s.SetHeight(row.height);
        s.SetWindowed(row.windowed);
        TST::LogCapture log;
        EXPECT_EQ(handler.GetRefreshRate(s), row.rate);
        if (row.info) {
            EXPECT_TRUE(log.Contains(row.info, "INFO"));
        }
        // The error column only says whether the message is expected, so the rows without one also
        // check that it stays away.
        EXPECT_EQ(log.Count("No FullScreen RefreshRate found !", "ERROR"), row.error ? 1 : 0);
        // The rate also has to reach the present parameters, even the 0 of the size that was not
        // found.
        if (!row.windowed) {
            handler.UpdatePresentParamsFromScreen(s);
            EXPECT_EQ(handler.GetPresentParameters().FullScreen_RefreshRateInHz, row.rate);
        }
    }
}

TEST_F(D3D9DeviceHandlerTest, CreationErrorsLeaveNoDevice)
{
    struct Row
    {
        const char* what;
        int32_t createResult;
        int32_t capsResult;
        bool d3dxMatches;
        uint32_t error;
        const char* message;
    };
    // The first three rows fail the device creation itself and get a number each, with 3 for any
    // result that is neither of the two before. The other two fail a check besides the creation.
    // Zero in a result column means that call succeeds.
    const Row rows[] = {
        {"video memory", D3D9::Result::OUTOFVIDEOMEMORY, 0, true, 1, nullptr},
        {"invalid call", D3D9::Result::INVALIDCALL, 0, true, 2, nullptr},
        {"other", D3D9::Result::DRIVERINTERNALERROR, 0, true, 3, nullptr},
        {"desktop", 0, D3D9::Result::NOTAVAILABLE, true, 4, "GetDeviceCaps failed, Desktop is not available"},
        {"runtime", 0, 0, false, 5, "Runtime DirectX version does not match."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Clears the failure scripted by the previous row, which would otherwise still apply to
        // this one.
        D3D9::ResetAdapterScript();
        Script().createDeviceResult = row.createResult;
        Script().getDeviceCapsResult = row.capsResult;
        Script().d3dxVersionMatches = row.d3dxMatches;
        TST::LogCapture log;
        MakeRenderer();
        EXPECT_EQ(renderer->GetDeviceError(), row.error);
        EXPECT_FALSE(renderer->IsDeviceCreated());
        EXPECT_EQ(renderer->GetDriver(), nullptr);
        if (row.message) {
            EXPECT_TRUE(log.Contains(row.message, "ERROR")) << log.Dump();
        }
        // Nothing to draw with, and nothing crashes.
        EXPECT_FALSE(renderer->Begin());
        renderer->Clear(0, 7);
        EXPECT_FALSE(renderer->PresentImpl());
        core->SetRenderer(nullptr);
    }
}

TEST_F(D3D9DeviceHandlerTest, OnlyAChangedScreenResetsTheDevice)
{
    MakeRenderer();
    DPY::D3D9DeviceHandler& handler = renderer->GetDeviceHandler();
    // This is the screen the renderer was made with, so nothing differs and no reset is made.
    handler.ChangeScreen(screen);
    EXPECT_EQ(D3D9::CountCalls("Reset"), 0);

    TST::LogCapture log;
    // The size stays the same; a different multisample type alone is enough to need a reset.
    screen.SetMultisampleType(4);
    handler.ChangeScreen(screen);
    EXPECT_EQ(D3D9::CountCalls("Reset"), 1);
    EXPECT_TRUE(log.Contains("ResetDevice needed : WxH = 1024x768 MsAA = 4 Windowed = 1", "INFO")) << log.Dump();
    EXPECT_EQ(Device()->GetRecords().presentParameters.MultiSampleType, 4u);
    EXPECT_TRUE(log.Contains("Adapter 0, Driver = memory.drv, Description = Memory adapter ", "INFO"));
    EXPECT_TRUE(log.Contains("DriverVersion = 14.10", "INFO"));
}

TEST_F(D3D9DeviceHandlerTest, GdiCompatibleFullScreenHasALockableSingleSampledBackBufferAndDialogBoxes)
{
    screen.SetWindowed(false);
    // Four samples are asked for, but a lockable back buffer cannot be multisampled in Direct3D 9,
    // so 0 is expected below.
    screen.SetMultisampleType(4);
    // Gives the format with alpha many modes, so that the X8R8G8B8 expected below does not come
    // from a lack of choice.
    Script().modes[D3D9::Format::A8R8G8B8] = Modes(9);
    MakeRenderer(true);
    ASSERT_TRUE(renderer->IsDeviceCreated());
    // The second pass repeats the same checks after the reset that ends the first one. Dialog box
    // mode and the material are device state, so they have to be set again after every reset.
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass == 0 ? "created" : "after a reset");
        const D3D9::DeviceRecords records = Device()->GetRecords();
        EXPECT_EQ(records.presentParameters.Flags, D3D9::Present::LOCKABLE_BACKBUFFER);
        EXPECT_EQ(records.presentParameters.BackBufferFormat, D3D9::Format::X8R8G8B8);
        EXPECT_EQ(records.presentParameters.MultiSampleType, 0u);
        EXPECT_EQ(records.presentParameters.PresentationInterval, D3D9::Present::INTERVAL_IMMEDIATE);
        EXPECT_EQ(records.presentParameters.AutoDepthStencilFormat, D3D9::Format::D24X8);
        EXPECT_TRUE(records.dialogBoxMode);
        EXPECT_EQ(records.material.Diffuse.r, 1.0f);
        EXPECT_EQ(records.material.Ambient.a, 1.0f);
        EXPECT_EQ(records.material.Power, 0.0f);
        renderer->GetDeviceHandler().ResetDevice();
    }
    EXPECT_TRUE(renderer->IsGdiCompatible());
}

TEST_F(D3D9DeviceHandlerTest, ResetFiresLostBeforeAndResetAfterUnderTheTextureLock)
{
    MakeRenderer();
    std::vector<std::string> order;
    // The entries come from two threads, so each push takes this lock.
    std::mutex orderLock;
    // The slots refer to locals of this test; scoped connections take them off the renderer's
    // signals when the test ends.
    boost::signals2::scoped_connection lost = renderer->ConnectOnDeviceLost([&] {
        std::lock_guard<std::mutex> guard(orderLock);
        order.push_back("lost after " + std::to_string(D3D9::CountCalls("Reset")) + " resets");
    });
    boost::signals2::scoped_connection reset = renderer->ConnectOnDeviceReset([&] {
        std::lock_guard<std::mutex> guard(orderLock);
        order.push_back("reset after " + std::to_string(D3D9::CountCalls("Reset")) + " resets");
    });
    // A texture load started during the reset waits until it is over.
    std::thread loader;
    boost::signals2::scoped_connection waits = renderer->ConnectOnDeviceLost([&] {
        loader = std::thread([&] {
            DPY::TextureLoadingLock textureLock;
            std::lock_guard<std::mutex> guard(orderLock);
            order.push_back("texture loaded");
        });
        // Gives the loader time to reach the texture lock. If the reset did not hold that lock,
        // the loader would push its entry before the reset message and the order below would
        // differ.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    });
    // The material is set again after the resources rebuilt themselves.
    D3D9::Material black;
    // Changes the material so that the check at the end can tell whether the reset set the white
    // one again.
    Device()->SetMaterial(&black);
    TST::LogCapture log;
    EXPECT_TRUE(renderer->GetDeviceHandler().ResetDevice());
    // Once the loader has finished, the order can be read without the lock.
    loader.join();
    EXPECT_EQ(order,
              (std::vector<std::string>{"lost after 0 resets", "reset after 1 resets", "texture loaded"}));
    EXPECT_TRUE(log.Contains("Trying to ResetDevice", "INFO"));
    EXPECT_EQ(Device()->GetRecords().material.Diffuse.g, 1.0f);
}

TEST_F(D3D9DeviceHandlerTest, ResetStillLostTwiceEndsTheProgram)
{
    // The statement runs in a child process, since it ends the program. Message boxes are turned
    // off there because one would wait for a click and the child would never exit.
    EXPECT_EXIT(
        {
            SYS::DisableMessageBoxes();
            MakeRenderer();
            // A third attempt would succeed: dying proves there are only two.
            D3D9::FailCall("Reset", D3D9::Result::DEVICELOST, 2);
            renderer->GetDeviceHandler().ResetDevice();
        },
        testing::ExitedWithCode(69), testing::HasSubstr("D3D error: Driver internal error when resetting device."));
}

TEST_F(D3D9DeviceHandlerTest, ResetRefusedForLiveDefaultPoolResourcesEndsTheProgram)
{
    // The texture is in the default pool and is never released, and Direct3D 9 refuses a reset
    // while such resources exist. The new size makes ChangeScreen reset the device, and both
    // messages are expected: the cause first, then the fatal error.
    EXPECT_EXIT(
        {
            SYS::DisableMessageBoxes();
            MakeRenderer();
            D3D9::BaseTexture* texture = nullptr;
            Device()->CreateTexture(4, 4, 1, D3D9::Usage::RENDERTARGET, D3D9::Format::A8R8G8B8, D3D9::Pool::DEFAULT,
                                    &texture, nullptr);
            screen.SetWidth(800);
            screen.SetHeight(600);
            renderer->GetDeviceHandler().ChangeScreen(screen);
        },
        testing::ExitedWithCode(69),
        testing::AllOf(
            testing::HasSubstr("Unable to Reset DirectX device, some D3DPOOL_DEFAULT resources are still referenced"),
            testing::HasSubstr("D3D error: Driver internal error when resetting device.")));
}

TEST_F(D3D9DeviceHandlerTest, ResetWithManagedResourcesAloneGoesThrough)
{
    MakeRenderer();
    D3D9::BaseTexture* texture = nullptr;
    // Managed resources survive a reset, so the texture can stay alive through it, unlike the
    // default pool one in the test before.
    ASSERT_EQ(Device()->CreateTexture(4, 4, 1, 0, D3D9::Format::A8R8G8B8, D3D9::Pool::MANAGED, &texture, nullptr), 0);
    // The frame buffer's depth surface is given up and made again.
    const int live = Device()->LiveDefaultPoolResources();
    EXPECT_TRUE(renderer->GetDeviceHandler().ResetDevice());
    // The same number before and after means that what was given up for the reset was also made
    // again, and nothing was left over.
    EXPECT_EQ(Device()->LiveDefaultPoolResources(), live);
    texture->Release();
}

TEST_F(D3D9DeviceHandlerTest, DesktopSizeAndTextureMemory)
{
    Script().desktop = D3D9::DisplayMode{1600, 900, 60, D3D9::Format::X8R8G8B8};
    // Bytes: 268435456 is 256 * 2^20, so the renderer answers 256 megabytes.
    Script().availableTextureMemory = 268435456ull;
    MakeRenderer();
    const SPM::V2d size = renderer->GetDesktopSize();
    EXPECT_EQ(size.x, 1600.0f);
    EXPECT_EQ(size.y, 900.0f);
    EXPECT_EQ(renderer->GetAvailableTextureMemory(), 256u);
    // 300 megabytes and 600 kilobytes are about 300.6 megabytes and come out as 301, where cutting
    // off the fraction would give 300. The script is changed after creation, so the value is asked
    // for anew on each call.
    Script().availableTextureMemory = (300ull << 20) + (600ull << 10);
    EXPECT_EQ(renderer->GetAvailableTextureMemory(), 301u);
}

TEST_F(D3D9DeviceHandlerTest, TexturesMadeOnAnotherThreadWhilePresentingShareTheDeviceSafely)
{
    MakeRenderer();
    ASSERT_TRUE(Device()->IsMultithreaded());
    // Read by the loader and written by the test's thread, hence atomic.
    std::atomic<bool> stop{false};
    std::thread loader([&] {
        while (!stop) {
            D3D9::BaseTexture* texture = nullptr;
            if (Device()->CreateTexture(8, 8, 1, 0, D3D9::Format::A8R8G8B8, D3D9::Pool::MANAGED, &texture,
                                        nullptr) == 0) {
                Device()->SetTexture(1, texture);
                // The stage is emptied before the texture is released, so each round leaves stage
                // 1 as it found it; the last check of the test depends on this.
                Device()->SetTexture(1, nullptr);
                texture->Release();
            }
        }
    });
    // Runs whole frames while the other thread creates, binds and releases textures on the same
    // device, which is why the test first asserts that the device was created multithreaded.
    for (int frame = 0; frame < 200; ++frame) {
        ASSERT_TRUE(renderer->BeginRender());
        renderer->ClearAll();
        renderer->EndRender();
        renderer->Present(false);
    }
    stop = true;
    // The loader must have finished before the records are read, as it could otherwise still have
    // a texture bound to stage 1.
    loader.join();
    EXPECT_EQ(Device()->GetRecords().presents, 200u);
    EXPECT_EQ(Device()->GetRecords().textures[1], nullptr);
}
