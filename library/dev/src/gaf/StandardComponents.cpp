/*
 * Brings up the engine's subsystems one by one, from the system layer and its log to the GUI and a
 * last start-up script. Components with switches declare them, store or apply the parsed values,
 * and use them in Initialize; a false result reports a failed start. They depend on each other
 * through the initializer and through shared instances: the user path must be known before the XML
 * and download components use it, and the game window before input and GUI take it. Components
 * that take a shared instance remember it in a flag where Release needs to know.
 */
#include "library/dev/src/gaf/StandardComponents.h"

#include <algorithm>
#include <chrono>

#include <boost/algorithm/string/case_conv.hpp>
#include <boost/algorithm/string/replace.hpp>
#include <boost/algorithm/string/split.hpp>
#include <boost/filesystem/path.hpp>
#include <boost/program_options/options_description.hpp>
#include <boost/program_options/value_semantic.hpp>
#include <boost/program_options/variables_map.hpp>

#include "library/dev/src/dpy/Screen.h"
#include "library/dev/src/gaf/DownloadDiskCache.h"
#include "library/dev/src/gaf/FileDownloader.h"
#include "library/dev/src/gaf/GafLog.h"
#include "library/dev/src/gaf/GameInitializer.h"
#include "library/dev/src/gaf/LibraryFileRedirection.h"
#include "library/dev/src/gaf/LuaGlobals.h"
#include "library/dev/src/gaf/XMLNetAccessor.h"
#include "library/dev/src/gui/AbstractFont.h"
#include "library/dev/src/gui/FontHandler.h"
#include "library/dev/src/gui/FreeTypeManager.h"
#include "library/dev/src/gui/TextureHandler.h"
#include "library/dev/src/gui/WidgetRegister.h"
#include "library/dev/src/gui/WindowHandler.h"
#include "library/dev/src/ipt/DeviceManager.h"
#include "library/dev/src/ipt/KeyboardDevice.h"
#include "library/dev/src/ipt/MouseCursorManager.h"
#include "library/dev/src/ipt/MouseDevice.h"
#include "library/dev/src/lua/GlobalState.h"
#include "platform/luaplus/LuaObject.h"
#include "platform/luaplus/LuaState.h"
#include "library/dev/src/mdl/ModelManager.h"
#include "library/dev/src/qal/ScreenshotAnnotater.h"
#include "library/dev/src/sys/MultiFileSystem.h"
#include "library/dev/src/sys/DiskFileSystem.h"
#include "library/dev/src/sys/Log.h"
#include "library/dev/src/sys/MessageBox.h"
#include "library/dev/src/sys/SystemInit.h"
#include "library/dev/src/sys/Timer.h"
#include "library/dev/src/sys/Window.h"
#include "library/dev/src/vfx/EffectDefinitionHandler.h"
#include "library/dev/src/xml/Parser.h"

namespace po = boost::program_options;

