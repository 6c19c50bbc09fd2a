/*
 * Brings up Direct3D 9 for the process and keeps its device usable when the screen changes or the
 * device is lost. Construction reads the adapter's abilities into the shared capabilities, and
 * CreateDevice later turns them and a screen into creation flags and present parameters.
 * ChangeScreen and the cooperative-level checks lead to ResetDevice, which wraps the reset in the
 * lost and reset signals so that holders of device resources can free and rebuild them. The
 * Direct3D object, the device, the back-buffer format and the vertex usage are shared by the whole
 * process, while the present parameters and the lost flag belong to one handler. A nonzero
 * creationError makes DescribeAdapter and CreateDevice return early.
 */
#include "library/dev/src/dpy/DpyLog.h"
#include "library/dev/src/dpy/D3D9DeviceHandler.h"

#include <cmath>
#include <map>

#include "library/dev/src/dpy/Core.h"
#include "library/dev/src/dpy/D3D9CleanableResource.h"
#include "library/dev/src/dpy/D3D9VertexBuffer.h"
#include "library/dev/src/dpy/HardwareCapabilities.h"
#include "library/dev/src/dpy/Screen.h"
#include "library/dev/src/dpy/TextureLoadingMutex.h"
#include "platform/d3d9/OpenGLRenderBackEnd.h"
#include "library/dev/src/sys/Log.h"
#include "library/dev/src/sys/MessageBox.h"
#include "library/dev/src/sys/Window.h"

