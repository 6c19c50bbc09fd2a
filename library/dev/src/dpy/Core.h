#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include <boost/signals2/signal.hpp>

#include "library/dev/src/dpy/GraphicConfiguration.h"
#include "library/dev/src/dpy/HardwareCapabilities.h"
#include "library/dev/src/dpy/TextureHandler.h"
#include "library/dev/src/spm/V2d.h"
#include "library/dev/src/spm/V3d.h"
#include "library/dev/src/sys/Singleton.h"
#include "library/dev/src/sys/Uri.h"

namespace SYS { namespace Win32 { class Window; } }

namespace DPY {

class AbstractDriver;
class AbstractIndexBuffer;
class AbstractLight;
class AbstractQuery;
class AbstractRenderTarget;
class AbstractShadingEffect;
class AbstractSpriteRenderer;
class AbstractStreamSourceHandler;
class AbstractTexture;
class AbstractVertexBuffer;
class HardwareFont;
class Screen;
class ShadingEffectHandler;

enum eRenderTarget_ClearMode : uint32_t
{
    eClear_Color = 1,
    eClear_Depth = 2,
    eClear_Stencil = 4,
};

// Device creation error codes of GetDeviceError.
enum eDeviceError : uint32_t
{
    eDeviceError_None = 0,
    eDeviceError_OutOfVideoMemory = 1,
    eDeviceError_DisplayOptionsNotSupported = 2,
    eDeviceError_HardwareOrRuntime = 3,
    eDeviceError_DesktopNotAvailable = 4,
    eDeviceError_RuntimeVersion = 5,
};

// What every back end implements. The frame calls BeginRender, EndRender
// and Present are fixed here; the back end fills the slots Begin, End,
// PresentImpl and Clear. The renderer listens to the graphic configuration:
// a change re-applies the display settings of its screen.
class AbstractRenderer : public GraphicConfigurationListener
{
public:
    using DeviceSignal = boost::signals2::signal<void()>;

    // Registers with the core's configuration; the first renderer makes the
    // texture-loading mutex.
    AbstractRenderer();
    // Deletes the sprite renderer, the driver and the shading-effect handler;
    // the texture handler deletes its textures.
    ~AbstractRenderer() override;

    void OnGraphicConfigurationChanged(GraphicConfiguration& configuration) override;

    // Creates the device for the window with the screen settings.
    virtual bool Initialize(SYS::Win32::Window* window, Screen& screen) = 0;
    virtual bool InitializeWithHandle(void*, Screen&) { return false; }
    // Window thread, before the device: the adapter's caps and modes read
    // again now that the window system is up (a driver asked only here).
    virtual void DescribeAdapter() {}
    // Presentation parameters, default target, viewport; resets when needed.
    virtual void ApplyDisplaySettings(const Screen& screen) = 0;
    // New empty objects of the back end, owned by the caller.
    virtual AbstractIndexBuffer* CreateIndexBuffer() = 0;
    virtual AbstractVertexBuffer* CreateVertexBuffer() = 0;
    virtual AbstractTexture* CreateTexture(const std::string& name, uint32_t kind) = 0;
    virtual AbstractRenderTarget* CreateRenderTarget() = 0;
    virtual AbstractLight* CreateLight() = 0;
    // Kind 1 programmable, 2 fixed function.
    virtual AbstractShadingEffect* CreateShadingEffect(uint32_t kind) = 0;
    virtual AbstractStreamSourceHandler* CreateStreamSourceHandler() = 0;
    virtual AbstractQuery* CreateQuery() = 0;
    virtual HardwareFont* CreateHardwareFont(const std::string& name) = 0;
    virtual uint32_t GetDeviceError() const = 0;
    virtual bool IsDeviceCreated() const = 0;
    // The current display mode's width and height.
    virtual SPM::V2d GetDesktopSize() const = 0;
    virtual bool IsGdiCompatible() const { return false; }
    // Tests the device, tries to recover a lost one; true when usable.
    virtual bool CheckDevice() = 0;
    virtual void Unused(uint32_t) {}
    // MiB, rounded.
    virtual uint32_t GetAvailableTextureMemory() const { return 0; }
    // Base part: clears the frame-ended flag; back ends call it first.
    virtual bool Begin();
    virtual void End() = 0;
    virtual bool TryRestoreDevice() = 0;
    virtual void PrepareScreenAlignedQuad() {}
    virtual void RenderScreenAlignedQuad(float, float) {}
    // True when the device is lost after presenting.
    virtual bool PresentImpl() = 0;
    virtual void Clear(uint32_t color, uint32_t mode) = 0;

