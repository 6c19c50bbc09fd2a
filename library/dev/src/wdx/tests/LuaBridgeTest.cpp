// Page calls into Lua: the whitelist, name resolution, conversions, result
// scripts and the queues.
#include <string>
#include <vector>

#include "library/dev/src/wdx/tests/support/WebFixture.h"

namespace {

// Drives one widget whose pages hold directive lines. Lua functions report through note() into the
// global table log, and the tests compare that table, the scripts written to the view and the log
// output.
class LuaBridgeTest : public WDXTest::WebFixture
{
protected:
    void SetUp() override
    {
        WebFixture::SetUp();
        // The whitelist must be written before the widget is made, because it is read when the
        // first widget starts the web services.
        WhiteList("pages=^vfs:/\n");
        widget = MakeWidget();
        Run("log = {} function note(text) log[#log + 1] = text end");
    }

    // Loads a page of directive lines and runs one compute, in which the
    // page's calls are queued and run.
    void RunPage(const std::string& lines)
    {
        Page("calls.html", lines);
        // The counter gives every run an address of its own, so setting it is a navigation even
        // though the file name stays the same.
        widget->SetAbsoluteUrl("vfs:/calls.html?n=" + std::to_string(++pages));
        Frame();
    }

    // Returns the notes in order and empties the table, so each call sees only what was noted
    // since the last one. Lua indices start at 1.
    std::vector<std::string> Log()
    {
        std::vector<std::string> result;
        const LuaPlus::LuaObject log = Global("log");
        for (int i = 1; i <= static_cast<int>(log.GetN()); ++i)
            result.push_back(log[i].ToString());
        Run("log = {}");
        return result;
    }

    // The view keeps every script it was given, so seenScripts marks how many were already
    // returned. The mark belongs to one view and would be wrong for a replaced widget.
    std::vector<std::string> NewScripts()
    {
        const std::vector<std::string>& all = widget->GetWebView()->GetScripts();
        std::vector<std::string> result(all.begin() + static_cast<std::ptrdiff_t>(seenScripts), all.end());
        seenScripts = all.size();
        return result;
    }

