#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "dpy/GraphicConfiguration.h"
#include "dpy/HardwareCapabilities.h"
#include "dpy/TextureHandler.h"
#include "spm/V2d.h"
#include "spm/V3d.h"
#include "sys/Singleton.h"
#include "sys/Uri.h"

namespace SYS { namespace Win32 { class Window; } }

namespace DPY {

class AbstractDriver;
class AbstractRenderTarget;
class AbstractTexture;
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

// What a back end does for the framework and the drawing modules. The
// renderer listens to the graphic configuration: a change re-applies the
// display settings of its screen.
class AbstractRenderer : public GraphicConfigurationListener
{
public:
    AbstractRenderer();
    // Deletes the driver and the shading-effect handler; the texture handler
    // deletes its textures.
    ~AbstractRenderer() override;

    void OnGraphicConfigurationChanged(GraphicConfiguration& configuration) override;

    // Creates the device for the window with the screen settings.
    virtual bool Initialize(SYS::Win32::Window* window, Screen& screen) = 0;
    // Presentation parameters, default target, viewport; resets when needed.
    virtual void ApplyDisplaySettings(const Screen& screen) = 0;
    virtual AbstractTexture* CreateTexture(const std::string& name, uint32_t kind) = 0;
    virtual AbstractRenderTarget* CreateRenderTarget() = 0;
    virtual uint32_t GetDeviceError() const = 0;
    virtual bool IsDeviceCreated() const = 0;
    // The current display mode's width and height.
    virtual SPM::V2d GetDesktopSize() const = 0;
    virtual bool IsGdiCompatible() const { return false; }
    // Tests the device, tries to recover a lost one; true when usable.
    virtual bool CheckDevice() = 0;
    // MiB, rounded.
    virtual uint32_t GetAvailableTextureMemory() const { return 0; }
    // The device's states are no longer taken as known.
    virtual void ResetDeviceStateCache() {}
    // The multisample setting cannot change without a restart.
    virtual bool IsMultisampleLocked() const { return false; }

    virtual void Clear(uint32_t color, uint32_t mode) = 0;
    // False when drawing is not possible this frame.
    virtual bool BeginRender() = 0;
    virtual void EndRender() = 0;
    virtual bool Present(bool unloadOldTextures) = 0;
    // Saves the back buffer; the format follows the extension.
    virtual bool SaveScreenshot(const std::string& path) = 0;

    void SetClearColor(uint32_t color) { clearColor = color; }
    uint32_t GetClearColor() const { return clearColor; }
    // Colour and depth with the clear colour.
    void ClearAll() { Clear(clearColor, eClear_Color | eClear_Depth); }

    // Effects free their device objects, then every texture is deleted.
    void ReleaseTexturesAndEffects();

    TextureHandler& GetTextureHandler() { return textureHandler; }
    const TextureHandler& GetTextureHandler() const { return textureHandler; }
    HardwareCapabilities& GetHardwareCapabilities() { return capabilities; }
    const HardwareCapabilities& GetHardwareCapabilities() const { return capabilities; }
    ShadingEffectHandler* GetShadingEffectHandler() const { return shadingEffectHandler; }
    AbstractDriver* GetDriver() const { return driver; }

protected:
    // Owned from then on.
    void SetDriver(AbstractDriver* value);
    void SetShadingEffectHandler(ShadingEffectHandler* value);

private:
    AbstractDriver* driver = nullptr;
    ShadingEffectHandler* shadingEffectHandler = nullptr;
    TextureHandler textureHandler;
    HardwareCapabilities capabilities;
    uint32_t clearColor = 0xFF000000u;
};

// Draws nothing; counts the calls so headless runs and tests can see the
// frames. Its device always exists unless told it could not be made.
class NullRenderer : public AbstractRenderer
{
public:
    bool Initialize(SYS::Win32::Window* window, Screen& screen) override;
    void ApplyDisplaySettings(const Screen& screen) override;
    AbstractTexture* CreateTexture(const std::string& name, uint32_t kind) override;
    AbstractRenderTarget* CreateRenderTarget() override;
    uint32_t GetDeviceError() const override { return deviceError; }
    bool IsDeviceCreated() const override { return deviceError == eDeviceError_None; }
    SPM::V2d GetDesktopSize() const override { return desktopSize; }
    bool CheckDevice() override { return canRender; }

    void Clear(uint32_t color, uint32_t mode) override;
    bool BeginRender() override;
    void EndRender() override;
    bool Present(bool unloadOldTextures) override;
    // No back buffer to save.
    bool SaveScreenshot(const std::string&) override { return false; }

    void SetCanRender(bool value) { canRender = value; }
    // Stands for a device that could not be made: Initialize fails with it.
    void SetDeviceError(uint32_t code) { deviceError = code; }
    // (0, 0) unless told: there is no display mode to read.
    void SetDesktopSize(const SPM::V2d& size) { desktopSize = size; }
    void ResetCounts();

    uint32_t GetClearCount() const { return clearCount; }
    uint32_t GetBeginCount() const { return beginCount; }
    uint32_t GetEndCount() const { return endCount; }
    uint32_t GetPresentCount() const { return presentCount; }
    uint32_t GetLastClearColor() const { return lastClearColor; }
    uint32_t GetLastClearMode() const { return lastClearMode; }
    uint32_t GetApplyDisplaySettingsCount() const { return applyCount; }

private:
    bool canRender = true;
    uint32_t deviceError = eDeviceError_None;
    SPM::V2d desktopSize;
    uint32_t clearCount = 0;
    uint32_t beginCount = 0;
    uint32_t endCount = 0;
    uint32_t presentCount = 0;
    uint32_t lastClearColor = 0;
    uint32_t lastClearMode = 0;
    uint32_t applyCount = 0;
};

// The display layer's singleton. Until the display component creates a
// device, the null renderer stands in, so the engine's frame runs headless.
class Core : public SYS::Singleton<Core>
{
public:
    enum eCoreType
    {
        eAPI_Direct3D9 = 0,
        eAPI_OpenGL = 1,
        eAPI_Null = 2,
    };

    ~Core() override;

    AbstractRenderer* GetRenderer() const { return renderer; }
    // Takes ownership and deletes the previous renderer.
    void SetRenderer(AbstractRenderer* value);
    // Only the null renderer exists on this platform so far.
    void SetAPI(int kind, bool gdiCompatible);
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

private:
    friend class SYS::Singleton<Core>;
    Core();

    eCoreType apiType = eAPI_Null;
    AbstractRenderer* renderer = nullptr;
    bool useChecker = true;
    GraphicConfiguration graphicConfiguration;
};

// Once the window exists: the renderer makes its device on the default
// screen and the display singletons are taken. False without a device.
bool DPY_Init(SYS::Win32::Window* window);

} // namespace DPY
