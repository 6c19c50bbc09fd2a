// The Direct3D 9 renderer drawing through OpenGL in a real window: frames
// read back with tolerance. Needs a display (Xvfb in the checks); without
// one the tests skip, unless Brisk_REQUIRE_GL=1 makes that a failure.
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include <png.h>

#include <gtest/gtest.h>

#include "d3d9/D3D9Buffers.h"
#include "d3d9/D3D9Device.h"
#include "d3d9/D3D9Textures.h"
#include "d3d9/D3DXFont.h"
#include "dpy/Core.h"
#include "dpy/D3D9HardwareFont.h"
#include "dpy/HardwareCapabilities.h"
#include "dpy/D3D9DeviceHandler.h"
#include "dpy/D3D9Renderer.h"
#include "dpy/Screen.h"
#include "dpy/TextureLoadingThread.h"
#include "sys/Thread.h"
#include "testsupport/TempDir.h"
#include "window/GlContext.h"
#include "window/NativeWindow.h"
#include "winconst/WinConstants.h"

namespace {

const int kWidth = 320;
const int kHeight = 240;

std::vector<std::string>& WindowReports()
{
    static std::vector<std::string> reports;
    return reports;
}

void KeepReport(int, const std::string& text)
{
    WindowReports().push_back(text);
}

// The game's loop thread: every drawing call runs here, the window thread
// (the test's own) only creates the device.
class LoopThread : public SYS::Thread
{
public:
    LoopThread() : SYS::Thread("GlSceneTest loop") { Start(); }
    ~LoopThread() override
    {
        Run(nullptr);
        Join();
    }
    // Runs the work on the loop thread and waits for it; null ends the thread.
    void Run(std::function<void()> work)
    {
        std::unique_lock<std::mutex> held(mutex);
        const bool stop = !work;
        jobs.push_back(std::move(work));
        wake.notify_all();
        if (!stop)
            wake.wait(held, [&] { return jobs.empty() && !busy; });
    }
    using SYS::Thread::Run;

protected:
    void MainLoop() override
    {
        for (;;) {
            std::function<void()> work;
            {
                std::unique_lock<std::mutex> held(mutex);
                wake.wait(held, [&] { return !jobs.empty(); });
                work = std::move(jobs.front());
                jobs.pop_front();
                busy = true;
            }
            if (!work)
                return;
            work();
            std::lock_guard<std::mutex> held(mutex);
            busy = false;
            wake.notify_all();
        }
    }

private:
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::function<void()>> jobs;
    bool busy = false;
};

struct ScreenVertex
{
    float x, y, z, rhw;
    uint32_t colour;
};

struct TexturedVertex
{
    float x, y, z, rhw;
    uint32_t colour;
    float u, v;
};

const uint32_t kScreenFvf = D3D9::Fvf::XYZRHW | D3D9::Fvf::DIFFUSE;
const uint32_t kTexturedFvf = D3D9::Fvf::XYZRHW | D3D9::Fvf::DIFFUSE | D3D9::Fvf::TEX1;

class GlSceneTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const char* required = std::getenv("Brisk_REQUIRE_GL");
        const bool require = required && std::string(required) == "1";
        WND::SetLogSink(&KeepReport);
        WindowReports().clear();
        if (!WND::Initialize() || !WND::HasRealVideoDriver()) {
            const std::string why = "no display to draw in (video driver '" + WND::GetVideoDriverName() + "')";
            if (require)
                FAIL() << why;
            GTEST_SKIP() << why;
        }
        window = WND::CreateWindow("GlSceneTest", kWidth, kHeight, WIN::WS_CAPTION);
        ASSERT_NE(window, 0u) << WND::GetLastError();
        WND::Show(window);
        D3D9::ResetAdapterScript();
        DPY::D3D9DeviceHandler::ForgetBackBufferFormat();
        core = DPY::Core::GetInstance();
        screen.SetWidth(kWidth);
        screen.SetHeight(kHeight);
        screen.SetWindowed(true);
        renderer = new DPY::D3D9Renderer(false);
        core->SetRenderer(renderer);
        ASSERT_TRUE(renderer->InitializeWithHandle(reinterpret_cast<void*>(uintptr_t(window)), screen));
        bool named = false;
        for (const std::string& line : WindowReports()) {
            const std::string::size_type at = line.find("through OpenGL: GL_RENDERER = ");
            if (at == std::string::npos)
                continue;
            named = true;
            glRenderer = line.substr(at + 30, line.find(", GL_VERSION") - at - 30);
        }
        if (!named) {
            if (require)
                FAIL() << "the device did not get an OpenGL context";
            GTEST_SKIP() << "the device did not get an OpenGL context";
        }
        loop = std::make_unique<LoopThread>();
    }
    void TearDown() override
    {
        loop.reset();
        if (core) {
            core->GetGraphicConfiguration().SetScreen(nullptr);
            DPY::TextureLoadingThread::ReleaseInstance();
            DPY::Core::ReleaseInstance();
        }
        D3D9::ResetAdapterScript();
        if (window)
            WND::DestroyWindow(window);
        WND::SetLogSink(nullptr);
    }

    D3D9::Device* Device() const { return DPY::D3D9DeviceHandler::GetDevice(); }

    // A frame on the loop thread: clear, the drawing, present; then the back
    // buffer as read back.
    std::vector<uint32_t> Frame(uint32_t clear, const std::function<void(D3D9::Device&)>& draw)
    {
        std::vector<uint32_t> pixels;
        loop->Run([&] {
            ASSERT_TRUE(renderer->Begin());
            renderer->Clear(clear, DPY::eClear_Color | DPY::eClear_Depth);
            D3D9::Device& device = *Device();
            device.SetRenderState(D3D9::RenderState::LIGHTING, 0);
            device.SetRenderState(D3D9::RenderState::CULLMODE, D3D9::Cull::NONE);
            draw(device);
            renderer->End();
            renderer->PresentImpl();
            D3D9::Surface* back = nullptr;
            ASSERT_FALSE(D3D9::Failed(device.GetBackBuffer(0, 0, 0, &back)));
            pixels.assign(back->GetPixels(), back->GetPixels() + back->GetWidth() * back->GetHeight());
            back->Release();
        });
        return pixels;
    }

    static uint32_t At(const std::vector<uint32_t>& pixels, int x, int y) { return pixels.at(y * kWidth + x); }

    static void Quad(D3D9::Device& device, float left, float top, float right, float bottom, float z, uint32_t colour)
    {
        // The device's pixel centres are on integers: half a pixel back.
        const ScreenVertex quad[4] = {{left - 0.5f, top - 0.5f, z, 1.0f, colour},
                                      {right - 0.5f, top - 0.5f, z, 1.0f, colour},
                                      {left - 0.5f, bottom - 0.5f, z, 1.0f, colour},
                                      {right - 0.5f, bottom - 0.5f, z, 1.0f, colour}};
        device.SetFVF(kScreenFvf);
        device.DrawPrimitiveUP(D3D9::Primitive::TRIANGLESTRIP, 2, quad, sizeof(ScreenVertex));
    }

    WND::WindowHandle window = 0;
    std::string glRenderer;
    DPY::Core* core = nullptr;
    DPY::D3D9Renderer* renderer = nullptr;
    DPY::Screen screen;
    std::unique_ptr<LoopThread> loop;
};

