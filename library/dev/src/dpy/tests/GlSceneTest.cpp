// The Direct3D 9 renderer drawing through OpenGL in a real window: scenes
// drawn through the display layer, and the few device calls the back end
// maps on its own, read back with tolerance. Needs a display (Xvfb in the
// checks); without one the tests skip, unless Brisk_REQUIRE_GL=1 makes that
// a failure.
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include <png.h>

#include <gtest/gtest.h>

#include "platform/d3d9/D3D9Buffers.h"
#include "platform/d3d9/D3D9Device.h"
#include "platform/d3d9/D3D9Textures.h"
#include "platform/d3d9/D3DXFont.h"
#include "library/dev/src/dpy/AbstractTexture.h"
#include "library/dev/src/dpy/BatchRenderer.h"
#include "library/dev/src/dpy/Core.h"
#include "library/dev/src/dpy/D3D9DeviceHandler.h"
#include "library/dev/src/dpy/D3D9HardwareFont.h"
#include "library/dev/src/dpy/D3D9Renderer.h"
#include "library/dev/src/dpy/Driver.h"
#include "library/dev/src/dpy/FixedFunctionStages.h"
#include "library/dev/src/dpy/HardwareCapabilities.h"
#include "library/dev/src/dpy/Image.h"
#include "library/dev/src/dpy/Immediate2dQuad.h"
#include "library/dev/src/dpy/Light.h"
#include "library/dev/src/dpy/Mesh.h"
#include "library/dev/src/dpy/RenderStateStackChange.h"
#include "library/dev/src/dpy/RenderToTextureHelper.h"
#include "library/dev/src/dpy/Screen.h"
#include "library/dev/src/dpy/TextureHandler.h"
#include "library/dev/src/dpy/TextureLoadingThread.h"
#include "library/dev/src/spm/CameraNode.h"
#include "library/dev/src/sys/Thread.h"
#include "library/dev/src/testsupport/TempDir.h"
#include "platform/window/GlContext.h"
#include "platform/window/NativeWindow.h"
#include "platform/winconst/WinConstants.h"

namespace {

// The client size of the window, the screen size given to the renderer and the row length used by
// At are all taken from these two. The pixel positions in the tests are written out for 320 x 240,
// so a change here means going through them too.
const int kWidth = 320;
const int kHeight = 240;

// A function-local static, made at its first use and kept from test to test. Whoever looks for a
// certain line has to clear it first, as SetUp does.
std::vector<std::string>& WindowReports()
{
    static std::vector<std::string> reports;
    return reports;
}

// A free function because the window layer takes a plain function pointer as its sink; the reports
// therefore go to a static list and not to the fixture.
void KeepReport(int, const std::string& text)
{
    WindowReports().push_back(text);
}

// The game's loop thread: every drawing call runs here, the window thread
// (the test's own) only creates the device.
class LoopThread : public SYS::Thread
{
public:
    // The thread starts in the constructor's body, when the mutex, the queue and the flag that
    // MainLoop uses are already built.
    LoopThread() : SYS::Thread("GlSceneTest loop") { Start(); }
    // Must happen in this destructor and not be left to the base: MainLoop uses members of this
    // class, so the thread has to be gone before they are destroyed. The empty job makes MainLoop
    // return, then Join waits for it.
    ~LoopThread() override
    {
        Run(nullptr);
        Join();
    }
    // Runs the work on the loop thread and waits for it; null ends the thread.
    void Run(std::function<void()> work)
    {
        // Since Run returns only after the work is done, a job may capture the caller's locals by
        // reference. It must not be called from within a job: it would wait for busy to fall,
        // which happens only after that same job returns. After the null job nobody takes work any
        // more, so no further job may follow it.
        std::unique_lock<std::mutex> held(mutex);
        // Asked before the move below, after which the state of work is unspecified.
        const bool stop = !work;
        jobs.push_back(std::move(work));
        // Both sides wait on the same condition variable, so all waiters are woken and each checks
        // its own predicate.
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
                // Set under the same lock that takes the job out of the queue. Otherwise Run could
                // see an empty queue and a false flag while the job had not yet run, and return
                // too early.
                busy = true;
            }
            if (!work)
                return;
            // Runs without the lock, so the queue is not blocked during a long job. The flag falls
            // under the lock again afterwards, which lets the waiting Run return.
            work();
            std::lock_guard<std::mutex> held(mutex);
            busy = false;
            wake.notify_all();
        }
    }

private:
    // Guards jobs and busy, which are read and written only while it is held.
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::function<void()>> jobs;
    bool busy = false;
};

// Matches kScreenFvf field for field: four floats of transformed position, then the packed colour,
// 20 bytes. The draw calls pass sizeof as the stride, so the order and size must follow the FVF.
struct ScreenVertex
{
    float x, y, z, rhw;
    uint32_t colour;
};

// The layout of kTexturedFvf: as ScreenVertex, then one pair of texture coordinates, 28 bytes.
struct TexturedVertex
{
    float x, y, z, rhw;
    uint32_t colour;
    float u, v;
};

// For XYZ | DIFFUSE: no rhw, so these vertices go through the camera and the world transform,
// unlike ScreenVertex.
struct ColouredVertex
{
    float x, y, z;
    uint32_t colour;
};

// For XYZ | NORMAL. FillMesh copies it bytewise, which needs V3d to be three packed floats.
struct LitVertex
{
    SPM::V3d position;
    SPM::V3d normal;
};

const uint32_t kScreenFvf = D3D9::Fvf::XYZRHW | D3D9::Fvf::DIFFUSE;
const uint32_t kTexturedFvf = D3D9::Fvf::XYZRHW | D3D9::Fvf::DIFFUSE | D3D9::Fvf::TEX1;

