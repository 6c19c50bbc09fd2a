// The web view widget: navigation, load endings, titles, popups, hiding and
// the scripts' callbacks.
#include <string>
#include <vector>

#include "library/dev/src/gui/XMLVocabulary.h"
#include "library/dev/src/wdx/tests/support/WebFixture.h"

namespace {

class WebDisplayTest : public WDXTest::WebFixture
{
protected:
    // Scripts reach the widget through the global "web". The recorders note only the first
    // argument, as in "onChangeTitle Shop", or the bare name when there is none. ShowErrorPage
    // adds " web" only if it was handed this very widget.
    void SetUp() override
    {
        WebFixture::SetUp();
        widget = MakeWidget();
        // Every callback appends its name (and argument) to the list "calls".
        Run("calls = {}\n"
            "local function record(name) return function(...) local a = select(1, ...)\n"
            "  calls[#calls + 1] = a and (name .. ' ' .. tostring(a)) or name end end\n"
            "for _, f in ipairs({'beginLoadingCallback', 'finishLoadingCallback', 'connexionfailedCallback',\n"
            "                    'successCallback', 'errorCallBack', 'onChangeTitle'}) do web[f] = record(f) end\n"
            "BrowserHelpers = { ShowErrorPage = function(w) calls[#calls + 1] = 'ShowErrorPage' ..\n"
            "                   (w == web and ' web' or '') end }\n");
    }

    // Returns the recorded callbacks and empties the list, so each call shows only what happened
    // since the one before. Some tests call it just to drop earlier entries.
    std::vector<std::string> Calls()
    {
        std::vector<std::string> result;
        const LuaPlus::LuaObject calls = Global("calls");
        // Lua lists start at 1, so the loop runs from 1 up to and including GetN().
        for (int i = 1; i <= static_cast<int>(calls.GetN()); ++i)
            result.push_back(calls[i].ToString());
        Run("calls = {}");
        return result;
    }