    // The device's states are no longer taken as known.
    virtual void ResetDeviceStateCache() {}
    // The multisample setting cannot change without a restart.
    virtual bool IsMultisampleLocked() const { return false; }
    // The frames presented so far and a digest of what the last one drew:
    // an unchanged signature after a new present is a repeated picture.
    // Presents 0 when the renderer cannot tell.
    struct FrameSignature
    {
        uint64_t presents = 0;
        uint64_t drawing = 0;
        // The frames that reached the window (no probe, no repeated picture
        // left out).
        uint64_t shown = 0;
        // False when the last presented frame was drawn without a digest:
        // its drawing tells nothing (see SetFrameDigest).
        bool digested = true;
        bool operator==(const FrameSignature& other) const
        {
            return presents == other.presents && drawing == other.drawing;
        }
    };
    virtual FrameSignature GetPresentedFrameSignature() const { return {}; }
    // For the next present only: a frame that repeats the last presented
    // picture leaves the window alone (see D3D9::Device::SetSkipRepeatedPresent).
    virtual void SetSkipRepeatedPresent(bool) {}
    // Whether the frames after the next present are digested: only a caller
    // that tells repeated pictures apart needs it, and it costs every draw
    // (see D3D9::Device::SetFrameDigest).
    virtual void SetFrameDigest(bool) {}
    // A probe frame: drawn only as a digest (see D3D9::Device::BeginProbeFrame).
    // False when the renderer cannot probe; then the frame is drawn for real.
    virtual bool BeginProbeFrame() { return false; }
    // After its drawing: true when it repeats the presented picture; false
    // when it differs: nothing of it reaches the window, and the next frame
    // is to be drawn for real.
    virtual bool EndProbeFrame() { return false; }
    // The drawing thread is about to block for long (a start-up step): until
    // it draws again, a present from the window thread (on an expose or a
    // resize) shows the last presented frame again.
    virtual void LendLastFrame() {}
    // Saves the back buffer; the format follows the extension.
    virtual bool SaveScreenshot(const std::string& path) = 0;

    // Shader time, Begin, then the texture-loading mutex is held until
    // EndRender. False (mutex not taken) when Begin fails.
    bool BeginRender();
    void EndRender();
    // Presents a finished frame; never waits for the frame mutex. True when
    // the device was lost by presenting.
    bool Present(bool housekeeping);

    void SetFrameEnded(bool value);
    bool IsFrameEnded() const;
    bool IsSceneOpen() const { return sceneOpen; }
    void SetSceneOpen(bool value) { sceneOpen = value; }
    void SetClearColor(uint32_t color) { clearColor = color; }
    uint32_t GetClearColor() const { return clearColor; }
    void ClearColourTarget() { Clear(clearColor, eClear_Color); }
    void ClearDepth() { Clear(0, eClear_Depth); }
    // Colour and depth with the clear colour.
    void ClearAll() { Clear(clearColor, eClear_Color | eClear_Depth); }
    void ClearAll(uint32_t color) { Clear(color, eClear_Color | eClear_Depth); }
    // "g_vGlobalTime" = (seconds, 0, 0, 0).
    void SetGlobalTime(float seconds);

    // Effects free their device objects, then every texture is deleted.
    void ReleaseTexturesAndEffects();

    TextureHandler& GetTextureHandler() { return textureHandler; }
    const TextureHandler& GetTextureHandler() const { return textureHandler; }
    HardwareCapabilities& GetHardwareCapabilities() { return capabilities; }
    const HardwareCapabilities& GetHardwareCapabilities() const { return capabilities; }
    ShadingEffectHandler* GetShadingEffectHandler() const { return shadingEffectHandler; }
    AbstractDriver* GetDriver() const { return driver; }
    AbstractSpriteRenderer* GetSpriteRenderer() const { return spriteRenderer; }