// Opens a real window with a device on the test's thread and draws on a LoopThread, which has the
// GL context. A test hands its drawing to Frame for raw device calls or to DisplayFrame for the
// display layer, gets the back buffer back as a vector of pixels and checks points in it on its
// own thread. Objects with device resources are made and released through the loop as well.
class GlSceneTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const char* required = std::getenv("Brisk_REQUIRE_GL");
        const bool require = required && std::string(required) == "1";
        // Installed before the window layer starts, so the line naming the GL driver, searched for
        // below, is caught when the device is made.
        WND::SetLogSink(&KeepReport);
        WindowReports().clear();
        if (!WND::Initialize() || !WND::HasRealVideoDriver()) {
            const std::string why = "no display to draw in (video driver '" + WND::GetVideoDriverName() + "')";
            // Both FAIL and GTEST_SKIP return from SetUp at once. GoogleTest still calls TearDown,
            // which is why that one checks window, core and loop before using them.
            if (require)
                FAIL() << why;
            GTEST_SKIP() << why;
        }
        window = WND::CreateWindow("GlSceneTest", kWidth, kHeight, WIN::WS_CAPTION);
        ASSERT_NE(window, 0u) << WND::GetLastError();
        WND::Show(window);
        // This and the next call clear static state that an earlier test in the same process may
        // have set.
        D3D9::ResetAdapterScript();
        DPY::D3D9DeviceHandler::ForgetBackBufferFormat();
        core = DPY::Core::GetInstance();
        screen.SetWidth(kWidth);
        screen.SetHeight(kHeight);
        screen.SetWindowed(true);
        renderer = new DPY::D3D9Renderer(false);
        core->SetRenderer(renderer);
        // Runs on the test's thread, so this is the thread the device knows as the window's; the
        // loop thread does not exist yet.
        ASSERT_TRUE(renderer->InitializeWithHandle(reinterpret_cast<void*>(uintptr_t(window)), screen));
        bool named = false;
        for (const std::string& line : WindowReports()) {
            const std::string::size_type at = line.find("through OpenGL: GL_RENDERER = ");
            if (at == std::string::npos)
                continue;
            named = true;
            // The searched text is 30 characters long, so the name starts at at + 30 and runs up
            // to ", GL_VERSION". If several lines match, the last one counts.
            glRenderer = line.substr(at + 30, line.find(", GL_VERSION") - at - 30);
        }
        // Without that line the device has no OpenGL behind it and the pixel checks would mean
        // nothing, so the test is skipped, or fails if GL is required.
        if (!named) {
            if (require)
                FAIL() << "the device did not get an OpenGL context";
            GTEST_SKIP() << "the device did not get an OpenGL context";
        }
        loop = std::make_unique<LoopThread>();
        // As the display's start-up does: quads queue only once it exists.
        loop->Run([] { DPY::Immediate2dQuadRenderer::GetInstance(); });
    }
    void TearDown() override
    {
        if (loop) {
            // Their buffers were made on the loop thread: they go there too.
            loop->Run([] {
                DPY::Immediate2dQuadRenderer::ReleaseInstance();
                DPY::BatchRenderer::ReleaseInstance();
            });
        }
        // Ends and joins the loop thread before the core is released, so no drawing can be under
        // way while the renderer goes.
        loop.reset();
        if (core) {
            // The screen is a member of the fixture, so the configuration is made to forget it
            // before the core is released.
            core->GetGraphicConfiguration().SetScreen(nullptr);
            DPY::TextureLoadingThread::ReleaseInstance();
            DPY::Core::ReleaseInstance();
        }
        D3D9::ResetAdapterScript();
        if (window)
            WND::DestroyWindow(window);
        // Comes last, so that reports made while the window is destroyed still find their sink.
        WND::SetLogSink(nullptr);
    }

    D3D9::Device* Device() const { return DPY::D3D9DeviceHandler::GetDevice(); }

    // A frame on the loop thread: clear, the drawing, present; then the back
    // buffer as read back.
    std::vector<uint32_t> Frame(uint32_t clear, const std::function<void(D3D9::Device&)>& draw)
    {
        std::vector<uint32_t> pixels;
        loop->Run([&] {
            // An ASSERT in this lambda leaves the lambda, not the test. The pixels then stay
            // empty, and the first At throws out_of_range, so a lost frame cannot pass unnoticed.
            ASSERT_TRUE(renderer->Begin());
            renderer->Clear(clear, DPY::eClear_Color | DPY::eClear_Depth);
            D3D9::Device& device = *Device();
            // Known starting states for each frame: unlit and unculled. A test that needs other
            // values sets them in its drawing, which runs after these; the remaining states carry
            // over from the frame before.
            device.SetRenderState(D3D9::RenderState::LIGHTING, 0);
            device.SetRenderState(D3D9::RenderState::CULLMODE, D3D9::Cull::NONE);
            draw(device);
            renderer->End();
            // The picture is read after the present, so the tests also rely on the back buffer
            // keeping its content through it.
            renderer->PresentImpl();
            D3D9::Surface* back = nullptr;
            ASSERT_FALSE(D3D9::Failed(device.GetBackBuffer(0, 0, 0, &back)));
            pixels.assign(back->GetPixels(), back->GetPixels() + back->GetWidth() * back->GetHeight());
            // GetBackBuffer adds a reference for the caller; the pixels have been copied by now,
            // so it can go.
            back->Release();
        });
        return pixels;
    }

    // The same through the display layer: the frame calls of the game loop,
    // unlit and without culling, the queued 2D quads drawn before the end.
    std::vector<uint32_t> DisplayFrame(uint32_t clear, const std::function<void(DPY::AbstractDriver&)>& draw)
    {
        std::vector<uint32_t> pixels;
        loop->Run([&] {
            ASSERT_TRUE(renderer->BeginRender());
            renderer->ClearAll(clear);
            DPY::AbstractDriver& driver = *renderer->GetDriver();
            driver.SetLightingEnabled(false);
            // Goes through the display layer's own helper and not straight to the device, so that
            // the layer's culling state changes start from the value in force.
            DPY::Helper::ApplyCulling(DPY::Helper::CullingStackChange::eCull_None);
            draw(driver);
            DPY::Immediate2dQuadRenderer::GetInstance()->FlushRender();
            renderer->EndRender();
            renderer->PresentImpl();
            D3D9::Surface* back = nullptr;
            ASSERT_FALSE(D3D9::Failed(Device()->GetBackBuffer(0, 0, 0, &back)));
            pixels.assign(back->GetPixels(), back->GetPixels() + back->GetWidth() * back->GetHeight());
            back->Release();
        });
        return pixels;
    }

    // Rows are stored from the top, kWidth pixels each: (30, 30) is element 30 * 320 + 30 = 9630.
    // The bounds check covers the index alone; an x of 320 or more would read from the next row.
    static uint32_t At(const std::vector<uint32_t>& pixels, int x, int y) { return pixels.at(y * kWidth + x); }

    // The two triangles of a quad of four vertices; null when it cannot be made.
    static D3D9::IndexBuffer* QuadIndices(D3D9::Device& device)
    {
        D3D9::IndexBuffer* indices = nullptr;
        void* data = nullptr;
        // Six 16-bit indices, 12 bytes. The caller owns the returned buffer and must release it.
        if (D3D9::Failed(device.CreateIndexBuffer(6 * 2, 0, D3D9::Format::INDEX16, D3D9::Pool::MANAGED, &indices,
                                                  nullptr)))
            return nullptr;
        if (D3D9::Failed(indices->Lock(0, 0, &data, 0))) {
            indices->Release();
            return nullptr;
        }
        // For corners in the order top left, top right, bottom left, bottom right, both triangles
        // run clockwise on screen and share the edge from 1 to 2.
        const uint16_t list[6] = {0, 1, 2, 2, 1, 3};
        std::memcpy(data, list, sizeof list);
        indices->Unlock();
        return indices;
    }

    static void Quad(D3D9::Device& device, float left, float top, float right, float bottom, float z, uint32_t colour)
    {
        // The device's pixel centres are on integers: half a pixel back.
        const ScreenVertex quad[4] = {{left - 0.5f, top - 0.5f, z, 1.0f, colour},
                                      {right - 0.5f, top - 0.5f, z, 1.0f, colour},
                                      {left - 0.5f, bottom - 0.5f, z, 1.0f, colour},
                                      {right - 0.5f, bottom - 0.5f, z, 1.0f, colour}};
        device.SetFVF(kScreenFvf);
        // Four vertices as a strip give two triangles. With left 10 and right 50 the edges lie at
        // 9.5 and 49.5, so the columns 10 to 49 are filled.
        device.DrawPrimitiveUP(D3D9::Primitive::TRIANGLESTRIP, 2, quad, sizeof(ScreenVertex));
    }

    WND::WindowHandle window = 0;
    // The driver's name as reported when the context was made; the adapter test compares it with
    // the renderer's capabilities.
    std::string glRenderer;
    DPY::Core* core = nullptr;
    DPY::D3D9Renderer* renderer = nullptr;
    DPY::Screen screen;
    // Null until a GL context is confirmed, so TearDown can tell whether there is a thread on
    // which to release things.
    std::unique_ptr<LoopThread> loop;
};

// Pixel coordinates and depth 0..1, like the 2D quads' own camera.
SPM::CameraNode ScreenCamera()
{
    SPM::CameraNode camera;
    camera.SetProjectionType(SPM::CameraNode::FlippedOrthographic);
    // The depth range is 0..1, so the z of 0.5 used by the tests lies in the middle of it.
    camera.SetNearFar(0.0f, 1.0f);
    camera.SetViewportSize(float(kWidth), float(kHeight));
    return camera;
}

// The faces of the cube of half size 1 about the centre, front (facing the
// camera at the origin, looking along +z) first and back last, each wound
// clockwise as seen from outside.
std::vector<LitVertex> CubeFaces(const SPM::V3d& centre)
{
    struct Face
    {
        SPM::V3d normal, up;
    };
    const Face faces[6] = {{{0, 0, -1}, {0, 1, 0}}, {{-1, 0, 0}, {0, 1, 0}}, {{1, 0, 0}, {0, 1, 0}},
                           {{0, 1, 0}, {0, 0, 1}},  {{0, -1, 0}, {0, 0, 1}}, {{0, 0, 1}, {0, 1, 0}}};
    std::vector<LitVertex> vertices;
    for (const Face& face : faces) {
        // Perpendicular to both up and normal, so middle plus or minus across and up gives the
        // four corners. For a centre of (0, 0, 5) the front face has its middle at z = 4 and the
        // back face at z = 6.
        const SPM::V3d across = SPM::V3d::Cross(face.up, face.normal);
        const SPM::V3d middle = centre + face.normal;
        const SPM::V3d corners[4] = {middle - across + face.up, middle + across + face.up,
                                     middle - across - face.up, middle + across - face.up};
        // Two triangles with corners of their own, so each vertex can carry its face's normal: six
        // faces make 36 vertices.
        for (const int corner : {0, 1, 2, 2, 1, 3})
            vertices.push_back(LitVertex{corners[corner], face.normal});
    }
    return vertices;
}

// Fills a new triangle-list mesh. Vertex must have exactly the layout that format describes,
// because the bytes are copied as they are. False means that the mesh or the lock could not be
// had, and nothing is left locked then.
template <class Vertex>
bool FillMesh(DPY::Mesh& mesh, uint32_t format, const std::vector<Vertex>& vertices)
{
    // Write-only, not dynamic.
    if (!mesh.Construct(DPY::PrimitiveType::eTriangleList, uint32_t(vertices.size()), 0x8, format))
        return false;
    void* const bits = mesh.GetVertexBuffer()->LockAll(0);
    if (!bits)
        return false;
    std::memcpy(bits, vertices.data(), vertices.size() * sizeof(Vertex));
    mesh.GetVertexBuffer()->Unlock();
    return true;
}

// Rendering a 2D quad merely queues it, and the states in force at the flush are the ones it is
// drawn with. Tests therefore call this while their state-change objects are still alive and the
// intended target is still set.
void Flush2dQuads()
{
    DPY::Immediate2dQuadRenderer::GetInstance()->FlushRender();
}

std::string Hex(uint32_t value)
{
    char text[16];
    // Two characters of prefix, eight digits and the terminator take 11 of the 16 bytes.
    std::snprintf(text, sizeof text, "0x%08X", value);
    return text;
}

::testing::AssertionResult Near(uint32_t actual, uint32_t expected, int tolerance = 2)
{
    // Compares byte by byte, alpha included, so a difference in one channel cannot be hidden by
    // another. 0x7F against 0x80 passes, 0x7C against 0x80 does not. Callers that do not care
    // about alpha mask it out or force it on both sides.
    for (int shift = 0; shift < 32; shift += 8) {
        const int a = int((actual >> shift) & 0xFF), e = int((expected >> shift) & 0xFF);
        if (std::abs(a - e) > tolerance)
            return ::testing::AssertionFailure() << Hex(actual) << " is not " << Hex(expected);
    }
    return ::testing::AssertionSuccess();
}

} // namespace