    WDX::WebDisplay* widget = nullptr;
};

TEST_F(WebDisplayTest, SetUrlLoadsTheClassifiedAddress)
{
    const struct {
        const char* given;
        const char* loaded;
    } rows[] = {
        {"index.html", "vfs:/index.html"},
        {"a\\b#c.html", "vfs:/a/b%23c.html"},
        {"HTTP://Example.org/", "HTTP://Example.org/"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.given);
        // Lua's long brackets take the text literally; in a quoted string the backslash of the
        // second row would be read as an escape.
        Run(std::string("web:SetUrl([[") + row.given + "]])");
        ASSERT_NE(widget->GetWebView(), nullptr);
        // The view exists right after SetUrl, but the list of loaded addresses is read only after
        // a frame has run.
        Frame();
        EXPECT_EQ(widget->GetWebView()->GetLoadedUrls().back(), row.loaded);
        EXPECT_EQ(widget->GetNavigatedUrl(), row.loaded);
    }
    // Arguments of the wrong number or type must raise a Lua error, whose text Fail returns.
    EXPECT_NE(Fail("web:SetUrl(12, 3)"), "");
    EXPECT_NE(Fail("web:SetUrl({})").find("bad argument"), std::string::npos);
}

TEST_F(WebDisplayTest, NormalLoadIsReportedAtTheNextDraw)
{
    // The page changes its title twice: "Shop" comes from the title element, and "Later" arrives
    // after the load has finished.
    Page("index.html", "<title>Shop</title>\n//@title Later\n");
    Run("assert(web:GetUrl() == nil)");
    Run("web:SetUrl('index.html')");
    // GetUrl gives the classified address at once, before any frame has loaded the page.
    Run("assert(web:GetUrl() == 'vfs:/index.html')");
    TST::LogCapture log;
    Frame();
    EXPECT_TRUE(log.Contains("Done Loading page: vfs:/index.html", "INFO", "Quarrow.Test.In")) << log.Dump();
    // The later title is absent because dynamic title changes are off at this point. Success is
    // absent too: it waits for the next Draw and is reported just once.
    EXPECT_EQ(Calls(), (std::vector<std::string>{"beginLoadingCallback vfs:/index.html", "onChangeTitle Shop",
                                                 "finishLoadingCallback"}));
    EXPECT_EQ(widget->GetCurrentColor(), 0xFFFFFFFFu) << "opaque once loaded";
    widget->Draw();
    EXPECT_EQ(Calls(), (std::vector<std::string>{"successCallback"}));
    widget->Draw();
    EXPECT_TRUE(Calls().empty());

    // With dynamic titles on, the same page also reports "Later", and it comes after
    // finishLoadingCallback.
    Run("web:SetDynamicChangeTitle(true) web:SetAbsoluteUrl('vfs:/index.html')");
    Frame();
    EXPECT_EQ(Calls(), (std::vector<std::string>{"beginLoadingCallback vfs:/index.html", "onChangeTitle Shop",
                                                 "finishLoadingCallback", "onChangeTitle Later"}));
    Run("web:Clear()");
    EXPECT_EQ(widget->GetCurrentColor(), 0u);
}

TEST_F(WebDisplayTest, SameUrlWithRestoreRefreshesInsteadOfReloading)
{
    Page("index.html", "x");
    Run("web:SetUrl('index.html')");
    Frame();
    widget->Draw();
    // Drops the callbacks of the first load, so that the lists compared further down hold only the
    // refresh.
    Calls();
    Run("web:SetUrl('index.html')");
    Frame();
    // Two loads: the first SetUrl and the repeat of the same address.
    EXPECT_EQ(widget->GetWebView()->GetLoadedUrls().size(), 2u) << "without restore the page reloads";
    widget->Draw();
    Calls();

    Run("web:EnableRestore(true) web:SetUrl('index.html')");
    Frame();
    // With restore on, the third SetUrl adds no load and runs a refresh script in the page
    // instead. Begin and finish are therefore not called; only success follows, at the next draw.
    EXPECT_EQ(widget->GetWebView()->GetLoadedUrls().size(), 2u);
    EXPECT_EQ(widget->GetWebView()->GetScripts().back(), "Event.fire(document, 'Rururir:refresh');");
    widget->Draw();
    EXPECT_EQ(Calls(), (std::vector<std::string>{"successCallback"}));
}

TEST_F(WebDisplayTest, HttpErrorShowsTheScriptsErrorPage)
{
    Run("web:EnableRestore(true) web:SetUrl('missing.html')");
    Frame();
    // An HTTP error takes the place of the normal ending: the error page is shown first, then
    // errorCallBack runs, and neither finishLoadingCallback nor successCallback is called.
    EXPECT_EQ(Calls(), (std::vector<std::string>{"beginLoadingCallback vfs:/missing.html", "ShowErrorPage web",
                                                 "errorCallBack"}));
    widget->Draw();
    EXPECT_TRUE(Calls().empty()) << "nothing reported at the next draw";
    Run("web:SetUrl('missing.html')");
    // No frame runs in between: the repeated address is a refresh, not a load, and the draw alone
    // brings the error page back, without beginLoadingCallback.
    widget->Draw();
    EXPECT_EQ(Calls(), (std::vector<std::string>{"ShowErrorPage web", "errorCallBack"}))
        << "a refresh before hiding shows the error page again";
}

// Status 0 alone does not mean a failed connection. Of the four rows only the last, an http
// address whose loading had begun, leaves an error pending; local and blank pages, and a web load
// that never began, end normally.
TEST_F(WebDisplayTest, StatusZeroEndsNormallyUnlessAWebLoadBegan)
{
    const struct {
        const char* url;
        bool began;
        bool pending;
    } rows[] = {
        {"vfs:/page.html", true, false},
        {"about:blank", true, false},
        {"http://example.org/", false, false},
        {"http://example.org/", true, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.url) + (row.began ? " began" : ""));
        // Without this callback a failure goes to the processor, where the test can see it as
        // pending. The recorder from SetUp would otherwise take it.
        Run("web.connexionfailedCallback = nil");
        TST::LogCapture log;
        widget->SetAbsoluteUrl(row.url);
        // The view's events are called by hand, because the test needs status 0 both with and
        // without a begin event before it.
        widget->onBeginNavigation(row.url);
        if (row.began)
            widget->onBeginLoading(row.url);
        widget->onFinishLoading(0, 0, 0);
        EXPECT_EQ(Processor()->IsConnectionErrorPending(), row.pending);
        EXPECT_TRUE(log.Contains(std::string("Done Loading page: ") + row.url, "INFO", "Quarrow.Test.In"));
        // The processor's queues are run and the call list emptied, so that neither carries over
        // into the next row.
        Processor()->RunQueues();
        Calls();
    }
}

