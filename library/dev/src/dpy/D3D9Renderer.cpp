/*
 * Carries frames to a Direct3D 9 device: Begin tests the device and opens a scene, drawing
 * follows, End closes the scene and PresentImpl shows it. The device comes from the static
 * D3D9DeviceHandler::GetDevice, which can give null, so methods fetch it anew and test it instead
 * of keeping a pointer. Device loss is a flag in deviceHandler that CheckDevice and PresentImpl
 * set, Clear obeys and TryRestoreDevice tries to lift. The Create methods choose the Direct3D 9
 * class for each kind of object, and SynchronizationHelper uses one of these, a query, to time
 * graphics work.
 */
#include "library/dev/src/dpy/DpyLog.h"
#include "library/dev/src/dpy/D3D9Renderer.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include <boost/algorithm/string/predicate.hpp>

#include "library/dev/src/dpy/D3D9AtlasGenerator.h"
#include "library/dev/src/dpy/D3D9Driver.h"
#include "library/dev/src/dpy/D3D9HardwareFont.h"
#include "library/dev/src/dpy/D3D9Light.h"
#include "library/dev/src/dpy/D3D9Query.h"
#include "library/dev/src/dpy/D3D9RenderTarget.h"
#include "library/dev/src/dpy/D3D9ShadingEffect.h"
#include "library/dev/src/dpy/D3D9ShadingEffectHandler.h"
#include "library/dev/src/dpy/D3D9SpriteRenderer.h"
#include "library/dev/src/dpy/D3D9Texture.h"
#include "library/dev/src/dpy/D3D9VertexBuffer.h"
#include "library/dev/src/dpy/NullRenderer.h"
#include "library/dev/src/dpy/Screen.h"
#include "library/dev/src/sys/Log.h"
#include "library/dev/src/sys/Window.h"