namespace DPY {


// The addresses of these arrays are template arguments of D3D9CleanableResource, which needs
// external linkage; the extern declarations in its header give it to them.
const char kD3D9VertexBufferCountKey[] = "D3D9_VertexBufferCount";
const char kD3D9VertexBufferSizeKey[] = "D3D9_VertexBufferSize";
const char kD3D9TextureCountKey[] = "D3D9_TextureCount";
const char kD3D9TextureSizeKey[] = "D3D9_TextureSize";
const char kD3D9CubeTextureCountKey[] = "D3D9_CubeTextureCount";
const char kD3D9CubeTextureSizeKey[] = "D3D9_CubeTextureSize";
const char kD3D93DTextureCountKey[] = "D3D9_3DTextureCount";
const char kD3D93DTextureSizeKey[] = "D3D9_3DTextureSize";

namespace {

std::mutex statisticsMutex;
// Counts and byte totals share this map and are keyed by text, so two kinds of resource with equal
// key text would add into one entry.
std::map<std::string, int64_t> statistics;

// Null until GetDirect3D first succeeds, and null again after a failed CreateDevice, so the next
// GetDirect3D makes a new object.
D3D9::Direct3D* direct3d = nullptr;
D3D9::Device* device = nullptr;
// Zero means that the modes have not been counted yet.
uint32_t bestBackBufferFormat = 0;
uint32_t vertexProcessingUsage = 0;

// These ids are the capabilities' numbering, not device formats; CreateDevice tests each one and
// stores the answer under the same id.
const uint32_t kFloatRenderFormats[] = {5, 6, 7};
// The device formats of the float render formats 5, 6, 7.
uint32_t DeviceFormatOf(uint32_t format)
{
    // Id 7 is served by the default, and so would be an id added to the list without a case of its
    // own.
    switch (format) {
    case 5: return 112; // G16R16F
    case 6: return 111; // R16F
    default: return D3D9::Format::R32F;
    }
}

const char* const kFatalTitle = "D3D error";
const char* const kFatalText = "Driver internal error when resetting device.";

} // namespace

// Both numbers are differences, and one lock covers the pair. A resource that is set, sized to
// 4096, resized to 1024 and released adds (1, 0), (0, 4096), (0, -3072) and (-1, -1024), which
// brings both entries back to zero.
void D3D9ResourceStatistics::Add(const char* countKey, const char* sizeKey, int64_t count, int64_t bytes)
{
    std::lock_guard<std::mutex> guard(statisticsMutex);
    statistics[countKey] += count;
    statistics[sizeKey] += bytes;
}

int64_t D3D9ResourceStatistics::GetCount(const char* countKey)
{
    std::lock_guard<std::mutex> guard(statisticsMutex);
    // Indexing inserts a zero for a key not seen before, so this read can change the map and needs
    // the lock like a write.
    return statistics[countKey];
}

int64_t D3D9ResourceStatistics::GetSize(const char* sizeKey)
{
    std::lock_guard<std::mutex> guard(statisticsMutex);
    return statistics[sizeKey];
}

D3D9DeviceHandler::D3D9DeviceHandler(bool gdiCompatible, HardwareCapabilities& capabilities, DeviceSignal& lostSignal,
                                     DeviceSignal& resetSignal, std::recursive_mutex& signalMutex)
    : capabilities(capabilities), signalMutex(signalMutex), lostSignal(lostSignal), resetSignal(resetSignal),
      gdiCompatible(gdiCompatible)
{
    if (!D3D9::D3DXCheckVersion(D3D9::SDK_VERSION, D3D9::D3DX_SDK_VERSION)) {
        // Leaves the capabilities unfilled; the nonzero code then keeps CreateDevice from trying.
        creationError = 5;
        SYS_LOG_ERROR(logger, "D3D9DeviceHandler", "Runtime DirectX version does not match.");
        return;
    }
    // The capabilities must be filled first, because BuildDeviceCreationParam chooses hardware or
    // software vertex processing from them.
    RetrieveHardwareCapabilities();
    BuildDeviceCreationParam();
    LoadSupportedVideoModes();
    LoadSupportedMultiSampleTypes();
}

// Releases the process-wide objects, not copies of this handler, so GetDevice returns null for
// everybody afterwards. The device goes before the Direct3D object that made it.
D3D9DeviceHandler::~D3D9DeviceHandler()
{
    if (device)
        device->Release();
    device = nullptr;
    D3D9BoundStreams::Forget();
    if (direct3d)
        direct3d->Release();
    direct3d = nullptr;
}

D3D9::Direct3D* D3D9DeviceHandler::GetDirect3D()
{
    // A failed creation leaves null, so callers must test the result, and the next call tries
    // again.
    if (!direct3d)
        direct3d = D3D9::Direct3DCreate9(D3D9::SDK_VERSION);
    return direct3d;
}

D3D9::Device* D3D9DeviceHandler::GetDevice()
{
    return device;
}

uint32_t D3D9DeviceHandler::GetVertexProcessingUsage()
{
    return vertexProcessingUsage;
}

void D3D9DeviceHandler::ForgetBackBufferFormat()
{
    bestBackBufferFormat = 0;
}

void D3D9DeviceHandler::RetrieveHardwareCapabilities()
{
    D3D9::Direct3D* const d3d = GetDirect3D();
    if (!d3d)
        return;
    D3D9::Caps caps;
    const int32_t result = d3d->GetDeviceCaps(D3D9::ADAPTER_DEFAULT, D3D9::DevType::HAL, &caps);
    if (D3D9::Failed(result)) {
        DPY_DisplayErrorMsg(result);
        // Only an unavailable desktop counts as a creation error here. After another failure the
        // capabilities stay as they were and CreateDevice may still be tried.
        if (result == D3D9::Result::NOTAVAILABLE) {
            SYS_LOG_ERROR(logger, "D3D9DeviceHandler", "GetDeviceCaps failed, Desktop is not available");
            creationError = 4;
        }
        return;
    }
    capabilities.SetMaxTextureSize(caps.MaxTextureWidth, caps.MaxTextureHeight);
    capabilities.SetCubeTextures((caps.TextureCaps & D3D9::TextureCaps::CUBEMAP) != 0);
    capabilities.SetVolumeTextures((caps.TextureCaps & D3D9::TextureCaps::VOLUMEMAP) != 0);
    capabilities.SetMaxTextureBlendStages(caps.MaxTextureBlendStages);
    capabilities.SetMaxAnisotropy(caps.MaxAnisotropy);
    capabilities.SetTextureFilterCaps(caps.TextureFilterCaps);
    // The POW2 bit states a restriction, sizes must be powers of two, so the ability is its
    // absence.
    capabilities.SetNonPowerOfTwoTextures((caps.TextureCaps & D3D9::TextureCaps::POW2) == 0);
    capabilities.SetMaxPrimitiveCount(caps.MaxPrimitiveCount);
    // A device that cannot draw larger points reports a maximum size of 1.0.
    capabilities.SetPointSprites(caps.MaxPointSize > 1.0f);
    capabilities.SetPointSizeInVertices((caps.FVFCaps & D3D9::FvfCaps::PSIZE) != 0);
    // A shader version below 2.0 keeps the level read here instead of setting one. Version values
    // grow with the version within one kind of shader: vertex shader 3.0 is 0xFFFE0300 and passes
    // a minimum of 0xFFFE0200.
    uint32_t vertexLevel = capabilities.GetVertexShaderLevel();
    uint32_t pixelLevel = capabilities.GetPixelShaderLevel();
    if (caps.VertexShaderVersion >= D3D9::VS_2_0)
        vertexLevel = 1;
    else
        SYS_LOG_INFO(logger, "D3D9DeviceHandler", "No Vertex Shader support");
    if (caps.PixelShaderVersion >= D3D9::PS_2_0)
        pixelLevel = 1;
    else
        SYS_LOG_INFO(logger, "D3D9DeviceHandler", "No Pixel Shader support");
    capabilities.SetShaderLevels(vertexLevel, pixelLevel);
    D3D9::AdapterIdentifier identifier;
    if (!D3D9::Failed(d3d->GetAdapterIdentifier(D3D9::ADAPTER_DEFAULT, 0, &identifier))) {
        capabilities.SetAdapterDescription(identifier.Description);
        capabilities.SetDeviceIdentifier(identifier.DeviceIdentifier);
    }
    // Only a device can tell its texture memory. When none exists yet, CreateDevice stores the
    // figure after making one.
    if (device)
        capabilities.SetTextureMemoryAtStart(GetAvailableTextureMemory());
}

void D3D9DeviceHandler::BuildDeviceCreationParam()
{
    adapter = static_cast<int32_t>(D3D9::ADAPTER_DEFAULT);
    deviceType = D3D9::DevType::HAL;
    behaviourFlags = D3D9::Create::SOFTWARE_VERTEXPROCESSING;
    if (capabilities.CanUseShaders()) {
        behaviourFlags = D3D9::Create::HARDWARE_VERTEXPROCESSING;
        // Set together with the behaviour flags, so that the usage read through
        // GetVertexProcessingUsage matches the way the device processes vertices.
        vertexProcessingUsage = 0;
        SYS_LOG_INFO(logger, "D3D9DeviceHandler", "Using Hardware Vertex Processing");
    } else {
        vertexProcessingUsage = D3D9::Usage::SOFTWAREPROCESSING;
        SYS_LOG_INFO(logger, "D3D9DeviceHandler", "Using Software Vertex Processing");
    }
    // Without FPU_PRESERVE Direct3D 9 may switch the calling thread's floating-point unit to
    // single precision, which would spoil double arithmetic elsewhere. MULTITHREADED makes the
    // device guard its own calls when several threads use it.
    behaviourFlags |= D3D9::Create::FPU_PRESERVE | D3D9::Create::MULTITHREADED;
    D3D9::AdapterIdentifier identifier;
    if (D3D9::Direct3D* const d3d = GetDirect3D()) {
        if (!D3D9::Failed(d3d->GetAdapterIdentifier(D3D9::ADAPTER_DEFAULT, 0, &identifier))) {
            capabilities.SetAdapterDescription(identifier.Description);
            capabilities.SetDeviceIdentifier(identifier.DeviceIdentifier);
        }
    }
}

// Picks the candidate with more display modes and keeps the answer until ForgetBackBufferFormat.
// With no modes at all, or no Direct3D object, X8R8G8B8 is kept as the answer.
uint32_t D3D9DeviceHandler::FindBackBufferFormat()
{
    if (bestBackBufferFormat != 0)
        return bestBackBufferFormat;
    uint32_t best = D3D9::Format::X8R8G8B8;
    uint32_t bestCount = 0;
    if (D3D9::Direct3D* const d3d = GetDirect3D()) {
        for (const uint32_t format : {D3D9::Format::X8R8G8B8, D3D9::Format::A8R8G8B8}) {
            const uint32_t count = d3d->GetAdapterModeCount(D3D9::ADAPTER_DEFAULT, format);
            // The strict comparison lets the earlier candidate win a tie: 12 modes each gives
            // X8R8G8B8, while 12 against 20 gives A8R8G8B8.
            if (count > bestCount) {
                best = format;
                bestCount = count;
            }
        }
    }
    bestBackBufferFormat = best;
    SYS_LOG_INFO(logger, "D3D9DeviceHandler", "Best back buffer format found : %d", static_cast<int>(best));
    return best;
}

// Keeps the adapter's order, on which GetRefreshRate depends, and leaves out a mode that cannot be
// read. An empty result still replaces the earlier list.
void D3D9DeviceHandler::LoadSupportedVideoModes()
{
    std::vector<VideoMode> modes;
    if (D3D9::Direct3D* const d3d = GetDirect3D()) {
        const uint32_t format = FindBackBufferFormat();
        const uint32_t count = d3d->GetAdapterModeCount(D3D9::ADAPTER_DEFAULT, format);
        for (uint32_t i = 0; i < count; ++i) {
            D3D9::DisplayMode mode;
            if (D3D9::Failed(d3d->EnumAdapterModes(D3D9::ADAPTER_DEFAULT, format, i, &mode)))
                continue;
            SYS_LOG_INFO(logger, "D3D9DeviceHandler", "DisplayMode %d, WxH = %dx%d, refreshRate = %d",
                         static_cast<int>(i), static_cast<int>(mode.Width), static_cast<int>(mode.Height),
                         static_cast<int>(mode.RefreshRate));
            // Both candidate formats take 32 bits a pixel, so the depth is fixed.
            modes.push_back(VideoMode{mode.Width, mode.Height, 32, mode.RefreshRate});
        }
    }
    if (modes.empty())
        SYS_LOG_ERROR(logger, "D3D9DeviceHandler", "No supported video mode found.");
    capabilities.SetVideoModes(modes);
}

void D3D9DeviceHandler::LoadSupportedMultiSampleTypes()
{
    // The index is the multisample type itself, from 0 for none to 16 samples, hence 17 entries;
    // the loop below must not run past the last one. Without a Direct3D object all stay false.
    std::vector<bool> types(17, false);
    if (D3D9::Direct3D* const d3d = GetDirect3D()) {
        const uint32_t format = FindBackBufferFormat();
        for (uint32_t type = 0; type <= D3D9::Multisample::MAXTYPE; ++type) {
            const int32_t result =
                d3d->CheckDeviceMultiSampleType(D3D9::ADAPTER_DEFAULT, D3D9::DevType::HAL, format, false, type, nullptr);
            // Non-maskable multisampling is never offered.
            types[type] = !D3D9::Failed(result) && type != D3D9::Multisample::NONMASKABLE;
        }
    }
    capabilities.SetMultisampleTypes(types);
}

// Direct3D requires a rate of 0 for a windowed device, and in full screen 0 asks for the default
// rate, so the fallback at the end is still usable. The first mode of the right size wins: with
// 1920x1080 listed at 60 and then at 144, the answer is 60.
uint32_t D3D9DeviceHandler::GetRefreshRate(const Screen& screen) const
{
    if (screen.IsWindowed())
        return 0;
    for (const VideoMode& mode : capabilities.GetVideoModes()) {
        if (mode.width == screen.GetWidth() && mode.height == screen.GetHeight()) {
            SYS_LOG_INFO(logger, "D3D9DeviceHandler", "Fullscreen will use RefreshRate : %d",
                         static_cast<int>(mode.refreshRate));
            return mode.refreshRate;
        }
    }
    SYS_LOG_ERROR(logger, "D3D9DeviceHandler", "No FullScreen RefreshRate found !");
    return 0;
}

// Stores the new parameters on each call and tells whether they differ from the old ones in a way
// that needs a reset. A caller that ignores a true answer will not get it again for the same
// screen.
bool D3D9DeviceHandler::UpdatePresentParamsFromScreen(const Screen& screen)
{
    D3D9::PresentParameters next = presentParameters;
    next.BackBufferWidth = screen.GetWidth();
    next.BackBufferHeight = screen.GetHeight();
    next.FullScreen_RefreshRateInHz = GetRefreshRate(screen);
    next.BackBufferFormat = FindBackBufferFormat();
    next.MultiSampleType = screen.GetMultisampleType();
    next.Windowed = screen.IsWindowed();
    next.Flags = 0;
    next.hDeviceWindow = focusWindow;
    next.BackBufferCount = 1;
    // Direct3D 9 allows multisampling with the DISCARD swap effect only.
    next.SwapEffect = D3D9::SwapEffect::DISCARD;
    // The device makes no depth buffer of its own, so one has to be created and set separately.
    next.EnableAutoDepthStencil = false;
    next.AutoDepthStencilFormat = D3D9::Format::D24X8;
    next.MultiSampleQuality = 0;
    next.PresentationInterval = D3D9::Present::INTERVAL_IMMEDIATE;
    if (gdiCompatible) {
        SYS_LOG_INFO(logger, "D3D9DeviceHandler", "Device is GDI compatible");
        // SetDialogBoxMode needs a full-screen back buffer that is lockable, not multisampled and
        // of a format such as X8R8G8B8. A full-screen request for 4 samples therefore becomes 0,
        // while a windowed one keeps its 4.
        if (!next.Windowed) {
            next.Flags = D3D9::Present::LOCKABLE_BACKBUFFER;
            next.MultiSampleType = 0;
        }
        next.BackBufferFormat = D3D9::Format::X8R8G8B8;
    }
    const D3D9::PresentParameters& old = presentParameters;
    // Fields that get the same constant on each call need no comparison. The window handle is not
    // compared either, so a new focus window alone asks for no reset.
    const bool resetNeeded = next.BackBufferWidth != old.BackBufferWidth ||
                             next.BackBufferHeight != old.BackBufferHeight ||
                             next.BackBufferFormat != old.BackBufferFormat ||
                             next.MultiSampleType != old.MultiSampleType ||
                             next.FullScreen_RefreshRateInHz != old.FullScreen_RefreshRateInHz ||
                             next.Windowed != old.Windowed || next.Flags != old.Flags;
    presentParameters = next;
    if (resetNeeded)
        SYS_LOG_INFO(logger, "D3D9DeviceHandler", "ResetDevice needed : WxH = %dx%d MsAA = %d Windowed = %d",
                     static_cast<int>(next.BackBufferWidth), static_cast<int>(next.BackBufferHeight),
                     static_cast<int>(next.MultiSampleType), next.Windowed ? 1 : 0);
    if (D3D9::Direct3D* const d3d = GetDirect3D()) {
        D3D9::AdapterIdentifier identifier;
        // The adapter is still -1 when construction stopped before BuildDeviceCreationParam.
        if (!D3D9::Failed(d3d->GetAdapterIdentifier(static_cast<uint32_t>(adapter < 0 ? 0 : adapter), 0, &identifier))) {
            SYS_LOG_INFO(logger, "D3D9DeviceHandler", "Adapter %d, Driver = %s, Description = %s ", adapter,
                         identifier.Driver.c_str(), identifier.Description.c_str());
            const uint32_t high = static_cast<uint32_t>(static_cast<uint64_t>(identifier.DriverVersion) >> 32);
            const uint32_t low = static_cast<uint32_t>(static_cast<uint64_t>(identifier.DriverVersion));
            SYS_LOG_INFO(logger, "D3D9DeviceHandler", "DriverVersion = %d.%d", static_cast<int>(high & 0xFFFF),
                         static_cast<int>(low >> 16));
        }
    }
    return resetNeeded;
}

void D3D9DeviceHandler::DescribeAdapter()
{
    if (creationError != 0 || !GetDirect3D())
        return;
    {
        // The lock is held only while the script is filled in and is free again before the adapter
        // is read.
        std::lock_guard<std::recursive_mutex> guard(D3D9::GetAdapterScriptLock());
        D3D9::DescribeOpenGLAdapter(D3D9::GetAdapterScript());
    }
    // Has to come before the loads below, since both ask FindBackBufferFormat, which would
    // otherwise answer from the old description.
    ForgetBackBufferFormat();
    RetrieveHardwareCapabilities();
    LoadSupportedVideoModes();
    LoadSupportedMultiSampleTypes();
}

// Reports failure only through creationError, so callers check GetCreationError afterwards.
void D3D9DeviceHandler::CreateDevice(void* focus, const Screen& screen)
{
    focusWindow = focus;
    if (creationError != 0)
        return;
    D3D9::Direct3D* const d3d = GetDirect3D();
    if (!d3d) {
        creationError = 3;
        return;
    }
    // Built again because DescribeAdapter may have changed the capabilities since construction.
    BuildDeviceCreationParam();
    // Must precede the format checks, which use the chosen back-buffer format. The answer is not
    // needed, as the device is about to be created with these values.
    UpdatePresentParamsFromScreen(screen);
    for (const uint32_t format : kFloatRenderFormats) {
        const int32_t result = d3d->CheckDeviceFormat(
            static_cast<uint32_t>(adapter), deviceType, presentParameters.BackBufferFormat,
            D3D9::Usage::RENDERTARGET | D3D9::UsageQuery::POSTPIXELSHADER_BLENDING, D3D9::ResourceType::TEXTURE,
            DeviceFormatOf(format));
        capabilities.SetCanAlphaBlendRenderTarget(format, !D3D9::Failed(result));
    }
    D3D9::Device* created = nullptr;
    const int32_t result = d3d->CreateDevice(static_cast<uint32_t>(adapter), deviceType, focusWindow, behaviourFlags,
                                             &presentParameters, &created);
    if (D3D9::Failed(result)) {
        DPY_DisplayErrorMsg(result);
        // Code 1 stands for too little video memory, 2 for a refused parameter and 3 for the rest,
        // including a missing Direct3D object.
        creationError = result == D3D9::Result::OUTOFVIDEOMEMORY ? 1 : result == D3D9::Result::INVALIDCALL ? 2 : 3;
        if (created)
            created->Release();
        if (device)
            device->Release();
        device = nullptr;
        D3D9BoundStreams::Forget();
        // The Direct3D object goes as well, so after a failure both statics are null.
        direct3d->Release();
        direct3d = nullptr;
        return;
    }
    device = created;
    D3D9BoundStreams::Forget();
    if (gdiCompatible && !presentParameters.Windowed)
        device->SetDialogBoxMode(true);
    capabilities.SetTextureMemoryAtStart(GetAvailableTextureMemory());
    SetDefaultMaterial();
}

// White leaves the light colours unchanged in fixed-function lighting. A reset drops the material,
// which is why ResetDevice calls this again.
void D3D9DeviceHandler::SetDefaultMaterial()
{
    if (!device)
        return;
    D3D9::Material material;
    material.Diffuse = D3D9::ColorValue{1.0f, 1.0f, 1.0f, 1.0f};
    material.Ambient = D3D9::ColorValue{1.0f, 1.0f, 1.0f, 1.0f};
    device->SetMaterial(&material);
}

void D3D9DeviceHandler::ChangeScreen(const Screen& screen)
{
    if (!UpdatePresentParamsFromScreen(screen))
        return;
    // Direct3D 9 expects Reset on the thread that created the device, so a known window gets the
    // work passed to its thread.
    if (window)
        window->RunInWindowThread([this] { ResetDevice(); });
    else
        ResetDevice();
}

// The mutex is recursive, so a slot may connect another slot from the same thread while the signal
// is being raised.
void D3D9DeviceHandler::FireUnderMutex(DeviceSignal& signal)
{
    std::lock_guard<std::recursive_mutex> guard(signalMutex);
    signal();
}

bool D3D9DeviceHandler::ResetDevice()
{
    SYS_LOG_INFO(logger, "D3D9DeviceHandler", "Trying to ResetDevice");
    // No texture is made while the device's objects are rebuilt.
    TextureLoadingLock textureLock;
    // Slots must free their default-pool resources here; Reset fails with INVALIDCALL while one is
    // still held.
    FireUnderMutex(lostSignal);
    // A reset leaves the device without streams or declaration.
    D3D9BoundStreams::Forget();
    if (device) {
        int32_t result = device->Reset(presentParameters);
        if (D3D9::Failed(result)) {
            DPY_DisplayErrorMsg(result);
            // A device that is still lost gets one more attempt before the fatal message.
            if (result == D3D9::Result::DEVICELOST) {
                SYS_LOG_INFO(logger, "D3D9DeviceHandler", "Unable to Reset DirectX device, device is still lost");
                result = device->Reset(presentParameters);
                if (D3D9::Failed(result)) {
                    DPY_DisplayErrorMsg(result);
                    SYS::MessageBoxFatal(kFatalTitle, kFatalText);
                }
            } else if (result == D3D9::Result::INVALIDCALL) {
                SYS_LOG_FATAL(logger, "D3D9DeviceHandler",
                              "Unable to Reset DirectX device, some D3DPOOL_DEFAULT resources are still referenced");
                SYS::MessageBoxFatal(kFatalTitle, kFatalText);
            } else if (result == D3D9::Result::DEVICENOTRESET) {
                SYS_LOG_INFO(logger, "D3D9DeviceHandler", "Unable to Reset DirectX device, device is not reset");
                SYS::MessageBoxFatal(kFatalTitle, kFatalText);
            }
        }
        // Dialog-box mode does not survive a reset and has to be switched on again.
        if (gdiCompatible && !presentParameters.Windowed)
            device->SetDialogBoxMode(true);
    }
    // Raised after the reset so that slots can create resources again. The lost flag is cleared
    // later, once they have run.
    FireUnderMutex(resetSignal);
    SetDefaultMaterial();
    SetDeviceLost(false);
    return true;
}

void D3D9DeviceHandler::SetDeviceLost(bool lost)
{
    // Logs only when the flag changes, so a loss reported on many frames gives one line.
    if (lost && !deviceLost)
        SYS_LOG_INFO(logger, "D3D9DeviceHandler", "Direct3D device lost");
    else if (!lost && deviceLost)
        SYS_LOG_INFO(logger, "D3D9DeviceHandler", "Direct3D device recovered");
    deviceLost = lost;
}

// Runs on the calling thread. DEVICENOTRESET means that the lost device is ready to be reset,
// which is done at once; DEVICELOST means that it is not ready and is only returned, to be tried
// again later.
int32_t D3D9DeviceHandler::CheckCooperativeLevelHere()
{
    if (!device)
        return D3D9::Result::INVALIDCALL;
    const int32_t result = device->TestCooperativeLevel();
    if (result == D3D9::Result::DEVICENOTRESET)
        return ResetDevice() ? D3D9::Result::OK : result;
    return result;
}

int32_t D3D9DeviceHandler::CheckCooperativeLevel()
{
    if (!window)
        return CheckCooperativeLevelHere();
    // The inner result is not passed on, so with a window the returned OK says nothing about the
    // device; CheckDeviceLost reads the flag instead.
    window->RunInWindowThread([this] { CheckCooperativeLevelHere(); });
    return D3D9::Result::OK;
}

// Takes the result of a device call and returns whether the device counts as lost. Once the flag
// is set, even a good result leads to a new check, so repeated calls bring the device back: the
// call whose check finds it ready resets it, which clears the flag.
bool D3D9DeviceHandler::CheckDeviceLost(int32_t result)
{
    if (result == D3D9::Result::DEVICELOST || deviceLost) {
        SetDeviceLost(true);
        CheckCooperativeLevel();
    }
    return deviceLost;
}

void D3D9DeviceHandler::RecoverIfLost()
{
    if (deviceLost)
        CheckCooperativeLevel();
}

boost::signals2::connection D3D9DeviceHandler::ConnectOnDeviceLost(const DeviceSignal::slot_type& slot)
{
    // The same mutex is held while a signal is raised, so another thread cannot add a slot in the
    // middle of it.
    std::lock_guard<std::recursive_mutex> guard(signalMutex);
    return lostSignal.connect(slot);
}

boost::signals2::connection D3D9DeviceHandler::ConnectOnDeviceReset(const DeviceSignal::slot_type& slot)
{
    std::lock_guard<std::recursive_mutex> guard(signalMutex);
    return resetSignal.connect(slot);
}

SPM::V2d D3D9DeviceHandler::GetDesktopSize() const
{
    D3D9::Direct3D* const d3d = GetDirect3D();
    D3D9::DisplayMode mode;
    if (!d3d || D3D9::Failed(d3d->GetAdapterDisplayMode(static_cast<uint32_t>(adapter < 0 ? 0 : adapter), &mode)))
        return SPM::V2d();
    return SPM::V2d(static_cast<float>(mode.Width), static_cast<float>(mode.Height));
}

uint32_t D3D9DeviceHandler::GetAvailableTextureMemory() const
{
    if (!device)
        return 0;
    // Converts bytes to whole megabytes, rounding to nearest: 268435456 bytes give 256.
    return static_cast<uint32_t>(std::lround(double(device->GetAvailableTextureMem()) / 1048576.0));
}

} // namespace DPY
