// The engine as the web view sees it: where pages come from, how loads end,
// what page directives notify, the page image and the recorded input.
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/webcore/WebCore.h"

namespace {

using WebEngine::JSArguments;
using WebEngine::JSValue;
using WebEngine::WebCore;
using WebEngine::WebView;

// Serves page text from memory, keyed by the decoded path as the engine asks for it. It doubles as
// a probe: opened tells which paths were requested, and positions holds an entry for each handle
// still open.
class MapStream : public WebEngine::VfsStream
{
public:
    int64_t Open(const std::u16string& path) override
    {
        // Recorded before the lookup, so a failed open leaves a trace too.
        opened.push_back(path);
        const auto found = files.find(path);
        if (found == files.end())
            return -1;
        // The increment comes first, so handles start at 1 and keep clear of 0, which the stream
        // contract rules out. The text is copied into the entry, so changing files later does not
        // disturb a read in progress.
        positions[++lastHandle] = {found->second, 0};
        return lastHandle;
    }
    // Dropping the entry is what lets a test prove that files were closed, by finding positions
    // empty.
    void Close(int64_t handle) override { positions.erase(handle); }
    int64_t Read(int64_t handle, char* buffer, int64_t count) override
    {
        // The binding is a reference, so moving at below advances the stored position. at() throws
        // for a handle that was closed or never given out, which turns a stray read into a test
        // failure.
        auto& [text, at] = positions.at(handle);
        const int64_t left = static_cast<int64_t>(text.size()) - at;
        // Reads may be short: ten characters read eight at a time give 8, then 2, then 0.
        const int64_t n = count < left ? count : left;
        text.copy(buffer, static_cast<std::size_t>(n), static_cast<std::size_t>(at));
        at += n;
        return n;
    }

    std::map<std::u16string, std::string> files;
    std::map<int64_t, std::pair<std::string, int64_t>> positions;
    std::vector<std::u16string> opened;
    int64_t lastHandle = 0;
};

struct Notice
{
    std::string what;
    std::vector<std::string> values;
};

// Flattens each notification into one "what: value" string, in arrival order, so a test can
// compare a whole load with a plain list and catch missing, extra or misplaced notices at once.
class Recorder : public WebEngine::WebViewListener
{
public:
    void onBeginNavigation(const std::string& url) override { Add("navigation", url); }
    void onBeginLoading(const std::string& url) override { Add("loading", url); }
    void onFinishLoading(int32_t w, int32_t h, int32_t status) override
    {
        // The size belongs to the label and the status to the value: a 4 by 2 page that loads well
        // reads "finish 4x2: 200".
        Add("finish " + std::to_string(w) + "x" + std::to_string(h), std::to_string(status));
    }
    void onOpenPopup(WebView* popup) override
    {
        // Kept so that a test can destroy the popup itself; the recorder does not own it.
        popups.push_back(popup);
        Add("popup", "");
    }
    void onCallback(const std::string& name, JSArguments arguments) override
    {
        std::string kinds;
        // No count comes with the array; the null pointer at its end stops the loop, so an empty
        // list leaves kinds empty.
        for (JSArguments value = arguments; *value; ++value) {
            const JSValue& v = **value;
            if (v.isBoolean())
                kinds += v.toBoolean() ? "true " : "false ";
            else if (v.isInteger())
                kinds += "i" + std::to_string(v.toInteger()) + " ";
            else if (v.isDouble())
                kinds += "d" + std::to_string(v.toDouble()).substr(0, 4) + " ";
            else if (v.isString())
                kinds += "s[" + v.toString() + "] ";
            else if (v.isNull())
                kinds += "null ";
            else
                kinds += "other ";
        }
        // Freed after the last value has been turned into text, since v refers into the array.
        WebView::FreeJSArguments(arguments);
        Add("callback " + name, kinds);
    }
    void onReceiveTitle(const std::string& title) override { Add("title", title); }
    void onChangeTooltip(const std::string& text) override { Add("tooltip", text); }
    void onChangeCursor(int32_t kind) override { Add("cursor", std::to_string(kind)); }
    void onChangeKeyboardFocus(bool focused) override { Add("focus", focused ? "true" : "false"); }

    // The separator is added even when the value is empty, so a popup reads "popup: " with a
    // trailing space.
    void Add(const std::string& what, const std::string& value) { notices.push_back(what + ": " + value); }

