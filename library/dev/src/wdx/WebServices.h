#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace GAF { class GameInitializer; }
namespace LuaPlus { class LuaState; }
namespace WebEngine {
class WebCore;
class WebView;
} // namespace WebEngine

namespace WDX {

class LuaProcessor;

// What every web view widget shares, on the loop thread.
struct WebServices
{
    WebEngine::WebCore* engine = nullptr;
    int32_t widgetCount = 0;
    LuaProcessor* processor = nullptr;
    std::vector<std::string> whitelist;
    std::string execName = "exec";
    std::string execAndCallName = "execAndCall";
    // Popups are named in turn: "WDX_PopUp_<n>".
    int32_t popupCount = 0;
    // The site's address, lowered, read the first time any web view is hidden.
    bool siteAddressRead = false;
    std::string siteAddress;
};

WebServices& GetWebServices();
// Shuts the engine down and forgets everything above, the popup handles and
// the given initializer: as at start (tests, once their widgets are gone).
void ResetWebServices();

// Run by every web view widget's construction: the engine, its configuration
// when the widget count is 0, the processor, then the count.
void StartWebServices();
// The count falls by one; at 0 the whitelist is emptied.
void StopWebServices();
void LoadWhitelist();
// Whether some whitelist entry accepts the page.
bool IsWhitelisted(const std::string& url);

// The initializer whose configuration, language and data roots the web
// services use: the one given at start-up, else the current engine's.
void SetGameInitializer(GAF::GameInitializer* initializer);
GAF::GameInitializer* GetGameInitializer();
// A named data root of the initializer in native form; empty when unknown.
std::string GetDataRoot(const std::string& name);
// The state that widget and page calls run in.
LuaPlus::LuaState* GetLuaState();

// Popup views go to scripts as numbers that only these calls turn back into
// views, each once.
int64_t IssuePopupHandle(WebEngine::WebView* view);
WebEngine::WebView* ClaimPopupHandle(int64_t handle);

} // namespace WDX