TEST_F(GlSceneTest, TheAdapterIsTheDriversWithFixedFunctionOnly)
{
    const DPY::HardwareCapabilities& caps = renderer->GetHardwareCapabilities();
    // Ties two sources together: the name in the window layer's report, cut out in SetUp, and the
    // description the renderer gives of its adapter.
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
    const auto pixels = DisplayFrame(0xFF336699u, [](DPY::AbstractDriver&) {});
    // Opposite corners, the first and the last pixel of the buffer, so a clear that covers just a
    // part of the frame shows up.
    EXPECT_TRUE(Near(At(pixels, 0, 0), 0xFF336699u));
    EXPECT_TRUE(Near(At(pixels, kWidth - 1, kHeight - 1), 0xFF336699u));
    // The screenshot between frames keeps the last frame.
    TST::TempDir folder;
    const std::string path = folder.Join("shot.png");
    // Runs on the loop thread because reading the picture needs the GL context.
    loop->Run([&] { EXPECT_TRUE(renderer->SaveScreenshot(path)); });
    png_image image;
    std::memset(&image, 0, sizeof image);
    // The simplified libpng API wants the structure zeroed and its version set before the first
    // call.
    image.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_file(&image, path.c_str()));
    image.format = PNG_FORMAT_BGRA;
    // Sized after the format is chosen, since the macro works from it: 320 x 240 x 4 = 307200
    // bytes.
    std::vector<uint8_t> bytes(PNG_IMAGE_SIZE(image));
    ASSERT_TRUE(png_image_finish_read(&image, nullptr, bytes.data(), 0, nullptr));
    EXPECT_EQ(image.width, uint32_t(kWidth));
    uint32_t corner = 0;
    // The file's bytes come as B, G, R, A: 99 66 33 FF, which a little-endian machine loads as
    // 0xFF336699, the same packing as the clear colour.
    std::memcpy(&corner, bytes.data(), 4);
    EXPECT_TRUE(Near(corner, 0xFF336699u));
}

TEST_F(GlSceneTest, CullingDropsTheFaceTheDeviceCallsCounterClockwise)
{
    // Clockwise on screen (y down): kept by the default CCW culling.
    const ScreenVertex clockwise[3] = {{20, 20, 0.5f, 1, 0xFFFF0000u}, {80, 20, 0.5f, 1, 0xFFFF0000u},
                                       {20, 80, 0.5f, 1, 0xFFFF0000u}};
    // Goes down first and then right, which is counter-clockwise with y pointing down; the red
    // triangle goes right first.
    const ScreenVertex counter[3] = {{120, 20, 0.5f, 1, 0xFF00FF00u}, {120, 80, 0.5f, 1, 0xFF00FF00u},
                                     {180, 20, 0.5f, 1, 0xFF00FF00u}};
    const auto pixels = Frame(0xFF000000u, [&](D3D9::Device& device) {
        // Replaces the culling mode NONE that Frame has just set.
        device.SetRenderState(D3D9::RenderState::CULLMODE, D3D9::Cull::CCW);
        device.SetFVF(kScreenFvf);
        device.DrawPrimitiveUP(4, 1, clockwise, sizeof(ScreenVertex));
        device.DrawPrimitiveUP(4, 1, counter, sizeof(ScreenVertex));
    });
    EXPECT_TRUE(Near(At(pixels, 30, 30), 0xFFFF0000u));
    // Black is the clear colour here, so the green triangle was dropped and not merely drawn
    // elsewhere.
    EXPECT_TRUE(Near(At(pixels, 130, 30), 0xFF000000u));
}

// Each draw sends only what changed since the one before: a state changed
// for one draw holds for the next until changed back, and a frame after a
// present starts from what the records say.
TEST_F(GlSceneTest, StatesChangedBetweenDrawsHoldUntilChangedAgain)
{
    // A 40 x 40 square with its top left pixel at (left, top). The checks sample 20 pixels into
    // it, away from its edges.
    const auto quad = [](D3D9::Device& device, float left, float top, uint32_t colour) {
        const float l = left - 0.5f, t = top - 0.5f, r = l + 40, b = t + 40;
        const ScreenVertex strip[4] = {{l, t, 0.5f, 1, colour}, {r, t, 0.5f, 1, colour},
                                       {l, b, 0.5f, 1, colour}, {r, b, 0.5f, 1, colour}};
        device.SetFVF(kScreenFvf);
        device.DrawPrimitiveUP(D3D9::Primitive::TRIANGLESTRIP, 2, strip, sizeof(ScreenVertex));
    };
    namespace RS = D3D9::RenderState;
    namespace TS = D3D9::TextureStage;
    const auto first = Frame(0xFF000000u, [&](D3D9::Device& device) {
        // The vertex alpha, not the (white) texel's.
        device.SetTextureStageState(0, TS::ALPHAARG1, D3D9::TextureArg::DIFFUSE);
        quad(device, 10, 10, 0xFFFF0000u);
        device.SetRenderState(RS::ALPHABLENDENABLE, 1);
        device.SetRenderState(RS::SRCBLEND, D3D9::BlendFactor::SRCALPHA);
        device.SetRenderState(RS::DESTBLEND, D3D9::BlendFactor::INVSRCALPHA);
        // Alpha 0x80 is about one half: white over black gives 0x80 per channel. The same vertices
        // drawn after blending is switched off must come out fully white.
        quad(device, 60, 10, 0x80FFFFFFu);
        device.SetRenderState(RS::ALPHABLENDENABLE, 0);
        quad(device, 110, 10, 0x80FFFFFFu);
        // A texture for one draw, then none: the next draw samples nothing.
        D3D9::Texture* blue = nullptr;
        ASSERT_FALSE(D3D9::Failed(device.CreateTexture(1, 1, 1, 0, D3D9::Format::A8R8G8B8, D3D9::Pool::MANAGED,
                                                       &blue, nullptr)));
        D3D9::LockedRect locked;
        ASSERT_FALSE(D3D9::Failed(blue->LockRect(0, &locked, nullptr, 0)));
        *static_cast<uint32_t*>(locked.pBits) = 0xFF0000FFu;
        blue->UnlockRect(0);
        device.SetTexture(0, blue);
        const float l = 9.5f, t = 59.5f, r = 49.5f, b = 99.5f;
        const TexturedVertex textured[4] = {{l, t, 0.5f, 1, 0xFFFFFFFFu, 0, 0}, {r, t, 0.5f, 1, 0xFFFFFFFFu, 1, 0},
                                            {l, b, 0.5f, 1, 0xFFFFFFFFu, 0, 1}, {r, b, 0.5f, 1, 0xFFFFFFFFu, 1, 1}};
        device.SetFVF(kTexturedFvf);
        device.DrawPrimitiveUP(D3D9::Primitive::TRIANGLESTRIP, 2, textured, sizeof(TexturedVertex));
        // Unbound before the release, so the device no longer refers to the texture and the next
        // quad is drawn without one.
        device.SetTexture(0, nullptr);
        blue->Release();
        quad(device, 60, 60, 0xFFFF0000u);
        // Without a texture the texel is white: added to the colour, white.
        device.SetTextureStageState(0, TS::COLOROP, 7);
        device.SetTextureStageState(0, TS::COLORARG2, D3D9::TextureArg::DIFFUSE);
        // White plus 0x40 in red saturates at 0xFF, so the square is white whatever the vertex
        // colour. A modulate left in force would have shown 0x400000.
        quad(device, 110, 60, 0xFF400000u);
        // The factor, selected, whatever the colour.
        device.SetRenderState(RS::TEXTUREFACTOR, 0xFF00FFFFu);
        device.SetTextureStageState(0, TS::COLOROP, D3D9::TextureOp::SELECTARG1);
        device.SetTextureStageState(0, TS::COLORARG1, D3D9::TextureArg::TFACTOR);
        // Drawn in red but expected in cyan, so the colour can have come from the factor alone.
        quad(device, 160, 60, 0xFFFF0000u);
        device.SetTextureStageState(0, TS::COLOROP, D3D9::TextureOp::MODULATE);
        device.SetTextureStageState(0, TS::COLORARG1, D3D9::TextureArg::TEXTURE);
        device.SetTextureStageState(0, TS::COLORARG2, D3D9::TextureArg::CURRENT);
        // With modulate and its usual arguments back in place, the white texel times green gives
        // plain green again.
        quad(device, 210, 60, 0xFF00FF00u);
        // Left on for the next frame.
        device.SetRenderState(RS::ALPHABLENDENABLE, 1);
    });
    EXPECT_TRUE(Near(At(first, 30, 30), 0xFFFF0000u)) << Hex(At(first, 30, 30));
    // Alpha is masked out in these checks because blending changes the stored alpha as well, and
    // it is the colour that matters.
    EXPECT_TRUE(Near(At(first, 80, 30) & 0x00FFFFFFu, 0x00808080u)) << Hex(At(first, 80, 30));
    EXPECT_TRUE(Near(At(first, 130, 30) & 0x00FFFFFFu, 0x00FFFFFFu)) << Hex(At(first, 130, 30));
    EXPECT_TRUE(Near(At(first, 30, 80) & 0x00FFFFFFu, 0x000000FFu)) << Hex(At(first, 30, 80));
    EXPECT_TRUE(Near(At(first, 80, 80) & 0x00FFFFFFu, 0x00FF0000u)) << Hex(At(first, 80, 80));
    EXPECT_TRUE(Near(At(first, 130, 80) & 0x00FFFFFFu, 0x00FFFFFFu)) << Hex(At(first, 130, 80));
    EXPECT_TRUE(Near(At(first, 180, 80) & 0x00FFFFFFu, 0x0000FFFFu)) << Hex(At(first, 180, 80));
    EXPECT_TRUE(Near(At(first, 230, 80) & 0x00FFFFFFu, 0x0000FF00u)) << Hex(At(first, 230, 80));

    const auto second = Frame(0xFF000000u, [&](D3D9::Device& device) {
        // No blend state is set in this frame before this quad: grey proves that the enable flag
        // and both factors lasted through the end, the present and the new begin.
        quad(device, 10, 10, 0x80FFFFFFu);
        device.SetRenderState(RS::ALPHABLENDENABLE, 0);
        quad(device, 60, 10, 0x80FFFFFFu);
    });
    EXPECT_TRUE(Near(At(second, 30, 30) & 0x00FFFFFFu, 0x00808080u)) << Hex(At(second, 30, 30));
    EXPECT_TRUE(Near(At(second, 80, 30) & 0x00FFFFFFu, 0x00FFFFFFu)) << Hex(At(second, 80, 30));
}