::testing::AssertionResult Near(uint32_t actual, uint32_t expected, int tolerance = 2)
{
    for (int shift = 0; shift < 32; shift += 8) {
        const int a = int((actual >> shift) & 0xFF), e = int((expected >> shift) & 0xFF);
        if (std::abs(a - e) > tolerance)
            return ::testing::AssertionFailure() << std::hex << "0x" << actual << " is not 0x" << expected;
    }
    return ::testing::AssertionSuccess();
}

} // namespace

TEST_F(GlSceneTest, TheAdapterIsTheDriversWithFixedFunctionOnly)
{
    const DPY::HardwareCapabilities& caps = renderer->GetHardwareCapabilities();
    EXPECT_EQ(caps.GetAdapterDescription(), glRenderer);
    EXPECT_FALSE(glRenderer.empty());
    EXPECT_EQ(caps.GetVertexShaderLevel(), 0u);
    EXPECT_EQ(caps.GetPixelShaderLevel(), 0u);
    EXPECT_GE(caps.GetMaxTextureWidth(), 2048u);
    EXPECT_TRUE(caps.HasNonPowerOfTwoTextures());
    // The identifier is a digest of the driver's names, not the memory adapter's counting bytes.
    EXPECT_NE(caps.GetDeviceIdentifier()[15], 15);
}