    WDX::WebDisplay* widget = nullptr;
    int pages = 0;
    std::size_t seenScripts = 0;
};

TEST_F(LuaBridgeTest, ExecConvertsThePageValues)
{
    // select('#', ...) counts trailing nils as well, so the first note shows that null arrives as
    // a real fourth argument and is not cut off.
    Run("Shop = { Open = function(...) local n = select('#', ...) local a, b, c, d = ...\n"
        "  note(n .. ' ' .. type(a) .. tostring(a) .. ' ' .. type(b) .. ' ' .. c .. ' ' .. tostring(d)) end }\n"
        "function Mixed(...) note(select('#', ...) .. ' ' .. tostring(select(1, ...)) .. ' ' ..\n"
        "  tostring(select(2, ...))) end");
    TST::LogCapture log;
    RunPage("//@exec Shop.Open 3 true x null\n//@exec Mixed 2.5 undefined \"\"\n");
    EXPECT_EQ(Log(), (std::vector<std::string>{"4 number3 boolean x nil", "3 2.5 nil"}));
    // In the log line null is printed as Nil, while undefined and the empty text print as nothing,
    // which leaves the bare commas of the second line.
    EXPECT_TRUE(log.Contains("Calling lua : Shop.Open( 3, true, x, Nil );", "DEBUG", "Quarrow.WDX")) << log.Dump();
    EXPECT_TRUE(log.Contains("Calling lua : Mixed( 2.5, ,  );", "DEBUG", "Quarrow.WDX")) << log.Dump();
}

TEST_F(LuaBridgeTest, NamesResolveThroughTablesHelpersAndGlobals)
{
    Run("BrowserHelpers = { Open = function() note('helper') end }\n"
        "a = { b = { Open = 3, Real = function() note('a.b.Real') end } }\n"
        "function Global() note('global') end");
    // A full path that leads to a function wins. Otherwise the last part of the name is looked up
    // in BrowserHelpers and among the globals: a.b.Open is the number 3, so the helper Open runs,
    // and nothing.Global reaches Global. An empty second column means nothing may run.
    const struct {
        const char* name;
        const char* reached;
    } rows[] = {
        {"a.b.Real", "a.b.Real"}, {"Open", "helper"},         {"a.b.Open", "helper"}, {"x.y.Open", "helper"},
        {"a.Open", "helper"},     {"nothing.Global", "global"}, {"a.b.Real.x", ""},   {"Missing", ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        TST::LogCapture log;
        RunPage(std::string("//@exec ") + row.name + "\n");
        const std::vector<std::string> reached = Log();
        if (*row.reached) {
            EXPECT_EQ(reached, std::vector<std::string>{row.reached});
        } else {
            EXPECT_TRUE(reached.empty());
            EXPECT_TRUE(log.Contains(std::string("Called lua function not found : ") + row.name, "ERROR"));
        }
    }
}

TEST_F(LuaBridgeTest, StandardLibraryIsOutOfReach)
{
    // The helper named execute is a trap: os.execute must be refused outright and not fall back to
    // a helper by its last part. The tools table holds library functions under other names, so a
    // check of the name alone would let tools.run through.
    Run("BrowserHelpers = { execute = function() note('helper') end }\n"
        "tools = { osAlias = os, run = os.execute, load = loadstring }\n"
        "function probe() note('probe') end");
    for (const char* name : {"os.execute", "io.open", "loadstring", "dofile", "_G.os.execute", "string.rep",
                             "tools.osAlias.execute", "tools.run", "tools.load", "debug.getinfo", "os.exit",
                             "package.loaded.os.execute", "require", "setmetatable", "rawset", "collectgarbage"}) {
        SCOPED_TRACE(name);
        TST::LogCapture log;
        RunPage(std::string("//@exec ") + name + " probe\n");
        EXPECT_TRUE(Log().empty());
        EXPECT_TRUE(log.Contains(std::string("Called lua function not found : ") + name, "ERROR")) << log.Dump();
    }
    // An ordinary function still runs afterwards, which shows that the empty logs above came from
    // refusals and not from a bridge that had stopped working.
    RunPage("//@exec probe\n");
    EXPECT_EQ(Log(), std::vector<std::string>{"probe"});
}

// Directive values are the Lua function, the page function, the result count and then the
// arguments. Results are written last to first: GetPair returns 1, 2.5 and gives show(2, 1), with
// the fraction cut off. Without a count one result is expected, and nil or a table leaves an empty
// place.
TEST_F(LuaBridgeTest, ExecAndCallWritesTheResultsIntoAScript)
{
    Run("function GetScore() return 12 end\n"
        "function GetPair() return 1, 2.5 end\n"
        "function F(...) note(select('#', ...) .. ' ' .. tostring(...)) return 'r1', 'r2' end\n"
        "function NilTrue() return nil, true end\n"
        "function Quote() return 'a\"b' end\n"
        "function Escapes() return 'back\\\\slash\\r\\n', false, {}, -7.9 end\n"
        "function Silent() note('silent') return 1 end");
    const struct {
        const char* line;
        const char* script;
    } rows[] = {
        {"GetScore showScore", "showScore(12);"},
        {"GetPair show 2", "show(2, 1);"},
        {"F cb 2.9 1", "cb(\"r2\", \"r1\");"},
        {"NilTrue cb 2", "cb(true, );"},
        {"Quote cb", "cb(\"a\\\"b\");"},
        {"Escapes cb 4", "cb(-7, , false, \"back\\\\slash\\r\\n\");"},
        {"GetScore cb 0", "cb();"},
        {"GetScore cb -3", "cb();"},
        {"GetScore 5", "();"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.line);
        RunPage(std::string("//@execAndCall ") + row.line + "\n");
        const std::vector<std::string> scripts = NewScripts();
        // The text "();" is only a marker in the rows for a page function that is not a name,
        // where no script may be written at all.
        if (std::string(row.script) == "();") {
            EXPECT_TRUE(scripts.empty()) << "no page function, no script";
        } else {
            EXPECT_EQ(scripts, std::vector<std::string>{row.script});
        }
    }
    // The log is not read inside the loop, so this covers all rows. Only F notes anything: its
    // count 2.9 is taken as 2 and is not passed on, which leaves the single argument 1.
    EXPECT_EQ(Log(), std::vector<std::string>{"1 1"}) << "F got one argument";
    EXPECT_EQ(std::string("\"a\\\"b\"").size(), 6u);

    TST::LogCapture log;
    RunPage("//@execAndCall Silent\n");
    EXPECT_EQ(Log(), std::vector<std::string>{"silent"}) << "an empty page function still calls Lua";
    EXPECT_TRUE(NewScripts().empty());
    EXPECT_TRUE(log.Contains("Calling lua : Silent(  ); [expecting 1 return value]", "DEBUG")) << log.Dump();
}

TEST_F(LuaBridgeTest, PageChosenCountIsClamped)
{
    Run("function Many() return 1 end");
    TST::LogCapture log;
    // Many returns one value, so the other 15 of the 16 places are nil. As the order is reversed,
    // they come first as empty places and the 1 stands last.
    RunPage("//@execAndCall Many cb 99999\n");
    const std::vector<std::string> scripts = NewScripts();
    ASSERT_EQ(scripts.size(), 1u);
    EXPECT_EQ(scripts[0], "cb(, , , , , , , , , , , , , , , 1);") << "16 results, the first last";
    EXPECT_TRUE(log.Contains("Result count 99999 of Many clamped to 16", "WARN")) << log.Dump();
    EXPECT_TRUE(log.Contains("Calling lua : Many(  ); [expecting 16 return values]", "DEBUG")) << log.Dump();
}

// Covers a page that no whitelist entry accepts: its call must be logged as an error and must not
// run.
TEST_F(LuaBridgeTest, RefusedCallsNeverReachLua)
{
    Run("function Reached() note('reached') end");
    TST::LogCapture log;
    // The new file has no effect while a widget lives. Forgetting the only widget stops the
    // services, and the next one reads the file again; an entry with the value none is left out,
    // so the list is empty.
    WhiteList("none=none\n");
    widget->SetAbsoluteUrl("about:blank");
    Frame();
    Forget(widget);
    widget = MakeWidget();
    EXPECT_TRUE(WDX::GetWebServices().whitelist.empty());
    Page("calls.html", "//@exec Reached\n");
    // The query carries a token, and the log line expected below gives the address without it.
    widget->SetAbsoluteUrl("vfs:/calls.html?token=secret");
    Frame();
    EXPECT_TRUE(Log().empty());
    EXPECT_TRUE(log.Contains("LUA callbacks are disabled for this website : vfs:/calls.html", "ERROR",
                             "Quarrow.WDX"))
        << log.Dump();
}

TEST_F(LuaBridgeTest, UserInfoOrEmptyEntryDoesNotOpenTheBridge)
{
    Run("function Reached() note('reached') end");
    // Two layers of escaping are undone here: C++ turns four backslashes into two in the file, and
    // reading the quoted value turns two into one, giving the pattern checked below.
    WhiteList("site=\"^http://www\\\\.mysite\\\\.com\"\nblank=\"\"\n");
    Forget(widget);
    TST::LogCapture log;
    widget = MakeWidget();
    widget->SetAbsoluteUrl("about:blank");
    Frame();
    EXPECT_EQ(WDX::GetWebServices().whitelist, std::vector<std::string>{"^http://www\\.mysite\\.com"});
    EXPECT_TRUE(log.Contains("Empty whitelist entry \"blank\" in Browser/browser.cfg ignored", "WARN", "Quarrow.WDX"))
        << log.Dump();
    // Everything before "@" in an authority is user-info, so the first two addresses belong to
    // evil.net although they begin like the admitted site.
    const struct {
        const char* url;
        bool reached;
    } rows[] = {
        {"http://www.mysite.com@evil.net/", false},
        {"http://www.mysite.com:x@evil.net/page", false},
        {"http://evil.net/", false},
        {"http://www.mysite.com/page", true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.url);
        // The navigation and the page's call are reported to the widget directly, so no http page
        // has to be loaded. Running the queues by hand then decides each row at once.
        widget->onBeginNavigation(row.url);
        widget->onCallback("exec", WebEngine::CreateJSArguments({WebEngine::JSValue("Reached")}));
        Processor()->RunQueues();
        EXPECT_EQ(Log(), row.reached ? std::vector<std::string>{"reached"} : std::vector<std::string>{});
    }
}

TEST_F(LuaBridgeTest, BadCallsAreLoggedAndDropped)
{
    Run("function Fails() error('page asked for it') end function After() note('after') end");
    TST::LogCapture log;
    // A missing name and the number 12 both count as an empty function name, hence two such
    // errors. After must still run although Fails raised an error before it, and the failed
    // execAndCall writes no script.
    RunPage("//@exec\n//@exec 12 x\n//@exec Fails\n//@exec After\n//@execAndCall Fails cb\n");
    EXPECT_EQ(Log(), std::vector<std::string>{"after"});
    EXPECT_EQ(log.Count("Calling empty lua function.", "ERROR"), 2) << log.Dump();
    EXPECT_GE(log.Count("Exception stack trace:", "ERROR"), 2);
    EXPECT_TRUE(NewScripts().empty());

    widget->onCallback("other", WebEngine::CreateJSArguments({WebEngine::JSValue("After")}));
    EXPECT_TRUE(log.Contains("Unknown javascript callback [Client.other].", "ERROR")) << log.Dump();

    // The first value is the name, so 4999 arguments remain. The call must be refused with an
    // error before Lua runs, and it must not stay in the queue.
    std::vector<WebEngine::JSValue> huge(5000, WebEngine::JSValue(1));
    huge[0] = WebEngine::JSValue("After");
    widget->onCallback("exec", WebEngine::CreateJSArguments(huge));
    Processor()->RunQueues();
    EXPECT_TRUE(Log().empty());
    EXPECT_TRUE(log.Contains("Too many arguments for lua function : After", "ERROR")) << log.Dump();
    EXPECT_EQ(Processor()->GetQueuedCallCount(), 0u);
}

TEST_F(LuaBridgeTest, NavigatingItsOwnWidgetDropsTheQueuedCalls)
{
    // Navigate and Answer move the widget to another page from inside their own call, so the
    // processor has to cope with its queues changing while it runs them.
    Run("function Navigate() note('navigate') web:SetUrl('other.html') end\n"
        "function Later() note('later') end\n"
        "function Answer() note('answer') web:SetUrl('third.html') return 1 end");
    // Later waits once in each queue, with and without a result. Neither may run, because the page
    // that asked for them is gone after the first call.
    RunPage("//@exec Navigate\n//@exec Later\n//@execAndCall Later cb\n");
    EXPECT_EQ(Log(), std::vector<std::string>{"navigate"});
    EXPECT_EQ(Processor()->GetQueuedCallCount(), 0u);
    Frame();

    // The Lua function runs to its end and returns 1, but the view has left the page by then, so
    // the result is dropped instead of being written into the next page.
    RunPage("//@execAndCall Answer cb\n");
    EXPECT_EQ(Log(), std::vector<std::string>{"answer"});
    EXPECT_TRUE(NewScripts().empty()) << "the navigated view gets no answer";
}

TEST_F(LuaBridgeTest, DestroyedWidgetsCallsAreDropped)
{
    Run("function Later() note('later') end");
    WDX::WebDisplay* const other = MakeWidget("other");
    Page("calls.html", "//@exec Later\n");
    other->SetAbsoluteUrl("vfs:/calls.html");
    // Updating only the engine queues the page's call without running it, which a whole Frame
    // would do. That leaves the moment in which the widget can be destroyed with a call pending.
    Engine()->update();
    EXPECT_EQ(Processor()->GetQueuedCallCount(), 1u);
    Forget(other);
    EXPECT_EQ(Processor()->GetQueuedCallCount(), 0u);
    Frame();
    EXPECT_TRUE(Log().empty());
}

} // namespace
