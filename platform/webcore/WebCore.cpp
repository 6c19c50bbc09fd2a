/*
 * Simulates a browser engine without network or scripts: it reads pages from a registered file
 * stream and paints each view in one flat background colour. loadURL queues an address, and
 * WebCore::update serves one queued load a view, sending the listener its notifications in a fixed
 * order. Lines of a page starting with "//@" are directives that trigger further notifications,
 * such as callbacks, popups and cursor changes. A listener may destroy views during an update;
 * they leave the list of views at once, but their memory is freed when the outermost update ends.
 */
#include "platform/webcore/WebCore.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <sstream>

#if LUMEN_USE_GC
#include <gc.h>
#endif

namespace WebEngine {

namespace {

// The one core of the process: made by GetCreate, deleted by Shutdown.
WebCore* theCore = nullptr;
bool creationRefused = false;
// True while update runs. WebView::destroy reads it to choose between deleting at once and putting
// the view on destroyedViews.
bool updating = false;
std::vector<WebView*> destroyedViews;

// Pages larger than this are cut: the engine keeps no unbounded text.
constexpr int64_t kMaxPageBytes = 16 << 20;
// Bounds the pixel buffer: at most 8192 x 8192 = 67,108,864 pixels a view.
constexpr int32_t kMaxViewSide = 8192;

bool StartsWithNoCase(const std::string& text, const char* prefix)
{
    const std::size_t length = std::strlen(prefix);
    if (text.size() < length)
        return false;
    for (std::size_t i = 0; i < length; ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) != std::tolower(static_cast<unsigned char>(prefix[i])))
            return false;
    return true;
}

// Works byte by byte, so the result has the length of the input; FindTitle relies on that. The
// cast matters because tolower is undefined for negative char values.
std::string Lower(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Turns %XX into the byte it stands for and leaves a malformed escape as it is: "a%20b%zz" becomes
// "a b%zz". The bytes may form UTF-8, which is decoded afterwards.
std::string DecodeEscapes(const std::string& text)
{
    std::string decoded;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size()) {
            const int high = HexDigit(text[i + 1]);
            const int low = HexDigit(text[i + 2]);
            if (high >= 0 && low >= 0) {
                decoded += static_cast<char>(high * 16 + low);
                // Skips the two digits; the loop's own step passes the last character.
                i += 2;
                continue;
            }
        }
        decoded += text[i];
    }
    return decoded;
}