TEST_F(GlSceneTest, ClearColourFillsTheFrameAndTheScreenshotShowsIt)
{
    const auto pixels = Frame(0xFF336699u, [](D3D9::Device&) {});
    EXPECT_TRUE(Near(At(pixels, 0, 0), 0xFF336699u));
    EXPECT_TRUE(Near(At(pixels, kWidth - 1, kHeight - 1), 0xFF336699u));
    // The screenshot between frames keeps the last frame.
    TST::TempDir folder;
    const std::string path = folder.Join("shot.png");
    loop->Run([&] { EXPECT_TRUE(renderer->SaveScreenshot(path)); });
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_file(&image, path.c_str()));
    image.format = PNG_FORMAT_BGRA;
    std::vector<uint8_t> bytes(PNG_IMAGE_SIZE(image));
    ASSERT_TRUE(png_image_finish_read(&image, nullptr, bytes.data(), 0, nullptr));
    EXPECT_EQ(image.width, uint32_t(kWidth));
    uint32_t corner = 0;
    std::memcpy(&corner, bytes.data(), 4);
    EXPECT_TRUE(Near(corner, 0xFF336699u));
}

TEST_F(GlSceneTest, ScreenQuadsArePixelExactAndDepthAndBlendingFollowTheStates)
{
    const auto exact = Frame(0xFF000000u, [](D3D9::Device& device) {
        Quad(device, 100, 100, 200, 200, 0.5f, 0xFFFF0000u);
    });
    EXPECT_TRUE(Near(At(exact, 100, 150), 0xFFFF0000u));
    EXPECT_TRUE(Near(At(exact, 199, 150), 0xFFFF0000u));
    EXPECT_TRUE(Near(At(exact, 99, 150), 0xFF000000u));
    EXPECT_TRUE(Near(At(exact, 200, 150), 0xFF000000u));
    EXPECT_TRUE(Near(At(exact, 150, 100), 0xFFFF0000u));
    EXPECT_TRUE(Near(At(exact, 150, 99), 0xFF000000u));
    EXPECT_TRUE(Near(At(exact, 150, 200), 0xFF000000u));

    // A nearer green quad drawn first hides a farther blue one.
    const auto depth = Frame(0xFF000000u, [](D3D9::Device& device) {
        Quad(device, 10, 10, 60, 60, 0.2f, 0xFF00FF00u);
        Quad(device, 10, 10, 60, 60, 0.8f, 0xFF0000FFu);
    });
    EXPECT_TRUE(Near(At(depth, 30, 30), 0xFF00FF00u));
    // Without the depth test the later one wins.
    const auto noDepth = Frame(0xFF000000u, [](D3D9::Device& device) {
        device.SetRenderState(D3D9::RenderState::ZENABLE, 0);
        Quad(device, 10, 10, 60, 60, 0.2f, 0xFF00FF00u);
        Quad(device, 10, 10, 60, 60, 0.8f, 0xFF0000FFu);
        device.SetRenderState(D3D9::RenderState::ZENABLE, 1);
    });
    EXPECT_TRUE(Near(At(noDepth, 30, 30), 0xFF0000FFu));

    // White at half alpha over black: the alpha is the vertex's (an empty
    // stage reads as opaque white).
    const auto blend = Frame(0xFF000000u, [](D3D9::Device& device) {
        device.SetTextureStageState(0, D3D9::TextureStage::ALPHAARG1, D3D9::TextureArg::DIFFUSE);
        device.SetRenderState(D3D9::RenderState::ALPHABLENDENABLE, 1);
        device.SetRenderState(D3D9::RenderState::SRCBLEND, D3D9::BlendFactor::SRCALPHA);
        device.SetRenderState(D3D9::RenderState::DESTBLEND, D3D9::BlendFactor::INVSRCALPHA);
        Quad(device, 0, 0, 50, 50, 0.5f, 0x80FFFFFFu);
        device.SetRenderState(D3D9::RenderState::ALPHABLENDENABLE, 0);
        device.SetTextureStageState(0, D3D9::TextureStage::ALPHAARG1, D3D9::TextureArg::TEXTURE);
    });
    const uint32_t half = At(blend, 20, 20);
    EXPECT_TRUE(Near(half & 0x00FFFFFFu, 0x00808080u)) << std::hex << half;
}

