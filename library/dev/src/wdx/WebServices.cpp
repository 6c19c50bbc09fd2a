/*
 * Keeps the state that web view widgets share: the engine, its configuration, the whitelist, the
 * Lua processor and the popup handles. Each widget start creates what is still absent and raises a
 * count; the start that finds the count at 0 also configures the engine and loads the whitelist.
 * Each stop lowers the count, and the last one empties the whitelist, so a later first widget
 * reads the configuration again. Directories, options and language come from a game initializer,
 * either given explicitly or taken from the current engine.
 */
#include "library/dev/src/wdx/WebServices.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
#include <set>

#include "library/dev/src/gaf/GameEngine.h"
#include "library/dev/src/gaf/GameInitializer.h"
#include "library/dev/src/gui/WindowHandler.h"
#include "library/dev/src/lua/GlobalState.h"
#include "library/dev/src/sys/Option.h"
#include "library/dev/src/wdx/LuaProcessor.h"
#include "library/dev/src/wdx/VfsStream.h"
#include "library/dev/src/wdx/WdxLog.h"
#include "library/dev/src/wdx/WebUrl.h"
#include "platform/webcore/WebCore.h"

namespace WDX {

namespace {

GAF::GameInitializer* givenInitializer = nullptr;

std::map<int64_t, WebEngine::WebView*>& PopupHandles()
{
    static std::map<int64_t, WebEngine::WebView*> handles;
    return handles;
}

// Turns a locale name into the form used for the language header: "en_US" becomes "en-us". An
// empty language stays empty.
std::string AcceptLanguage(const std::string& language)
{
    std::string result = language;
    for (char& c : result)
        c = c == '_' ? '-' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return result;
}

void ConfigureEngine(WebEngine::WebCore& engine)
{
    // With the error code overload a failed lookup does not throw; the base directory is then set
    // to an empty string.
    std::error_code error;
    const std::filesystem::path current = std::filesystem::current_path(error);
    engine.setBaseDirectory(error ? std::string() : current.string());
    GAF::GameInitializer* const initializer = GetGameInitializer();
    // Reaches the engine as the cache directory when there is no initializer, and is the default
    // passed to the option lookup when there is one.
    std::string cache = "CACHE_NOT_DEFINED_IN_Brisk_CFG";
    std::string language;
    if (initializer) {
        SYS_Option& options = initializer->GetOptions();
        options.SetSection("Browser");
        cache = options.GetString("Cache", cache);
        language = initializer->GetLocalizationComponent().GetLanguage();
    }
    engine.setCacheRelativeDirectory(cache);
    engine.setAcceptLanguage(AcceptLanguage(language));
    // The engine keeps the stream for the rest of the run; every
    // configuration hands it the same one.
    static VfsStream* const stream = new VfsStream;
    engine.RegisterVfsStream(stream);
    LoadWhitelist();
}

} // namespace

WebServices& GetWebServices()
{
    static WebServices services;
    return services;
}

void SetGameInitializer(GAF::GameInitializer* initializer)
{
    givenInitializer = initializer;
}

GAF::GameInitializer* GetGameInitializer()
{
    if (givenInitializer)
        return givenInitializer;
    GAF::GameEngine* const engine = GAF::GameEngine::GetCurrent();
    return engine ? &engine->GetInitializer() : nullptr;
}

std::string GetDataRoot(const std::string& name)
{
    GAF::GameInitializer* const initializer = GetGameInitializer();
    return initializer ? initializer->GetDirectory(name) : std::string();
}

// The GUI's state wins when a window handler exists and has one; otherwise calls run in the global
// state.
LuaPlus::LuaState* GetLuaState()
{
    if (GUI::WindowHandler* const gui = GUI::WindowHandler::PeekInstance())
        if (gui->GetLuaState())
            return gui->GetLuaState();
    return LUA::GetGlobalState();
}

void LoadWhitelist()
{
    // The old list goes first, so a file or section that cannot be read leaves an empty whitelist,
    // which accepts no page.
    WebServices& services = GetWebServices();
    services.whitelist.clear();
    std::string path = GetDataRoot("ExternalRoot");
    if (!path.empty() && path.back() != '/')
        path += '/';
    path += "Browser/browser.cfg";
    SYS_Option file;
    if (!file.Load(path) || !file.SetSection("WhiteList_LUA"))
        return;
    std::set<std::string> keys;
    file.ListKeys(keys);
    for (const std::string& key : keys) {
        // The extra zeroed byte keeps the text terminated even if Read fills all kValueBufferSize
        // bytes.
        char value[SYS_Option::kValueBufferSize + 1] = {};
        // A key that cannot be read keeps "none" and is skipped below just like a key whose value
        // is "none".
        std::string entry = "none";
        if (file.Read(key, SYS_OPTION_TEXT, value, SYS_Option::kValueBufferSize))
            entry = value;
        if (entry.empty())
            // An empty pattern is found in every address.
            SYS_LOG_WARN(logger, "WebServices", "Empty whitelist entry \"%s\" in %s ignored", key.c_str(),
                         path.c_str());
        else if (entry != "none") {
            // Such an entry no longer opens any site by itself: say so, so
            // that the narrower meaning of an old whitelist is seen.
            if (!IsSiteEntry(entry))
                SYS_LOG_WARN(logger, "WebServices",
                             "Whitelist entry \"%s\" (%s) names no site: it admits pages of the data directory "
                             "and of the sites other entries admit",
                             key.c_str(), entry.c_str());
            services.whitelist.push_back(entry);
        }
    }
}

bool IsWhitelisted(const std::string& url)
{
    const std::vector<std::string>& whitelist = GetWebServices().whitelist;
    return IsAcceptedByWhitelist(url, whitelist);
}

void StartWebServices()
{
    WebServices& services = GetWebServices();
    if (!services.engine)
        services.engine = WebEngine::WebCore::GetCreate(1, true, 0);
    // Must come before the count is raised: the count still being 0 is what marks the first
    // widget.
    if (services.widgetCount == 0 && services.engine)
        ConfigureEngine(*services.engine);
    // Tried again on each start until a current game engine exists, since the processor is added
    // to it as a component.
    if (!services.processor)
        if (GAF::GameEngine* const engine = GAF::GameEngine::GetCurrent()) {
            services.processor = new LuaProcessor;
            engine->AddComponent(services.processor);
        }
    ++services.widgetCount;
}

void StopWebServices()
{
    WebServices& services = GetWebServices();
    // The check for a positive count keeps a surplus stop from driving it below 0, which would
    // make the next start miss its configuration.
    if (services.widgetCount > 0 && --services.widgetCount == 0)
        services.whitelist.clear();
}

void ResetWebServices()
{
    WebEngine::WebCore::Shutdown();
    GetWebServices() = WebServices();
    PopupHandles().clear();
    givenInitializer = nullptr;
}

int64_t IssuePopupHandle(WebEngine::WebView* view)
{
    // Not cleared by ResetWebServices, so a number from before a reset never names a later popup.
    // Counting starts at 1, which leaves 0 to mean no view.
    static int64_t lastHandle = 0;
    if (!view)
        return 0;
    PopupHandles()[++lastHandle] = view;
    return lastHandle;
}

WebEngine::WebView* ClaimPopupHandle(int64_t handle)
{
    auto& handles = PopupHandles();
    const auto found = handles.find(handle);
    if (found == handles.end())
        return nullptr;
    WebEngine::WebView* const view = found->second;
    // Erasing the entry makes the handle good for one claim: a second claim of the same number
    // gets null, as an unknown number does.
    handles.erase(found);
    return view;
}

} // namespace WDX