// Invalid sequences become U+FFFD, so every byte string gives some path.
std::u16string Utf8ToUtf16(const std::string& text)
{
    std::u16string result;
    std::size_t i = 0;
    while (i < text.size()) {
        const unsigned char lead = static_cast<unsigned char>(text[i]);
        // Stands for a byte that can start no sequence, such as a stray continuation byte.
        uint32_t code = 0xFFFD;
        std::size_t length = 1;
        if (lead < 0x80) {
            code = lead;
        } else if ((lead & 0xE0) == 0xC0) {
            length = 2;
        } else if ((lead & 0xF0) == 0xE0) {
            length = 3;
        } else if ((lead & 0xF8) == 0xF0) {
            length = 4;
        }
        if (length > 1) {
            // A sequence cut off by the end of the text gives one U+FFFD for each byte left: E2 82
            // at the end gives two.
            if (i + length > text.size()) {
                length = 1;
            } else {
                // Keeps the payload bits of the lead byte: 5, 4 or 3 of them for lengths 2, 3 and
                // 4. For C3 A9 that is 3, and the next byte makes it 3 * 64 + 0x29 = 0xE9.
                code = lead & (0xFF >> (length + 1));
                for (std::size_t k = 1; k < length; ++k) {
                    const unsigned char next = static_cast<unsigned char>(text[i + k]);
                    if ((next & 0xC0) != 0x80) {
                        code = 0xFFFD;
                        // Skips just the bytes accepted so far, so the one that broke the sequence
                        // is read again as a lead: E2 82 41 gives U+FFFD and then "A".
                        length = k;
                        break;
                    }
                    code = (code << 6) | (next & 0x3F);
                }
                if (code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
                    code = 0xFFFD;
            }
        }
        if (code >= 0x10000) {
            // Splits the code into a surrogate pair: 0x1F600 less 0x10000 is 0xF600, which gives
            // 0xD83D and 0xDE00.
            code -= 0x10000;
            result += static_cast<char16_t>(0xD800 + (code >> 10));
            result += static_cast<char16_t>(0xDC00 + (code & 0x3FF));
        } else {
            result += static_cast<char16_t>(code);
        }
        i += length;
    }
    return result;
}

// Reads a colour name, #rrggbb or #rgb into 0xAARRGGBB with full alpha. On failure colour keeps
// its old value, which callers use as their default. "transparent" gives white.
bool ParseColour(std::string text, uint32_t& colour)
{
    text = Lower(text);
    static const struct {
        const char* name;
        uint32_t value;
    } names[] = {
        {"white", 0xFFFFFFFF}, {"black", 0xFF000000}, {"red", 0xFFFF0000},    {"green", 0xFF008000},
        {"blue", 0xFF0000FF},  {"gray", 0xFF808080},  {"grey", 0xFF808080},   {"yellow", 0xFFFFFF00},
        {"orange", 0xFFFFA500}, {"transparent", 0xFFFFFFFF},
    };
    for (const auto& entry : names)
        if (text == entry.name) {
            colour = entry.value;
            return true;
        }
    if (text.size() == 7 && text[0] == '#') {
        uint32_t value = 0;
        for (std::size_t i = 1; i < 7; ++i) {
            const int digit = HexDigit(text[i]);
            if (digit < 0)
                return false;
            value = value * 16 + static_cast<uint32_t>(digit);
        }
        colour = 0xFF000000u | value;
        return true;
    }
    if (text.size() == 4 && text[0] == '#') {
        uint32_t value = 0;
        for (std::size_t i = 1; i < 4; ++i) {
            const int digit = HexDigit(text[i]);
            if (digit < 0)
                return false;
            // Multiplying by 17 doubles the hex digit: in "#f80" the digits 15, 8 and 0 become
            // 0xFF, 0x88 and 0x00, so the colour is 0xFFFF8800.
            value = value * 256 + static_cast<uint32_t>(digit * 17);
        }
        colour = 0xFF000000u | value;
        return true;
    }
    return false;
}

// The colour of an assignment to document.body.style.backgroundColor in the
// text, when there is one that names a colour.
bool FindBackgroundAssignment(const std::string& text, uint32_t& colour)
{
    static const char* const property = "document.body.style.backgroundColor";
    bool found = false;
    for (std::size_t at = text.find(property); at != std::string::npos; at = text.find(property, at + 1)) {
        std::size_t i = at + std::strlen(property);
        while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
            ++i;
        if (i >= text.size() || text[i] != '=')
            continue;
        ++i;
        while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
            ++i;
        // Demanding a quote here also passes over comparisons: after the first '=' of "==" comes
        // another '='.
        if (i >= text.size() || (text[i] != '\'' && text[i] != '"'))
            continue;
        const char quote = text[i];
        const std::size_t end = text.find(quote, i + 1);
        if (end == std::string::npos)
            continue;
        // ParseColour stands first so that it runs for every match: the last assignment naming a
        // known colour wins, and an unknown one changes nothing.
        found = ParseColour(text.substr(i + 1, end - i - 1), colour) || found;
    }
    return found;
}

// Searches a lower-case copy but cuts from the page itself, so the title keeps its case. Without a
// closing tag the title runs to the end of the page; without an opening one it is empty.
std::string FindTitle(const std::string& page)
{
    const std::string lower = Lower(page);
    const std::size_t open = lower.find("<title>");
    if (open == std::string::npos)
        return std::string();
    const std::size_t start = open + 7;
    const std::size_t close = lower.find("</title>", start);
    return page.substr(start, close == std::string::npos ? std::string::npos : close - start);
}

// Words of a directive line; a double-quoted word keeps its blanks, with
// \" and \\ escapes.
std::vector<std::pair<std::string, bool>> SplitWords(const std::string& line)
{
    // The flag tells whether the word was quoted, so that "5" in quotes stays a string while a
    // bare 5 becomes a number. The line say "a b" 5 gives say, a b (quoted) and 5.
    std::vector<std::pair<std::string, bool>> words;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i])))
            ++i;
        if (i >= line.size())
            break;
        std::string word;
        if (line[i] == '"') {
            ++i;
            while (i < line.size() && line[i] != '"') {
                if (line[i] == '\\' && i + 1 < line.size())
                    ++i;
                word += line[i++];
            }
            // Steps over the closing quote. With no closing quote the word runs to the end of the
            // line, and the index, now past the end, stops the outer loop.
            ++i;
            words.emplace_back(word, true);
        } else {
            while (i < line.size() && !std::isspace(static_cast<unsigned char>(line[i])))
                word += line[i++];
            words.emplace_back(word, false);
        }
    }
    return words;
}