// Lit draws, a plain material and vertex colours in turn: the colours take
// the material's ambient and diffuse while they are drawn (GL leaves the
// material undefined after them), and the material in force must come back
// whole for the next draw without them, lit or unlit between.
// What a draw sends GL against what GL holds, counted through the device's
// call record: a value set again, or set and put back between two draws,
// costs no call; a new one costs one; the present keeps what GL holds, and
// a reset of the device has everything sent again.
TEST_F(GlSceneTest, AStateReachesGlOnceForEachNewValueAndAgainAfterAReset)
{
    namespace RS = D3D9::RenderState;
    D3D9::SetCallRecording(true);
    const auto sentWhileDrawing = [&](const std::function<void(D3D9::Device&, std::vector<int>&)>& draw) {
        std::vector<int> counts;
        Frame(0xFF000000u, [&](D3D9::Device& device) {
            // Cleared inside the callback, after Begin and the frame's clear, so the counts cover
            // the test's own draws. They add up from here and are not reset from one draw to the
            // next.
            D3D9::ClearCallLog();
            draw(device, counts);
        });
        return counts;
    };
    const auto depthFuncs = [] { return D3D9::CountCalls("glDepthFunc"); };
    const auto first = sentWhileDrawing([&](D3D9::Device& device, std::vector<int>& counts) {
        device.SetRenderState(RS::ZFUNC, D3D9::Compare::LESS);
        Quad(device, 10, 10, 50, 50, 0.5f, 0xFFFF0000u);
        counts.push_back(depthFuncs());
        // GREATER is replaced by LESS before anything is drawn. States go out at the draw and LESS
        // is what GL already has, so the count stays at 1.
        device.SetRenderState(RS::ZFUNC, D3D9::Compare::GREATER);
        device.SetRenderState(RS::ZFUNC, D3D9::Compare::LESS);
        device.SetRenderState(RS::ZFUNC, D3D9::Compare::LESS);
        Quad(device, 60, 10, 100, 50, 0.5f, 0xFFFF0000u);
        counts.push_back(depthFuncs());
        device.SetRenderState(RS::ZFUNC, D3D9::Compare::GREATER);
        // GREATER fails against the cleared depth, so this square may stay invisible. That does
        // not matter, as calls are counted here and not pixels.
        Quad(device, 110, 10, 150, 50, 0.5f, 0xFFFF0000u);
        counts.push_back(depthFuncs());
        // Another state changed: that one is sent, the depth test is not.
        device.SetRenderState(RS::ZWRITEENABLE, 0);
        Quad(device, 160, 10, 200, 50, 0.5f, 0xFFFF0000u);
        counts.push_back(depthFuncs());
        counts.push_back(D3D9::CountCalls("glDepthMask"));
        counts.push_back(D3D9::CountCalls("glDrawArrays"));
    });
    // In order: the depth function after each of the four draws (1, 1, 2, 2), one depth mask call
    // and four draw calls.
    EXPECT_EQ(first, (std::vector<int>{1, 1, 2, 2, 1, 4}));
    const auto afterPresent = sentWhileDrawing([&](D3D9::Device& device, std::vector<int>& counts) {
        device.SetRenderState(RS::ZFUNC, D3D9::Compare::GREATER);
        Quad(device, 10, 10, 50, 50, 0.5f, 0xFFFF0000u);
        counts.push_back(depthFuncs());
    });
    // GREATER was the last value sent in the previous frame, so setting it again after the present
    // costs nothing.
    EXPECT_EQ(afterPresent, (std::vector<int>{0}));
    // As after a lost device: its objects let go, the reset, they come back.
    ASSERT_TRUE(renderer->GetDeviceHandler().ResetDevice());
    const auto afterReset = sentWhileDrawing([&](D3D9::Device& device, std::vector<int>& counts) {
        device.SetRenderState(RS::ZFUNC, D3D9::Compare::GREATER);
        Quad(device, 10, 10, 50, 50, 0.5f, 0xFFFF0000u);
        counts.push_back(depthFuncs());
    });
    // The same value and the same draw as before, yet now it is sent: the reset made the device
    // forget what GL holds.
    EXPECT_EQ(afterReset, (std::vector<int>{1}));
    // Recording is a static switch, not part of the device, so it is turned off for the tests that
    // follow.
    D3D9::SetCallRecording(false);
}

// A back buffer of the window's size is drawn into the window itself: the
// present copies nothing, and the picture read back is the one drawn, the
// right way up. A window of another size takes the copy, stretched.
TEST_F(GlSceneTest, AFrameOfTheWindowsSizeIsDrawnIntoItAndOneOfAnotherSizeIsCopied)
{
    // Corners on pixel centres: which rows an edge takes is the fill rule's.
    const auto onCentres = [](D3D9::Device& device, float left, float top, float right, float bottom,
                              uint32_t colour) {
        const ScreenVertex quad[4] = {{left, top, 0.5f, 1.0f, colour},
                                      {right, top, 0.5f, 1.0f, colour},
                                      {left, bottom, 0.5f, 1.0f, colour},
                                      {right, bottom, 0.5f, 1.0f, colour}};
        device.SetFVF(kScreenFvf);
        device.DrawPrimitiveUP(D3D9::Primitive::TRIANGLESTRIP, 2, quad, sizeof(ScreenVertex));
    };
    D3D9::SetCallRecording(true);
    const auto frame = [&] {
        // Cleared before the whole frame, unlike in the test of single states, because the copy to
        // look for happens in the present.
        D3D9::ClearCallLog();
        auto pixels = Frame(0xFF0000FFu, [&](D3D9::Device& device) {
            onCentres(device, 10, 20, 50, 60, 0xFF00FF00u);
            // Reaches down to y = 240, so the last row, 239, must be red. A picture read upside
            // down would fail on these two squares, which lie at different heights.
            onCentres(device, 100, 200, 140, 240, 0xFFFF0000u);
        });
        return std::make_pair(D3D9::CountCalls("glBlitFramebuffer"), pixels);
    };
    const auto [blits, pixels] = frame();
    EXPECT_EQ(blits, 0);
    // Each edge where the device puts it: the top and left rows in, the
    // bottom and right ones out.
    const std::vector<std::pair<std::pair<int, int>, uint32_t>> expected = {
        {{10, 20}, 0xFF00FF00u}, {{49, 59}, 0xFF00FF00u}, {{10, 19}, 0xFF0000FFu}, {{9, 20}, 0xFF0000FFu},
        {{50, 40}, 0xFF0000FFu}, {{30, 60}, 0xFF0000FFu}, {{100, 239}, 0xFFFF0000u}, {{120, 199}, 0xFF0000FFu}};
    for (const auto& [at, colour] : expected)
        EXPECT_TRUE(Near(At(pixels, at.first, at.second), colour)) << at.first << ", " << at.second;
    // Doubles the window and leaves the back buffer at 320 x 240, so the same positions and
    // colours are expected from the second read-back.
    WND::SetClientSize(window, kWidth * 2, kHeight * 2);
    const auto [stretchedBlits, copied] = frame();
    EXPECT_EQ(stretchedBlits, 1);
    for (const auto& [at, colour] : expected)
        EXPECT_TRUE(Near(At(copied, at.first, at.second), colour)) << at.first << ", " << at.second;
    D3D9::SetCallRecording(false);
}