TEST_F(WebDisplayTest, ConnectionFailureGoesToTheCallbackOrTheProcessor)
{
    Run("popped = {} BrowserHelpers.PopWebError = function(m, u) popped[#popped + 1] = m .. ' ' .. u end");
    Run("web:SetUrl('https://example.org/a?token=secret')");
    TST::LogCapture log;
    Frame();
    EXPECT_EQ(Calls(), (std::vector<std::string>{"beginLoadingCallback https://example.org/a?token=secret",
                                                 "connexionfailedCallback", "finishLoadingCallback"}));
    // The widget's own callback took the failure, so the processor must not report it a second
    // time.
    EXPECT_FALSE(Processor()->IsConnectionErrorPending());

    Run("web.connexionfailedCallback = nil web:SetUrl('https://example.org/b')");
    // The first frame lets the load fail and the second gives the processor's report time to run.
    // The check for exactly one entry in "popped" shows that the extra frame does not repeat it.
    Frame();
    Frame();
    Run("assert(#popped == 1 and popped[1] == 'Please check your connection settings https://example.org/b', "
        "tostring(popped[1]))");
    EXPECT_TRUE(log.Contains("Please check your connection settings", "WARN", "Quarrow.WDX"));

    // BrowserHelpers is now a number, so looking up PopWebError in it is a Lua error. The frame
    // must log that error and go on.
    Run("BrowserHelpers = 3");
    Processor()->ConnectionError("https://example.org/c");
    TST::LogCapture reported;
    Frame();
    EXPECT_TRUE(reported.Contains("Exception stack trace:")) << reported.Dump();
}

TEST_F(WebDisplayTest, ScriptErrorsOfCallbacksAreReportedAndTheRestRuns)
{
    Page("index.html", "<title>T</title>");
    // Both replacements fail before they record anything, so neither name can appear in the list
    // below. What must appear are the callbacks that come after the broken one.
    Run("web.beginLoadingCallback = function() error('broken begin') end\n"
        "web.successCallback = function() error('broken success') end");
    Run("web:SetUrl('index.html')");
    TST::LogCapture log;
    Frame();
    EXPECT_EQ(Calls(), (std::vector<std::string>{"onChangeTitle T", "finishLoadingCallback"}));
    EXPECT_TRUE(log.Contains("Exception stack trace:", "ERROR")) << log.Dump();
    // The widget gets a size before the draw, since the page texture takes its size from the
    // widget.
    widget->SetMinimumSize(4, 4);
    widget->SetClampedWidth(4);
    widget->SetClampedHeight(4);
    // successCallback runs inside Draw, so its error is raised in the middle of drawing.
    widget->Draw();
    EXPECT_NE(widget->GetPageTexture(), nullptr) << "the draw goes on after the failed callback";
}

TEST_F(WebDisplayTest, PageSizeIsTheLargestLoaded)
{
    Page("big.html", "//@size 800 600\n");
    Page("small.html", "//@size 100 50\n");
    Run("web:SetUrl('big.html')");
    Frame();
    Run("local size = web:GetCurrentPageSize() assert(size.width == 800 and size.height == 600)");
    // The second load is played by hand as 100 by 50 with status 200. The result stays 800 by 600,
    // because a smaller page does not lower the size already reached.
    widget->onBeginNavigation("vfs:/small.html");
    widget->onFinishLoading(100, 50, 200);
    Run("local size = web:GetCurrentPageSize() assert(size.width == 800 and size.height == 600)");
}

