#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "library/dev/src/dpy/Core.h"
#include "library/dev/src/dpy/D3D9DeviceHandler.h"
#include "library/dev/src/sys/Time.h"

namespace DPY {

class D3D9AtlasGenerator;

// The Direct3D 9 back end: the device handler, the frame's device calls,
// clearing and the screen-aligned quad of post-processing passes. Objects
// of the families whose Direct3D 9 forms are not written yet come from the
// null back end, so that frames run.
class D3D9Renderer : public AbstractRenderer
{
public:
    explicit D3D9Renderer(bool gdiCompatible);
    ~D3D9Renderer() override;

    bool Initialize(SYS::Win32::Window* window, Screen& screen) override;
    bool InitializeWithHandle(void* handle, Screen& screen) override;
    void DescribeAdapter() override;
    void ApplyDisplaySettings(const Screen& screen) override;
    AbstractIndexBuffer* CreateIndexBuffer() override;
    AbstractVertexBuffer* CreateVertexBuffer() override;
    AbstractTexture* CreateTexture(const std::string& name, uint32_t kind) override;
    AbstractRenderTarget* CreateRenderTarget() override;
    AbstractLight* CreateLight() override;
    // Kind 1 programmable, 2 fixed function, any other none.
    AbstractShadingEffect* CreateShadingEffect(uint32_t kind) override;
    AbstractStreamSourceHandler* CreateStreamSourceHandler() override;
    AbstractQuery* CreateQuery() override;
    HardwareFont* CreateHardwareFont(const std::string& name) override;
    uint32_t GetDeviceError() const override;
    bool IsDeviceCreated() const override;
    SPM::V2d GetDesktopSize() const override;
    bool IsGdiCompatible() const override { return gdiCompatible; }
    bool CheckDevice() override;
    uint32_t GetAvailableTextureMemory() const override;
    bool Begin() override;
    void End() override;
    bool TryRestoreDevice() override;
    void PrepareScreenAlignedQuad() override;
    void RenderScreenAlignedQuad(float marginX, float marginY) override;
    bool PresentImpl() override;
    void Clear(uint32_t color, uint32_t mode) override;
    FrameSignature GetPresentedFrameSignature() const override;
    void SetSkipRepeatedPresent(bool skip) override;
    void SetFrameDigest(bool wanted) override;
    bool BeginProbeFrame() override;
    bool EndProbeFrame() override;
    void LendLastFrame() override;
    // The format follows the extension (png, jpg, bmp, tga, dds).
    bool SaveScreenshot(const std::string& path) override;

    D3D9DeviceHandler& GetDeviceHandler() { return deviceHandler; }

private:
    bool gdiCompatible;
    D3D9DeviceHandler deviceHandler;
    // Lent to the texture handler for the renderer's life.
    std::unique_ptr<D3D9AtlasGenerator> atlasGenerator;
};

// How long the graphics processor takes for a stretch of work: made on the
// stack before it, asked after it.
class SynchronizationHelper
{
public:
    SynchronizationHelper();
    ~SynchronizationHelper();
    SynchronizationHelper(const SynchronizationHelper&) = delete;
    SynchronizationHelper& operator=(const SynchronizationHelper&) = delete;

    // Milliseconds; -1.0 while not measured. Waits once, then keeps the value.
    double GetElapsedTime();

private:
    SYS::RealTimeTimer timer;
    bool started = false;
    double elapsed = -1.0;
    AbstractQuery* query = nullptr;
};

} // namespace DPY
