#pragma once

#include <cstdint>
#include <string>

#include <boost/signals2/connection.hpp>

#include "library/dev/src/gaf/InitializableComponent.h"
#include "library/dev/src/sys/CbkReturnType.h"

namespace LuaPlus { class LuaObject; }
namespace SYS { class Window; }

namespace GAF {

class GameEngineComponent;
class TextureFromHttpLoader;

// The display component: the renderer, the game window and its device, the
// splash frame, the texture download rules, the shader cache and the
// graphic options; the loop rate follows the window's focus. The window,
// the core and the device are made once a process; a later module's
// component only reads its options again and re-attaches.
class DpyInitializer : public InitializableComponent
{
public:
    static constexpr uint32_t kDefaultMaxFps = 100;
    static constexpr uint32_t kDefaultUnfocusedMaxFps = 20;
    // A picture that stopped changing is drawn again this often.
    static constexpr uint32_t kDefaultIdleMaxFps = 4;

    DpyInitializer() = default;
    ~DpyInitializer() override;

    const char* GetName() const override { return "DPY"; }
    bool Initialize(GameInitializer& initializer) override;
    void Release() override;
    void DeclareCommandLineOptions(boost::program_options::options_description& description) override;
    void ReadCommandLineOptions(const boost::program_options::variables_map& variables) override;
    void AttachToGameEngine(GameEngine& engine) override;

    // The command-line overrides, on the initializer's graphic options.
    void ApplyGraphicOptionOverrides(GameInitializer& initializer);
    void CreateWindow(bool windowed, const std::string& title);
    // A size above the display's largest mode is lowered to it, with a WARN;
    // true when it changed. No modes known: left as it is.
    static bool ClampToLargestMode(uint32_t& width, uint32_t& height);
    // Window thread.
    void SetupWindow(GameInitializer& initializer, SYS::Window& window);
    // The fatal box of the renderer's device error; the program ends.
    [[noreturn]] static void ShowDeviceError();
    // Loop thread.
    void OnFocusChanged(SYS::Window& window);
    // Window thread: 0 consumed, 1 passed on.
    BL::CbkReturnType WindowMsgHandler(unsigned message, unsigned wParam, unsigned lParam, int* result);
    // One splash frame drawn before anything else loads.
    void ShowLoadingScreen(GameInitializer& initializer);
    // The splash quad of the last shown loading screen, in the frame being
    // drawn; nothing without one. Loading frames draw it again, so that the
    // splash stays in the window while loading runs.
    static void DrawSplash();
    // Loop thread, between start-up steps: presents the splash again when the
    // window was exposed or resized since it was last presented (true then),
    // and lends it to the window thread, which presents it on an expose or a
    // resize while the next step blocks the loop thread.
    static bool PresentSplashAgainIfExposed();
    // The loading frames (or the game) draw the window from now on.
    static void SplashLeftTheScreen();

    // The functions of the game window's Lua table.
    static void RegisterWindowLua(LuaPlus::LuaObject& table);
    // "d3d9" 0, "opengl" 1, "null" 2; anything else is logged and gives 0.
    static int GetRenderApi(const std::string& name);

    // Set once the first device was created and presented.
    static bool IsDisplayInitialized();
    static void SetDisplayInitialized(bool value);

    bool GetRunInBackground() const { return runInBackground; }
    bool IsResizable() const { return resizable; }
    bool UsesCheckerTexture() const { return checkerTexture; }
    bool IsTextureDownloadAllowed() const { return textureDownload; }
    bool GetShaderLogs() const { return shaderLogs; }
    bool GetNoShaderCache() const { return noShaderCache; }
    uint32_t GetMaxFps() const { return maxFps; }
    uint32_t GetUnfocusedMaxFps() const { return unfocusedMaxFps; }
    uint32_t GetIdleMaxFps() const { return idleMaxFps; }
    uint32_t GetExternalWindow() const { return externalWindow; }
    bool IsGdiCompatible() const { return gdiCompatible; }
    TextureFromHttpLoader* GetTextureLoader() const { return textureLoader; }
    GameEngineComponent* GetBrowserPluginComponent() const { return browserPluginComponent; }

protected:
    // The engine component of external-window mode (owned here).
    virtual GameEngineComponent* CreateBrowserPluginComponent();

private:
    struct Overrides
    {
        bool fullscreen = false;
        bool window = false;
        bool hasWidth = false;
        uint32_t width = 0;
        bool hasHeight = false;
        uint32_t height = 0;
        bool noShaders = false;
        bool hasMsaa = false;
        uint32_t msaa = 0;
        bool managedTextures = false;
        bool noManagedTextures = false;
        bool resetSafeOptions = false;
        bool hasTexturePath = false;
        std::string texturePath;
        bool hasRenderApi = false;
        std::string renderApi;
    };

    void InstallTextureDownload(GameInitializer& initializer);
    void DropBrowserPluginComponent();

    boost::signals2::connection messageConnection;
    boost::signals2::connection focusConnection;
    bool runInBackground = true;
    bool resizable = false;
    bool checkerTexture = true;
    bool textureDownload = true;
    bool shaderLogs = false;
    bool noShaderCache = false;
    uint32_t maxFps = kDefaultMaxFps;
    uint32_t unfocusedMaxFps = kDefaultUnfocusedMaxFps;
    uint32_t idleMaxFps = kDefaultIdleMaxFps;
    uint32_t externalWindow = 0;
    GameEngineComponent* browserPluginComponent = nullptr;
    // Once attached the engine owns it and deletes it with itself.
    bool browserPluginAttached = false;
    bool gdiCompatible = false;
    TextureFromHttpLoader* textureLoader = nullptr;
    Overrides overrides;
};

} // namespace GAF