TEST_F(WebDisplayTest, ResizeToPageNeedsAResizedConnection)
{
    Page("page.html", "//@size 300 200\n");
    Page("again.html", "//@size 300 200\n");
    Run("web:SetUrl('page.html')");
    Frame();
    widget->Draw();
    // The page is 300 by 200, but without a listener for the resized signal the widget keeps its
    // view width.
    EXPECT_EQ(widget->GetViewWidth(), 0) << "nobody listens to resized()";

    int resized = 0;
    // The connection alone makes the difference: the next page has the same size, and this time
    // one resized signal is sent.
    widget->Connect(GUI::XMLVocabulary::Get().resizedSignal, [&resized](GUI::Widget*) { ++resized; });
    Run("web:SetUrl('again.html')");
    Frame();
    widget->Draw();
    EXPECT_EQ(resized, 1);
}

TEST_F(WebDisplayTest, PopupsAreNamedInTurnAndAdoptedOnce)
{
    Page("pop.html", "//@popup\n//@popup\n");
    // The handler stores each popup's name and handle, and whether its first, third and fifth
    // arguments are nil.
    Run("opened = {} BrowserHelpers.OpenWebBrowser = function(a, name, c, d, e, handle)\n"
        "  opened[#opened + 1] = { name = name, handle = handle, nils = (a == nil and c == nil and e == nil) } end");
    Run("web:SetUrl('pop.html')");
    Frame();
    Run("assert(#opened == 2 and opened[1].name == 'WDX_PopUp_0' and opened[2].name == 'WDX_PopUp_1' and "
        "opened[1].nils)");
    WDX::WebDisplay* const popup = MakeWidget("popup");
    // Adopting moves the view to the new widget, which becomes its listener and has the two script
    // callbacks registered on it.
    Run("popup:SetWebView(opened[1].handle)");
    ASSERT_NE(popup->GetWebView(), nullptr);
    EXPECT_EQ(popup->GetWebView()->GetListener(), popup);
    EXPECT_EQ(popup->GetWebView()->GetCallbackNames(), (std::vector<std::string>{"exec", "execAndCall"}));
    WebEngine::WebView* const adopted = popup->GetWebView();

    TST::LogCapture log;
    // The first number was valid but is used up; the others were never handed out or are not
    // whole. Each call must leave the adopted view in place.
    Run("popup:SetWebView(opened[1].handle) popup:SetWebView(12345) popup:SetWebView(-1) popup:SetWebView(0.5)");
    EXPECT_EQ(popup->GetWebView(), adopted) << "a handle works once; forged numbers are refused";

    // The second popup's view is already counted here. Adopting it destroys the one it replaces,
    // so the total falls by one.
    const std::size_t views = Engine()->GetViews().size();
    Run("popup:SetWebView(opened[2].handle)");
    EXPECT_EQ(Engine()->GetViews().size(), views - 1) << "the replaced view is destroyed";
}

TEST_F(WebDisplayTest, HidingBlanksThePageUnlessItIsKept)
{
    temp.WriteFile("brisk.cfg", "[Server]\nBaseUrl=\"http://www.MySite.com\"\n");
    // The options must be loaded before the server configuration is initialized from them. BaseUrl
    // is written in mixed case while the first row is lower case, so the comparison has to ignore
    // case.
    ASSERT_TRUE(initializer.GetOptions().Load(temp.Join("brisk.cfg")));
    initializer.GetServerConfig().Initialize(initializer);
    const struct {
        const char* url;
        bool kept;
    } rows[] = {
        {"http://www.mysite.com/home", true},
        {"http://example.org/Register/form", true},
        {"http://example.org/perform", true},
        {"http://example.org/other", false},
        {"http://wwwxmysite.com/", false},
    };
    // The last row differs from BaseUrl only by an "x" where the dot stands. It must be blanked,
    // so that dot has to count as a plain character and not as a wildcard.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.url);
        // The row before left the widget hidden, and Hide can only be tested on a widget that is
        // shown again.
        widget->Show();
        widget->SetAbsoluteUrl(row.url);
        Frame();
        widget->Hide();
        EXPECT_EQ(widget->GetUrl(), row.kept ? row.url : "about:blank");
        // Lets the blank page finish loading before the next row sets a new address.
        Frame();
    }
    widget->Show();
    // With visibility handling off, the address that was blanked in the table above is kept.
    Run("web:HandleVisibilityChange(false)");
    widget->SetAbsoluteUrl("http://example.org/other");
    Frame();
    widget->Hide();
    EXPECT_EQ(widget->GetUrl(), "http://example.org/other");
}