namespace DPY {


namespace {

// A position and one pair of texture coordinates: 3 + 2 floats, 12 + 8 = 20 bytes, which
// ScreenQuadVertex has to match in order and size.
const uint32_t kQuadFvf = D3D9::Fvf::XYZ | D3D9::Fvf::TEX1;

struct ScreenQuadVertex
{
    float x, y, z, u, v;
};
static_assert(sizeof(ScreenQuadVertex) == 20, "the quad's stride is 20 bytes");

} // namespace

// The base class is complete before deviceHandler is built, so the capabilities, signals and mutex
// handed to it already exist. The atlas generator is lent to the texture handler as a plain
// pointer and stays owned here.
D3D9Renderer::D3D9Renderer(bool gdiCompatible)
    : gdiCompatible(gdiCompatible),
      deviceHandler(gdiCompatible, GetHardwareCapabilities(), GetDeviceLostSignal(), GetDeviceResetSignal(),
                    GetDeviceSignalMutex()),
      atlasGenerator(new D3D9AtlasGenerator)
{
    GetTextureHandler().SetAtlasGenerator(atlasGenerator.get());
}

D3D9Renderer::~D3D9Renderer()
{
    // The driver's reset handler disconnects from this renderer's signals:
    // it goes before the device does.
    SetDriver(nullptr);
    // Members are destroyed after this body, atlasGenerator among them, so the texture handler has
    // to drop its pointer while the generator still exists.
    GetTextureHandler().SetAtlasGenerator(nullptr);
}

bool D3D9Renderer::Initialize(SYS::Win32::Window* window, Screen& screen)
{
    // The handler learns the window before CreateDevice runs. A null window is allowed here and
    // reaches InitializeWithHandle as a null handle.
    deviceHandler.SetWindow(window);
    return InitializeWithHandle(window ? reinterpret_cast<void*>(static_cast<uintptr_t>(window->GetHandle())) : nullptr, screen);
}

// The order matters: the device comes first, since nothing else is built without it, then the
// driver, then the default render target that the driver sets up for the screen, and last a clear
// of that target. False means that no device exists, and GetDeviceError then gives the creation
// error.
bool D3D9Renderer::InitializeWithHandle(void* handle, Screen& screen)
{
    deviceHandler.CreateDevice(handle, screen);
    if (!IsDeviceCreated())
        return false;
    // GetDriver is used further down without a null test, which holds because the driver is set
    // here first. The destructor lets it go again with SetDriver(nullptr).
    SetDriver(new D3D9Driver(*this));
    SetShadingEffectHandler(new D3D9ShadingEffectHandler);
    SetSpriteRenderer(new D3D9SpriteRenderer(GetHardwareCapabilities().HasPointSprites(),
                                             GetHardwareCapabilities().HasPointSizeInVertices()));
    GetDriver()->InitDefaultRenderTarget(screen);
    Clear(GetClearColor(), eClear_Color | eClear_Depth);
    return IsDeviceCreated();
}

void D3D9Renderer::DescribeAdapter()
{
    deviceHandler.DescribeAdapter();
}

// The device handler changes the screen first; the default target and the viewport are then set
// from the same screen. A 1280 by 720 screen gives the viewport rectangle (0, 0, 1280, 720). The
// clear keeps old contents from showing in the new buffers.
void D3D9Renderer::ApplyDisplaySettings(const Screen& screen)
{
    deviceHandler.ChangeScreen(screen);
    if (AbstractDriver* const driver = GetDriver()) {
        driver->InitDefaultRenderTarget(screen);
        driver->SetViewport(SPM::Rectangle<int, int>(0, 0, static_cast<int>(screen.GetWidth()),
                                                     static_cast<int>(screen.GetHeight())));
    }
    Clear(GetClearColor(), eClear_Color | eClear_Depth);
}

AbstractIndexBuffer* D3D9Renderer::CreateIndexBuffer()
{
    return new D3D9IndexBuffer;
}

AbstractVertexBuffer* D3D9Renderer::CreateVertexBuffer()
{
    return new D3D9VertexBuffer;
}

// Cube and volume are tested by kind; any other value, known or not, gives a plain two-dimensional
// texture, so the result is not null.
AbstractTexture* D3D9Renderer::CreateTexture(const std::string& name, uint32_t kind)
{
    if (kind == eTextureType_Cube)
        return new D3D9TextureCube(name);
    if (kind == eTextureType_Volume)
        return new D3D9Texture3d(name);
    return new D3D9Texture(name);
}

AbstractRenderTarget* D3D9Renderer::CreateRenderTarget()
{
    return new D3D9RenderTarget(this);
}

AbstractLight* D3D9Renderer::CreateLight()
{
    return new D3D9Light;
}

// Unlike CreateTexture, an unknown kind gives null here, and callers have to test for it.
AbstractShadingEffect* D3D9Renderer::CreateShadingEffect(uint32_t kind)
{
    if (kind == AbstractShadingEffect::eKind_Programmable)
        return new D3D9ShadingEffectProgrammable;
    if (kind == AbstractShadingEffect::eKind_Fixed)
        return new D3D9ShadingEffectFixed;
    return nullptr;
}

AbstractStreamSourceHandler* D3D9Renderer::CreateStreamSourceHandler()
{
    return new D3D9StreamSourceHandler;
}

AbstractQuery* D3D9Renderer::CreateQuery()
{
    return new D3D9Query;
}

HardwareFont* D3D9Renderer::CreateHardwareFont(const std::string& name)
{
    return new D3D9HardwareFont(name);
}

uint32_t D3D9Renderer::GetDeviceError() const
{
    return static_cast<uint32_t>(deviceHandler.GetCreationError());
}

// Asks the static device pointer, not a member of this renderer, so the answer follows whatever
// device the handler class holds at the moment.
bool D3D9Renderer::IsDeviceCreated() const
{
    return D3D9DeviceHandler::GetDevice() != nullptr;
}

SPM::V2d D3D9Renderer::GetDesktopSize() const
{
    return deviceHandler.GetDesktopSize();
}

// True means that the device can be used now. Both loss results count, DEVICELOST (no reset
// possible yet) and DEVICENOTRESET (ready to be reset); other failures of the test do not mark the
// device as lost.
bool D3D9Renderer::CheckDevice()
{
    D3D9::Device* const device = D3D9DeviceHandler::GetDevice();
    if (!device)
        return false;
    const int32_t result = device->TestCooperativeLevel();
    const bool lost = result == D3D9::Result::DEVICELOST || result == D3D9::Result::DEVICENOTRESET;
    // The flag is asked as well as the device: a loss recorded inside an earlier frame still has
    // to go through recovery, even if the device now answers that all is well.
    if (!lost && !deviceHandler.IsDeviceLost())
        return true;
    deviceHandler.SetDeviceLost(true);
    // Inside a frame the loop thread holds the texture-loading mutex that
    // a reset on the window thread waits for: only record the loss, the
    // reset runs from TryRestoreDevice or Present.
    if (IsFrameEnded())
        deviceHandler.CheckCooperativeLevel();
    // Both are read again because the recovery above may have changed them. Inside a frame the
    // flag has just been set and nothing has lifted it, so the result is false.
    return D3D9DeviceHandler::GetDevice() != nullptr && !deviceHandler.IsDeviceLost();
}

uint32_t D3D9Renderer::GetAvailableTextureMemory() const
{
    return deviceHandler.GetAvailableTextureMemory();
}

// The base class is told of the frame before any test, so its part has run even when this returns
// false. Scenes do not nest: a second Begin without End is refused and leaves the open scene as it
// is.
bool D3D9Renderer::Begin()
{
    AbstractRenderer::Begin();
    if (IsSceneOpen()) {
        SYS_LOG_ERROR(logger, "D3D9Renderer", "D3D BeginScene already called, check your code path !");
        return false;
    }
    if (!CheckDevice())
        return false;
    const int32_t result = D3D9DeviceHandler::GetDevice()->BeginScene();
    if (D3D9::Failed(result)) {
        DPY_DisplayErrorMsg(result);
        SYS_LOG_INFO(logger, "D3D9Renderer", "D3D BeginScene failed.");
        return false;
    }
    SetSceneOpen(true);
    return true;
}

void D3D9Renderer::End()
{
    if (!IsSceneOpen())
        return;
    D3D9::Device* const device = D3D9DeviceHandler::GetDevice();
    // A missing device is turned into INVALIDCALL so that it takes the same failure path as a
    // refused EndScene.
    const int32_t result = device ? device->EndScene() : D3D9::Result::INVALIDCALL;
    if (D3D9::Failed(result)) {
        DPY_DisplayErrorMsg(result);
        SYS_LOG_INFO(logger, "D3D9Renderer", "D3D EndScene failed.");
        return;
    }
    SetSceneOpen(false);
}

bool D3D9Renderer::TryRestoreDevice()
{
    if (deviceHandler.IsDeviceLost())
        deviceHandler.RecoverIfLost();
    return !deviceHandler.IsDeviceLost();
}

// Sets the state through the driver rather than on the device. RenderScreenAlignedQuad calls this
// itself before drawing.
void D3D9Renderer::PrepareScreenAlignedQuad()
{
    AbstractDriver* const driver = GetDriver();
    if (!driver)
        return;
    driver->SetCurrentVertexFormat(kQuadFvf);
    // Clamping keeps linear filtering at the quad's border from blending in texels of the opposite
    // edge, which wrapping would do.
    for (uint32_t sampler = 0; sampler < 2; ++sampler) {
        driver->SetSamplerState(sampler, D3D9::SamplerState::ADDRESSU, D3D9::TextureAddress::CLAMP);
        driver->SetSamplerState(sampler, D3D9::SamplerState::ADDRESSV, D3D9::TextureAddress::CLAMP);
        driver->SetSamplerState(sampler, D3D9::SamplerState::MINFILTER, D3D9::Filter::LINEAR);
        driver->SetSamplerState(sampler, D3D9::SamplerState::MAGFILTER, D3D9::Filter::LINEAR);
        driver->SetSamplerState(sampler, D3D9::SamplerState::MIPFILTER, D3D9::Filter::LINEAR);
    }
}

// Draws nothing unless the device is usable and a scene is open, so it belongs between Begin and
// End. Margins widen the quad in clip-space units while the texture coordinates stay 0 to 1, so
// the image is stretched: a marginX of 0.5 runs from -1.5 to 1.5, and 0 covers the target exactly.
void D3D9Renderer::RenderScreenAlignedQuad(float marginX, float marginY)
{
    if (!CheckDevice() || !IsSceneOpen())
        return;
    // Strip order: bottom left, top left, bottom right, top right, which makes two triangles. V is
    // 1 at the bottom because texture rows run downwards while clip-space y runs upwards.
    const ScreenQuadVertex quad[4] = {
        {-1.0f - marginX, -1.0f - marginY, 0.0f, 0.0f, 1.0f},
        {-1.0f - marginX, 1.0f + marginY, 0.0f, 0.0f, 0.0f},
        {1.0f + marginX, -1.0f - marginY, 0.0f, 1.0f, 1.0f},
        {1.0f + marginX, 1.0f + marginY, 0.0f, 1.0f, 0.0f},
    };
    D3D9::Device* const device = D3D9DeviceHandler::GetDevice();
    device->SetFVF(kQuadFvf);
    // SetFVF replaces the vertex declaration on the device, so the remembered one no longer
    // describes what is bound.
    D3D9BoundStreams::ForgetDeclaration();
    PrepareScreenAlignedQuad();
    const int32_t result = device->DrawPrimitiveUP(D3D9::Primitive::TRIANGLESTRIP, 2, quad, sizeof(ScreenQuadVertex));
    if (D3D9::Failed(result)) {
        DPY_DisplayErrorMsg(result);
        SYS_LOG_ERROR(logger, "D3D9Renderer", "Unable to call DrawPrimitiveUP ");
    }
}

// The result tells whether the device is still lost after the attempt to recover: true for lost,
// false after a normal present. A call that is refused, with a scene open or without a device,
// gives false too.
bool D3D9Renderer::PresentImpl()
{
    if (IsSceneOpen()) {
        SYS_LOG_ERROR(logger, "D3D9Renderer", "D3D Present called before EndScene, check your code path !");
        return false;
    }
    D3D9::Device* const device = D3D9DeviceHandler::GetDevice();
    if (!device)
        return false;
    const int32_t result = device->Present(nullptr, nullptr, nullptr, nullptr);
    // The flag may have been set by CheckDevice inside the frame, where a reset was not allowed.
    // The scene is closed by now, so the recovery can run even if Present itself reported no loss.
    if (result == D3D9::Result::DEVICELOST || deviceHandler.IsDeviceLost()) {
        deviceHandler.SetDeviceLost(true);
        deviceHandler.CheckCooperativeLevel();
    }
    return deviceHandler.IsDeviceLost();
}

AbstractRenderer::FrameSignature D3D9Renderer::GetPresentedFrameSignature() const
{
    D3D9::Device* const device = D3D9DeviceHandler::GetDevice();
    if (!device)
        return {};
    const D3D9::Device::FrameSignature signature = device->GetPresentedFrameSignature();
    return FrameSignature{signature.presents, signature.drawing, signature.shown, signature.digested};
}

void D3D9Renderer::SetFrameDigest(bool wanted)
{
    if (D3D9::Device* const device = D3D9DeviceHandler::GetDevice())
        device->SetFrameDigest(wanted);
}

void D3D9Renderer::SetSkipRepeatedPresent(bool skip)
{
    if (D3D9::Device* const device = D3D9DeviceHandler::GetDevice())
        device->SetSkipRepeatedPresent(skip);
}

bool D3D9Renderer::BeginProbeFrame()
{
    D3D9::Device* const device = D3D9DeviceHandler::GetDevice();
    if (!device)
        return false;
    device->BeginProbeFrame();
    return true;
}

bool D3D9Renderer::EndProbeFrame()
{
    D3D9::Device* const device = D3D9DeviceHandler::GetDevice();
    return device && device->EndProbeFrame();
}

void D3D9Renderer::LendLastFrame()
{
    if (D3D9::Device* const device = D3D9DeviceHandler::GetDevice())
        device->LendLastFrame();
}

// Clears what is bound at the moment, not always the back buffer. The bits in mode are wishes: one
// whose surface is missing is dropped. Colour and depth with no depth surface bound becomes TARGET
// alone, since Direct3D rejects a depth clear without a depth buffer.
void D3D9Renderer::Clear(uint32_t color, uint32_t mode)
{
    D3D9::Device* const device = D3D9DeviceHandler::GetDevice();
    if (!device || deviceHandler.IsDeviceLost())
        return;
    // Both getters add a reference to the surface they return. The pointers start as null so that
    // a failed getter leaves nothing to clear or release.
    D3D9::Surface* target = nullptr;
    D3D9::Surface* depth = nullptr;
    int32_t result = device->GetRenderTarget(0, &target);
    if (D3D9::Failed(result)) {
        DPY_DisplayErrorMsg(result);
        SYS_LOG_INFO(logger, "D3D9Renderer", "No back buffer surface to clear");
    }
    result = device->GetDepthStencilSurface(&depth);
    if (D3D9::Failed(result)) {
        DPY_DisplayErrorMsg(result);
        SYS_LOG_INFO(logger, "D3D9Renderer", "No depth stencil surface to clear");
    }
    uint32_t flags = 0;
    bool ok = true;
    if (target && (mode & eClear_Color)) {
        result = device->SetRenderTarget(0, target);
        if (D3D9::Failed(result)) {
            DPY_DisplayErrorMsg(result);
            ok = false;
        }
        flags |= D3D9::Clear::TARGET;
    }
    if (ok && depth) {
        if (mode & eClear_Depth)
            flags |= D3D9::Clear::ZBUFFER;
        if (mode & eClear_Stencil)
            flags |= D3D9::Clear::STENCIL;
        result = device->SetDepthStencilSurface(depth);
        if (D3D9::Failed(result)) {
            DPY_DisplayErrorMsg(result);
            ok = false;
        }
    }
    // 1.0 is the far end of the depth range, so anything drawn afterwards passes a less-than depth
    // test. With no flags left the call is skipped.
    if (ok && flags != 0) {
        result = device->Clear(0, nullptr, flags, color, 1.0f, 0);
        if (D3D9::Failed(result))
            DPY_DisplayErrorMsg(result);
    }
    // Gives back the references taken by the getters, on the failed paths as well; a default-pool
    // surface still referenced would block a device reset.
    if (target)
        target->Release();
    if (depth)
        depth->Release();
}

bool D3D9Renderer::SaveScreenshot(const std::string& path)
{
    // The extension names the format; one the encoders do not write is
    // refused rather than saved as PNG bytes under a misleading name.
    static const char* const kWritten[] = {".png", ".jpg", ".jpeg", ".bmp", ".dib", ".tga", ".dds"};
    // The comparison ignores case: "shot.PNG" is accepted, while "shot.gif" and a bare "shot" are
    // refused before the device is touched.
    const bool known = std::any_of(std::begin(kWritten), std::end(kWritten), [&path](const char* extension) {
        return boost::algorithm::iends_with(path, extension);
    });
    if (!known) {
        SYS_LOG_ERROR(logger, "D3D9Renderer",
                      "Unable to save screenshot '%s': its extension names no format written (png, jpg, bmp, tga, dds)",
                      path.c_str());
        return false;
    }
    D3D9::Device* const device = D3D9DeviceHandler::GetDevice();
    if (!device)
        return false;
    D3D9::Surface* backBuffer = nullptr;
    int32_t result = device->GetBackBuffer(0, 0, 0, &backBuffer);
    if (D3D9::Failed(result)) {
        DPY_DisplayErrorMsg(result);
        return false;
    }
    result = D3D9::D3DXSaveSurfaceToFile(path, GetImageFileFormatFromPath(path), backBuffer, nullptr, nullptr);
    // Released before the result is looked at, so success and failure both drop the reference from
    // GetBackBuffer.
    backBuffer->Release();
    if (D3D9::Failed(result)) {
        DPY_DisplayErrorMsg(result);
        SYS_LOG_ERROR(logger, "D3D9Renderer", "Unable to save screenshot '%s'", path.c_str());
        return false;
    }
    return true;
}

// Waits until the graphics processor has finished the work issued so far and then takes the start
// time, so that earlier work is not counted. Without a core, a renderer or a query, started stays
// false and GetElapsedTime keeps answering -1.0.
SynchronizationHelper::SynchronizationHelper()
{
    timer.SetStartTime(0.0);
    timer.SetEndTime(0.0);
    if (Core* const core = Core::PeekInstance())
        if (AbstractRenderer* const renderer = core->GetRenderer())
            query = renderer->CreateQuery();
    if (query && query->IssueAndWait()) {
        const double now = SYS::GetPreciseTime();
        timer.SetStartTime(now);
        timer.SetEndTime(now + 4294967295.0);
        started = true;
    }
}

SynchronizationHelper::~SynchronizationHelper()
{
    delete query;
}

double SynchronizationHelper::GetElapsedTime()
{
    // No start was taken when the first wait failed: nothing is measured.
    if (elapsed == -1.0 && started && query && query->IssueAndWait())
        elapsed = SYS::GetPreciseTime() - timer.GetStartTime();
    return elapsed;
}

} // namespace DPY