TEST_F(GlSceneTest, AMaterialHoldsAfterVertexColoursTookItsPlace)
{
    struct Plain
    {
        float x, y, z, nx, ny, nz;
    };
    struct Coloured
    {
        float x, y, z, nx, ny, nz;
        uint32_t colour;
    };
    namespace RS = D3D9::RenderState;
    // Identity transforms: positions are where they land, x and y -1..1 and
    // depth 0..1; the normal faces the viewer, the light shines along +z.
    const auto square = [](float left, float top) {
        // Turns pixels into clip positions. For left = 10 it gives 10 / 160 - 1 = -0.9375, and the
        // width of 40 pixels adds 0.25; y is flipped because it points up in clip space.
        const float l = left / (kWidth / 2.0f) - 1.0f, t = 1.0f - top / (kHeight / 2.0f);
        const float r = l + 40.0f / (kWidth / 2.0f), b = t - 40.0f / (kHeight / 2.0f);
        return std::vector<std::pair<float, float>>{{l, t}, {r, t}, {l, b}, {l, b}, {r, t}, {r, b}};
    };
    const auto plain = [&](D3D9::Device& device, float left, float top) {
        std::vector<Plain> vertices;
        for (const auto& [x, y] : square(left, top))
            vertices.push_back({x, y, 0.5f, 0, 0, -1});
        device.SetFVF(D3D9::Fvf::XYZ | D3D9::Fvf::NORMAL);
        device.DrawPrimitiveUP(D3D9::Primitive::TRIANGLELIST, 2, vertices.data(), sizeof(Plain));
    };
    const auto coloured = [&](D3D9::Device& device, float left, float top, uint32_t colour) {
        std::vector<Coloured> vertices;
        for (const auto& [x, y] : square(left, top))
            vertices.push_back({x, y, 0.5f, 0, 0, -1, colour});
        device.SetFVF(D3D9::Fvf::XYZ | D3D9::Fvf::NORMAL | D3D9::Fvf::DIFFUSE);
        device.DrawPrimitiveUP(D3D9::Primitive::TRIANGLELIST, 2, vertices.data(), sizeof(Coloured));
    };
    const auto pixels = Frame(0xFF000000u, [&](D3D9::Device& device) {
        const D3D9::Matrix identity = D3D9::Matrix::Identity();
        for (const uint32_t transform : {D3D9::Transform::WORLD, D3D9::Transform::VIEW, D3D9::Transform::PROJECTION})
            device.SetTransform(transform, &identity);
        // The normal (0, 0, -1) is directly opposed to the light's direction, so the white light
        // gives the full diffuse colour. With the ambient at 0 a lit square shows exactly its
        // material or its vertex colour.
        D3D9::Light light;
        light.Diffuse = {1, 1, 1, 1};
        light.Direction = {0, 0, 1};
        device.SetLight(0, &light);
        device.LightEnable(0, true);
        D3D9::Material red;
        red.Diffuse = {1, 0, 0, 1};
        device.SetMaterial(&red);
        device.SetRenderState(RS::AMBIENT, 0);
        device.SetRenderState(RS::LIGHTING, 1);
        plain(device, 10, 10);
        coloured(device, 60, 10, 0xFF00FF00u);
        // A material changed while colours are drawn shows at the next plain draw.
        D3D9::Material blue;
        blue.Diffuse = {0, 0, 1, 1};
        // The yellow square comes between this change and the next plain draw, which must be blue:
        // neither the old red nor the yellow of the vertices.
        device.SetMaterial(&blue);
        coloured(device, 110, 10, 0xFFFFFF00u);
        plain(device, 160, 10);
        coloured(device, 210, 10, 0xFF00FF00u);
        // Unlit, the colours go into the material all the same.
        device.SetRenderState(RS::LIGHTING, 0);
        coloured(device, 10, 60, 0xFFFFFF00u);
        device.SetRenderState(RS::LIGHTING, 1);
        // Set after an unlit draw with vertex colours, so the plain square that follows has to
        // show red and not the yellow left by that draw.
        device.SetMaterial(&red);
        plain(device, 60, 60);
        device.SetRenderState(RS::LIGHTING, 0);
    });
    const struct
    {
        int x, y;
        uint32_t colour;
    } expected[] = {{30, 30, 0xFFFF0000u}, {80, 30, 0xFF00FF00u}, {130, 30, 0xFFFFFF00u}, {180, 30, 0xFF0000FFu},
                    {230, 30, 0xFF00FF00u}, {30, 80, 0xFFFFFF00u}, {80, 80, 0xFFFF0000u}};
    // The points are the middles of the squares, 20 pixels in from the corner. Alpha is forced on,
    // which leaves the colour to be compared.
    for (const auto& e : expected)
        EXPECT_TRUE(Near(At(pixels, e.x, e.y) | 0xFF000000u, e.colour)) << e.x << "," << e.y;
}

TEST_F(GlSceneTest, ATextureDrawsItsTexelsInTheirByteOrder)
{
    // A 2 x 2 checker sampled at its texel centres.
    uint32_t checker[4] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFFFFu};
    const auto pixels = Frame(0xFF000000u, [&](D3D9::Device& device) {
        D3D9::Texture* plain = nullptr;
        ASSERT_FALSE(D3D9::Failed(device.CreateTexture(2, 2, 1, 0, D3D9::Format::A8R8G8B8, D3D9::Pool::MANAGED,
                                                       &plain, nullptr)));
        D3D9::LockedRect locked;
        ASSERT_FALSE(D3D9::Failed(plain->LockRect(0, &locked, nullptr, 0)));
        // Copied row by row because Pitch may be larger than the 8 bytes of a row.
        for (int row = 0; row < 2; ++row)
            std::memcpy(static_cast<uint8_t*>(locked.pBits) + row * locked.Pitch, checker + row * 2, 8);
        plain->UnlockRect(0);
        device.SetFVF(kTexturedFvf);
        device.SetTexture(0, plain);
        // Covers the columns 0 to 99 and the rows 100 to 199. The pixel (10, 110) has u and v of
        // (10 + 0.5) / 100 = 0.105, well inside the first texel; the other three points lie in the
        // other corners in the same way.
        const float l = -0.5f, t = 99.5f, r = 99.5f, b = 199.5f;
        const TexturedVertex quad[4] = {{l, t, 0.5f, 1, 0xFFFFFFFFu, 0, 0}, {r, t, 0.5f, 1, 0xFFFFFFFFu, 1, 0},
                                        {l, b, 0.5f, 1, 0xFFFFFFFFu, 0, 1}, {r, b, 0.5f, 1, 0xFFFFFFFFu, 1, 1}};
        device.DrawPrimitiveUP(D3D9::Primitive::TRIANGLESTRIP, 2, quad, sizeof(TexturedVertex));
        device.SetTexture(0, nullptr);
        plain->Release();
    });
    EXPECT_TRUE(Near(At(pixels, 10, 110), 0xFFFF0000u));
    EXPECT_TRUE(Near(At(pixels, 90, 110), 0xFF00FF00u));
    EXPECT_TRUE(Near(At(pixels, 10, 190), 0xFF0000FFu));
    EXPECT_TRUE(Near(At(pixels, 90, 190), 0xFFFFFFFFu));
}

TEST_F(GlSceneTest, TheBaseVertexMovesIndexedDraws)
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
        D3D9::IndexBuffer* const indices = QuadIndices(device);
        ASSERT_NE(indices, nullptr);
        device.SetFVF(kScreenFvf);
        device.SetStreamSource(0, vertices, 0, sizeof(ScreenVertex));
        device.SetIndices(indices);
        // The arguments are triangle list, base vertex 4, lowest index 0, 4 vertices, first index
        // 0 and 2 triangles. The indices 0 to 3 thus fetch vertices 4 to 7, the green quad.
        device.DrawIndexedPrimitive(4, 4, 0, 4, 0, 2);
        device.SetStreamSource(0, nullptr, 0, 0);
        device.SetIndices(nullptr);
        vertices->Release();
        indices->Release();
    });
    // Black where the red quad would be: the base vertex replaces the first quad and does not draw
    // both.
    EXPECT_TRUE(Near(At(pixels, 30, 30), 0xFF000000u));
    EXPECT_TRUE(Near(At(pixels, 80, 30), 0xFF00FF00u));
}

TEST_F(GlSceneTest, CallsFromTheWindowThreadOnlyChangeTheRecords)
{
    const auto drawn = Frame(0xFF00FF00u, [](D3D9::Device&) {});
    ASSERT_TRUE(Near(At(drawn, 5, 5), 0xFF00FF00u));
    // The test's own thread is the window thread: it holds no context.
    D3D9::Device& device = *Device();
    // The call succeeds, yet the red must not show up in the picture read at the end.
    EXPECT_EQ(device.Clear(0, nullptr, D3D9::Clear::TARGET, 0xFFFF0000u, 1.0f, 0), D3D9::Result::OK);
    EXPECT_EQ(device.Present(nullptr, nullptr, nullptr, nullptr), D3D9::Result::OK);
    // The renderer's own present returns false on this thread, although the device call before it
    // returned OK.
    EXPECT_FALSE(renderer->PresentImpl());
    // The frame itself still holds what the loop thread drew.
    std::vector<uint32_t> kept;
    loop->Run([&] {
        D3D9::Surface* back = nullptr;
        ASSERT_FALSE(D3D9::Failed(Device()->GetBackBuffer(0, 0, 0, &back)));
        // Read on the loop thread, which has the context. Green here means that neither the clear
        // nor the presents above touched the frame.
        kept.assign(back->GetPixels(), back->GetPixels() + back->GetWidth() * back->GetHeight());
        back->Release();
    });
    EXPECT_TRUE(Near(At(kept, 5, 5), 0xFF00FF00u));
}

TEST_F(GlSceneTest, TheHardwareFontsTextIsOpaqueBlackInsideItsRectangle)
{
    std::unique_ptr<DPY::HardwareFont> made;
    // Made on the loop thread, since the font's glyphs need the device; the last line of the test
    // releases it there for the same reason.
    loop->Run([&] { made.reset(renderer->CreateHardwareFont("Arial")); });
    auto* const font = dynamic_cast<DPY::D3D9HardwareFont*>(made.get());
    ASSERT_NE(font, nullptr);
    ASSERT_NE(font->GetDeviceFont(), nullptr);
    ASSERT_TRUE(font->GetDeviceFont()->HasGlyphs());
    const auto pixels = DisplayFrame(0xFFFFFFFFu, [&](DPY::AbstractDriver&) { font->DrawText(20.0f, 30.0f, "Hill"); });
    // The device font keeps a record of its draws. Exactly one is expected, so the rectangle taken
    // from entry 0 belongs to this text.
    ASSERT_EQ(font->GetDeviceFont()->GetDraws().size(), 1u);
    const D3D9::Rect rect = font->GetDeviceFont()->GetDraws()[0].rect;
    // Inside: white, solid black stems and grey smoothed edges; outside: white.
    int black = 0, coloured = 0, outside = 0;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const uint32_t pixel = At(pixels, x, y);
            // The rectangle is half open: left and top belong to it, right and bottom do not.
            const bool inside = x >= rect.left && x < rect.right && y >= rect.top && y < rect.bottom;
            // The blue channel serves as the grey level. A pixel whose red or green is more than 2
            // away from it counts as coloured, which colour-fringed smoothing would produce.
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
    // A lower bound and not an exact count, because the number of solid pixels depends on the
    // glyph shapes.
    EXPECT_GE(black, 20);
    loop->Run([&] { made.reset(); });
}

