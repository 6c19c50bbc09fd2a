#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

// A small off-screen web engine. It knows just enough of a page to serve the
// web view widget: where the page comes from and how its load ends, its
// title, its background colour, and directive lines that stand for what a
// page's scripts would do. Notifications reach listeners only inside
// WebCore::update, on the caller's thread.
namespace WebEngine {

// One value a page script passed to the native side.
class JSValue
{
public:
    enum Kind { eUndefined, eNull, eBoolean, eInteger, eDouble, eString, eObject };

    JSValue() = default;
    static JSValue Null();
    static JSValue Object();
    explicit JSValue(bool value);
    explicit JSValue(int32_t value);
    explicit JSValue(double value);
    explicit JSValue(const std::string& value);
    explicit JSValue(const char* value) : JSValue(std::string(value)) {}

    bool isBoolean() const { return kind == eBoolean; }
    bool toBoolean() const { return boolean; }
    bool isNumber() const { return kind == eInteger || kind == eDouble; }
    bool isInteger() const { return kind == eInteger; }
    int32_t toInteger() const;
    bool isDouble() const { return kind == eDouble; }
    double toDouble() const;
    bool isString() const { return kind == eString; }
    const std::string& toString() const { return text; }
    bool isNull() const { return kind == eNull; }
    Kind GetKind() const { return kind; }

private:
    Kind kind = eUndefined;
    bool boolean = false;
    int32_t integer = 0;
    double number = 0.0;
    std::string text;
};

// A null-terminated array of values, owned by whoever received it until
// WebView::FreeJSArguments.
using JSArguments = JSValue**;
JSArguments CreateJSArguments(const std::vector<JSValue>& values);

class WebView;

// Page images hold no pointers: the collector never scans them.
void* AllocatePixels(std::size_t bytes);
void FreePixels(void* block);

template <class T>
struct PixelAllocator
{
    using value_type = T;
    PixelAllocator() = default;
    template <class U>
    PixelAllocator(const PixelAllocator<U>&)
    {
    }
    T* allocate(std::size_t count) { return static_cast<T*>(AllocatePixels(count * sizeof(T))); }
    void deallocate(T* block, std::size_t) { FreePixels(block); }
    template <class U>
    bool operator==(const PixelAllocator<U>&) const
    {
        return true;
    }
    template <class U>
    bool operator!=(const PixelAllocator<U>&) const
    {
        return false;
    }
};

// Page-side text for a stream: "vfs:/" addresses are read through it, given
// the path after "vfs:/" (without query and fragment) with its %XX escapes
// decoded. Handles are not 0; -1 is a failed open.
class VfsStream
{
public:
    virtual int64_t Open(const std::u16string& path) = 0;
    virtual void Close(int64_t handle) = 0;
    virtual int64_t Read(int64_t handle, char* buffer, int64_t count) = 0;

protected:
    ~VfsStream() = default;
};

// What a view tells its owner, in this order.
class WebViewListener
{
public:
    virtual ~WebViewListener() = default;
    virtual void onBeginNavigation(const std::string& url) = 0;
    virtual void onBeginLoading(const std::string& url) = 0;
    virtual void onFinishLoading(int32_t contentWidth, int32_t contentHeight, int32_t status) = 0;
    // The popup view belongs to the engine until a widget adopts it.
    virtual void onOpenPopup(WebView* popup) = 0;
    // The arguments are the listener's to free with WebView::FreeJSArguments.
    virtual void onCallback(const std::string& name, JSArguments arguments) = 0;
    virtual void onReceiveTitle(const std::string& title) = 0;
    virtual void onChangeTooltip(const std::string& tooltip) = 0;
    virtual void onChangeCursor(int32_t kind) = 0;
    virtual void onChangeKeyboardFocus(bool focused) = 0;
};

class WebCore;

class WebView
{
public:
    void setListener(WebViewListener* value) { listener = value; }
    void setCallback(const std::string& name);
    void loadURL(const std::string& url, const char* frameName, const char* userName);
    void executeJavascript(const std::string& script);
    void resize(int32_t width, int32_t height);
    bool isDirty() const { return dirty; }
    // The whole image in blue, green, red, unused byte order.
    void render(uint8_t* destination, int32_t rowPitch, int32_t depth, void* rectangle);
    void destroy();

