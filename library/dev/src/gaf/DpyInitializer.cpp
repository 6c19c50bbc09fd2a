/*
 * Brings the display up for a module: it picks the render API, merges the saved graphic options
 * with the command line, creates or reuses the game window, sets up the device in the window
 * thread and shows a splash while loading goes on. Command line options must be read before
 * Initialize, which works from the stored values. Release leaves the window and the initialized
 * flag in place, so a later module skips the first-time steps. Two atomic flags let window
 * messages ask the loop thread for a fresh splash.
 */
#include "library/dev/src/gaf/DpyInitializer.h"

#include <libintl.h>

#include <algorithm>
#include <atomic>
#include <stdexcept>

#include <boost/program_options/options_description.hpp>
#include <boost/program_options/value_semantic.hpp>
#include <boost/program_options/variables_map.hpp>

#include "library/dev/src/dpy/AbstractTexture.h"
#include "library/dev/src/dpy/Core.h"
#include "library/dev/src/dpy/Driver.h"
#include "library/dev/src/dpy/HardwareCapabilities.h"
#include "library/dev/src/dpy/Immediate2dQuad.h"
#include "library/dev/src/dpy/Screen.h"
#include "library/dev/src/dpy/ShadingEffectHandler.h"
#include "library/dev/src/dpy/TextureLoadingThread.h"
#include "library/dev/src/gaf/BrowserPluginComponent.h"
#include "library/dev/src/gaf/GafLog.h"
#include "library/dev/src/gaf/GameEngine.h"
#include "library/dev/src/gaf/GameEngineComponent.h"
#include "library/dev/src/gaf/GameInitializer.h"
#include "library/dev/src/gaf/GraphicOption.h"
#include "library/dev/src/gaf/LoadingTextureColorsHelper.h"
#include "library/dev/src/gaf/TextureFromHttpLoader.h"
#include "platform/luaplus/LuaObject.h"
#include "library/dev/src/sys/DiskFileSystem.h"
#include "library/dev/src/sys/Log.h"
#include "library/dev/src/sys/LoopHandler.h"
#include "library/dev/src/sys/MessageBox.h"
#include "library/dev/src/sys/Option.h"
#include "library/dev/src/sys/Window.h"

namespace po = boost::program_options;