TEST_F(GlSceneTest, AnUnlitMeshTriangleShowsItsVertexColour)
{
    SPM::CameraNode camera = ScreenCamera();
    const auto pixels = DisplayFrame(0xFF000000u, [&](DPY::AbstractDriver& driver) {
        // Lives inside the drawing callback, so its buffers are made and released on the loop
        // thread.
        DPY::Mesh mesh;
        const std::vector<ColouredVertex> triangle = {
            {20, 20, 0.5f, 0xFFFF0000u}, {120, 20, 0.5f, 0xFFFF0000u}, {20, 120, 0.5f, 0xFFFF0000u}};
        ASSERT_TRUE(FillMesh(mesh, D3D9::Fvf::XYZ | D3D9::Fvf::DIFFUSE, triangle));
        driver.SetCamera(&camera);
        driver.SetWorldTransform(SPM::Mtx4x3::Identity());
        DPY::FixedFunctionStages::ApplyUntextured(driver);
        DPY::Mesh::Render(mesh, nullptr, nullptr, mesh.GetPrimitiveCount(), 0, 0);
        // The camera is a local of the test, so the driver is switched back before it goes away.
        driver.UseDefaultCamera();
    });
    // The long edge is the line x + y = 140: (40, 40) and (21, 110) add up to 80 and 131 and lie
    // inside, (100, 100) adds up to 200 and lies beyond it.
    EXPECT_TRUE(Near(At(pixels, 40, 40), 0xFFFF0000u));
    EXPECT_TRUE(Near(At(pixels, 21, 110), 0xFFFF0000u));
    // Beyond the long edge, and outside it.
    EXPECT_TRUE(Near(At(pixels, 100, 100), 0xFF000000u));
    EXPECT_TRUE(Near(At(pixels, 10, 40), 0xFF000000u));
}

TEST_F(GlSceneTest, QuadsTakeTheirTexturesFromTheHandlerAndTheCompressor)
{
    DPY::TextureHandler& handler = renderer->GetTextureHandler();
    handler.AddSearchPath(std::string(LUMEN_TEST_DATA_DIR));
    DPY::AbstractTexture* picture = nullptr;
    std::unique_ptr<DPY::AbstractTexture> packed;
    loop->Run([&] {
        picture = handler.RequestTexture({}, "orange", true);
        // An opaque image compressed to DXT1 by the handler's compressor.
        packed.reset(core->CreateEmptyTexture("packed", DPY::eTextureType_2D));
        DPY::Image image;
        ASSERT_TRUE(image.Construct(8, 8, DPY::TextureFormat::A8R8G8B8));
        image.Fill(0xFF20A040u);
        ASSERT_TRUE(packed->LoadFromImage(image));
        // Changes the texture in place; the DXT1 format checked below is the proof that it was
        // really compressed.
        handler.GetTextureCompressor().CompressIfPossible(packed.get());
    });
    ASSERT_NE(picture, nullptr);
    ASSERT_TRUE(picture->IsLoaded());
    EXPECT_EQ(packed->GetFormat(), uint32_t(DPY::TextureFormat::DXT1));
    const auto pixels = DisplayFrame(0xFF000000u, [&](DPY::AbstractDriver&) {
        DPY::Immediate2dQuad quad(picture);
        quad.SetPosition(100, 100, 200, 200);
        quad.Render();
        DPY::Immediate2dQuad compressed(packed.get());
        compressed.SetPosition(220, 100, 300, 200);
        compressed.Render();
    });
    // The first, a middle and the last row, each with the pixels on both sides of the left and
    // right edges, so a picture off by one pixel or half a pixel is noticed.
    for (const int y : {100, 150, 199}) {
        SCOPED_TRACE(y);
        EXPECT_TRUE(Near(At(pixels, 99, y), 0xFF000000u));
        EXPECT_TRUE(Near(At(pixels, 100, y), 0xFFE06020u));
        EXPECT_TRUE(Near(At(pixels, 199, y), 0xFFE06020u));
        EXPECT_TRUE(Near(At(pixels, 200, y), 0xFF000000u));
    }
    EXPECT_TRUE(Near(At(pixels, 150, 99), 0xFF000000u));
    EXPECT_TRUE(Near(At(pixels, 150, 200), 0xFF000000u));
    // DXT1 keeps its end colours in 5, 6 and 5 bits, so the 8-bit values do not come back exactly:
    // 0x20 becomes 33 when rounded to 5 bits and widened again. Hence the tolerance of 8.
    EXPECT_TRUE(Near(At(pixels, 260, 150), 0xFF20A040u, 8));
    // The test owns the packed texture and frees it on the loop thread. The picture came from the
    // handler and is not deleted here.
    loop->Run([&] { packed.reset(); });
}

TEST_F(GlSceneTest, QuadDepthAndBlendingFollowTheStateChanges)
{
    // Returns a callback for DisplayFrame. The flag is captured by value because the inner lambda
    // outlives this call.
    const auto overlapping = [](bool depthTest) {
        return [depthTest](DPY::AbstractDriver&) {
            DPY::Helper::DepthTestStackChange depth(depthTest);
            DPY::Immediate2dQuad nearer;
            nearer.SetPosition(10, 10, 60, 60);
            nearer.SetDepth(0.2f);
            nearer.SetColour(0xFF00FF00u);
            nearer.Render();
            DPY::Immediate2dQuad farther;
            farther.SetPosition(10, 10, 60, 60);
            farther.SetDepth(0.8f);
            farther.SetColour(0xFF0000FFu);
            farther.Render();
            // Must come before the depth object leaves its scope. The flush in DisplayFrame would
            // draw the quads after the depth setting had been put back.
            Flush2dQuads();
        };
    };
    // The nearer green quad drawn first hides the farther blue one; without
    // the depth test the later one wins.
    EXPECT_TRUE(Near(At(DisplayFrame(0xFF000000u, overlapping(true)), 30, 30), 0xFF00FF00u));
    EXPECT_TRUE(Near(At(DisplayFrame(0xFF000000u, overlapping(false)), 30, 30), 0xFF0000FFu));

    // A quad blended over black, after a draw tinted by a texture factor or not.
    const auto blended = [&](uint32_t colour, uint32_t tintBefore) {
        return At(DisplayFrame(0xFF000000u, [&](DPY::AbstractDriver& driver) {
                      DPY::Helper::BlendingStackChange blending(DPY::Blend::BLEND_SRC_ALPHA,
                                                                DPY::Blend::BLEND_INV_SRC_ALPHA);
                      // A tint of 0 stands for no earlier textured setup, so the first use below
                      // runs without one.
                      if (tintBefore)
                          DPY::FixedFunctionStages::ApplyTextured(driver, nullptr, tintBefore);
                      DPY::Immediate2dQuad quad;
                      quad.SetPosition(0, 0, 50, 50);
                      quad.SetColour(colour);
                      quad.Render();
                      Flush2dQuads();
                  }),
                  20, 20);
    };
    const uint32_t half = blended(0x80FFFFFFu, 0);
    EXPECT_TRUE(Near(half & 0x00FFFFFFu, 0x00808080u)) << Hex(half);
    // An untextured quad takes colour and alpha from its vertices alone: the
    // factor a see-through body left behind does not thin a panel after it.
    const uint32_t opaque = blended(0xFFFF0000u, 0x80FFFFFFu);
    EXPECT_TRUE(Near(opaque, 0xFFFF0000u)) << Hex(opaque);
}