// A page's number, clamped to what a 32-bit field holds.
int32_t WordToInt(const std::string& word)
{
    // A word without leading digits gives 0, and "12px" gives 12.
    const long long value = std::strtoll(word.c_str(), nullptr, 10);
    return static_cast<int32_t>(std::clamp<long long>(value, std::numeric_limits<int32_t>::min(),
                                                      std::numeric_limits<int32_t>::max()));
}

// Turns a directive's word into a script value, the narrowest kind first: 5 becomes an integer,
// 3000000000 and 1e3 become doubles, and a word that fits nothing else stays a string.
JSValue WordToValue(const std::string& word, bool quoted)
{
    if (quoted)
        return JSValue(word);
    if (word == "true" || word == "false")
        return JSValue(word == "true");
    if (word == "null")
        return JSValue::Null();
    if (word == "undefined")
        return JSValue();
    if (word == "{}" || word == "[]")
        return JSValue::Object();
    if (!word.empty()) {
        char* end = nullptr;
        const long long integer = std::strtoll(word.c_str(), &end, 10);
        // The whole word must have been read, or "12px" would pass for 12.
        if (*end == '\0' && integer >= std::numeric_limits<int32_t>::min() &&
            integer <= std::numeric_limits<int32_t>::max() && word.find_first_of("xX") == std::string::npos)
            return JSValue(static_cast<int32_t>(integer));
        const double number = std::strtod(word.c_str(), &end);
        // strtod also accepts hexadecimal, "inf" and "nan"; the search for x and n keeps such
        // words as strings.
        if (*end == '\0' && std::isfinite(number) && word.find_first_of("xXnN") == std::string::npos)
            return JSValue(number);
    }
    return JSValue(word);
}

} // namespace

// Without the collector (the sanitized builds) plain heap blocks, so that no
// thread unknown to the collector allocates from it.
void* AllocatePixels(std::size_t bytes)
{
#if LUMEN_USE_GC
    // The collector neither scans this block for pointers nor frees it by itself, so it lives
    // until FreePixels.
    void* const block = GC_MALLOC_ATOMIC_UNCOLLECTABLE(bytes ? bytes : 1);
#else
    // Never asks for zero bytes, for which malloc may return null and so look like a failure.
    void* const block = std::malloc(bytes ? bytes : 1);
#endif
    if (!block)
        throw std::bad_alloc();
    return block;
}

// Takes blocks from AllocatePixels only, since the two must use the same allocator.
void FreePixels(void* block)
{
#if LUMEN_USE_GC
    GC_FREE(block);
#else
    std::free(block);
#endif
}

JSValue JSValue::Null()
{
    JSValue value;
    value.kind = eNull;
    return value;
}

JSValue JSValue::Object()
{
    JSValue value;
    value.kind = eObject;
    return value;
}

JSValue::JSValue(bool value) : kind(eBoolean), boolean(value) {}
JSValue::JSValue(int32_t value) : kind(eInteger), integer(value), number(value) {}
JSValue::JSValue(double value) : kind(eDouble), number(value) {}
JSValue::JSValue(const std::string& value) : kind(eString), text(value) {}

// Cuts towards zero and clamps: 2.9 gives 2, -2.9 gives -2 and 1e12 gives 2147483647. Kinds other
// than numbers give 0, as do infinities and NaN.
int32_t JSValue::toInteger() const
{
    if (kind == eInteger)
        return integer;
    if (kind != eDouble || !std::isfinite(number))
        return 0;
    const double truncated = std::trunc(number);
    // The bounds are tested before the cast, because converting a double outside the int32_t range
    // is undefined.
    if (truncated <= std::numeric_limits<int32_t>::min())
        return std::numeric_limits<int32_t>::min();
    if (truncated >= std::numeric_limits<int32_t>::max())
        return std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(truncated);
}