    std::vector<std::string> notices;
    std::vector<WebView*> popups;
};

// Gives each test a new engine with one 4 by 2 view, its stream and its recorder attached. The
// engine is shut down in the destructor body, before the members go, so the stream and recorder
// outlive the engine that points to them.
class WebCoreTest : public testing::Test
{
protected:
    // A fresh engine each test: the process keeps one until it is shut down.
    WebCoreTest()
    {
        // Without this, GetCreate would hand back an engine left by an earlier test, together with
        // its stream and views.
        WebCore::Shutdown();
        core = WebCore::GetCreate(1, true, 0);
        core->RegisterVfsStream(&stream);
        view = core->createWebView(4, 2, false, false, 70);
        view->setListener(&recorder);
        // A page's exec lines reach the recorder just for names registered here.
        view->setCallback("exec");
        view->setCallback("execAndCall");
    }
    ~WebCoreTest() override
    {
        // Must come before Shutdown, which destroys views still open and would leave this pointer
        // dangling.
        if (view)
            view->destroy();
        // The engine is one a process: the next test starts from none.
        WebCore::Shutdown();
    }

    MapStream stream;
    Recorder recorder;
    WebCore* core = nullptr;
    WebView* view = nullptr;
};

// A second GetCreate returns the existing engine untouched: the registration count stays at the
// one made by the fixture.
TEST_F(WebCoreTest, OneEngineAndOnlyFormatZero)
{
    EXPECT_EQ(WebCore::Get(), core);
    EXPECT_EQ(WebCore::GetCreate(1, true, 0), core);
    EXPECT_EQ(core->GetStreamRegistrations(), 1);
}

// Stands outside the fixture, whose constructor creates an engine and uses it at once.
TEST(WebCoreCreationTest, RefusedCreationGivesNoEngine)
{
    // Refusal holds only while no engine exists: one from an earlier test goes.
    WebCore::Shutdown();
    ASSERT_EQ(WebCore::Get(), nullptr);
    WebCore::SetCreationRefused(true);
    EXPECT_EQ(WebCore::GetCreate(1, true, 0), nullptr);
    WebCore::SetCreationRefused(false);
    // The refusal is lifted by now, so a null here can come from the format alone. The next call
    // succeeds, which shows that a failed creation leaves nothing behind.
    EXPECT_EQ(WebCore::GetCreate(1, true, 3), nullptr);
    EXPECT_NE(WebCore::GetCreate(1, true, 0), nullptr);
    WebCore::Shutdown();
    EXPECT_EQ(WebCore::Get(), nullptr);
}

// Covers the three endings: 200 for a page that was found and for about:blank, 404 for a path the
// stream does not have, and 0 for schemes the engine does not fetch.
TEST_F(WebCoreTest, LoadsEndWithTheStatusOfTheirSource)
{
    // The key has no leading slash, because the stream gets what follows "vfs:/". The upper-case
    // tag checks that the title is found whatever its case.
    stream.files[u"index.html"] = "<html><TITLE>Shop</TITLE></html>";
    const struct {
        const char* url;
        std::vector<std::string> notices;
    } rows[] = {
        {"vfs:/index.html",
         {"navigation: vfs:/index.html", "loading: vfs:/index.html", "title: Shop", "finish 4x2: 200"}},
        {"vfs:/missing.html", {"navigation: vfs:/missing.html", "loading: vfs:/missing.html", "finish 4x2: 404"}},
        {"about:blank", {"navigation: about:blank", "loading: about:blank", "finish 4x2: 200"}},
        {"https://example.org/", {"navigation: https://example.org/", "loading: https://example.org/", "finish 4x2: 0"}},
        {"file:///tmp/x.html", {"navigation: file:///tmp/x.html", "loading: file:///tmp/x.html", "finish 4x2: 0"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.url);
        // The rows share one view and recorder, so the notices of the row before must go.
        recorder.notices.clear();
        view->loadURL(row.url, nullptr, nullptr);
        // loadURL just queues the address; the notices come from update below.
        EXPECT_TRUE(recorder.notices.empty()) << "notifications only inside update";
        core->update();
        EXPECT_EQ(recorder.notices, row.notices);
    }
}

TEST_F(WebCoreTest, StreamGetsTheDecodedPathAfterTheScheme)
{
    // The file name holds a real '#'. Written as such in the address it would begin the fragment,
    // so only the escape %23 can reach this file.
    stream.files[u"a/b#c.html"] = "x";
    stream.files[u"q.html"] = "x";
    stream.files[u"caf\u00e9.html"] = "x";
    view->loadURL("vfs:/a/b%23c.html", nullptr, nullptr);
    core->update();
    // %C3%A9 is one character in two UTF-8 bytes. The escapes must become bytes first and be
    // converted to UTF-16 afterwards; decoding each alone would give two characters.
    view->loadURL("vfs:/caf%C3%A9.html", nullptr, nullptr);
    core->update();
    view->loadURL("vfs:/q.html?token=1#top", nullptr, nullptr);
    core->update();
    // Stops the test here when an open is missing, as the lines below index the list.
    ASSERT_EQ(stream.opened.size(), 3u);
    EXPECT_EQ(stream.opened[0], u"a/b#c.html");
    EXPECT_EQ(stream.opened[1], u"caf\u00e9.html");
    EXPECT_EQ(stream.opened[2], u"q.html");
    EXPECT_TRUE(stream.positions.empty()) << "every opened file is closed";
    EXPECT_EQ(recorder.notices.back(), "finish 4x2: 200");
}

// The size directive already shows in the finish notice, 640x480 instead of the view's 4x2, while
// the other directives notify after it.
TEST_F(WebCoreTest, DirectivesNotifyAfterTheLoadInPageOrder)
{
    // The exec line is indented on purpose, to show that leading blanks are accepted. The unknown
    // directive at the end has no entry in the expected list.
    stream.files[u"p.html"] = "<title>T</title>\n"
                              "//@size 640 480\n"
                              "  //@exec Shop.Open 3 true x null 2.5 \"two words\" undefined {}\n"
                              "//@execAndCall GetScore showScore\n"
                              "//@cursor 13\n"
                              "//@focus\n"
                              "//@title Second\n"
                              "//@popup\n"
                              "//@unknown thing\n";
    view->loadURL("vfs:/p.html", nullptr, nullptr);
    core->update();
    // Bare words are typed by their form: 3 is an integer, 2.5 a double, x a string. Quotes keep
    // "two words" together, and undefined and {} both fall into the recorder's "other".
    const std::vector<std::string> expected = {
        "navigation: vfs:/p.html",
        "loading: vfs:/p.html",
        "title: T",
        "finish 640x480: 200",
        "callback exec: s[Shop.Open] i3 true s[x] null d2.50 s[two words] other other ",
        "callback execAndCall: s[GetScore] s[showScore] ",
        "cursor: 13",
        "focus: true",
        "title: Second",
        "popup: ",
    };
    EXPECT_EQ(recorder.notices, expected);
    ASSERT_EQ(recorder.popups.size(), 1u);
    // The popup counts as a view from the moment it is announced, beside the fixture's own.
    EXPECT_EQ(core->GetViews().size(), 2u);
    recorder.popups[0]->destroy();
    EXPECT_EQ(core->GetViews().size(), 1u);
}

// Malformed lines must still give defined results: numbers beyond the range are clamped, odd words
// stay strings, and directives without arguments are passed over.
TEST_F(WebCoreTest, HostilePageLinesAreReadSafely)
{
    stream.files[u"bad.html"] = "<title>never closed\n"
                                "//@size 99999999999 -99999999999\n"
                                "//@exec \"unterminated \\\n"
                                "//@exec 1e999 0x10 -2147483649 nan\n"
                                "//@cursor\n//@\n//@title\n" +
                                std::string(100000, 'x');
    view->loadURL("vfs:/bad.html", nullptr, nullptr);
    core->update();
    ASSERT_GE(recorder.notices.size(), 5u);
    // Both sizes exceed 32 bits and stop at the limits of int32_t.
    EXPECT_EQ(recorder.notices[3], "finish 2147483647x-2147483648: 200");
    // A missing end quote runs to the end of the line and keeps the final backslash as text.
    EXPECT_EQ(recorder.notices[4], "callback exec: s[unterminated \\] ");
    // 1e999 does not fit a double, and 0x10 and nan are not plain decimals, so they stay strings.
    // -2147483649 is one below the int32_t range and becomes a double.
    EXPECT_EQ(recorder.notices[5], "callback exec: s[1e999] s[0x10] d-214 s[nan] ");
    // Nothing follows the two exec lines, so the bare cursor, the nameless directive, the empty
    // title and the long last line are silent.
    EXPECT_EQ(recorder.notices.size(), 6u);
}

TEST_F(WebCoreTest, CallbacksNeedTheirNameRegistered)
{
    WebView* const other = core->createWebView(1, 1, false, false, 70);
    Recorder silent;
    other->setListener(&silent);
    stream.files[u"p.html"] = "//@exec F\n";
    other->loadURL("vfs:/p.html", nullptr, nullptr);
    core->update();
    // This view never called setCallback, so the load ends with the finish notice although the
    // page has an exec line.
    EXPECT_EQ(silent.notices.back(), "finish 1x1: 200");
    // Destroyed while silent still exists, since the view holds a pointer to it.
    other->destroy();
}

TEST_F(WebCoreTest, ImageFollowsBackgroundSizeAndDirtiness)
{
    stream.files[u"red.html"] = "<script>document.body.style.backgroundColor = 'red';</script>";
    // Four pixels by two rows at four bytes each. The 0xAA filler shows which bytes render wrote.
    std::vector<uint8_t> image(4 * 4 * 2, 0xAA);
    view->render(image.data(), 16, 4, nullptr);
    // Rendering clears the dirty flag, which the later checks in this test depend on.
    EXPECT_FALSE(view->isDirty());
    EXPECT_EQ(image[0], 0xFF) << "white before any script";
    EXPECT_EQ(image[3], 0);

    view->loadURL("vfs:/red.html", nullptr, nullptr);
    core->update();
    EXPECT_TRUE(view->isDirty());
    view->render(image.data(), 16, 4, nullptr);
    EXPECT_EQ(image[0], 0x00);
    EXPECT_EQ(image[2], 0xFF) << "blue, green, red order";

    // The script text gives red, green, blue, so the last pair lands in the first byte of the
    // pixel. No update is needed, as the script acts at once.
    view->executeJavascript("document.body.style.backgroundColor = '#0000FF'");
    EXPECT_TRUE(view->isDirty());
    view->render(image.data(), 16, 4, nullptr);
    EXPECT_EQ(image[0], 0xFF);
    EXPECT_EQ(image[2], 0x00);
    view->executeJavascript("alert(1)");
    EXPECT_FALSE(view->isDirty()) << "other scripts leave the image";
    // Counts the two scripts passed in directly; the one inside the page is not recorded here.
    EXPECT_EQ(view->GetScripts().size(), 2u);

    view->resize(3, 3);
    EXPECT_TRUE(view->isDirty());
    EXPECT_EQ(view->GetWidth(), 3);
    // The size given at creation does not count as a resize.
    EXPECT_EQ(view->GetResizeCount(), 1);
    // A row of three pixels needs 12 bytes and the pitch below is 4, so render has to refuse;
    // writing anyway would run past these 8 bytes.
    std::vector<uint8_t> small(2 * 4, 0xAA);
    view->render(small.data(), 4, 4, nullptr);
    EXPECT_EQ(small[0], 0xAA) << "a pitch too small for the image writes nothing";
}

TEST_F(WebCoreTest, InputIsRecorded)
{
    // Lies outside the 4 by 2 view and is still recorded unchanged: positions are not clipped.
    view->injectMouseMove(290, 5);
    view->injectMouseDown(0);
    view->injectMouseUp(1);
    view->injectMouseWheel(-2);
    // The window pointer is left out of the record.
    view->injectKeyboardEvent(nullptr, 256, 65, 7);
    const std::vector<std::string> expected = {"move 290 5", "down 0", "up 1", "wheel -2", "key 256 65 7"};
    EXPECT_EQ(view->GetInput(), expected);
}

// A listener that destroys its view while being told about it.
class Destroyer : public Recorder
{
public:
    void onBeginLoading(const std::string& url) override
    {
        // Recorded first, so the notice is kept whatever destroying the view does.
        Recorder::onBeginLoading(url);
        view->destroy();
    }
    WebView* view = nullptr;
};

// Destroying a view from inside its own notification must end the load there: no finish notice
// follows, and the fixture's view is the one left.
TEST_F(WebCoreTest, ViewDestroyedInItsOwnNotificationStopsThere)
{
    Destroyer destroyer;
    WebView* const doomed = core->createWebView(2, 2, false, false, 70);
    destroyer.view = doomed;
    doomed->setListener(&destroyer);
    doomed->loadURL("about:blank", nullptr, nullptr);
    core->update();
    const std::vector<std::string> expected = {"navigation: about:blank", "loading: about:blank"};
    EXPECT_EQ(destroyer.notices, expected);
    EXPECT_EQ(core->GetViews().size(), 1u);
}

TEST(JSValueTest, NumbersConvertAndTruncate)
{
    // Truncation goes toward zero, so -2.9 gives -2 and not -3.
    EXPECT_EQ(JSValue(2.9).toInteger(), 2);
    EXPECT_EQ(JSValue(-2.9).toInteger(), -2);
    // A plain cast of a double this large to int32_t is undefined in C++, hence the clamp.
    EXPECT_EQ(JSValue(1e300).toInteger(), INT32_MAX);
    EXPECT_TRUE(JSValue(3).isNumber());
    EXPECT_FALSE(JSValue(3).isDouble());
    EXPECT_EQ(JSValue(3).toDouble(), 3.0);
    EXPECT_FALSE(JSValue().isNull());
    EXPECT_TRUE(JSValue::Null().isNull());
    // Even an empty list is an array with its end marker, so it has to be freed like the others.
    JSArguments empty = WebEngine::CreateJSArguments({});
    EXPECT_EQ(empty[0], nullptr);
    WebView::FreeJSArguments(empty);
    WebView::FreeJSArguments(nullptr);
}

} // namespace