namespace GAF {

namespace {

// Window messages.
const unsigned kSize = 5;
const unsigned kEraseBackground = 20;
const unsigned kContextMenu = 123;
const unsigned kEnterSizeMove = 561;
const unsigned kExitSizeMove = 562;
// Compared with wParam of a size message: a minimized window can report a 0x0 client area, which
// the handler would otherwise turn into a request for a 1x1 screen.
const unsigned kSizeMinimized = 1;

// Splash texture filter and address mode (linear, clamped).
const uint32_t kSplashFilter = 17;
const uint32_t kSplashAddressMode = 3;

// Set by the window thread (expose, resize) while the start-up shows the
// splash; only the loop thread draws, between two start-up steps.
std::atomic<bool>& SplashOnScreen()
{
    static std::atomic<bool> flag{false};
    return flag;
}

// Means that the splash needs drawing again. It is raised in the window thread only while
// SplashOnScreen is true, and consumed by PresentSplashAgainIfExposed in the loop thread.
std::atomic<bool>& SplashExposed()
{
    static std::atomic<bool> flag{false};
    return flag;
}


// Shared by every DpyInitializer rather than held per instance. SetupWindow raises it at the end
// of the first set-up and Release does not lower it, which is how Initialize tells a module switch
// from the first start.
std::atomic<bool> displayInitialized{false};

// The window size the module before was configured with (its options and
// command line): a module configured alike leaves the window the size the
// player gave it. Loop thread only.
struct ConfiguredSize
{
    // Zero until the first module has stored its size, so the comparison in Initialize cannot take
    // a real size for an unchanged one on the first start.
    uint32_t width = 0;
    uint32_t height = 0;
};
ConfiguredSize lastConfigured;

// An option declared with a default value counts as present here even when the player did not type
// it, because the variables map stores defaults too.
bool Has(const po::variables_map& variables, const char* name)
{
    return variables.count(name) != 0;
}

// Leaves value untouched and returns false when the option is absent, so a caller's earlier value
// or default survives.
template <class T>
bool Read(const po::variables_map& variables, const char* name, T& value)
{
    if (!Has(variables, name))
        return false;
    // T has to be exactly the type the option was declared with: as<T>() does not convert but
    // throws on a mismatch, so an option declared as uint32_t must be read into a uint32_t.
    value = variables[name].as<T>();
    return true;
}

// The quad of a splash picture of aspect a:b on a W x H screen: letter-boxed
// to keep its aspect, the whole screen when the aspect is not given.
void SplashRectangle(uint32_t screenWidth, uint32_t screenHeight, uint16_t a, uint16_t b, float& x0, float& y0,
                     float& w, float& h)
{
    x0 = y0 = 0.0f;
    w = static_cast<float>(screenWidth);
    h = static_cast<float>(screenHeight);
    if (a == 0 || b == 0)
        return;
    // Compares a/b with screenWidth/screenHeight by cross-multiplying in 64 bits, which avoids
    // both rounding and overflow. When the products are equal the aspects match and the
    // full-screen values set above stand.
    const uint64_t aH = static_cast<uint64_t>(a) * screenHeight;
    const uint64_t bW = static_cast<uint64_t>(b) * screenWidth;
    // The picture is narrower than the screen, so bars go left and right. For 4:3 on 1920x1080, aH
    // is 4320 and bW is 5760: the width becomes 4320 / 3 = 1440 and x0 becomes (1920 - 1440) / 2 =
    // 240.
    if (aH < bW) {
        const uint64_t width = aH / b;
        w = static_cast<float>(width);
        x0 = static_cast<float>(static_cast<int64_t>((static_cast<double>(screenWidth) - width) * 0.5));
    } else if (aH > bW) {
        // The picture is wider than the screen, so bars go above and below. For 16:9 on 1280x1024,
        // bW is 11520: the height becomes 11520 / 16 = 720 and y0 becomes (1024 - 720) / 2 = 152.
        // The cast to an integer keeps the offset on a whole pixel.
        const uint64_t height = bW / a;
        h = static_cast<float>(height);
        y0 = static_cast<float>(static_cast<int64_t>((static_cast<double>(screenHeight) - height) * 0.5));
    }
}

} // namespace

// The window can outlive this object and its handlers capture this, so they are disconnected
// before anything is freed. Taking the loader out of the texture handler is left to Release, which
// therefore has to run first.
DpyInitializer::~DpyInitializer()
{
    messageConnection.disconnect();
    focusConnection.disconnect();
    DropBrowserPluginComponent();
    delete textureLoader;
}

// Deletes the component only while it is still ours; once AttachToGameEngine has handed it over,
// just the pointer is forgotten. Both members are reset, so a second call, as from Release and
// then the destructor, does nothing.
void DpyInitializer::DropBrowserPluginComponent()
{
    if (!browserPluginAttached)
        delete browserPluginComponent;
    browserPluginComponent = nullptr;
    browserPluginAttached = false;
}

bool DpyInitializer::IsDisplayInitialized()
{
    return displayInitialized.load();
}

void DpyInitializer::SetDisplayInitialized(bool value)
{
    displayInitialized.store(value);
}

// The match is exact and case-sensitive: "opengl" selects OpenGL, while "OpenGL" is logged as
// unknown and falls back to Direct3D 9.
int DpyInitializer::GetRenderApi(const std::string& name)
{
    if (name == "d3d9")
        return DPY::Core::eAPI_Direct3D9;
    if (name == "opengl")
        return DPY::Core::eAPI_OpenGL;
    if (name == "null")
        return DPY::Core::eAPI_Null;
    SYS_LOG_ERROR(logger, "DpyInitializer", "Unknown value for render-api : %s ", name.c_str());
    return DPY::Core::eAPI_Direct3D9;
}

// The names and value types here must agree with ReadCommandLineOptions, which looks options up by
// string. Options with a default value are found there on every run.
void DpyInitializer::DeclareCommandLineOptions(po::options_description& description)
{
    description.add_options()
        ("fullscreen", "switch to fullscreen mode")
        ("window", "switch to windowed mode")
        ("width", po::value<uint32_t>(), "screen width")
        ("height", po::value<uint32_t>(), "screen height")
        ("noshaders", "force low graphics")
        ("noshadercache", "disable compiled shader disk cache")
        ("msaa", po::value<uint32_t>(), "multisample antialiasing")
        ("managedtextures", "use managed textures (default)")
        ("nomanagedtextures", "do not use managed textures")
        ("runinbackground", "run the application even when not focused")
        ("stop-when-unfocused", "stop the application when not focused")
        ("maxfps", po::value<uint32_t>()->default_value(kDefaultMaxFps), "set max FPS")
        ("unfocused-maxfps", po::value<uint32_t>()->default_value(kDefaultUnfocusedMaxFps),
         "set max FPS when window is unfocused")
        ("idle-maxfps", po::value<uint32_t>()->default_value(kDefaultIdleMaxFps),
         "set max FPS while the picture does not change (0: as maxfps)")
        ("gdicompatible", "enable GDI compatibility")
        ("no-checker-texture", "do not display a checker texture on texture error")
        ("no-texture-download", "do not allow any texture download")
        ("model-texture-path", po::value<std::string>(), "set the model relative texture path")
        ("enable-shader-logs", "log shaders output")
        ("reset-safe-options", "reset graphic options to something safe")
        ("external-window", po::value<uint32_t>(), "set external window ID")
        ("resizable", "set window as resizable");

    // The defaults shown are the loading thread's own.
    const DPY::TextureLoadingThread* const thread = DPY::TextureLoadingThread::GetInstance();
    description.add_options()
        ("deferred-texture-loading", "use deferred texture loading")
        ("no-deferred-texture-loading", "do not use deferred texture loading")
        ("enable-texture-unloading",
         "allow to unload textures not accessed for a long time (requires deferred texture loading)")
        ("disable-texture-unloading", "disallow to unload textures not accessed for a long time")
        ("load-textures-only-on-first-access", "only start loading textures when first accessed")
        ("load-textures-as-soon-as-possible", "start loading textures as soon as possible")
        ("delay-between-texture-loadings", po::value<uint32_t>()->default_value(thread->GetDelayBetweenLoads()),
         "delay between each texture loading to simulate a slow disk (in ms)")
        ("texture-harvest-period", po::value<uint32_t>()->default_value(thread->GetHarvestPeriod()),
         "delay between each texture harvest (in s)")
        ("texture-death-age", po::value<uint32_t>()->default_value(thread->GetDeathAge()),
         "number of harvest after which an unused texture is unloaded")
        ("render-api", po::value<std::string>(), "rendering driver type : \"d3d9\", \"opengl\", \"null\" ");
}

// Splits the options in two groups: those that change GraphicOption wait in overrides, as that
// object is loaded later, while the rest go straight into members or the texture loading thread.
// Where two opposite switches are both given, the one tested last wins.
void DpyInitializer::ReadCommandLineOptions(const po::variables_map& variables)
{
    // Starting from an empty set keeps values of an earlier reading from leaking into this one.
    overrides = Overrides();
    overrides.fullscreen = Has(variables, "fullscreen");
    overrides.window = Has(variables, "window");
    overrides.hasWidth = Read(variables, "width", overrides.width);
    overrides.hasHeight = Read(variables, "height", overrides.height);
    overrides.noShaders = Has(variables, "noshaders");
    overrides.hasMsaa = Read(variables, "msaa", overrides.msaa);
    overrides.managedTextures = Has(variables, "managedtextures");
    overrides.noManagedTextures = Has(variables, "nomanagedtextures");
    overrides.resetSafeOptions = Has(variables, "reset-safe-options");
    overrides.hasTexturePath = Read(variables, "model-texture-path", overrides.texturePath);
    overrides.hasRenderApi = Read(variables, "render-api", overrides.renderApi);

    // Assigned outright, as is resizable below, so an absent switch turns it off. The switches
    // under an if leave their member as it was when absent.
    noShaderCache = Has(variables, "noshadercache");
    if (Has(variables, "runinbackground"))
        runInBackground = true;
    // Tested after "runinbackground", so giving both switches stops the application when it loses
    // the focus.
    if (Has(variables, "stop-when-unfocused"))
        runInBackground = false;
    Read(variables, "maxfps", maxFps);
    Read(variables, "unfocused-maxfps", unfocusedMaxFps);
    Read(variables, "idle-maxfps", idleMaxFps);
    if (Has(variables, "no-checker-texture"))
        checkerTexture = false;
    if (Has(variables, "no-texture-download"))
        textureDownload = false;
    if (Has(variables, "enable-shader-logs"))
        shaderLogs = true;
    Read(variables, "external-window", externalWindow);
    resizable = Has(variables, "resizable");

    DPY::TextureLoadingThread* const thread = DPY::TextureLoadingThread::GetInstance();
    if (Has(variables, "deferred-texture-loading"))
        thread->SetBackgroundLoading(true);
    if (Has(variables, "no-deferred-texture-loading"))
        thread->SetBackgroundLoading(false);
    if (Has(variables, "enable-texture-unloading"))
        thread->EnableHarvesting();
    if (Has(variables, "disable-texture-unloading"))
        thread->DisableHarvesting();
    if (Has(variables, "load-textures-only-on-first-access"))
        thread->SetLoadOnFirstAccess(true);
    if (Has(variables, "load-textures-as-soon-as-possible"))
        thread->SetLoadOnFirstAccess(false);
    // One variable serves the three reads below, which is sound because each setter runs only when
    // its own Read has just filled it.
    uint32_t value = 0;
    if (Read(variables, "delay-between-texture-loadings", value))
        thread->SetDelayBetweenLoads(value);
    if (Read(variables, "texture-harvest-period", value))
        thread->SetHarvestPeriod(value);
    if (Read(variables, "texture-death-age", value))
        thread->SetDeathAge(value);
    DPY::TextureLoadingThread::ReleaseInstance();
}

// Touches only what the command line named, so it can be run again whenever the options have been
// replaced; Initialize does so after auto-detection.
void DpyInitializer::ApplyGraphicOptionOverrides(GameInitializer& initializer)
{
    GraphicOption& options = initializer.GetGraphicOption();
    if (overrides.hasTexturePath)
        options.SetTexturePath(overrides.texturePath);
    if (overrides.noShaders)
        options.SetForceNoShader(true);
    if (overrides.window)
        options.SetFullscreen(false);
    // Applied after "window": with both switches given, the result is fullscreen.
    if (overrides.fullscreen)
        options.SetFullscreen(true);
    if (overrides.hasMsaa)
        options.SetAntialiasing(overrides.msaa);
    if (overrides.hasWidth)
        options.SetWidth(overrides.width);
    if (overrides.hasHeight)
        options.SetHeight(overrides.height);
    if (overrides.managedTextures)
        options.SetUseManagedTextures(true);
    if (overrides.noManagedTextures)
        options.SetUseManagedTextures(false);
    // Comes last, so the reset acts on options that already carry the overrides above, not the
    // other way round.
    if (overrides.resetSafeOptions)
        options.ResetToDefault();
}

// Returns false when there is no renderer, window or device. The order matters: API, options,
// hidden window, final size, device, applied options, splash. Needs ReadCommandLineOptions to have
// run, since the frame rates and overrides are used from the start.
bool DpyInitializer::Initialize(GameInitializer& initializer)
{
    SYS::LoopHandler::Instance().SetMaxLoopRate(maxFps);
    SYS::LoopHandler::Instance().SetIdleRedrawRate(idleMaxFps);
    // Read with the other options; kept from the first module on.
    if (initializer.GetCommandLineParser().GetVariablesMap().count("gdicompatible"))
        gdiCompatible = true;

    // Sampled once and kept, because SetupWindow raises the flag halfway through this method;
    // asking again further down would make the first start look like a module switch.
    const bool firstDisplay = !IsDisplayInitialized();
    if (firstDisplay) {
        DPY::Core* const core = DPY::Core::GetInstance();
        const int api = overrides.hasRenderApi ? GetRenderApi(overrides.renderApi) : DPY::Core::eAPI_Direct3D9;
        core->SetAPI(api, gdiCompatible);
    }
    // A later module finds the core made by the first one. Peeking instead of getting lets a
    // missing core end in the failure return below.
    DPY::Core* const core = DPY::Core::PeekInstance();
    DPY::AbstractRenderer* const renderer = core ? core->GetRenderer() : nullptr;
    if (!renderer)
        return false;

    // The file gives the player's saved choices and the command line is laid over them, so this
    // order makes the command line win.
    GraphicOption& options = initializer.GetGraphicOption();
    options.LoadFromXML(initializer.GetProductHomePath() + "/DisplayOptions.xml");
    ApplyGraphicOptionOverrides(initializer);

    DPY::Screen& screen = DPY::GetDefaultScreen();
    if (firstDisplay) {
        // Provisional: the window is made at this size but stays hidden until
        // the adapter it shows on has chosen the size below.
        screen.SetRequestedWidth(options.GetWidth());
        screen.SetRequestedHeight(options.GetHeight());
        // CreateWindow reads the size of the new window from the screen, so it has to be there
        // before that call.
        screen.SetWidth(screen.GetRequestedWidth());
        screen.SetHeight(screen.GetRequestedHeight());
    }
    if (options.DoesForceNoShader())
        renderer->GetHardwareCapabilities().SetShadersAllowed(false);
    core->SetUseCheckerForMissingTextures(checkerTexture);

    DPY::TextureHandler& textures = renderer->GetTextureHandler();
    // Done before the window is made and before InstallTextureDownload, so the new module's loader
    // goes into a handler that has already been reset.
    textures.Reset();
    LoadingTextureColorsHelper::LoadAll(initializer.GetDirectory("ExternalRoot"));
    InstallTextureDownload(initializer);

    try {
        CreateWindow(!options.IsFullscreen(), initializer.GetTitleBar());
    } catch (const std::runtime_error& error) {
        SYS_LOG_ERROR(logger, "DpyInitializer", "%s", error.what());
        return false;
    }
    SYS::Window* const window = SYS::Window::GetGameWindow();
    if (!window)
        return false;

    // The options are detected and clamped on the adapter as the window
    // system describes it, and the window gets that size before it is first
    // shown: it opens once, at its size.
    if (options.GetVersion() != GraphicOption::kCurrentVersion) {
        // Detection may replace values the player forced, so the overrides are laid on again: a
        // width of 800 from the command line still holds afterwards.
        options.AutoDetect();
        ApplyGraphicOptionOverrides(initializer);
    }
    uint32_t width = options.GetWidth(), height = options.GetHeight();
    // The clamped size is written back to the options, so that what is applied later agrees with
    // the window.
    if (ClampToLargestMode(width, height)) {
        options.SetWidth(width);
        options.SetHeight(height);
    }
    if (firstDisplay) {
        screen.SetWindowed(!options.IsFullscreen());
        // GDI compatibility rules out multisampling here, whatever the options or the command line
        // ask for.
        screen.SetMultisampleType(gdiCompatible ? 0 : options.GetAntialiasing());
        screen.SetRequestedWidth(width);
        screen.SetRequestedHeight(height);
        screen.SetWidth(width);
        screen.SetHeight(height);
        if (!window->IsExternal()) {
            int shownWidth = 0, shownHeight = 0;
            window->GetClientSize(shownWidth, shownHeight);
            // The window was made at the provisional size, so it is resized only if detection or
            // clamping has changed that. An external window keeps the size its owner gave it.
            if (shownWidth != static_cast<int>(width) || shownHeight != static_cast<int>(height))
                window->SetClientSize(static_cast<int>(width), static_cast<int>(height));
        }
    }
    if (firstDisplay && !window->IsExternal()) {
        window->Show();
        SYS_LOG_INFO(logger, "DpyInitializer", "Window shown at %ux%u", width, height);
    }
    // The lambda refers to initializer by reference, and the device check below depends on its
    // outcome, so both rely on the work being finished when this call returns.
    window->RunInWindowThread([this, &initializer, window] { SetupWindow(initializer, *window); });
    renderer->ResetDeviceStateCache();
    // SetupWindow returns nothing; a device that could not be created is noticed here.
    if (!renderer->IsDeviceCreated())
        return false;

    if (DPY::ShadingEffectHandler* const effects = renderer->GetShadingEffectHandler()) {
        effects->SetShaderDisassemblyEnabled(shaderLogs);
        effects->SetShaderDebuggingEnabled(shaderLogs);
        effects->SetCacheEnabled(!noShaderCache);
        effects->SetCacheDirectory(initializer.GetUserPath() + "/ShaderCache/");
    }

    // A module switch keeps the window where the player put it and, unless
    // this module is configured with another size than the one before, at
    // the size the player gave it: the options are applied at that size
    // (they keep their own for what they save).
    int keptWidth = 0, keptHeight = 0;
    // Compares the sizes after clamping, so two modules that ask for different sizes but are
    // clamped to the same one count as configured alike.
    const bool sameSize = lastConfigured.width == width && lastConfigured.height == height;
    if (!firstDisplay && sameSize && !options.IsFullscreen() && !window->IsExternal())
        window->GetClientSize(keptWidth, keptHeight);
    lastConfigured = ConfiguredSize{width, height};
    // Both stay 0 on a first start, in fullscreen, with an external window or after a change of
    // configured size. A client area with a zero side is not kept either, and the configured size
    // is applied.
    const bool keepSize = keptWidth > 0 && keptHeight > 0;
    if (keepSize) {
        // The player's size is lent to the options just for ApplyOptions. With 1280x720 configured
        // and the window dragged to 1600x900, 1600x900 is applied and the options then go back to
        // 1280x720.
        options.SetWidth(static_cast<uint32_t>(keptWidth));
        options.SetHeight(static_cast<uint32_t>(keptHeight));
    }
    options.ApplyOptions();
    if (keepSize) {
        options.SetWidth(width);
        options.SetHeight(height);
        SYS_LOG_INFO(logger, "DpyInitializer", "Window kept at %dx%d (configured %ux%u)", keptWidth, keptHeight, width,
                     height);
    }
    // Only now: applying the options may reset the device, which drops the
    // frame drawn before, and gives the texture handler its search paths.
    ShowLoadingScreen(initializer);
    return true;
}

// Requires a current renderer, which Initialize has checked before calling. Leaves no loader
// installed when there is no download URL or when downloads are switched off.
void DpyInitializer::InstallTextureDownload(GameInitializer& initializer)
{
    // The rules are this module's: an earlier module's loader is not kept.
    DPY::TextureHandler& textures = DPY::CurrentRenderer()->GetTextureHandler();
    // The handler lets go of the old loader before it is deleted, so it is not left holding a
    // dangling pointer.
    textures.SetTextureLoader(nullptr);
    delete textureLoader;
    textureLoader = nullptr;

    const ServerConfigComponent& server = initializer.GetServerConfig();
    const std::string url = server.GetDownloadUrl(initializer.GetGameName());
    if (url.empty()) {
        SYS_LOG_WARN(logger, "DpyInitializer", "No URL found for texture download");
        return;
    }
    if (!textureDownload)
        return;
    const std::string externalRoot = initializer.GetDirectory("ExternalRoot");
    textureLoader = new TextureFromHttpLoader;
    // Each root pairs a local place with the URL that serves it. The external root has a URL of
    // its own and is added only when that directory is known.
    textureLoader->AddNameRoot(HttpRoot(SYS::MakePath("Models/LowTextures"), url + "Models/Textures", -1));
    if (!externalRoot.empty())
        textureLoader->AddNameRoot(HttpRoot(SYS::JoinPath(externalRoot, "Models/LowTextures"),
                                            server.GetExternalRootUrl() + "Models/Textures", -1));
    textureLoader->AddPathRoot(HttpRoot(SYS::JoinPath(externalRoot, "Interface/HTML/Images/Items"),
                                        server.GetBaseUrl() + "resource/gif/item", 0));
    // Handed over once its roots are complete. This object keeps the ownership: the loader is
    // deleted by the next installation or by the destructor.
    textures.SetTextureLoader(textureLoader);
}

// Creates the window only when no game window exists, so a module switch reuses the one on screen,
// and title and windowed then have no effect. Initialize catches std::runtime_error from here and
// reports failure.
void DpyInitializer::CreateWindow(bool windowed, const std::string& title)
{
    if (!SYS::Window::GetGameWindow()) {
        SYS::Window* window = nullptr;
        if (externalWindow != 0) {
            window = new SYS::Window(externalWindow);
            if (!window->IsExternal())
                window->SetDecorated(false);
        } else {
            DPY::Screen& screen = DPY::GetDefaultScreen();
            window = new SYS::Window(title, static_cast<int>(screen.GetWidth()), static_cast<int>(screen.GetHeight()));
            // The window system is up now: the adapter describes its modes
            // before the (still hidden) window is sized and shown.
            if (DPY::AbstractRenderer* const renderer = DPY::CurrentRenderer())
                window->RunInWindowThread([renderer] { renderer->DescribeAdapter(); });
        }
        // Registered before the browser component is made, as CreateBrowserPluginComponent takes
        // the window from GetGameWindow.
        SYS::Window::SetGameWindow(window);
        window->SetResizable(resizable);
        if (!SYS::Win32::Window::GetDdeApplicationName().empty())
            window->RegisterDdeNames();
        // Shown by the caller once it has its size.
        window->SetDecorated(windowed);
    }
    // Outside the block above on purpose: Release drops the component but leaves the window, so a
    // later module needs a new component for the same window.
    if (externalWindow != 0 && !browserPluginComponent)
        browserPluginComponent = CreateBrowserPluginComponent();
}

// Lowers width and height in place and returns true only if something changed. Without a renderer
// or a known video mode the request stands as it is.
bool DpyInitializer::ClampToLargestMode(uint32_t& width, uint32_t& height)
{
    DPY::AbstractRenderer* const renderer = DPY::CurrentRenderer();
    if (!renderer)
        return false;
    uint32_t largestWidth = 0, largestHeight = 0;
    for (const DPY::VideoMode& mode : renderer->GetHardwareCapabilities().GetVideoModes()) {
        // The two maxima are taken separately and may come from different modes: 1920x1080 and
        // 1600x1200 together give a limit of 1920x1200.
        largestWidth = std::max(largestWidth, mode.width);
        largestHeight = std::max(largestHeight, mode.height);
    }
    if (largestWidth == 0 || largestHeight == 0 || (width <= largestWidth && height <= largestHeight))
        return false;
    SYS_LOG_WARN(logger, "DpyInitializer", "Screen size %ux%u is larger than the display (%ux%u): clamped", width,
                 height, largestWidth, largestHeight);
    // Each side is cut on its own, without keeping the aspect: 2560x1024 on a 1920x1080 display
    // becomes 1920x1024.
    width = std::min(width, largestWidth);
    height = std::min(height, largestHeight);
    return true;
}

GameEngineComponent* DpyInitializer::CreateBrowserPluginComponent()
{
    return new BrowserPluginComponent(SYS::Window::GetGameWindow());
}

// Runs in the window thread, for every module. The device is created on the first pass only; the
// title, the background setting and the handlers are renewed each time.
void DpyInitializer::SetupWindow(GameInitializer& initializer, SYS::Window& window)
{
    window.SetRunInBackground(runInBackground);
    window.SetTitle(initializer.GetTitleBar());
    SYS::Window::SetGameWindow(&window);
    if (!IsDisplayInitialized() && !DPY::DPY_Init(&window))
        ShowDeviceError();
    // Old connections go first, so that a repeated set-up does not leave a message handled twice.
    messageConnection.disconnect();
    focusConnection.disconnect();
    messageConnection = window.ConnectMessageHandler(
        [this](unsigned message, unsigned wParam, unsigned lParam, int* result) {
            return WindowMsgHandler(message, wParam, lParam, result);
        });
    // Captures the window by reference as well as this, so the connection must not outlive either
    // of them.
    focusConnection = window.ConnectFocusChanged([this, &window] { OnFocusChanged(window); });
    if (!IsDisplayInitialized()) {
        if (DPY::AbstractRenderer* const renderer = DPY::CurrentRenderer()) {
            // Gives the new window a cleared picture until the splash is ready.
            renderer->ClearAll();
            renderer->Present(false);
        }
        // Raised last, since the tests above depend on it still being false during the first
        // set-up.
        SetDisplayInitialized(true);
    }
}

// Picks an English text by the renderer's error code and translates it at the end; gettext returns
// the text itself when there is no translation, so something readable is shown either way.
void DpyInitializer::ShowDeviceError()
{
    const DPY::AbstractRenderer* const renderer = DPY::CurrentRenderer();
    const char* text = "Unknown device error";
    switch (renderer ? renderer->GetDeviceError() : 0) {
    case DPY::eDeviceError_OutOfVideoMemory:
        text = "Failed to initialize DirectX, not enough available memory";
        break;
    case DPY::eDeviceError_DisplayOptionsNotSupported:
        text = "DisplayOptions are not supported on current Hardware";
        break;
    case DPY::eDeviceError_HardwareOrRuntime:
        text = "Failed to initialize DirectX, either your hardware is below the minimal configuration or your DirectX "
               "installation is corrupted";
        break;
    case DPY::eDeviceError_DesktopNotAvailable:
        text = "Desktop is not available, either your session is locked or you have no display driver";
        break;
    case DPY::eDeviceError_RuntimeVersion:
        text = "Runtime DirectX version does not match. Please check your DirectX installation";
        break;
    default:
        break;
    }
    SYS::MessageBoxFatal(gettext("Fatal error"), gettext(text));
}

// Switches the loop between two rates: with maxFps 60 and unfocusedMaxFps 10, losing the focus
// drops the loop to 10 and regaining it restores 60.
void DpyInitializer::OnFocusChanged(SYS::Window& window)
{
    bool active = false;
    {
        // The window's lock covers just the reading of its state and is released before the loop
        // handler is called, so the two are not entangled.
        boost::recursive_mutex::scoped_lock lock(window.GetLock());
        active = window.IsActive();
    }
    SYS::LoopHandler::Instance().SetMaxLoopRate(active ? maxFps : unfocusedMaxFps);
}

// Called for window messages. eCbkStop means the message is dealt with and result holds the
// answer; eCbkContinue passes it on and leaves result untouched.
BL::CbkReturnType DpyInitializer::WindowMsgHandler(unsigned message, unsigned wParam, unsigned lParam, int* result)
{
    DPY::Screen& screen = DPY::GetDefaultScreen();
    DPY::AbstractRenderer* const renderer = DPY::CurrentRenderer();
    switch (message) {
    case kSize: {
        if (wParam != kSizeMinimized && SplashOnScreen())
            SplashExposed() = true;
        if (wParam != kSizeMinimized && renderer && renderer->CheckDevice()) {
            // lParam packs the client size, width in the low 16 bits and height in the high 16:
            // 0x02580320 gives 0x320 = 800 by 0x258 = 600.
            uint32_t width = lParam & 0xFFFFu;
            uint32_t height = (lParam >> 16) & 0xFFFFu;
            // A side of zero is raised to 1, so the requested screen size is never empty.
            if (width == 0)
                width = 1;
            if (height == 0)
                height = 1;
            SYS_LOG_INFO(logger, "DpyInitializer", "Received Window size event : %dx%d -> %dx%d ",
                         static_cast<int>(screen.GetWidth()), static_cast<int>(screen.GetHeight()),
                         static_cast<int>(width), static_cast<int>(height));
            // Only the requested size is set here; the current size stays as it is in this method.
            // In fullscreen the size of the window does not drive the screen.
            if (screen.IsWindowed() && (width != screen.GetWidth() || height != screen.GetHeight())) {
                screen.SetRequestedWidth(width);
                screen.SetRequestedHeight(height);
            }
            // A blocked start-up step draws nothing: the splash shown so far
            // fills the new size until the step ends and draws it anew.
            if (SplashOnScreen())
                renderer->Present(false);
        }
        *result = 0;
        return BL::eCbkStop;
    }
    case kEraseBackground:
        if (SplashOnScreen())
            SplashExposed() = true;
        // Shows the picture again instead of letting the background be painted over it; the result
        // of 1 tells Windows that the erasing has been taken care of.
        if (renderer)
            renderer->Present(false);
        *result = 1;
        return BL::eCbkStop;
    case kContextMenu:
        if (!screen.IsWindowed())
            return BL::eCbkContinue;
        *result = 0;
        return BL::eCbkStop;
    case kEnterSizeMove:
        SYS_LOG_INFO(logger, "DpyInitializer", "Received Window enter size move");
        // Switched off for as long as the player drags or resizes the window; the exit message
        // below switches it on again, so the two have to stay paired.
        screen.SetSizeChangeAllowed(false);
        *result = 0;
        return BL::eCbkStop;
    case kExitSizeMove:
        SYS_LOG_INFO(logger, "DpyInitializer", "Received Window exit size move");
        screen.SetSizeChangeAllowed(true);
        *result = 0;
        return BL::eCbkStop;
    default:
        return BL::eCbkContinue;
    }
}

namespace {

// The splash of the module that started last, drawn again by every loading frame.
struct SplashSettings
{
    std::string name;
    uint16_t aspectWidth = 0;
    uint16_t aspectHeight = 0;
    float uv0[2] = {0.0f, 0.0f};
    // By default the picture uses the full width but only the first three quarters of the V range:
    // of a 1024x1024 texture, a part of 1024x768.
    float uv1[2] = {1.0f, 0.75f};
};

SplashSettings& Splash()
{
    static SplashSettings settings;
    return settings;
}

// The next start-up step may block the loop thread for seconds: meanwhile
// the window thread presents the splash again on an expose or a resize.
void LendSplash()
{
    if (DPY::AbstractRenderer* const renderer = DPY::CurrentRenderer())
        renderer->LendLastFrame();
}

// Draws and presents one complete frame outside the normal rendering. The frame is cleared first,
// so the bars beside a letter-boxed splash, or the whole screen when there is no picture, do not
// show old content.
void PresentSplashFrame()
{
    DPY::AbstractRenderer* const renderer = DPY::CurrentRenderer();
    if (!renderer)
        return;
    if (DPY::AbstractDriver* const driver = renderer->GetDriver())
        driver->BindDefaultRenderTargets();
    // EndRender is called only if BeginRender succeeded, but the frame is presented in both cases.
    const bool drawing = renderer->BeginRender();
    renderer->ClearAll();
    DpyInitializer::DrawSplash();
    if (drawing)
        renderer->EndRender();
    renderer->Present(false);
}

} // namespace

// Draws the quad into a frame the caller has already begun, and neither clears nor presents. Does
// nothing when the module names no splash or its texture cannot be had.
void DpyInitializer::DrawSplash()
{
    const SplashSettings& splash = Splash();
    DPY::AbstractRenderer* const renderer = DPY::CurrentRenderer();
    if (!renderer || splash.name.empty())
        return;
    DPY::TextureHandler& textures = renderer->GetTextureHandler();
    DPY::TextureLoadingThread* const thread = DPY::TextureLoadingThread::GetInstance();
    // The splash is needed in this very frame, so background and first-access loading are turned
    // off around the request and then put back. Without this the texture might not be loaded yet
    // when the quad is drawn.
    const bool deferred = thread->IsBackgroundLoading();
    const bool onFirstAccess = thread->IsLoadingOnFirstAccess();
    thread->SetBackgroundLoading(false);
    thread->SetLoadOnFirstAccess(false);
    DPY::AbstractTexture* const texture = textures.RequestTexture({}, splash.name, true);
    thread->SetBackgroundLoading(deferred);
    thread->SetLoadOnFirstAccess(onFirstAccess);
    DPY::TextureLoadingThread::ReleaseInstance();
    // The checker texture stands for a failed load; a blank screen is preferred to a checkerboard
    // stretched across it.
    if (!texture || texture == textures.GetCheckerTexture())
        return;
    texture->SetFilter(kSplashFilter);
    texture->SetAddressMode(kSplashAddressMode);
    const DPY::Screen& screen = DPY::GetDefaultScreen();
    float x0 = 0.0f;
    float y0 = 0.0f;
    float w = 0.0f;
    float h = 0.0f;
    // Worked out anew on every call, so the splash fits the current screen size after a resize.
    SplashRectangle(screen.GetWidth(), screen.GetHeight(), splash.aspectWidth, splash.aspectHeight, x0, y0, w, h);
    DPY::Immediate2dQuad quad(texture);
    quad.SetUV(SPM::V2d(splash.uv0[0], splash.uv0[1]), SPM::V2d(splash.uv1[0], splash.uv1[1]));
    quad.SetPosition(x0, y0, x0 + w, y0 + h);
    quad.Render();
    // The quad renderer collects quads; flushing makes this one reach the frame before the caller
    // ends it.
    if (DPY::Immediate2dQuadRenderer* const quads = DPY::Immediate2dQuadRenderer::PeekInstance())
        quads->FlushRender();
}

void DpyInitializer::ShowLoadingScreen(GameInitializer& initializer)
{
    SplashSettings& splash = Splash();
    // Reset first, so a module without a "Loading" section does not show the splash of the module
    // before it.
    splash = SplashSettings();
    SYS_Option& configuration = initializer.GetOptions();
    if (configuration.SetSection("Loading")) {
        splash.name = configuration.GetString("Texture", std::string());
        splash.aspectWidth = configuration.Get("TextureAspectRatioWidth", uint16_t(0));
        splash.aspectHeight = configuration.Get("TextureAspectRatioHeight", uint16_t(0));
        const float defaultUv0[2] = {0.0f, 0.0f};
        const float defaultUv1[2] = {1.0f, 0.75f};
        configuration.Get("TextureUV0", splash.uv0, 2, defaultUv0);
        configuration.Get("TextureUV1", splash.uv1, 2, defaultUv1);
    }

    if (!DPY::CurrentRenderer())
        return;
    PresentSplashFrame();
    // The frame just presented covers any earlier expose. The request is cleared before the splash
    // counts as on screen, so one raised from then on is not lost.
    SplashExposed() = false;
    SplashOnScreen() = true;
    LendSplash();
}

// Meant to be called from the loop thread between two start-up steps. Returns true if the splash
// had to be drawn again, and false also once it has left the screen.
bool DpyInitializer::PresentSplashAgainIfExposed()
{
    if (!SplashOnScreen())
        return false;
    // Reads and clears in a single step: an expose that arrives while the frame below is being
    // drawn raises the flag again and is served by the next call.
    const bool exposed = SplashExposed().exchange(false);
    if (exposed) {
        SYS_LOG_DEBUG(logger, "DpyInitializer", "Window exposed during the start-up: splash presented again");
        PresentSplashFrame();
    }
    // Lent again even when nothing was redrawn, as the next step may block just as long.
    LendSplash();
    return exposed;
}

// From here on window messages no longer ask for the splash or present it because of a resize.
void DpyInitializer::SplashLeftTheScreen()
{
    SplashOnScreen() = false;
    SplashExposed() = false;
}

// Detaches this module from the window and the renderer but keeps both alive for the next one.
// Handlers are disconnected before the textures go, so no later message reaches this object.
void DpyInitializer::Release()
{
    SplashLeftTheScreen();
    messageConnection.disconnect();
    focusConnection.disconnect();
    DPY::AbstractRenderer* const renderer = DPY::CurrentRenderer();
    if (textureLoader) {
        // Disabled but not deleted: the object lives on until the next installation or the
        // destructor.
        textureLoader->Disable();
        // The handler must not reach a loader that goes with this module.
        if (renderer && renderer->GetTextureHandler().GetTextureLoader() == textureLoader)
            renderer->GetTextureHandler().SetTextureLoader(nullptr);
    }
    if (renderer)
        renderer->ReleaseTexturesAndEffects();
    // Must follow the engine's use of the component: one that was never attached is deleted here.
    DropBrowserPluginComponent();
}

// Hands the browser component over to the engine, after which this object no longer deletes it. A
// second call, or one without such a component, has no effect.
void DpyInitializer::AttachToGameEngine(GameEngine& engine)
{
    if (browserPluginComponent && !browserPluginAttached) {
        engine.AddComponent(browserPluginComponent);
        browserPluginAttached = true;
    }
}

// The table gets functions bound to the raw window pointer, so the game window has to exist
// already and must outlive the scripts' use of the table.
void DpyInitializer::RegisterWindowLua(LuaPlus::LuaObject& table)
{
    using W = SYS::Win32::Window;
    W* const window = SYS::Window::GetGameWindow();
    LuaPlus::BindObject(table, window);
    table.RegisterObjectDirect("IsFocused", window, &W::IsActive);
    table.RegisterObjectDirect("DisplayNotification", window, &W::ShowBalloon);
    table.RegisterObjectDirect("SetPosition", window, &W::SetPosition);
    table.RegisterObjectDirect("Minimize", window, &W::Minimize);
    table.RegisterObjectDirect("SetResizable", window, &W::SetResizable);
    table.RegisterObjectDirect("SetTopMost", window, &W::SetTopMost);
    table.RegisterObjectDirect("SetClientDimension", window, &W::SetClientSize);
    table.RegisterObjectDirect("ShowBorders", window, &W::SetDecorated);
}

} // namespace GAF