double JSValue::toDouble() const
{
    return kind == eInteger ? integer : (kind == eDouble ? number : 0.0);
}

// Builds an array of separately allocated values with a null pointer at the end, so an empty list
// is a single null. It is released with WebView::FreeJSArguments, which relies on that null to
// find the end.
JSArguments CreateJSArguments(const std::vector<JSValue>& values)
{
    JSArguments arguments = new JSValue*[values.size() + 1];
    for (std::size_t i = 0; i < values.size(); ++i)
        arguments[i] = new JSValue(values[i]);
    arguments[values.size()] = nullptr;
    return arguments;
}

void WebView::FreeJSArguments(JSArguments arguments)
{
    if (!arguments)
        return;
    for (JSValue** value = arguments; *value; ++value)
        delete *value;
    delete[] arguments;
}

WebView::WebView(WebCore& core, int32_t width, int32_t height) : core(core), width(0), height(0)
{
    resize(width, height);
    // The resize above counted itself; from here on the counter shows later resizes only.
    resizeCount = 0;
}

void WebView::setCallback(const std::string& name)
{
    if (std::find(callbackNames.begin(), callbackNames.end(), name) == callbackNames.end())
        callbackNames.push_back(name);
}

// Nothing is read or notified here: the address waits for WebCore::update, in order behind earlier
// ones.
void WebView::loadURL(const std::string& url, const char*, const char*)
{
    pendingLoads.push_back(url);
}

// Records the script without running it; an assignment of the background colour is the one effect
// carried out.
void WebView::executeJavascript(const std::string& script)
{
    scripts.push_back(script);
    uint32_t colour = 0;
    if (FindBackgroundAssignment(script, colour)) {
        background = colour;
        Repaint();
    }
}

// Repaints and counts even when the size stays the same. Negative sides become 0, which leaves an
// empty buffer.
void WebView::resize(int32_t newWidth, int32_t newHeight)
{
    width = std::clamp(newWidth, 0, kMaxViewSide);
    height = std::clamp(newHeight, 0, kMaxViewSide);
    ++resizeCount;
    Repaint();
}

void WebView::Repaint()
{
    // Drops the alpha byte: 0xFFFF8800 is stored as 0x00FF8800. The sides are widened before they
    // are multiplied.
    pixels.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), background & 0x00FFFFFFu);
    dirty = true;
}

// Copies the view as 4 bytes a pixel in the order blue, green, red, 0. The destination needs
// height rows of rowPitch bytes; bytes past width * 4 in a row stay untouched. The dirty mark is
// cleared even when the arguments are refused and nothing is copied.
void WebView::render(uint8_t* destination, int32_t rowPitch, int32_t depth, void*)
{
    dirty = false;
    if (!destination || depth != 4 || rowPitch < width * 4)
        return;
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            const uint32_t pixel = pixels[static_cast<std::size_t>(y) * width + x];
            uint8_t* const out = destination + static_cast<std::size_t>(y) * rowPitch + x * 4;
            out[0] = static_cast<uint8_t>(pixel);
            out[1] = static_cast<uint8_t>(pixel >> 8);
            out[2] = static_cast<uint8_t>(pixel >> 16);
            out[3] = 0;
        }
}

// The listener is dropped first, so it hears nothing more from this view. Forget then takes the
// view off the core's list, which is how ProcessPendingLoad notices. The caller must not use the
// pointer afterwards.
void WebView::destroy()
{
    listener = nullptr;
    core.Forget(this);
    // A view may be destroyed from one of its own notifications.
    if (updating)
        destroyedViews.push_back(this);
    else
        delete this;
}

// Input has no effect on the page; each event is kept as a line of text, such as "move 10 20".
void WebView::injectMouseMove(int32_t x, int32_t y)
{
    input.push_back("move " + std::to_string(x) + " " + std::to_string(y));
}

void WebView::injectMouseDown(int32_t button)
{
    input.push_back("down " + std::to_string(button));
}