TEST_F(GlSceneTest, CullingDropsTheFaceTheDeviceCallsCounterClockwise)
{
    // Clockwise on screen (y down): kept by the default CCW culling.
    const ScreenVertex clockwise[3] = {{20, 20, 0.5f, 1, 0xFFFF0000u}, {80, 20, 0.5f, 1, 0xFFFF0000u},
                                       {20, 80, 0.5f, 1, 0xFFFF0000u}};
    const ScreenVertex counter[3] = {{120, 20, 0.5f, 1, 0xFF00FF00u}, {120, 80, 0.5f, 1, 0xFF00FF00u},
                                     {180, 20, 0.5f, 1, 0xFF00FF00u}};
    const auto pixels = Frame(0xFF000000u, [&](D3D9::Device& device) {
        device.SetRenderState(D3D9::RenderState::CULLMODE, D3D9::Cull::CCW);
        device.SetFVF(kScreenFvf);
        device.DrawPrimitiveUP(4, 1, clockwise, sizeof(ScreenVertex));
        device.DrawPrimitiveUP(4, 1, counter, sizeof(ScreenVertex));
    });
    EXPECT_TRUE(Near(At(pixels, 30, 30), 0xFFFF0000u));
    EXPECT_TRUE(Near(At(pixels, 130, 30), 0xFF000000u));
}

