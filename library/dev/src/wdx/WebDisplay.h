#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "library/dev/src/dpy/Image.h"
#include "library/dev/src/gui/Frame.h"
#include "platform/webcore/WebCore.h"

struct lua_State;

namespace DPY { class AbstractTexture; }
namespace GUI { class Texture; }

namespace GUI { class InternalTextureProperties; }

namespace WDX {


// The scripting face of a web view: its Lua methods, flags and URL
// classification; navigation does nothing here.
class WebWidgetBase : public GUI::Frame
{
public:
    WebWidgetBase() = default;

    const char* GetLuaClassName() const override { return "WebWidgetBase"; }
    // A web view keeps its stored minimum size.
    void ComputeWidth(uint32_t) override { SetClampedWidth(GetMinimumWidth()); }
    void ComputeHeight(uint32_t) override { SetClampedHeight(GetMinimumHeight()); }
    void RegisterClassLuaMethods(LuaPlus::LuaObject& methods) override;

    virtual std::string GetUrl() const { return std::string(); }
    virtual int GetCurrentPageSize(lua_State* L);
    virtual void SetBackground(const std::string&) {}
    virtual void SetAbsoluteUrl(const std::string&) {}
    virtual void SetWebView(double) {}
    virtual void SetHandleVisibilityChange(bool value) { handleVisibilityChange = value; }
    virtual bool IsHandlingVisibilityChange() const { return handleVisibilityChange; }
    virtual void EnableSelection(bool value) { selectionEnabled = value; }
    virtual bool IsSelectionEnabled() const { return selectionEnabled; }
    virtual void EnableAutoFocus(bool value) { autoFocus = value; }
    virtual bool IsAutoFocusEnabled() const { return autoFocus; }
    virtual void CallJavaScript(const std::string&) {}
    virtual void SetDynamicChangeTitle(bool value) { dynamicTitle = value; }
    virtual bool IsDynamicChangeTitle() const { return dynamicTitle; }
    virtual void EnableRestore(bool value) { restore = value; }
    virtual bool IsRestoreEnabled() const { return restore; }
    virtual void DeleteCookies() {}
    // Drawn fully transparent until the next load finishes.
    virtual void Clear();

    // Classifies the address (see ClassifyUrl) and navigates to it.
    void SetUrl(const std::string& url);

private:
    bool selectionEnabled = true;
    bool autoFocus = true;
    bool handleVisibilityChange = true;
    bool dynamicTitle = false;
    bool restore = false;
};

// A web view over one engine view: navigation, loading notifications, error
// pages, popups, the page texture and the input passed to the page.
class WebDisplay : public WebWidgetBase, public WebEngine::WebViewListener
{
public:
    WebDisplay();
    ~WebDisplay() override;

    const char* GetLuaClassName() const override { return "WebDisplay"; }
    void UpdateMouseCursor() override;
    void Draw() override;

    std::string GetUrl() const override { return requestedUrl; }
    int GetCurrentPageSize(lua_State* L) override;
    void SetBackground(const std::string& colour) override;
    void SetAbsoluteUrl(const std::string& url) override;
    void SetWebView(double handle) override;
    void CallJavaScript(const std::string& script) override;
    void DeleteCookies() override;
    virtual void ReUpload();

    // XML properties.
    void EnableIme(bool value) { imeEnabled = value; }
    bool IsImeEnabled() const { return imeEnabled; }
    void SetResizable(bool value) { resizeToPage = value; }
    bool IsSetAsResizable() const { return resizeToPage; }

    // Engine notifications.
    void onBeginNavigation(const std::string& url) override;
    void onBeginLoading(const std::string& url) override;
    void onFinishLoading(int32_t contentWidth, int32_t contentHeight, int32_t status) override;
    void onOpenPopup(WebEngine::WebView* popup) override;
    void onCallback(const std::string& name, WebEngine::JSArguments arguments) override;
    void onReceiveTitle(const std::string& title) override;
    void onChangeTooltip(const std::string&) override {}
    void onChangeCursor(int32_t kind) override;
    void onChangeKeyboardFocus(bool focused) override;

    // The keyboard's text-mode hook.
    static bool HandleKey(uint32_t code, uint32_t lParam, int type, void* widget);

    WebEngine::WebView* GetWebView() const { return view; }
    const std::string& GetNavigatedUrl() const { return navigatedUrl; }
    bool IsInTextMode() const { return textMode; }
    int32_t GetCursorKind() const { return cursorKind; }
    int32_t GetViewWidth() const { return viewWidth; }
    int32_t GetViewHeight() const { return viewHeight; }
    // The page's texture; null before the first upload.
    GUI::Texture* GetPageTexture() const { return pageTexture; }
    DPY::AbstractTexture* GetDisplayTexture() const { return displayTexture; }

private:
    void AttachView();
    void DestroyView();
    void FinishLoading(int32_t contentWidth, int32_t contentHeight, int32_t status);
    // False when a script destroyed the widget.
    bool ShowErrorPage();
    void ResizeToPage();
    void OnVisibilityChanged();
    void RenderPage();
    void ReleasePageTexture();
    void UploadImage();

    // Input (WebDisplayInput.cpp).
    void ConnectInput();
    void OnPressed(int32_t button);
    void OnReleased(int32_t button);
    void OnDoubleClicked(int32_t button);
    void OnWheel(int32_t amount);
    void OnMouseMove(int32_t x, int32_t y);
    void SwitchTextMode(bool on);
    void LeaveTextMode();
    void RestartTextMode();
    bool OnKey(uint32_t code, uint32_t lParam, int type);

    // Calls the function field of the widget's table, when it is one; a Lua
    // error is reported. False when the call destroyed the widget.
    bool CallTableField(const char* field);
    bool CallTableField(const char* field, const std::string& argument);

    WebEngine::WebView* view = nullptr;
    int32_t viewWidth = 0;
    int32_t viewHeight = 0;
    void* window = nullptr;
    std::string navigatedUrl;
    std::string requestedUrl;
    bool adopted = false;
    bool sizeFollowsWidget = true;
    bool titleDelivered = false;
    int32_t pageWidth = 0;
    int32_t pageHeight = 0;
    bool loaded = false;
    bool successPending = false;
    bool errorShown = false;
    GUI::InternalTextureProperties* textureProperties = nullptr;
    DPY::AbstractTexture* displayTexture = nullptr;
    std::unique_ptr<DPY::Image> pageImage;
    GUI::Texture* pageTexture = nullptr;
    bool uploaded = false;
    bool textMode = false;
    uint32_t lastKeyParameter = 0;
    uint32_t lastKeyExtra = 0;
    int32_t cursorKind = 0;
    bool pageWantsFocus = false;
    bool textCursorUnderMouse = false;
    bool backgroundSet = false;
    std::string backgroundColour;
    bool loadingBegan = false;
    bool imeEnabled = false;
    bool destroying = false;
    bool resizeToPage = true;
    // Cleared by the destructor: scripts called by the widget may destroy it.
    std::shared_ptr<bool> lifeToken = std::make_shared<bool>(true);
};

// The register of "DXWebBrowser", created, registered and kept on first use.
void* GetWebDisplayRegister();
// "DXWebBrowser" without its two properties, for the no-browser option.
void RegisterWebDisplayWithoutProperties();

} // namespace WDX