    void injectMouseMove(int32_t x, int32_t y);
    void injectMouseDown(int32_t button);
    void injectMouseUp(int32_t button);
    void injectMouseWheel(int32_t amount);
    void injectKeyboardEvent(void* window, uint32_t message, uint32_t wParam, uint32_t lParam);

    static void FreeJSArguments(JSArguments arguments);

    // What tests look at.
    WebViewListener* GetListener() const { return listener; }
    const std::vector<std::string>& GetCallbackNames() const { return callbackNames; }
    const std::vector<std::string>& GetLoadedUrls() const { return loadedUrls; }
    const std::vector<std::string>& GetScripts() const { return scripts; }
    // "move x y", "down b", "up b", "wheel n", "key message wParam lParam".
    const std::vector<std::string>& GetInput() const { return input; }
    int32_t GetWidth() const { return width; }
    int32_t GetHeight() const { return height; }
    int32_t GetResizeCount() const { return resizeCount; }
    uint32_t GetBackground() const { return background; }

private:
    friend class WebCore;
    WebView(WebCore& core, int32_t width, int32_t height);
    ~WebView() = default;

    void ProcessPendingLoad();
    bool ReadPage(const std::string& url, std::string& content, int32_t& status);
    void Repaint();

    WebCore& core;
    WebViewListener* listener = nullptr;
    std::vector<std::string> callbackNames;
    std::deque<std::string> pendingLoads;
    std::vector<std::string> loadedUrls;
    std::vector<std::string> scripts;
    std::vector<std::string> input;
    int32_t width;
    int32_t height;
    int32_t resizeCount = 0;
    uint32_t background = 0xFFFFFFFFu;
    std::vector<uint32_t, PixelAllocator<uint32_t>> pixels;
    bool dirty = false;
};

class WebCore
{
public:
    // Format 0 is the only one: 4 bytes a pixel, blue, green, red, unused.
    static WebCore* GetCreate(int32_t logLevel, bool enablePlugins, int32_t pixelFormat);
    // Null before GetCreate.
    static WebCore* Get();
    // Tests: makes every later GetCreate fail while no engine exists.
    static void SetCreationRefused(bool refused);
    // Tests: destroys the engine with the views still open and lifts a
    // refusal; a later GetCreate makes a new one.
    static void Shutdown();

    void setBaseDirectory(const std::string& directory) { baseDirectory = directory; }
    void setCacheRelativeDirectory(const std::string& directory) { cacheDirectory = directory; }
    void setAcceptLanguage(const std::string& language) { acceptLanguage = language; }
    void RegisterVfsStream(VfsStream* stream);
    void update();
    void DeleteCookies() { ++cookieDeletions; }
    WebView* createWebView(int32_t width, int32_t height, bool transparent, bool enableAsyncRendering,
                           int32_t maxAsyncRenderPerSec);

    const std::string& GetBaseDirectory() const { return baseDirectory; }
    const std::string& GetCacheDirectory() const { return cacheDirectory; }
    const std::string& GetAcceptLanguage() const { return acceptLanguage; }
    VfsStream* GetVfsStream() const { return stream; }
    int32_t GetStreamRegistrations() const { return streamRegistrations; }
    int32_t GetCookieDeletions() const { return cookieDeletions; }
    const std::vector<WebView*>& GetViews() const { return views; }

private:
    friend class WebView;
    WebCore() = default;
    void Forget(WebView* view);

    std::string baseDirectory;
    std::string cacheDirectory;
    std::string acceptLanguage;
    VfsStream* stream = nullptr;
    int32_t streamRegistrations = 0;
    int32_t cookieDeletions = 0;
    std::vector<WebView*> views;
};

} // namespace WebEngine