TEST_F(GlSceneTest, TexturesDrawTheirTexelsPlainAndCompressed)
{
    // A 2 x 2 checker sampled at its texel centres, and a DXT1 block of one colour.
    uint32_t checker[4] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFFFFu};
    const auto pixels = Frame(0xFF000000u, [&](D3D9::Device& device) {
        D3D9::Texture* plain = nullptr;
        ASSERT_FALSE(D3D9::Failed(device.CreateTexture(2, 2, 1, 0, D3D9::Format::A8R8G8B8, D3D9::Pool::MANAGED,
                                                       &plain, nullptr)));
        D3D9::LockedRect locked;
        ASSERT_FALSE(D3D9::Failed(plain->LockRect(0, &locked, nullptr, 0)));
        for (int row = 0; row < 2; ++row)
            std::memcpy(static_cast<uint8_t*>(locked.pBits) + row * locked.Pitch, checker + row * 2, 8);
        plain->UnlockRect(0);
        D3D9::Texture* packed = nullptr;
        ASSERT_FALSE(D3D9::Failed(device.CreateTexture(4, 4, 1, 0, D3D9::Format::DXT1, D3D9::Pool::MANAGED,
                                                       &packed, nullptr)));
        ASSERT_FALSE(D3D9::Failed(packed->LockRect(0, &locked, nullptr, 0)));
        // Both end colours 0x07E0 (pure green in 5:6:5), every index 0.
        const uint8_t block[8] = {0xE0, 0x07, 0xE0, 0x07, 0, 0, 0, 0};
        std::memcpy(locked.pBits, block, 8);
        packed->UnlockRect(0);

        device.SetFVF(kTexturedFvf);
        const auto draw = [&](D3D9::Texture* texture, float left) {
            device.SetTexture(0, texture);
            const float l = left - 0.5f, t = 99.5f, r = left + 99.5f, b = 199.5f;
            const TexturedVertex quad[4] = {{l, t, 0.5f, 1, 0xFFFFFFFFu, 0, 0}, {r, t, 0.5f, 1, 0xFFFFFFFFu, 1, 0},
                                            {l, b, 0.5f, 1, 0xFFFFFFFFu, 0, 1}, {r, b, 0.5f, 1, 0xFFFFFFFFu, 1, 1}};
            device.DrawPrimitiveUP(D3D9::Primitive::TRIANGLESTRIP, 2, quad, sizeof(TexturedVertex));
        };
        draw(plain, 0);
        draw(packed, 200);
        device.SetTexture(0, nullptr);
        plain->Release();
        packed->Release();
    });
    EXPECT_TRUE(Near(At(pixels, 10, 110), 0xFFFF0000u));
    EXPECT_TRUE(Near(At(pixels, 90, 110), 0xFF00FF00u));
    EXPECT_TRUE(Near(At(pixels, 10, 190), 0xFF0000FFu));
    EXPECT_TRUE(Near(At(pixels, 90, 190), 0xFFFFFFFFu));
    EXPECT_TRUE(Near(At(pixels, 250, 150), 0xFF00FF00u, 8));
}

TEST_F(GlSceneTest, ALitFaceTakesTheLightsColourThroughTheTransforms)
{
    struct LitVertex
    {
        float x, y, z, nx, ny, nz;
    };
    // A face at z = 0 facing the camera at z = -5 (left-handed, row vectors).
    const LitVertex face[4] = {{-1, 1, 0, 0, 0, -1}, {1, 1, 0, 0, 0, -1}, {-1, -1, 0, 0, 0, -1}, {1, -1, 0, 0, 0, -1}};
    const auto pixels = Frame(0xFF000000u, [&](D3D9::Device& device) {
        D3D9::Matrix view = D3D9::Matrix::Identity();
        view.m[3][2] = 5.0f;
        // Perspective, 90 degrees high, near 1, far 100, depth 0..1.
        D3D9::Matrix projection;
        const float aspect = float(kWidth) / kHeight;
        projection.m[0][0] = 1.0f / aspect;
        projection.m[1][1] = 1.0f;
        projection.m[2][2] = 100.0f / 99.0f;
        projection.m[2][3] = 1.0f;
        projection.m[3][2] = -100.0f / 99.0f;
        const D3D9::Matrix world = D3D9::Matrix::Identity();
        device.SetTransform(D3D9::Transform::WORLD, &world);
        device.SetTransform(D3D9::Transform::VIEW, &view);
        device.SetTransform(D3D9::Transform::PROJECTION, &projection);
        D3D9::Light light;
        light.Type = 3;
        light.Diffuse = {1.0f, 0.5f, 0.0f, 1.0f};
        light.Direction = {0.0f, 0.0f, 1.0f};
        device.SetLight(0, &light);
        device.LightEnable(0, true);
        D3D9::Material material;
        material.Diffuse = {1, 1, 1, 1};
        device.SetMaterial(&material);
        device.SetRenderState(D3D9::RenderState::LIGHTING, 1);
        device.SetRenderState(D3D9::RenderState::AMBIENT, 0);
        device.SetFVF(D3D9::Fvf::XYZ | D3D9::Fvf::NORMAL);
        device.DrawPrimitiveUP(D3D9::Primitive::TRIANGLESTRIP, 2, face, sizeof(LitVertex));
        device.SetRenderState(D3D9::RenderState::LIGHTING, 0);
    });
    EXPECT_TRUE(Near(At(pixels, kWidth / 2, kHeight / 2), 0xFFFF8000u, 3));
    EXPECT_TRUE(Near(At(pixels, 2, 2), 0xFF000000u));
}