TEST_F(GlSceneTest, ALitCubeShowsItsFrontFaceInTheLightsColourAndCullsTheOthers)
{
    SPM::CameraNode camera;
    camera.SetNearFar(1.0f, 100.0f);
    // With the fixed aspect off, the viewport size set on the next line can take effect on the
    // projection.
    camera.SetFixedAspect(false);
    camera.SetViewportSize(float(kWidth), float(kHeight));
    std::unique_ptr<DPY::AbstractLight> light;
    loop->Run([&] { light.reset(renderer->CreateLight()); });
    light->SetColour(1.0f, 0.5f, 0.0f, 1.0f);
    light->SetDirection(SPM::V3d(0.0f, 0.0f, 1.0f));
    // Without the depth test the back face, drawn last and unlit, would
    // cover the front one unless it is culled.
    const auto cube = [&](uint32_t culling) {
        // The culling mode is copied into the callback, which outlives this call; the camera and
        // the light are locals of the test and can be captured by reference.
        return [&, culling](DPY::AbstractDriver& driver) {
            DPY::Mesh mesh;
            ASSERT_TRUE(FillMesh(mesh, D3D9::Fvf::XYZ | D3D9::Fvf::NORMAL, CubeFaces(SPM::V3d(0, 0, 5))));
            driver.SetCamera(&camera);
            driver.SetWorldTransform(SPM::Mtx4x3::Identity());
            // No ambient light, so a face turned away from the light is pure black and cannot be
            // taken for the front face.
            driver.SetAmbientColour(0xFF000000u);
            driver.SetLight(0, light.get());
            driver.EnableLight(0, true);
            driver.SetLightingEnabled(true);
            DPY::FixedFunctionStages::ApplyUntextured(driver);
            {
                // Both guards end with this block, so culling and depth test are put back before
                // the light is switched off and the frame ends.
                DPY::Helper::CullingStackChange cull(culling);
                DPY::Helper::DepthTestStackChange noDepth(false);
                DPY::Mesh::Render(mesh, nullptr, nullptr, mesh.GetPrimitiveCount(), 0, 0);
            }
            driver.EnableLight(0, false);
            driver.SetLightingEnabled(false);
            driver.UseDefaultCamera();
        };
    };
    using Cull = DPY::Helper::CullingStackChange;
    const auto culled = DisplayFrame(0xFF336699u, cube(Cull::eCull_CounterClockwise));
    // The front face looks straight into the light and takes its colour: 1.0, 0.5 and 0.0 become
    // FF, 80 and 00.
    EXPECT_TRUE(Near(At(culled, kWidth / 2, kHeight / 2), 0xFFFF8000u));
    EXPECT_TRUE(Near(At(culled, 2, 2), 0xFF336699u));
    const auto cw = DisplayFrame(0xFF336699u, cube(Cull::eCull_Clockwise));
    const auto all = DisplayFrame(0xFF336699u, cube(Cull::eCull_None));
    // Without culling the back face is drawn last over the front one. It faces away from the
    // light, so the centre turns black, which shows that culling was what kept it out before.
    EXPECT_TRUE(Near(At(all, kWidth / 2, kHeight / 2), 0xFF000000u));
    loop->Run([&] { light.reset(); });
}

TEST_F(GlSceneTest, BatchRendererLinesLandOnTheirPixels)
{
    SPM::CameraNode camera = ScreenCamera();
    const auto pixels = DisplayFrame(0xFF000000u, [&](DPY::AbstractDriver& driver) {
        driver.SetCamera(&camera);
        DPY::BatchRenderer& batch = *DPY::BatchRenderer::GetInstance();
        // The colour applies to the lines added after it, so the first line is yellow and the
        // second cyan.
        batch.SetColour(0xFFFFFF00u);
        batch.AddLine(SPM::V3d(20, 200, 0.5f), SPM::V3d(300, 200, 0.5f));
        batch.SetColour(0xFF00FFFFu);
        batch.AddLine(SPM::V3d(250, 20, 0.5f), SPM::V3d(250, 180, 0.5f));
        // The batch has to go out while the test's camera is set, otherwise its coordinates would
        // not be pixels.
        batch.Flush();
        driver.UseDefaultCamera();
    });
    EXPECT_TRUE(Near(At(pixels, 100, 200), 0xFFFFFF00u));
    // Two pixels to either side of each line must be background, which bounds the line's width
    // without fixing how its edges are rounded.
    EXPECT_TRUE(Near(At(pixels, 100, 198), 0xFF000000u));
    EXPECT_TRUE(Near(At(pixels, 100, 202), 0xFF000000u));
    EXPECT_TRUE(Near(At(pixels, 250, 100), 0xFF00FFFFu));
    EXPECT_TRUE(Near(At(pixels, 248, 100), 0xFF000000u));
    EXPECT_TRUE(Near(At(pixels, 252, 100), 0xFF000000u));
}

TEST_F(GlSceneTest, ARenderToTextureResultDrawsAsAQuad)
{
    DPY::RenderToTextureHelper helper(64, 64, "picture");
    DPY::AbstractTexture* result = nullptr;
    loop->Run([&] {
        // Blue, its left half red.
        ASSERT_TRUE(helper.PrepareRender(0xFF0000FFu));
        DPY::Immediate2dQuad half;
        half.SetPosition(0, 0, 32, 64);
        half.SetColour(0xFFFF0000u);
        half.Render();
        // Flushed while the helper's target is still set. After RestoreDefaultTargets the queued
        // quad would land in the window's back buffer and not in the texture.
        Flush2dQuads();
        helper.RestoreDefaultTargets();
        result = helper.GetResultAsTexture();
    });
    ASSERT_NE(result, nullptr);
    const auto pixels = DisplayFrame(0xFF000000u, [&](DPY::AbstractDriver&) {
        DPY::Immediate2dQuad quad(result);
        // Drawn at its own size of 64 x 64, so red fills the columns 120 to 151 and blue 152 to
        // 183. The points just outside, 119, 184 and row 74, check that nothing spills over.
        quad.SetPosition(120, 10, 184, 74);
        quad.Render();
    });
    EXPECT_TRUE(Near(At(pixels, 125, 40), 0xFFFF0000u));
    EXPECT_TRUE(Near(At(pixels, 180, 40), 0xFF0000FFu));
    EXPECT_TRUE(Near(At(pixels, 119, 40), 0xFF000000u));
    EXPECT_TRUE(Near(At(pixels, 184, 40), 0xFF000000u));
    EXPECT_TRUE(Near(At(pixels, 150, 74), 0xFF000000u));
}

// Vertex and index buffers are buffer objects fed from the memory copy at
// each unlock: bytes written behind the device's back are not drawn until
// the next lock and unlock.
TEST_F(GlSceneTest, BuffersAreFedFromMemoryAtEachUnlock)
{
    D3D9::VertexBuffer* vertices = nullptr;
    D3D9::IndexBuffer* indices = nullptr;
    // Kept after the first unlock on purpose, so the test can write to the buffer's memory without
    // the device knowing. This works with this device because its buffers stay at the same place
    // in memory.
    ScreenVertex* written = nullptr;
    const auto fill = [&](uint32_t colour) {
        const ScreenVertex quad[4] = {{9.5f, 9.5f, 0.5f, 1, colour},
                                      {49.5f, 9.5f, 0.5f, 1, colour},
                                      {9.5f, 49.5f, 0.5f, 1, colour},
                                      {49.5f, 49.5f, 0.5f, 1, colour}};
        std::memcpy(written, quad, sizeof quad);
    };
    const auto draw = [&](D3D9::Device& device) {
        device.SetFVF(kScreenFvf);
        device.SetStreamSource(0, vertices, 0, sizeof(ScreenVertex));
        device.SetIndices(indices);
        // The indexed draw and the strip after it cover the same square, so both ways of drawing
        // must see the same buffer contents.
        device.DrawIndexedPrimitive(4, 0, 0, 4, 0, 2);
        device.DrawPrimitive(D3D9::Primitive::TRIANGLESTRIP, 0, 2);
        device.SetStreamSource(0, nullptr, 0, 0);
        device.SetIndices(nullptr);
    };
    auto pixels = Frame(0xFF000000u, [&](D3D9::Device& device) {
        ASSERT_FALSE(D3D9::Failed(device.CreateVertexBuffer(4 * sizeof(ScreenVertex), 0, kScreenFvf,
                                                            D3D9::Pool::MANAGED, &vertices, nullptr)));
        void* data = nullptr;
        ASSERT_FALSE(D3D9::Failed(vertices->Lock(0, 0, &data, 0)));
        written = static_cast<ScreenVertex*>(data);
        fill(0xFFFF0000u);
        vertices->Unlock();
        indices = QuadIndices(device);
        ASSERT_NE(indices, nullptr);
        draw(device);
    });
    EXPECT_TRUE(Near(At(pixels, 30, 30), 0xFFFF0000u));
    pixels = Frame(0xFF000000u, [&](D3D9::Device& device) {
        // Writes green without a lock. The square has to stay red, since nothing told the device
        // to feed the buffer object again.
        fill(0xFF00FF00u);
        draw(device);
    });
    EXPECT_TRUE(Near(At(pixels, 30, 30), 0xFFFF0000u)) << "drawn from memory, not from the buffer object";
    pixels = Frame(0xFF000000u, [&](D3D9::Device& device) {
        void* data = nullptr;
        ASSERT_FALSE(D3D9::Failed(vertices->Lock(0, 0, &data, 0)));
        // Nothing is written between lock and unlock: the green bytes from the previous frame are
        // already in memory, and the unlock alone sends them.
        vertices->Unlock();
        draw(device);
        vertices->Release();
        indices->Release();
    });
    EXPECT_TRUE(Near(At(pixels, 30, 30), 0xFF00FF00u));
}