namespace GAF {

bool SysInitializer::Initialize(GameInitializer& initializer)
{
    if (!SYS::Initialize()) {
        SYS::MessageBoxError(initializer.GetTitle(), "Application could not initialize");
        return false;
    }
    // Zero and negative durations both become 0, so that -1 does not turn into a huge unsigned
    // value.
    const int32_t maxFrameDuration = initializer.GetMaxFrameDuration();
    SYS::Timer::Instance().SetMaxFrameDuration(maxFrameDuration > 0 ? static_cast<uint32_t>(maxFrameDuration) : 0);
    // The current directory is settled before the logger starts, so a failure here returns before
    // anything is written to the log.
    if (!initializer.InitializeCurrentDirectory())
        return false;
    SYS::Log::InitializeLogger();
    SYS_LOG_INFO(logger, "StandardComponents", "%s", SYS::GetBuildString().c_str());
    SYS_LOG_INFO(logger, "StandardComponents", "Current path is %s", SYS::GetCurrentPath().c_str());
    return true;
}

bool ConfigFileInitializer::Initialize(GameInitializer& initializer)
{
    return initializer.InitializeConfigFile();
}

// XmlInitializer and FileDownloaderInitializer build their cache directory from this path, so this
// has to run before them.
bool UserPathInitializer::Initialize(GameInitializer& initializer)
{
    initializer.InitializeUserPath();
    return true;
}

// A failed parser start ends the component before anything is attached to the parser. With an
// empty user path no download cache directory is set.
bool XmlInitializer::Initialize(GameInitializer& initializer)
{
    if (!XML::Initialize())
        return false;
    // One for the process: the parser keeps pointing at it across initializers.
    static XMLNetAccessor* const accessor = new XMLNetAccessor;
    XML::SetNetAccessor(accessor);
    RedirectXmlParserFiles();
    // The download cache's files came from outside: their parses fetch no
    // external DTDs or entities.
    if (!initializer.GetUserPath().empty())
        XML::SetDownloadCacheDirectory((boost::filesystem::path(initializer.GetUserPath()) / "Cache").generic_string());
    return true;
}

void LuaInitializer::DeclareCommandLineOptions(po::options_description& description)
{
    description.add_options()
        ("start-lua-debug-server", "start the Lua debug server")
        ("wait-connected-lua-debugger", "wait until a debugger is connected");
}

void LuaInitializer::ReadCommandLineOptions(const po::variables_map& variables)
{
    if (variables.count("start-lua-debug-server"))
        startDebugServer = true;
    if (variables.count("wait-connected-lua-debugger"))
        waitForDebugger = true;
}

bool LuaInitializer::Initialize(GameInitializer& initializer)
{
    if (startDebugServer) {
        LUA::StartDebugServer();
        // Waiting is tied to the server: the wait switch alone does nothing.
        if (waitForDebugger)
            LUA::WaitDebuggerIfAny(LUA::GetGlobalState());
    }
    // Package paths, globals and settings are in place before the start script runs, so the script
    // can rely on them. A missing brisk.lua is no error.
    LUA::SetPackagePaths();
    RegisterLuaGlobals();
    initializer.RegisterLuaSettings();
    const std::string startScript = SYS::MakePath("brisk.lua");
    if (SYS::MultiFileSystem::Instance().Exists(startScript))
        LUA::DoFile(LUA::GetGlobalState(), startScript);
    return true;
}

// The options with a default value are present in the parsed variables even when the user did not
// type them, so their setters run on an ordinary start too.
void FileDownloaderInitializer::DeclareCommandLineOptions(po::options_description& description)
{
    const uint32_t defaultDelay = FileDownloader::kDefaultDownloadDelay;
    description.add_options()
        ("disable-download-cache", "disable the download cache")
        ("download-delay", po::value<uint32_t>()->default_value(defaultDelay),
         "download delay (% of download duration)")
        ("ignore-http-proxy", "ignore the HTTP proxy (only for the downloadable content)")
        ("download-deadline", po::value<uint32_t>()->default_value(FileDownloader::kDefaultDeadlineSeconds),
         "seconds a download may last, redirects included (0: no deadline)")
        ("download-minimum-rate", po::value<uint32_t>()->default_value(FileDownloader::kDefaultMinimumRate),
         "bytes per second a download must bring over each rate window (0: no minimum)")
        ("download-rate-window", po::value<uint32_t>()->default_value(FileDownloader::kDefaultRateWindowSeconds),
         "seconds of the windows the minimum rate is measured over")
        ("download-memory-budget",
         po::value<uint32_t>()->default_value(static_cast<uint32_t>(FileDownloader::kDefaultMemoryBudget >> 20)),
         "MiB that the bodies of all downloads may hold in memory together (0: no budget)");
}

void FileDownloaderInitializer::ReadCommandLineOptions(const po::variables_map& variables)
{
    if (variables.count("disable-download-cache"))
        cacheDisabled = true;
    if (variables.count("download-delay"))
        FileDownloader::Get().SetDownloadDelay(variables["download-delay"].as<uint32_t>());
    if (variables.count("ignore-http-proxy"))
        FileDownloader::Get().SetIgnoreHttpProxy(true);
    if (variables.count("download-deadline"))
        FileDownloader::Get().SetDeadline(std::chrono::seconds(variables["download-deadline"].as<uint32_t>()));
    // Rate and window go to the downloader in one call, so giving either option needs a value for
    // both; the absent one takes its default.
    if (variables.count("download-minimum-rate") || variables.count("download-rate-window")) {
        const uint32_t rate = variables.count("download-minimum-rate")
                                  ? variables["download-minimum-rate"].as<uint32_t>()
                                  : FileDownloader::kDefaultMinimumRate;
        const uint32_t window = variables.count("download-rate-window")
                                    ? variables["download-rate-window"].as<uint32_t>()
                                    : FileDownloader::kDefaultRateWindowSeconds;
        FileDownloader::Get().SetMinimumRate(rate, std::chrono::seconds(window));
    }
    // Converts MiB to bytes, the reverse of the shift that made the default. The widening comes
    // before the shift: 4096 MiB is 4294967296 bytes, which no longer fits in 32 bits.
    if (variables.count("download-memory-budget"))
        FileDownloader::Get().SetMemoryBudget(std::size_t(variables["download-memory-budget"].as<uint32_t>()) << 20);
}

bool FileDownloaderInitializer::Initialize(GameInitializer& initializer)
{
    // With the cache disabled the component succeeds without creating a cache, and leaves the
    // accepted language as it was.
    if (cacheDisabled)
        return true;
    FileDownloader& downloader = FileDownloader::Get();
    // Turns the language code into the form used in HTTP headers: "pt_BR" becomes "pt-br".
    std::string language = boost::algorithm::to_lower_copy(initializer.GetLocalizationComponent().GetLanguage());
    boost::algorithm::replace_all(language, "_", "-");
    downloader.SetAcceptLanguage(language);
    // A cache that already exists is reused; GetInstance is called only when there is none.
    DownloadDiskCache* cache = DownloadDiskCache::PeekInstance();
    if (!cache)
        cache = DownloadDiskCache::GetInstance();
    // The directory is set before the downloader gets the cache.
    cache->SetDirectory(SYS::JoinPath(initializer.GetUserPath(), "Cache"));
    downloader.SetCache(cache);
    return true;
}

bool VfxInitializer::Initialize(GameInitializer& initializer)
{
    VFX::EffectDefinitionHandler* const effects = VFX::EffectDefinitionHandler::GetInstance();
    // Set right after the instance is taken, so Release still drops it if a later step throws.
    holding = true;
    const std::string externalRoot = initializer.GetDirectory("ExternalRoot");
    const std::string effectsDirectory = initializer.GetDirectory("Effects");
    const std::string mapsDirectory = initializer.GetDirectory("EffectsMaps");
    // Without an external root only the plain directories are registered. With one, its
    // directories are added ahead of them.
    if (!externalRoot.empty()) {
        effects->AddEffectSearchPath(SYS::JoinPath(externalRoot, effectsDirectory));
        effects->AddEffectMapSearchPath(SYS::JoinPath(externalRoot, mapsDirectory));
    }
    effects->AddEffectSearchPath(effectsDirectory);
    effects->AddEffectMapSearchPath(mapsDirectory);
    return true;
}

void VfxInitializer::Release()
{
    // A Release without a prior Initialize, or a second one, drops nothing.
    if (holding)
        VFX::EffectDefinitionHandler::ReleaseInstance();
    holding = false;
}

void MdlInitializer::DeclareCommandLineOptions(po::options_description& description)
{
    description.add_options()
        ("delay-between-model-loadings", po::value<uint32_t>()->default_value(0),
         "delay between each model loading to simulate a slow disk (in ms)")
        ("nomodelmultithreading", "disable MDL multithreading")
        ("nomodelunloading", "disable unused MDL ModelDef unloading");
}

// Unlike the switches of the other components here, these fields are assigned afresh on each
// reading: a switch that is absent the second time goes back to false.
void MdlInitializer::ReadCommandLineOptions(const po::variables_map& variables)
{
    loadingDelay = 0;
    if (variables.count("delay-between-model-loadings"))
        loadingDelay = variables["delay-between-model-loadings"].as<uint32_t>();
    noMultithreading = variables.count("nomodelmultithreading") != 0;
    noUnloading = variables.count("nomodelunloading") != 0;
}

bool MdlInitializer::Initialize(GameInitializer& initializer)
{
    MDL::ModelManager* const models = MDL::ModelManager::GetInstance();
    holding = true;
    models->SetSynchronousLoading(noMultithreading);
    models->SetNoUnloading(noUnloading);
    const std::string modelsDirectory = initializer.GetDirectory("Models");
    // The plain models directory is set first and the external root's is added after it, the
    // reverse of the order used for effects.
    models->SetSearchPath(modelsDirectory);
    const std::string externalRoot = initializer.GetDirectory("ExternalRoot");
    if (!externalRoot.empty())
        models->AddSearchPath(SYS::JoinPath(externalRoot, modelsDirectory));
    models->SetLoadingDelay(loadingDelay);
    return true;
}

void MdlInitializer::Release()
{
    if (holding)
        MDL::ModelManager::ReleaseInstance();
    holding = false;
}

namespace {

// Gives the screenshot annotater the mouse position. It only peeks at the device manager, so
// asking never creates one; without a manager it returns false and leaves x and y untouched.
bool ReadMousePosition(int& x, int& y)
{
    IPT::DeviceManager* const devices = IPT::DeviceManager::PeekInstance();
    if (!devices)
        return false;
    const IPT::MouseDevice& mouse = devices->GetMouse();
    x = mouse.GetX();
    y = mouse.GetY();
    return true;
}

} // namespace

bool IptInitializer::Initialize(GameInitializer& initializer)
{
    IPT::DeviceManager* const devices = IPT::DeviceManager::GetInstance();
    // The devices get their window before they are initialized.
    devices->SetWindow(SYS::Window::GetGameWindow());
    devices->Initialize();
    devices->GetKeyboard().ExitAsciiInputMode();
    // A mouse without a cursor manager is accepted: the start goes on without a cursor directory
    // or the wait cursor.
    if (IPT::MouseCursorManager* const cursors = devices->GetMouse().GetCursorManager()) {
        cursors->AddDirectory(initializer.GetDirectory("Cursors"));
        cursors->SetCurrentCursor("Wait");
    }
    QAL::ScreenshotAnnotater::SetMousePositionSource(&ReadMousePosition);
    return true;
}

void IptInitializer::Release()
{
    // The callback is withdrawn before the devices it reads are destroyed.
    QAL::ScreenshotAnnotater::SetMousePositionSource(nullptr);
    IPT::DeviceManager::DestroyInstance();
}

void GuiInitializer::DeclareCommandLineOptions(po::options_description& description)
{
    description.add_options()
        ("guiatlassize", po::value<uint32_t>()->default_value(kDefaultAtlasSize), "set the GUI atlas size")
        ("rtl", "draws the GUI right to left")
        ("ltr", "draws the GUI left to right");
}

void GuiInitializer::ReadCommandLineOptions(const po::variables_map& variables)
{
    if (variables.count("guiatlassize"))
        atlasSize = variables["guiatlassize"].as<uint32_t>();
    if (variables.count("rtl"))
        rightToLeft = true;
    if (variables.count("ltr"))
        leftToRight = true;
}

bool GuiInitializer::Initialize(GameInitializer& initializer)
{
    GUI::WindowHandler* const gui = GUI::WindowHandler::GetInstance();
    holding = true;
    if (GUI::TextureHandler* const textures = GUI::TextureHandler::PeekInstance()) {
        // The larger of the command line's size and the graphic option's wins: 1024 and 2048 give
        // 2048. The switch can therefore raise the page size above the option but not lower it
        // below.
        textures->GetTexturePacker().SetMaxPageSize(std::max(atlasSize, initializer.GetGraphicOption().GetGUIAtlasSize()));
        textures->SetBaseDirectory(initializer.GetDirectory("ExternalRoot"));
    }
    GUI::RegisterWidgetClasses();
    // Screens whose resources name no default font draw with the system's
    // text face (the FreeType manager's choice).
    if (!GUI::AbstractFont::GetDefaultFont() && GUI::FontHandler::GetInstance()) {
        // The font handler is asked for only when no default font exists, because && stops early.
        // The flag records that the reference was taken, even if no FreeType manager is there to
        // supply a font.
        fontsHeld = true;
        if (GUI::FreeTypeManager* const freeType = GUI::FreeTypeManager::PeekInstance())
            GUI::AbstractFont::SetDefaultFont(freeType->GetFont(GUI::kDefaultFontName));
    }

    SYS_Option& options = initializer.GetOptions();
    if (options.SetSection("Localization")) {
        const std::string text = options.GetString("RTLLanguages", std::string());
        std::vector<std::string> codes;
        // "ar,,he" splits into "ar", an empty code and "he"; the empty one is dropped below.
        // Spaces are not trimmed, and the language is later compared exactly, case included.
        boost::algorithm::split(codes, text, [](char c) { return c == ','; });
        for (const std::string& code : codes)
            if (!code.empty())
                rightToLeftLanguages.push_back(code);
    }
    const std::string& language = initializer.GetLocalizationComponent().GetLanguage();
    const bool listed =
        std::find(rightToLeftLanguages.begin(), rightToLeftLanguages.end(), language) != rightToLeftLanguages.end();
    // The left-to-right switch beats everything else: with both switches given, or with a listed
    // language, the result is still false. Otherwise the right-to-left switch or a listed language
    // is enough.
    rightToLeft = !leftToRight && (rightToLeft || listed);

    gui->SetRightToLeft(rightToLeft);
    gui->SetGameWindow(SYS::Window::GetGameWindow());
    DPY::Screen& screen = DPY::GetDefaultScreen();
    gui->SetScreen(&screen);
    // The back buffer's size; resets and window sizes follow through the
    // graphic configuration.
    gui->SetScreenSize(screen.GetWidth(), screen.GetHeight());
    gui->SetLanguage(language);
    return true;
}

void GuiInitializer::Release()
{
    // The default font is cleared before the font handler and window handler references are
    // dropped, so it does not stay set past them. This happens even when the font was set
    // elsewhere.
    GUI::AbstractFont::SetDefaultFont(nullptr);
    if (fontsHeld)
        GUI::FontHandler::ReleaseInstance();
    fontsHeld = false;
    if (holding)
        GUI::WindowHandler::ReleaseInstance();
    holding = false;
}

bool WindowIconInitializer::Initialize(GameInitializer&)
{
    // Having no game window is not a failure; the icon is just not set.
    if (SYS::Window* const window = SYS::Window::GetGameWindow())
        window->SetIcon(iconResource);
    return true;
}

void PostInitLuaInitializer::DeclareCommandLineOptions(po::options_description& description)
{
    description.add_options()("run-script-at-start", po::value<std::string>(), "run a Lua after initialization");
}

void PostInitLuaInitializer::ReadCommandLineOptions(const po::variables_map& variables)
{
    if (variables.count("run-script-at-start"))
        scriptPath = variables["run-script-at-start"].as<std::string>();
}

// Lets the script given on the command line load modules lying beside it, by extending Lua's
// package.path before running it. Without a script or a Lua state there is nothing to do, and the
// start still succeeds.
bool PostInitLuaInitializer::Initialize(GameInitializer&)
{
    LuaPlus::LuaState* const state = LUA::GetGlobalState();
    if (scriptPath.empty() || !state)
        return true;
    // Normalizing removes detours before the file name is cut off: "tools/../scripts/start.lua"
    // gives "scripts", and the search path then gains ";scripts/?.lua".
    std::string directory =
        boost::filesystem::path(SYS::MakePath(scriptPath)).lexically_normal().parent_path().generic_string();
    // A bare file name is beside the data, not at the root of the disk.
    if (directory.empty())
        directory = ".";
    LuaPlus::LuaObject package = state->GetGlobal("package");
    if (package.IsTable()) {
        // A path that is missing or not a string counts as empty. Lua tries the templates from
        // left to right, so modules found through the existing path keep priority over those
        // beside the script.
        const LuaPlus::LuaObject current = package.GetByName("path");
        const std::string path =
            std::string(current.IsString() ? current.GetString() : "") + ";" + directory + "/?.lua";
        package.SetString("path", path.c_str());
    }
    LUA::DoFile(state, scriptPath);
    return true;
}

} // namespace GAF