void WebView::injectMouseUp(int32_t button)
{
    input.push_back("up " + std::to_string(button));
}

void WebView::injectMouseWheel(int32_t amount)
{
    input.push_back("wheel " + std::to_string(amount));
}

void WebView::injectKeyboardEvent(void*, uint32_t message, uint32_t wParam, uint32_t lParam)
{
    input.push_back("key " + std::to_string(message) + " " + std::to_string(wParam) + " " + std::to_string(lParam));
}

// Reports its outcome through status: 200 for a page read or any about: address, 404 when the
// stream is absent or cannot open the path, 0 for other schemes.
bool WebView::ReadPage(const std::string& url, std::string& content, int32_t& status)
{
    content.clear();
    if (StartsWithNoCase(url, "about:")) {
        status = 200;
        return true;
    }
    if (!StartsWithNoCase(url, "vfs:/")) {
        // No network here: the load starts and receives nothing.
        status = 0;
        return true;
    }
    VfsStream* const stream = core.GetVfsStream();
    // The query and fragment are cut off before decoding, so an escaped %3F stays part of the
    // name. From "vfs:/a/b.html?x=1" the path is "a/b.html", without the leading slash.
    const std::size_t pathEnd = url.find_first_of("?#", 5);
    const std::string path = url.substr(5, pathEnd == std::string::npos ? std::string::npos : pathEnd - 5);
    const int64_t handle = stream ? stream->Open(Utf8ToUtf16(DecodeEscapes(path))) : -1;
    if (handle == -1 || handle == 0) {
        status = 404;
        return true;
    }
    char buffer[4096];
    for (;;) {
        const int64_t read = stream->Read(handle, buffer, sizeof buffer);
        // A count larger than the buffer ends the reading as well, since appending it would read
        // past the buffer.
        if (read <= 0 || read > static_cast<int64_t>(sizeof buffer))
            break;
        // The chunk that would pass the limit is dropped whole; what was read before it is kept.
        if (static_cast<int64_t>(content.size()) + read > kMaxPageBytes)
            break;
        content.append(buffer, static_cast<std::size_t>(read));
    }
    stream->Close(handle);
    status = 200;
    return true;
}

// Serves the oldest queued address; the queue must not be empty. The listener hears of the
// navigation, the loading, the title if any, the finish, and then the directives in page order.
// Liveness is checked again after notifications, before the view goes on.
void WebView::ProcessPendingLoad()
{
    // Copied and taken off the queue before the first notification, because a listener may call
    // loadURL and change the queue.
    const std::string url = pendingLoads.front();
    pendingLoads.pop_front();
    loadedUrls.push_back(url);
    // Each notification may destroy the view or navigate it again.
    const auto alive = [this] {
        // Reading members here is still valid after destroy, as the deletion waits for the end of
        // the update.
        return std::find(core.views.begin(), core.views.end(), this) != core.views.end();
    };
    if (listener)
        listener->onBeginNavigation(url);
    if (!alive())
        return;
    if (listener)
        listener->onBeginLoading(url);
    if (!alive())
        return;
    std::string page;
    int32_t status = 0;
    ReadPage(url, page, status);
    // Back to white for the new page; the search below changes it only when the page names a
    // colour.
    background = 0xFFFFFFFFu;
    FindBackgroundAssignment(page, background);
    // The content is reported as large as the view unless a line such as "//@ size 800 600" says
    // otherwise.
    int32_t contentWidth = width;
    int32_t contentHeight = height;
    std::vector<std::vector<std::pair<std::string, bool>>> directives;
    std::istringstream lines(page);
    for (std::string line; std::getline(lines, line);) {
        const std::size_t start = line.find_first_not_of(" \t");
        if (start == std::string::npos || line.compare(start, 3, "//@") != 0)
            continue;
        auto words = SplitWords(line.substr(start + 3));
        if (words.empty())
            continue;
        // The size is needed for onFinishLoading and is therefore taken now; the other directives
        // wait until the load is reported finished.
        if (words[0].first == "size" && words.size() >= 3) {
            contentWidth = WordToInt(words[1].first);
            contentHeight = WordToInt(words[2].first);
        } else {
            directives.push_back(std::move(words));
        }
    }
    Repaint();
    const std::string title = FindTitle(page);
    if (!title.empty() && listener)
        listener->onReceiveTitle(title);
    if (!alive())
        return;
    if (listener)
        listener->onFinishLoading(contentWidth, contentHeight, status);
    for (const auto& words : directives) {
        if (!alive() || !listener)
            return;
        const std::string& verb = words[0].first;
        if (verb == "exec" || verb == "execAndCall") {
            // A callback is delivered only when its name was registered through setCallback;
            // otherwise the directive is passed over.
            if (std::find(callbackNames.begin(), callbackNames.end(), verb) == callbackNames.end())
                continue;
            std::vector<JSValue> values;
            for (std::size_t i = 1; i < words.size(); ++i)
                values.push_back(WordToValue(words[i].first, words[i].second));
            // The list is not freed here, so it is for the listener to release it with
            // FreeJSArguments.
            listener->onCallback(verb, CreateJSArguments(values));
        } else if (verb == "popup") {
            WebView* const popup = new WebView(core, 0, 0);
            // Listed before the listener sees it, so that the listener may destroy it at once. It
            // starts with size 0 x 0, and a load asked of it waits for the next update.
            core.views.push_back(popup);
            listener->onOpenPopup(popup);
        } else if (verb == "cursor" && words.size() >= 2) {
            listener->onChangeCursor(WordToInt(words[1].first));
        } else if (verb == "focus") {
            listener->onChangeKeyboardFocus(true);
        } else if (verb == "title" && words.size() >= 2) {
            listener->onReceiveTitle(words[1].first);
        } else if (verb == "tooltip" && words.size() >= 2) {
            listener->onChangeTooltip(words[1].first);
        }
    }
}