// A dynamic buffer locked in parts, as the interface's quads are: a copy
// one lock behind takes only the part that lock wrote, and keeps the rest;
// two locks between draws feed the whole buffer again.
TEST_F(GlSceneTest, ADynamicBufferWrittenInPartsDrawsEachPartAsLastWritten)
{
    D3D9::VertexBuffer* vertices = nullptr;
    D3D9::IndexBuffer* indices = nullptr;
    const auto write = [&](uint32_t quad, uint32_t flags, uint32_t colour) {
        // Quad 0 starts at 9.5, quad 1 at 59.5 and quad 2 at 109.5, so their middles are near x =
        // 30, 80 and 130, where expectQuads looks.
        const float left = 9.5f + 50.0f * float(quad);
        const ScreenVertex corners[4] = {{left, 9.5f, 0.5f, 1, colour},
                                         {left + 40.0f, 9.5f, 0.5f, 1, colour},
                                         {left, 49.5f, 0.5f, 1, colour},
                                         {left + 40.0f, 49.5f, 0.5f, 1, colour}};
        void* data = nullptr;
        // Four vertices of 20 bytes make 80 bytes a quad; quad 2 locks the bytes 160 to 239 of the
        // 240.
        ASSERT_FALSE(D3D9::Failed(vertices->Lock(quad * sizeof corners, sizeof corners, &data, flags)));
        std::memcpy(data, corners, sizeof corners);
        vertices->Unlock();
    };
    const auto draw = [&](D3D9::Device& device) {
        device.SetFVF(kScreenFvf);
        device.SetStreamSource(0, vertices, 0, sizeof(ScreenVertex));
        device.SetIndices(indices);
        // One index list serves the three quads, with the base vertex moving it by four vertices
        // for each.
        for (int32_t quad = 0; quad < 3; ++quad)
            device.DrawIndexedPrimitive(4, 4 * quad, 0, 4, 0, 2);
        device.SetStreamSource(0, nullptr, 0, 0);
        device.SetIndices(nullptr);
    };
    const uint32_t red = 0xFFFF0000u, green = 0xFF00FF00u, blue = 0xFF0000FFu, black = 0xFF000000u;
    // The three quads' middles against the colours wanted there.
    const auto expectQuads = [&](const std::vector<uint32_t>& pixels, const std::vector<uint32_t>& wanted,
                                 const char* what) {
        for (int i = 0; i < 3; ++i)
            EXPECT_TRUE(Near(At(pixels, 30 + 50 * i, 30), wanted[std::size_t(i)])) << what << ", quad " << i;
    };
    auto pixels = Frame(black, [&](D3D9::Device& device) {
        ASSERT_FALSE(D3D9::Failed(device.CreateVertexBuffer(3 * 4 * sizeof(ScreenVertex),
                                                            D3D9::Usage::DYNAMIC | D3D9::Usage::WRITEONLY, kScreenFvf,
                                                            D3D9::Pool::DEFAULT, &vertices, nullptr)));
        indices = QuadIndices(device);
        ASSERT_NE(indices, nullptr);
        // DISCARD allows the old contents of the whole buffer to be dropped, so it suits only the
        // first write. The later ones use NOOVERWRITE, which promises not to touch data in use and
        // leaves the other quads valid.
        write(0, D3D9::Lock::DISCARD, red);
        write(1, D3D9::Lock::NOOVERWRITE, red);
        write(2, D3D9::Lock::NOOVERWRITE, red);
        draw(device);
    });
    expectQuads(pixels, {red, red, red}, "the first fill");
    pixels = Frame(black, [&](D3D9::Device& device) {
        // Quads 0 and 2 are not written again and must still be red, although only 80 bytes have
        // been locked since the last draw.
        write(1, D3D9::Lock::NOOVERWRITE, green);
        draw(device);
    });
    expectQuads(pixels, {red, green, red}, "one lock");
    pixels = Frame(black, [&](D3D9::Device& device) {
        write(0, D3D9::Lock::NOOVERWRITE, blue);
        draw(device);
        // Quad 2 is drawn twice in this frame, red first and then green at the same depth, and the
        // later draw must win. Quad 0 must keep its blue through the second, partial feed.
        write(2, D3D9::Lock::NOOVERWRITE, green);
        draw(device);
    });
    expectQuads(pixels, {blue, green, green}, "a lock between draws");
    pixels = Frame(black, [&](D3D9::Device& device) {
        // Two different parts are written before one draw. Feeding just the last lock's part would
        // leave quad 1 green, where blue is wanted.
        write(1, D3D9::Lock::NOOVERWRITE, blue);
        write(0, D3D9::Lock::NOOVERWRITE, red);
        draw(device);
        vertices->Release();
        indices->Release();
    });
    expectQuads(pixels, {red, blue, green}, "two locks before a draw");
}

// A 1 x 1 x 2 volume sampled in each of its slices, and float textures
// read as Direct3D reads them (missing channels 1).
TEST_F(GlSceneTest, VolumeAndFloatTexturesDrawTheirTexels)
{
    struct VolumeVertex
    {
        float x, y, z, rhw;
        uint32_t colour;
        float u, v, w;
    };
    const uint32_t volumeFvf = kTexturedFvf | (1u << 16); // three texture coordinates
    // Emptied here so that the search at the end sees reports of this frame and none from SetUp.
    WindowReports().clear();
    const auto pixels = Frame(0xFF000000u, [&](D3D9::Device& device) {
        D3D9::VolumeTexture* volume = nullptr;
        ASSERT_FALSE(D3D9::Failed(device.CreateVolumeTexture(1, 1, 2, 1, 0, D3D9::Format::A8R8G8B8,
                                                             D3D9::Pool::MANAGED, &volume, nullptr)));
        D3D9::LockedBox box;
        ASSERT_FALSE(D3D9::Failed(volume->LockBox(0, &box, nullptr, 0)));
        const uint32_t slices[2] = {0xFFFF0000u, 0xFF0000FFu};
        std::memcpy(box.pBits, &slices[0], 4);
        // The second slice starts SlicePitch bytes after the first, which need not be the 4 bytes
        // of its single texel.
        std::memcpy(static_cast<uint8_t*>(box.pBits) + box.SlicePitch, &slices[1], 4);
        volume->UnlockBox(0);
        device.SetFVF(volumeFvf);
        device.SetTexture(0, volume);
        // The centres of the two slices: (0 + 0.5) / 2 and (1 + 0.5) / 2. There the colour is that
        // of one slice, without a share of the other.
        for (const float w : {0.25f, 0.75f}) {
            const float l = w < 0.5f ? 9.5f : 59.5f, r = l + 40.0f, t = 9.5f, b = 49.5f;
            const VolumeVertex quad[4] = {{l, t, 0.5f, 1, 0xFFFFFFFFu, 0.5f, 0.5f, w},
                                          {r, t, 0.5f, 1, 0xFFFFFFFFu, 0.5f, 0.5f, w},
                                          {l, b, 0.5f, 1, 0xFFFFFFFFu, 0.5f, 0.5f, w},
                                          {r, b, 0.5f, 1, 0xFFFFFFFFu, 0.5f, 0.5f, w}};
            device.DrawPrimitiveUP(D3D9::Primitive::TRIANGLESTRIP, 2, quad, sizeof(VolumeVertex));
        }
        device.SetTexture(0, nullptr);
        volume->Release();

        // R32F 0.25 draws (0.25, 1, 1); A16B16G16R16F (0.5, 0.25, 0, 1) as it is.
        D3D9::Texture* single = nullptr;
        ASSERT_FALSE(D3D9::Failed(
            device.CreateTexture(1, 1, 1, 0, D3D9::Format::R32F, D3D9::Pool::MANAGED, &single, nullptr)));
        D3D9::LockedRect locked;
        ASSERT_FALSE(D3D9::Failed(single->LockRect(0, &locked, nullptr, 0)));
        const float quarter = 0.25f;
        std::memcpy(locked.pBits, &quarter, 4);
        single->UnlockRect(0);
        D3D9::Texture* wide = nullptr;
        ASSERT_FALSE(D3D9::Failed(
            device.CreateTexture(1, 1, 1, 0, D3D9::Format::A16B16G16R16F, D3D9::Pool::MANAGED, &wide, nullptr)));
        ASSERT_FALSE(D3D9::Failed(wide->LockRect(0, &locked, nullptr, 0)));
        const uint16_t halves[4] = {0x3800, 0x3400, 0x0000, 0x3C00}; // 0.5, 0.25, 0, 1
        std::memcpy(locked.pBits, halves, sizeof halves);
        wide->UnlockRect(0);
        device.SetFVF(kTexturedFvf);
        int column = 0;
        for (D3D9::Texture* texture : {single, wide}) {
            device.SetTexture(0, texture);
            // The first texture is drawn from x = 109.5 and the second from 159.5, to the right of
            // the two volume quads; the checks look at x = 130 and 180.
            const float l = 109.5f + 50.0f * float(column++), r = l + 40.0f, t = 9.5f, b = 49.5f;
            const TexturedVertex quad[4] = {{l, t, 0.5f, 1, 0xFFFFFFFFu, 0.5f, 0.5f},
                                            {r, t, 0.5f, 1, 0xFFFFFFFFu, 0.5f, 0.5f},
                                            {l, b, 0.5f, 1, 0xFFFFFFFFu, 0.5f, 0.5f},
                                            {r, b, 0.5f, 1, 0xFFFFFFFFu, 0.5f, 0.5f}};
            device.DrawPrimitiveUP(D3D9::Primitive::TRIANGLESTRIP, 2, quad, sizeof(TexturedVertex));
        }
        device.SetTexture(0, nullptr);
        single->Release();
        wide->Release();
    });
    EXPECT_TRUE(Near(At(pixels, 30, 30), 0xFFFF0000u));
    EXPECT_TRUE(Near(At(pixels, 80, 30), 0xFF0000FFu));
    EXPECT_TRUE(Near(At(pixels, 130, 30), 0xFF40FFFFu));
    EXPECT_TRUE(Near(At(pixels, 180, 30), 0xFF804000u));
    // A format that cannot be drawn is named in the reports, so this tells an unsupported format
    // apart from a wrong colour.
    for (const std::string& line : WindowReports())
        EXPECT_EQ(line.find("cannot draw texture format"), std::string::npos) << line;
}