TEST_F(GlSceneTest, IndexedBuffersAndRenderToTextureDrawWhereTheyShould)
{
    const auto pixels = Frame(0xFF000000u, [&](D3D9::Device& device) {
        // Two quads in one vertex buffer; the indices name the first one and
        // the base vertex moves them to the second.
        D3D9::VertexBuffer* vertices = nullptr;
        ASSERT_FALSE(D3D9::Failed(device.CreateVertexBuffer(8 * sizeof(ScreenVertex), 0, kScreenFvf,
                                                            D3D9::Pool::MANAGED, &vertices, nullptr)));
        void* data = nullptr;
        ASSERT_FALSE(D3D9::Failed(vertices->Lock(0, 0, &data, 0)));
        const ScreenVertex quads[8] = {{9.5f, 9.5f, 0.5f, 1, 0xFFFF0000u},   {49.5f, 9.5f, 0.5f, 1, 0xFFFF0000u},
                                       {9.5f, 49.5f, 0.5f, 1, 0xFFFF0000u},  {49.5f, 49.5f, 0.5f, 1, 0xFFFF0000u},
                                       {59.5f, 9.5f, 0.5f, 1, 0xFF00FF00u},  {99.5f, 9.5f, 0.5f, 1, 0xFF00FF00u},
                                       {59.5f, 49.5f, 0.5f, 1, 0xFF00FF00u}, {99.5f, 49.5f, 0.5f, 1, 0xFF00FF00u}};
        std::memcpy(data, quads, sizeof quads);
        vertices->Unlock();
        D3D9::IndexBuffer* indices = nullptr;
        ASSERT_FALSE(D3D9::Failed(device.CreateIndexBuffer(6 * 2, 0, D3D9::Format::INDEX16, D3D9::Pool::MANAGED,
                                                           &indices, nullptr)));
        ASSERT_FALSE(D3D9::Failed(indices->Lock(0, 0, &data, 0)));
        const uint16_t list[6] = {0, 1, 2, 2, 1, 3};
        std::memcpy(data, list, sizeof list);
        indices->Unlock();
        device.SetFVF(kScreenFvf);
        device.SetStreamSource(0, vertices, 0, sizeof(ScreenVertex));
        device.SetIndices(indices);
        device.DrawIndexedPrimitive(4, 4, 0, 4, 0, 2);

        // A blue render-to-texture result drawn as a quad on the frame.
        D3D9::Texture* target = nullptr;
        ASSERT_FALSE(D3D9::Failed(device.CreateTexture(64, 64, 1, D3D9::Usage::RENDERTARGET, D3D9::Format::A8R8G8B8,
                                                       D3D9::Pool::DEFAULT, &target, nullptr)));
        D3D9::Surface* level = nullptr;
        D3D9::Surface* frame = nullptr;
        target->GetSurfaceLevel(0, &level);
        device.GetRenderTarget(0, &frame);
        device.SetRenderTarget(0, level);
        device.Clear(0, nullptr, D3D9::Clear::TARGET, 0xFF0000FFu, 1.0f, 0);
        device.SetRenderTarget(0, frame);
        const D3D9::Viewport whole{0, 0, uint32_t(kWidth), uint32_t(kHeight), 0.0f, 1.0f};
        device.SetViewport(&whole);
        device.SetFVF(kTexturedFvf);
        device.SetTexture(0, target);
        const TexturedVertex quad[4] = {{119.5f, 9.5f, 0.5f, 1, 0xFFFFFFFFu, 0, 0},
                                        {159.5f, 9.5f, 0.5f, 1, 0xFFFFFFFFu, 1, 0},
                                        {119.5f, 49.5f, 0.5f, 1, 0xFFFFFFFFu, 0, 1},
                                        {159.5f, 49.5f, 0.5f, 1, 0xFFFFFFFFu, 1, 1}};
        device.DrawPrimitiveUP(D3D9::Primitive::TRIANGLESTRIP, 2, quad, sizeof(TexturedVertex));
        device.SetTexture(0, nullptr);
        device.SetStreamSource(0, nullptr, 0, 0);
        device.SetIndices(nullptr);
        frame->Release();
        level->Release();
        target->Release();
        vertices->Release();
        indices->Release();
    });
    EXPECT_TRUE(Near(At(pixels, 30, 30), 0xFF000000u));
    EXPECT_TRUE(Near(At(pixels, 80, 30), 0xFF00FF00u));
    EXPECT_TRUE(Near(At(pixels, 140, 30), 0xFF0000FFu));
}

