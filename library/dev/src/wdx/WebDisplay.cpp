/*
 * Drives one engine web view from a GUI widget. SetAbsoluteUrl resets the state of the page and
 * starts a load, the engine reports back through the listener methods, and the next Draw announces
 * the result to Lua and renders the page. Lua calls may delete the widget, so code that continues
 * after one first checks a copy of lifeToken. Once destroying is set, the listener methods leave
 * the widget alone.
 */
#include "library/dev/src/wdx/WebDisplay.h"

#include <cctype>

#include <lua.hpp>

#include "library/dev/src/gaf/GameInitializer.h"
#include "library/dev/src/gui/TextureHandler.h"
#include "library/dev/src/gui/WindowHandler.h"
#include "library/dev/src/gui/XMLVocabulary.h"
#include "library/dev/src/lua/ErrorReport.h"
#include "platform/luaplus/LuaException.h"
#include "platform/luaplus/LuaFunction.h"
#include "platform/luaplus/LuaState.h"
#include "library/dev/src/sys/Window.h"
#include "library/dev/src/wdx/LuaProcessor.h"
#include "library/dev/src/gui/TextureProperties.h"
#include "library/dev/src/wdx/WdxLog.h"
#include "library/dev/src/wdx/WebServices.h"
#include "library/dev/src/wdx/WebUrl.h"