TEST_F(WebDisplayTest, HiddenPopupLosesItsViewUnlessOnARegisterPage)
{
    Page("pop.html", "//@popup\n");
    Run("opened = {} BrowserHelpers.OpenWebBrowser = function(a, name, c, d, e, handle) opened[1] = handle end");
    Run("web:SetUrl('pop.html')");
    Frame();
    WDX::WebDisplay* const popup = MakeWidget("popup");
    Run("popup:SetWebView(opened[1])");
    ASSERT_NE(popup->GetWebView(), nullptr);
    // The address is loaded on the view itself, not through the widget's SetUrl; the frame lets
    // the navigation run before the popup is hidden.
    popup->GetWebView()->loadURL("http://example.org/register", nullptr, nullptr);
    Frame();
    popup->Hide();
    EXPECT_NE(popup->GetWebView(), nullptr);
    popup->Show();
    popup->GetWebView()->loadURL("http://example.org/other", nullptr, nullptr);
    Frame();
    popup->Hide();
    // On any other page hiding takes the view away altogether, whereas the main widget above keeps
    // its view and shows a blank page.
    EXPECT_EQ(popup->GetWebView(), nullptr);
}

// A script that destroys the widget from one of its callbacks.
class SelfDestroyingTest : public WebDisplayTest
{
protected:
    // Lua calls a plain function that gets no fixture, so the running test is found through the
    // static pointer "current".
    static int DestroyWeb(lua_State*)
    {
        Destroy();
        return 0;
    }
    // The fixture's list is cleared along with the delete, so that it keeps no pointer to the dead
    // widget. This suits a test with a single widget, because the whole list goes. The null
    // pointer then tells the test that the callback ran.
    static void Destroy()
    {
        delete current->widget;
        current->widgets.clear();
        current->widget = nullptr;
    }
    // The base class comes first because it sets up the Lua state in which the function is
    // registered.
    void SetUp() override
    {
        WebDisplayTest::SetUp();
        current = this;
        state->GetGlobals().Register("DestroyWeb", &DestroyWeb);
    }
    static SelfDestroyingTest* current;
};
SelfDestroyingTest* SelfDestroyingTest::current = nullptr;

TEST_F(SelfDestroyingTest, CallbacksMayDestroyTheirWidget)
{
    const struct {
        const char* field;
        const char* page;
        bool draw;
    } rows[] = {
        {"finishLoadingCallback", "index.html", false},
        {"errorCallBack", "missing.html", false},
        {"onChangeTitle", "index.html", false},
        {"successCallback", "index.html", true},
    };
    // The second title and the cursor change give the engine more to report after the load, when
    // the widget may already be gone.
    Page("index.html", "<title>T</title>\n//@title Again\n//@cursor 1\n");
    for (const auto& row : rows) {
        SCOPED_TRACE(row.field);
        // The row before destroyed its widget, so a new one is made. It lacks the recorders from
        // SetUp and has only the callback set for this row.
        if (!widget)
            widget = MakeWidget();
        Run("calls = {}");
        Run(std::string("web.") + row.field + " = function() DestroyWeb() end");
        widget->SetUrl(row.page);
        Frame();
        // successCallback runs at Draw, so only that row draws, and only if the frame has not
        // already destroyed the widget.
        if (row.draw && widget)
            widget->Draw();
        EXPECT_EQ(widget, nullptr);
        // One more frame with the widget gone: nothing left over from the load may call into it.
        Frame();
    }
}

TEST_F(WebDisplayTest, CookiesAndScriptsReachTheEngine)
{
    // Cookies belong to the engine and can be deleted before there is a view. A script needs a
    // view, so this first call must have no effect.
    Run("web:DeleteCookies() web:CallJavaScript('noView()')");
    EXPECT_EQ(Engine()->GetCookieDeletions(), 1);
    Run("web:SetUrl('about:blank') web:CallJavaScript('go()')");
    EXPECT_EQ(widget->GetWebView()->GetScripts().back(), "go()");
}

} // namespace