TEST_F(GlSceneTest, CallsFromTheWindowThreadOnlyChangeTheRecords)
{
    const auto drawn = Frame(0xFF00FF00u, [](D3D9::Device&) {});
    ASSERT_TRUE(Near(At(drawn, 5, 5), 0xFF00FF00u));
    // The test's own thread is the window thread: it holds no context.
    D3D9::Device& device = *Device();
    EXPECT_EQ(device.Clear(0, nullptr, D3D9::Clear::TARGET, 0xFFFF0000u, 1.0f, 0), D3D9::Result::OK);
    EXPECT_EQ(device.Present(nullptr, nullptr, nullptr, nullptr), D3D9::Result::OK);
    EXPECT_FALSE(renderer->PresentImpl());
    // The frame itself still holds what the loop thread drew.
    std::vector<uint32_t> kept;
    loop->Run([&] {
        D3D9::Surface* back = nullptr;
        ASSERT_FALSE(D3D9::Failed(Device()->GetBackBuffer(0, 0, 0, &back)));
        kept.assign(back->GetPixels(), back->GetPixels() + back->GetWidth() * back->GetHeight());
        back->Release();
    });
    EXPECT_TRUE(Near(At(kept, 5, 5), 0xFF00FF00u));
}

TEST_F(GlSceneTest, TheHardwareFontsTextIsOpaqueBlackInsideItsRectangle)
{
    std::unique_ptr<DPY::HardwareFont> made;
    loop->Run([&] { made.reset(renderer->CreateHardwareFont("Arial")); });
    auto* const font = dynamic_cast<DPY::D3D9HardwareFont*>(made.get());
    ASSERT_NE(font, nullptr);
    ASSERT_NE(font->GetDeviceFont(), nullptr);
    ASSERT_TRUE(font->GetDeviceFont()->HasGlyphs());
    const auto pixels = Frame(0xFFFFFFFFu, [&](D3D9::Device&) { font->DrawText(20.0f, 30.0f, "Hill"); });
    ASSERT_EQ(font->GetDeviceFont()->GetDraws().size(), 1u);
    const D3D9::Rect rect = font->GetDeviceFont()->GetDraws()[0].rect;
    // Inside: white, solid black stems and grey smoothed edges; outside: white.
    int black = 0, coloured = 0, outside = 0;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const uint32_t pixel = At(pixels, x, y);
            const bool inside = x >= rect.left && x < rect.right && y >= rect.top && y < rect.bottom;
            const uint32_t grey = pixel & 0xFF;
            if (!inside)
                outside += Near(pixel, 0xFFFFFFFFu) ? 0 : 1;
            else if (Near(pixel, 0xFF000000u))
                ++black;
            else if (!Near(pixel, 0xFF000000u | grey << 16 | grey << 8 | grey))
                ++coloured;
        }
    }
    EXPECT_EQ(outside, 0);
    EXPECT_EQ(coloured, 0);
    EXPECT_GE(black, 20);
    loop->Run([&] { made.reset(); });
}