namespace WDX {

namespace {

// The outside sites whose pages are laid out at a fixed width; none here.
const char* const kFixedWidthNavigationPattern = "";
const char* const kFixedWidthPagePattern = "";
constexpr int32_t kFixedPageWidth = 1020;

const UrlPattern& FixedWidthNavigation()
{
    static const UrlPattern pattern(kFixedWidthNavigationPattern);
    return pattern;
}

const UrlPattern& FixedWidthPage()
{
    static const UrlPattern pattern(kFixedWidthPagePattern);
    return pattern;
}

std::string Lowered(std::string text)
{
    // The cast to unsigned char is needed because tolower is undefined for negative values other
    // than EOF, and a char above 0x7F is negative where char is signed.
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Whether the page is on the site: its address is literal text, not a
// pattern.
bool IsOnSite(const std::string& url)
{
    WebServices& services = GetWebServices();
    // The address is read from the server configuration once, then kept in lower case in the
    // shared services.
    if (!services.siteAddressRead) {
        services.siteAddressRead = true;
        if (GAF::GameInitializer* const initializer = GetGameInitializer())
            services.siteAddress = Lowered(initializer->GetServerConfig().GetBaseUrl());
    }
    // An empty address is ruled out first: find would report it at position 0 of any text and put
    // every page on the site.
    return !services.siteAddress.empty() && Lowered(url).find(services.siteAddress) != std::string::npos;
}

void ReportLuaError(const LuaPlus::LuaException& error)
{
    LUA::ReportException(error);
}

// The function field of the global BrowserHelpers; nil when either is missing.
LuaPlus::LuaObject GetBrowserHelper(LuaPlus::LuaState* state, const char* name)
{
    if (!state)
        return LuaPlus::LuaObject();
    const LuaPlus::LuaObject helpers = state->GetGlobal("BrowserHelpers");
    if (!helpers.IsTable())
        return LuaPlus::LuaObject();
    LuaPlus::LuaObject function = helpers.GetByName(name);
    return function.IsFunction() ? function : LuaPlus::LuaObject();
}

int GetUrlLua(WebWidgetBase& widget, lua_State* L)
{
    const std::string url = widget.GetUrl();
    // An empty string counts as true in Lua, so a missing address is passed as nil to let scripts
    // test it directly.
    if (url.empty())
        lua_pushnil(L);
    else
        lua_pushlstring(L, url.data(), url.size());
    return 1;
}

int GetCurrentPageSizeLua(WebWidgetBase& widget, lua_State* L)
{
    return widget.GetCurrentPageSize(L);
}

} // namespace

// WebWidgetBase

void WebWidgetBase::RegisterClassLuaMethods(LuaPlus::LuaObject& methods)
{
    GUI::Frame::RegisterClassLuaMethods(methods);
    // Registration is for the class and not for one widget, hence the null object. The pointers to
    // virtual methods still dispatch on the object they are called on, so a WebDisplay runs its
    // own overrides.
    WebWidgetBase* const self = nullptr;
    methods.RegisterObjectDirect("HandleVisibilityChange", self, &WebWidgetBase::SetHandleVisibilityChange);
    methods.RegisterObjectDirect("SetUrl", self, &WebWidgetBase::SetUrl);
    methods.RegisterObjectDirect("SetWebView", self, &WebWidgetBase::SetWebView);
    methods.RegisterObjectDirect("SetAbsoluteUrl", self, &WebWidgetBase::SetAbsoluteUrl);
    methods.RegisterObjectDirect("Clear", self, &WebWidgetBase::Clear);
    methods.RegisterObjectDirect("EnableSelection", self, &WebWidgetBase::EnableSelection);
    methods.RegisterObjectDirect("EnableAutoFocus", self, &WebWidgetBase::EnableAutoFocus);
    methods.RegisterObjectFunctor("GetUrl", self, &GetUrlLua);
    methods.RegisterObjectFunctor("GetCurrentPageSize", self, &GetCurrentPageSizeLua);
    methods.RegisterObjectDirect("SetBackground", self, &WebWidgetBase::SetBackground);
    methods.RegisterObjectDirect("CallJavaScript", self, &WebWidgetBase::CallJavaScript);
    methods.RegisterObjectDirect("SetDynamicChangeTitle", self, &WebWidgetBase::SetDynamicChangeTitle);
    methods.RegisterObjectDirect("EnableRestore", self, &WebWidgetBase::EnableRestore);
    methods.RegisterObjectDirect("DeleteCookies", self, &WebWidgetBase::DeleteCookies);
}

int WebWidgetBase::GetCurrentPageSize(lua_State* L)
{
    // Without a page there is no size. The returned 1 is the number of results left on the Lua
    // stack.
    lua_pushnil(L);
    return 1;
}

void WebWidgetBase::Clear()
{
    SetEnabledColor(0);
}

void WebWidgetBase::SetUrl(const std::string& url)
{
    // The call is virtual: the base class ignores the address, while WebDisplay navigates to it.
    SetAbsoluteUrl(ClassifyUrl(url));
}

// WebDisplay

WebDisplay::WebDisplay()
{
    // The window handle is kept for the keyboard events passed to the engine; it stays null when
    // there is no GUI or game window.
    if (GUI::WindowHandler* const gui = GUI::WindowHandler::PeekInstance())
        if (SYS::Window* const gameWindow = gui->GetGameWindow())
            window = reinterpret_cast<void*>(static_cast<uintptr_t>(gameWindow->GetHandle()));
    // Balanced by StopWebServices in the destructor.
    StartWebServices();
    ConnectInput();
    SetFocusable(true);
    SetPressable(true);
    SetScrollable(true);
    // Nothing shows before the first page has loaded.
    SetEnabledColor(0);
}

WebDisplay::~WebDisplay()
{
    *lifeToken = false;
    // The keyboard hook holds a pointer to this widget, so it must come off first. Leaving text
    // mode can also queue a signal for the widget, which is why DropSignals has to follow and not
    // precede it.
    LeaveTextMode();
    LuaProcessor* const processor = GetWebServices().processor;
    if (processor)
        processor->DropSignals(this);
    StopWebServices();
    if (processor)
        processor->DropCalls(view);
    if (view) {
        destroying = true;
        DestroyView();
    }
    ReleasePageTexture();
}

void WebDisplay::AttachView()
{
    // Needs a non-null view. The two names bound here are the ones onCallback accepts.
    view->setListener(this);
    view->setCallback(GetWebServices().execName);
    view->setCallback(GetWebServices().execAndCallName);
}

void WebDisplay::DestroyView()
{
    if (!view)
        return;
    // Queued calls refer to the view, so they go before it does. The listener is cleared before
    // destroy so that the engine can't call back into the widget during it, and the null pointer
    // at the end makes a second call harmless.
    if (LuaProcessor* const processor = GetWebServices().processor)
        processor->DropCalls(view);
    view->setListener(nullptr);
    view->destroy();
    view = nullptr;
}

void WebDisplay::SetAbsoluteUrl(const std::string& url)
{
    // With restore enabled, asking for the address already requested doesn't reload: the page gets
    // a refresh event, and successPending makes the next Draw run successCallback again. Page
    // sizes and loaded state are kept.
    if (url == requestedUrl && IsRestoreEnabled()) {
        if (view)
            view->executeJavascript("Event.fire(document, 'Rururir:refresh');");
        successPending = true;
        return;
    }
    requestedUrl = url;
    // FinishLoading only ever enlarges these sizes, so without the reset a small page would
    // inherit the size of a larger one before it.
    pageWidth = 0;
    pageHeight = 0;
    successPending = false;
    loadingBegan = false;
    viewWidth = FixedWidthNavigation().IsFoundIn(url) ? kFixedPageWidth : 0;
    // A height of 0 differs from that of any widget with some height, so the next RenderPage that
    // follows the widget resizes the view.
    viewHeight = 0;
    if (!view) {
        if (WebEngine::WebCore* const engine = GetWebServices().engine)
            view = engine->createWebView(viewWidth, 0, false, false, 70);
        if (view)
            AttachView();
    } else if (viewWidth > 0) {
        view->resize(viewWidth, 0);
    }
    loaded = false;
    sizeFollowsWidget = true;
    titleDelivered = false;
    // Calls queued by the previous page are dropped before the new load starts, so they aren't run
    // on behalf of the next page.
    if (LuaProcessor* const processor = GetWebServices().processor)
        processor->DropCalls(view);
    // Without an engine the view stays null; the failure is only logged, and GetUrl still returns
    // the requested address.
    if (view)
        view->loadURL(url, nullptr, nullptr);
    else
        SYS_LOG_ERROR(logger, "WebDisplay", "Failed to create Webview !");
}

void WebDisplay::SetWebView(double number)
{
    // OnVisibilityChanged destroys the view of an adopted widget on hiding, where it would
    // otherwise consider loading a blank page.
    adopted = true;
    // Written as a negated range so that NaN, which fails both comparisons, is refused too. The
    // upper bound lies below 2^53 (about 9.007e15), so whole numbers up to it are exact in a
    // double and the conversion can't overflow.
    if (!(number >= 1.0 && number <= 9.0e15))
        return;
    const int64_t handle = static_cast<int64_t>(number);
    WebEngine::WebView* const popup = ClaimPopupHandle(handle);
    if (!popup) {
        SYS_LOG_ERROR(logger, "WebDisplay", "Unknown web view handle %lld", static_cast<long long>(handle));
        return;
    }
    // Going on would destroy the very view that is about to be attached.
    if (popup == view) {
        SYS_LOG_ERROR(logger, "WebDisplay", "Webview is %d", 1);
        return;
    }
    // The replaced view would otherwise live on with nobody to destroy it.
    DestroyView();
    view = popup;
    AttachView();
}

int WebDisplay::GetCurrentPageSize(lua_State* L)
{
    // Each setfield pops its value and finds the table just below it, at -2. A page of 800 by 600
    // gives {width = 800, height = 600}; both are 0 from a new navigation until a load finishes.
    lua_createtable(L, 0, 2);
    lua_pushinteger(L, pageWidth);
    lua_setfield(L, -2, "width");
    lua_pushinteger(L, pageHeight);
    lua_setfield(L, -2, "height");
    return 1;
}

void WebDisplay::SetBackground(const std::string& colour)
{
    // Only stored here: RenderPage applies the colour when it next renders a changed page, so it
    // can be set before any page exists.
    backgroundSet = true;
    backgroundColour = colour;
}

void WebDisplay::CallJavaScript(const std::string& script)
{
    // Without a view the script is dropped, not kept for a later page.
    if (view)
        view->executeJavascript(script);
}

void WebDisplay::DeleteCookies()
{
    if (WebEngine::WebCore* const engine = GetWebServices().engine)
        engine->DeleteCookies();
}

bool WebDisplay::CallTableField(const char* field)
{
    // The copy keeps the flag itself alive after the widget and its member are gone. Nothing after
    // the call may touch a member until the flag has been read. A missing table, a missing
    // function and a reported Lua error all count as alive.
    const std::shared_ptr<bool> alive = lifeToken;
    try {
        const LuaPlus::LuaObject table = GetLuaObject(GetLuaState());
        if (!table.IsTable())
            return true;
        const LuaPlus::LuaObject function = table.GetByName(field);
        if (function.IsFunction()) {
            const LuaPlus::LuaFunction<void> call(function);
            call();
        }
    } catch (const LuaPlus::LuaException& error) {
        ReportLuaError(error);
    }
    return *alive;
}

bool WebDisplay::CallTableField(const char* field, const std::string& argument)
{
    // Same contract as the overload without an argument.
    const std::shared_ptr<bool> alive = lifeToken;
    try {
        const LuaPlus::LuaObject table = GetLuaObject(GetLuaState());
        if (!table.IsTable())
            return true;
        const LuaPlus::LuaObject function = table.GetByName(field);
        if (function.IsFunction()) {
            const LuaPlus::LuaFunction<void> call(function);
            call(argument);
        }
    } catch (const LuaPlus::LuaException& error) {
        ReportLuaError(error);
    }
    return *alive;
}

void WebDisplay::onBeginNavigation(const std::string& url)
{
    if (destroying)
        return;
    // This is the address the engine reports, which can differ from requestedUrl after a link or
    // redirect. The whitelist, on-site and error checks use it.
    navigatedUrl = url;
}

void WebDisplay::onBeginLoading(const std::string& url)
{
    if (destroying)
        return;
    // The widget itself loads about:blank when hidden, so scripts aren't told about that load,
    // though loadingBegan is still set.
    static const UrlPattern blank("about:blank");
    loadingBegan = true;
    if (!blank.IsFoundIn(url))
        CallTableField("beginLoadingCallback", url);
}

void WebDisplay::onFinishLoading(int32_t contentWidth, int32_t contentHeight, int32_t status)
{
    if (destroying)
        return;
    // FinishLoading runs scripts that may delete the widget, and the colour may only be set if it
    // survived. Opaque white undoes the zero colour from the constructor or Clear, for failed
    // pages as well.
    const std::shared_ptr<bool> alive = lifeToken;
    FinishLoading(contentWidth, contentHeight, status);
    if (*alive)
        SetEnabledColor(0xFFFFFFFFu);
}

void WebDisplay::FinishLoading(int32_t contentWidth, int32_t contentHeight, int32_t status)
{
    static const UrlPattern vfs("^vfs:/.*");
    static const UrlPattern about("^about:.*");
    loaded = true;
    successPending = true;
    // Outside the fixed-width pages the largest size reported wins: 800 by 600 followed by 760 by
    // 900 gives 800 by 900.
    pageWidth = FixedWidthPage().IsFoundIn(navigatedUrl) ? kFixedPageWidth : std::max(pageWidth, contentWidth);
    pageHeight = std::max(pageHeight, contentHeight);
    // Local pages may finish with status 0 without that being a failure; for other addresses 0 is
    // handled as a lost connection.
    const bool local = vfs.IsFoundIn(navigatedUrl) || about.IsFoundIn(navigatedUrl);
    if (!local && status == 0) {
        if (LuaProcessor* const processor = GetWebServices().processor)
            if (loadingBegan) {
                // The widget's own connexionfailedCallback takes precedence; the processor's
                // general report is used only when the table has no such function.
                const LuaPlus::LuaObject table = GetLuaObject(GetLuaState());
                if (!table.IsTable() || !table.GetByName("connexionfailedCallback").IsFunction())
                    processor->ConnectionError(navigatedUrl);
                else if (!CallTableField("connexionfailedCallback"))
                    return;
            }
    } else if (status >= 400) {
        errorShown = true;
        // False means that a script deleted the widget, so its members are left alone. Otherwise
        // the error has been announced here, and clearing successPending keeps the next Draw from
        // announcing it again.
        if (ShowErrorPage())
            successPending = false;
        return;
    }
    SYS_LOG_INFO(testInLogger, "WebDisplay", "Done Loading page: %s", navigatedUrl.c_str());
    CallTableField("finishLoadingCallback");
}

bool WebDisplay::ShowErrorPage()
{
    // An error in the helper is reported and doesn't stop errorCallBack. The flag is tested first
    // on return, because CallTableField would use a deleted widget.
    const std::shared_ptr<bool> alive = lifeToken;
    const LuaPlus::LuaObject showErrorPage = GetBrowserHelper(GetLuaState(), "ShowErrorPage");
    if (showErrorPage.IsFunction()) {
        try {
            const LuaPlus::LuaFunction<void> call(showErrorPage);
            call(GetLuaObject(GetLuaState()));
        } catch (const LuaPlus::LuaException& error) {
            ReportLuaError(error);
        }
    }
    return *alive && CallTableField("errorCallBack");
}

void WebDisplay::onOpenPopup(WebEngine::WebView* popup)
{
    if (destroying)
        return;
    LuaPlus::LuaState* const state = GetLuaState();
    const LuaPlus::LuaObject openWebBrowser = GetBrowserHelper(state, "OpenWebBrowser");
    // Checked before a handle is issued, so no handle is left waiting when there is no script to
    // open the popup.
    if (!openWebBrowser.IsFunction())
        return;
    const std::string name = "WDX_PopUp_" + std::to_string(GetWebServices().popupCount++);
    const int64_t handle = IssuePopupHandle(popup);
    if (handle == 0)
        return;
    lua_State* const L = state->GetCState();
    const LuaPlus::LuaStackTopRestore restore(L);
    // The traceback handler goes below the function, as pcall needs its index. Six arguments
    // follow: the name is the second, the handle the sixth and the rest are nil. On failure pcall
    // leaves the error on top, and restore then resets the stack on every way out.
    lua_rawgeti(L, LUA_REGISTRYINDEX, state->GetTracebackRef());
    const int handler = lua_gettop(L);
    openWebBrowser.Push(L);
    lua_pushnil(L);
    lua_pushlstring(L, name.data(), name.size());
    lua_pushnil(L);
    lua_pushnil(L);
    lua_pushnil(L);
    // The script can give this number to SetWebView of another widget, which claims the popup with
    // it.
    lua_pushnumber(L, static_cast<lua_Number>(handle));
    if (lua_pcall(L, 6, 0, handler) != 0)
        ReportLuaError(LuaPlus::LuaException(state, L, -1));
}

void WebDisplay::onCallback(const std::string& name, WebEngine::JSArguments arguments)
{
    if (destroying) {
        // The arguments must be released on each path that doesn't pass them to the processor.
        WebEngine::WebView::FreeJSArguments(arguments);
        return;
    }
    // Judged by the page the engine navigated to, not by the address requested, so following a
    // link away also ends the access to Lua.
    if (!IsWhitelisted(navigatedUrl)) {
        SYS_LOG_ERROR(logger, "WebDisplay", "LUA callbacks are disabled for this website : %s",
                      StripQueryAndFragment(navigatedUrl).c_str());
        WebEngine::WebView::FreeJSArguments(arguments);
        return;
    }
    const WebServices& services = GetWebServices();
    if (name != services.execName && name != services.execAndCallName) {
        SYS_LOG_ERROR(logger, "WebDisplay", "Unknown javascript callback [Client.%s].", name.c_str());
        WebEngine::WebView::FreeJSArguments(arguments);
        return;
    }
    if (!services.processor || !view) {
        WebEngine::WebView::FreeJSArguments(arguments);
        return;
    }
    if (name == services.execName)
        services.processor->QueueCall(view, arguments);
    else
        services.processor->QueueCallAndReturn(view, arguments);
}

void WebDisplay::onReceiveTitle(const std::string& title)
{
    if (destroying)
        return;
    // One title per SetAbsoluteUrl is delivered by default; later ones get through only with
    // dynamic titles enabled.
    if (titleDelivered && !IsDynamicChangeTitle())
        return;
    titleDelivered = true;
    CallTableField("onChangeTitle", title);
}

void WebDisplay::Draw()
{
    if (successPending) {
        // The callbacks run from here and not from the load notification. False means the widget
        // is gone, so Draw returns without touching it.
        if (!(errorShown ? ShowErrorPage() : CallTableField("successCallback")))
            return;
        successPending = false;
        errorShown = false;
        // The resized signal sent by ResizeToPage can run handlers that delete the widget, so the
        // flag is checked again before drawing goes on.
        const std::shared_ptr<bool> alive = lifeToken;
        if (resizeToPage)
            ResizeToPage();
        if (!*alive)
            return;
    }
    if (loaded && IsVisible() && !IsCollapsed())
        RenderPage();
    GUI::Frame::Draw();
    // Drawn after the frame so that the page lies on top of it.
    if (pageTexture) {
        const GUI::WidgetRect& rect = GetGlobalRect();
        pageTexture->Render(rect.x, rect.y, static_cast<int32_t>(rect.width), static_cast<int32_t>(rect.height),
                            GetCurrentColor());
    }
}

void WebDisplay::ResizeToPage()
{
    // Fitting the view to the page only makes sense when something listens for the new size;
    // otherwise the view keeps following the widget.
    if (!HasConnections(GUI::XMLVocabulary::ePlain, GUI::XMLVocabulary::Get().resizedSignal))
        return;
    if (pageWidth <= 0 || pageHeight <= 0)
        return;
    uint32_t screenWidth = 0;
    uint32_t screenHeight = 0;
    if (GUI::WindowHandler* const gui = GUI::WindowHandler::PeekInstance()) {
        screenWidth = gui->GetScreenWidth();
        screenHeight = gui->GetScreenHeight();
    }
    // Both sizes are positive here, so the casts keep their values. On a 1920 by 1080 screen the
    // page must be narrower than 1900 and lower than 1050: 1020 by 900 fixes the view at that
    // size, while 1020 by 3000 leaves it following the widget.
    if (static_cast<uint32_t>(pageWidth) < screenWidth - 20 && static_cast<uint32_t>(pageHeight) < screenHeight - 30) {
        viewWidth = pageWidth;
        viewHeight = pageHeight;
        sizeFollowsWidget = false;
        if (view)
            view->resize(viewWidth, viewHeight);
    } else {
        sizeFollowsWidget = true;
    }
    // Sent in both cases and kept last, since a handler may delete the widget.
    Call(GUI::XMLVocabulary::Get().resizedSignal);
}

void WebDisplay::OnVisibilityChanged()
{
    if (destroying)
        return;
    errorShown = false;
    if (IsVisible()) {
        // Gives back the focus the page asked for earlier, which onChangeKeyboardFocus remembers.
        if (pageWantsFocus && IsSelectionEnabled())
            SetFocused(true);
        return;
    }
    // A hidden widget must not keep the keyboard hook.
    LeaveTextMode();
    static const UrlPattern registerPage(".*register.*");
    static const UrlPattern performPage(".*perform.*");
    // Pages with "register" or "perform" anywhere in the address stay loaded while hidden.
    if (!view || !GetWebServices().engine || registerPage.IsFoundIn(navigatedUrl) ||
        performPage.IsFoundIn(navigatedUrl))
        return;
    if (adopted) {
        DestroyView();
        return;
    }
    // Pages off the site are replaced by a blank one while pages on it stay. This also changes
    // requestedUrl, so asking for the old address again loads it anew even with restore enabled.
    if (!IsOnSite(navigatedUrl) && IsHandlingVisibilityChange())
        SetAbsoluteUrl("about:blank");
}

void WebDisplay::ReUpload()
{
    if (destroying || !textureProperties || !displayTexture || !pageImage)
        return;
    // Sends the kept pixels again without asking the engine to render.
    UploadImage();
}

} // namespace WDX