// Makes the core on the first accepted call and afterwards returns the same one, whatever the
// arguments. Null when none exists and creation is refused or pixelFormat is not 0.
WebCore* WebCore::GetCreate(int32_t, bool, int32_t pixelFormat)
{
    if (!theCore && !creationRefused && pixelFormat == 0)
        theCore = new WebCore;
    return theCore;
}

WebCore* WebCore::Get()
{
    return theCore;
}

// Affects a core still to be made, not one that exists; Shutdown lifts the refusal.
void WebCore::SetCreationRefused(bool refused)
{
    creationRefused = refused;
}

void WebCore::Shutdown()
{
    creationRefused = false;
    if (!theCore)
        return;
    // Each destroy removes its view from the list through Forget, which is what ends this loop.
    while (!theCore->views.empty())
        theCore->views.back()->destroy();
    for (WebView* view : destroyedViews)
        delete view;
    destroyedViews.clear();
    delete theCore;
    theCore = nullptr;
}

// The pointer is kept and used by later loads, so the stream must stay valid until another is
// registered or the core is gone. With null, vfs pages give 404.
void WebCore::RegisterVfsStream(VfsStream* value)
{
    stream = value;
    ++streamRegistrations;
}

// The view stays on the core's list until its destroy is called, by the caller or by Shutdown.
WebView* WebCore::createWebView(int32_t width, int32_t height, bool, bool, int32_t)
{
    WebView* const view = new WebView(*this, width, height);
    views.push_back(view);
    return view;
}

void WebCore::Forget(WebView* view)
{
    views.erase(std::remove(views.begin(), views.end(), view), views.end());
}

void WebCore::update()
{
    // A notification may call update again. The inner call then leaves the flag and the deletions
    // to the outer one, whose views may still be in use.
    const bool outer = !updating;
    updating = true;
    // One pending load a view an update: a load asked for by a notification
    // is served at the next update.
    const std::vector<WebView*> snapshot = views;
    // Runs over the copy, since popups and destroyed views change the list meanwhile. A view
    // destroyed by an earlier one's listener is no longer in the list and is skipped.
    for (WebView* view : snapshot)
        if (std::find(views.begin(), views.end(), view) != views.end() && !view->pendingLoads.empty())
            view->ProcessPendingLoad();
    if (outer) {
        updating = false;
        for (WebView* view : destroyedViews)
            delete view;
        destroyedViews.clear();
    }
}

} // namespace WebEngine