    // Made under the signal mutex, which the back end also holds while it
    // fires either signal.
    boost::signals2::connection ConnectOnDeviceLost(const DeviceSignal::slot_type& slot)
    {
        std::lock_guard<std::recursive_mutex> guard(signalMutex);
        return deviceLost.connect(slot);
    }
    boost::signals2::connection ConnectOnDeviceReset(const DeviceSignal::slot_type& slot)
    {
        std::lock_guard<std::recursive_mutex> guard(signalMutex);
        return deviceReset.connect(slot);
    }

protected:
    // Owned from then on.
    void SetDriver(AbstractDriver* value);
    void SetShadingEffectHandler(ShadingEffectHandler* value);
    void SetSpriteRenderer(AbstractSpriteRenderer* value);
    DeviceSignal& GetDeviceLostSignal() { return deviceLost; }
    DeviceSignal& GetDeviceResetSignal() { return deviceReset; }
    std::recursive_mutex& GetDeviceSignalMutex() { return signalMutex; }

private:
    AbstractDriver* driver = nullptr;
    ShadingEffectHandler* shadingEffectHandler = nullptr;
    AbstractSpriteRenderer* spriteRenderer = nullptr;
    TextureHandler textureHandler;
    HardwareCapabilities capabilities;
    uint32_t clearColor = 0xFF000000u;
    bool frameEnded = true;
    bool sceneOpen = false;
    mutable std::recursive_mutex frameMutex;
    std::recursive_mutex signalMutex;
    DeviceSignal deviceLost;
    DeviceSignal deviceReset;
};

// The display layer's singleton: the back end, the graphic configuration
// and the making of texture objects from names and paths.
class Core : public SYS::Singleton<Core>
{
public:
    // Of int: SetAPI keeps a type it does not know as given.
    enum eCoreType : int
    {
        eAPI_Direct3D9 = 0,
        eAPI_OpenGL = 1,
        eAPI_Null = 2,
    };

    ~Core() override;

    // Null until SetAPI.
    AbstractRenderer* GetRenderer() const { return renderer; }
    // Takes ownership and deletes the previous renderer (tests install their
    // own back end this way).
    void SetRenderer(AbstractRenderer* value);
    // Creates the back end of the type; also takes the texture loading thread.
    void SetAPI(int type, bool gdiCompatible);
    eCoreType GetAPIType() const { return apiType; }

    GraphicConfiguration& GetGraphicConfiguration() { return graphicConfiguration; }
    // A texture whose file cannot be found becomes the checker texture.
    bool IsUsingCheckerForMissingTextures() const { return useChecker; }
    void SetUseCheckerForMissingTextures(bool value) { useChecker = value; }

    // The texture for one file path, or for a name looked up in candidate
    // directories then in the handler's search paths. New, not registered,
    // no pixels loaded; the loader gets textures found nowhere.
    AbstractTexture* CreateTexture(const std::string& path, const std::string& name);
    AbstractTexture* CreateTexture(const std::vector<SYS::Uri>& candidates, const std::string& name, uint32_t kind);
    // With the handler's default address mode and filter.
    AbstractTexture* CreateEmptyTexture(const std::string& name, uint32_t kind);
    // The first directory holding the name (or the name with ".dds", ".png",
    // ".jpg" when it has no image extension); empty when none does.
    static SYS::Uri FindTextureFile(const std::string& name, const std::vector<SYS::Uri>& directories);

    // Added to 2D screen positions so that texels meet pixels.
    SPM::V3d GetScreenOffset() const;
    bool CanUseShaders() const;

    AbstractRenderTarget* CreateRenderTarget();
    uint32_t GetDeviceError() const;
    bool IsDeviceCreated() const;
    bool CheckDevice();

private:
    friend class SYS::Singleton<Core>;
    Core() = default;

    eCoreType apiType = eAPI_Null;
    AbstractRenderer* renderer = nullptr;
    bool useChecker = true;
    GraphicConfiguration graphicConfiguration;
};

// Once the window exists: the renderer makes its device on the default
// screen and the display singletons are taken. False without a device.
bool DPY_Init(SYS::Win32::Window* window);
// Logs a failed device result with its name and description: INFO for a
// lost device, ERROR otherwise.
void DPY_DisplayErrorMsg(int32_t result);

// The renderer of the core, if there is a core and it has chosen one.
AbstractRenderer* CurrentRenderer();
// Puts the current renderer's driver, if any, back on its own camera: for
// when the scene's camera it was left with may be gone (its level or its
// engine deleted).
void UseDriversDefaultCamera();

} // namespace DPY
