// The engine's download components and their Lua functions.
#include "library/dev/src/gaf/DownloadComponent.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include <gtest/gtest.h>

#include "library/dev/src/dpy/CountingRenderer.h"
#include "library/dev/src/dpy/Core.h"
#include "library/dev/src/gaf/CommandServerComponent.h"
#include "library/dev/src/gaf/FileDownloaderWatcherComponent.h"
#include "library/dev/src/gaf/RealTimeComponent.h"
#include "library/dev/src/gaf/tests/support/TestInitializer.h"
#include "library/dev/src/lua/GlobalState.h"
#include "platform/luaplus/LuaState.h"
#include "library/dev/src/gaf/tests/support/DownloadTestSupport.h"
#include "library/dev/src/gaf/tests/support/LoopbackHttpServer.h"
#include "library/dev/src/testsupport/LogCapture.h"

namespace {

using GAFTest::LoopbackHttpServer;
using GAFTest::RecordedRequest;

// Runs a whole engine with its Lua state against a local HTTP server. Scripts queue downloads, the
// downloader fetches them in the background, and the Lua callbacks run later, inside ComputeFrame
// or WaitEnd. Tests use that gap to check what is delivered, when and in which order.
class DownloadComponentTest : public ::testing::Test
{
protected:
    // The order matters: the Lua state and the display core with its renderer exist before the
    // engine is built, and the engine is made current before Initialize. The Lua global base is
    // set last and holds the server's root URL, to which the scripts append their paths.
    void SetUp() override
    {
        GAFTest::FreshDownloader();
        state = LUA::CreateGlobalState();
        DPY::Core::GetInstance();
        DPY::Core::PeekInstance()->SetRenderer(new DPY::CountingRenderer);
        engine = new GAFTest::TestEngine(initializer);
        GAF::GameEngine::SetCurrent(engine);
        engine->Initialize();
        state->GetGlobals().SetString("base", server.Url("").c_str());
    }

    // Takes things down in the reverse order: the engine goes while the display core and the Lua
    // state still exist, and the downloader is released last.
    void TearDown() override
    {
        GAF::GameEngine::SetCurrent(nullptr);
        delete engine;
        DPY::Core::ReleaseInstance();
        LUA::DestroyGlobalState();
        GAFTest::ReleaseDownloader();
    }

    // DoString returns non-zero when the script fails to compile or raises an error. The assertion
    // leaves only this helper, so the calling test carries on after a failure.
    void Run(const std::string& code) { ASSERT_EQ(state->DoString(code.c_str()), 0) << code; }
    std::string Text(const char* name) { return state->GetGlobals()[name].ToString(); }
    bool IsNil(const char* name) { return state->GetGlobals()[name].IsNil(); }

    // Frames until the Lua global is set.
    bool ComputeUntilSet(const char* name)
    {
        // Each poll has to compute a frame, since waiting alone would never run the Lua callback
        // that sets the global.
        return GAFTest::WaitUntil([&] {
            engine->ComputeFrame();
            return !IsNil(name);
        });
    }

    // Ends once every download queued before has been downloaded.
    void WaitForDownloader()
    {
        // The sentinel is queued last with the default priority, so its completion means that
        // earlier requests of the same or a more urgent priority are through. No frame is computed
        // here: their Lua callbacks are still pending on return, which lets a test deliver them in
        // one chosen frame.
        server.Route("/sentinel", LoopbackHttpServer::Body("s"));
        auto outcome = std::make_shared<GAFTest::Outcome>();
        GAF::UrlToDownload* const request = GAFTest::MakeRequest(server.Url("/sentinel"), outcome);
        GAF::FileDownloader::Get().AddDownload(request, request->GetPriority());
        ASSERT_TRUE(outcome->WaitDone());
    }

    // Gives the position of the first component that is a T or derives from it, or -1 when there
    // is none.
    template <class T>
    std::ptrdiff_t IndexOf() const
    {
        const auto& components = engine->GetComponents();
        const auto found = std::find_if(components.begin(), components.end(),
                                        [](GAF::GameEngineComponent* c) { return dynamic_cast<T*>(c) != nullptr; });
        return found == components.end() ? -1 : found - components.begin();
    }

    // The server and the initializer are members, so they outlive TearDown, which deletes the
    // engine that was built with the initializer.
    LoopbackHttpServer server;
    GAFTest::EngineInitializer initializer;
    LuaPlus::LuaState* state = nullptr;
    GAF::GameEngine* engine = nullptr;
};

} // namespace

TEST_F(DownloadComponentTest, DownloaderIsTheThirdKindOfStandardComponentAndTheWatcherComesAfterRealTime)
{
    // These locals are positions in the component list; this one hides the fixture's HTTP server
    // within the test.
    const auto server = IndexOf<GAF::CommandServerComponent>();
    const auto downloads = IndexOf<GAF::DownloadComponent>();
    const auto realTime = IndexOf<GAF::RealTimeComponent>();
    const auto watcher = IndexOf<GAF::FileDownloaderWatcherComponent>();
    const auto lua = IndexOf<GAF::LuaComponentManagerComponent>();
    // Pinning the first position to 0 makes the chain below also prove presence: a component that
    // is absent has position -1 and fails its comparison.
    EXPECT_EQ(server, 0);
    EXPECT_LT(server, downloads);
    EXPECT_LT(downloads, realTime);
    EXPECT_LT(realTime, watcher);
    EXPECT_LT(watcher, lua);
    Run("a = type(GameEngine.Downloader.AddDownload)\n"
        "s = type(GameEngine.FileDownloaderWatcher.ConnectOnDownloadTextureStarted)\n"
        "f = type(GameEngine.FileDownloaderWatcher.ConnectOnDownloadTextureFinished)");
    EXPECT_EQ(Text("a"), "function");
    EXPECT_EQ(Text("s"), "function");
    EXPECT_EQ(Text("f"), "function");
}

TEST_F(DownloadComponentTest, TableFormDeliversTheBodyDuringComputeWithItsBytesIntact)
{
    // The length is given because the text holds a zero byte: without it the string would stop
    // after "bin", 3 bytes instead of 8. The last byte, 0xff, is not valid UTF-8 and would show up
    // a text conversion.
    const std::string body("bin\0ary\xff", 8);
    server.Route("/file.bin", LoopbackHttpServer::Body(body, "application/octet-stream"));
    Run("GameEngine.Downloader:AddDownload{url = base .. '/file.bin', success = function(r) got = r end}");
    // No frame has been computed yet, so the callback must not have run, even if the answer has
    // already arrived.
    EXPECT_TRUE(IsNil("got"));
    ASSERT_TRUE(ComputeUntilSet("got"));
    Run("url, ct, len = got.url, got.contentType, #got.content");
    EXPECT_EQ(Text("url"), server.Url("/file.bin"));
    EXPECT_EQ(Text("ct"), "application/octet-stream");
    // The content is read by pointer and length, as reading it as a C string would end at the zero
    // byte.
    const LuaPlus::LuaObject content = state->GetGlobals()["got"]["content"];
    EXPECT_EQ(std::string(content.GetString(), content.StrLen()), body);
}

TEST_F(DownloadComponentTest, AnEmptyBodyIsAnEmptyString)
{
    server.Route("/empty", LoopbackHttpServer::Body(""));
    // Concatenation raises an error on nil, so written is set only if the content is a real
    // string. It is also assigned last, so once it is set, kind is set too.
    Run("GameEngine.Downloader:AddDownload{url = base .. '/empty', success = function(r)\n"
        "  kind = type(r.content); written = 'body:' .. r.content end}");
    ASSERT_TRUE(ComputeUntilSet("written"));
    EXPECT_EQ(Text("kind"), "string");
    EXPECT_EQ(Text("written"), "body:");
}

TEST_F(DownloadComponentTest, DeprecatedFormWorksAndWarnsWithTheCallStack)
{
    server.Route("/old", LoopbackHttpServer::Body("old"));
    TST::LogCapture capture;
    // The call sits in a named function so that the logged call stack has a name to look for.
    Run("function queue() GameEngine.Downloader:AddDownload(base .. '/old', function(r) got = r.content end) end\n"
        "queue()");
    EXPECT_TRUE(capture.Contains("Creating a download with an URL and a callback is deprecated, please pass a table "
                                 "with url and success members",
                                 "WARN", "Quarrow.GAF"));
    // Counts the warnings that mention queue. The deprecation text does not contain that word, so
    // a hit has to come from the stack lines.
    int stackLines = 0;
    for (const TST::LogEntry& entry : capture.Entries())
        stackLines += entry.level == "WARN" && entry.message.find("queue") != std::string::npos;
    EXPECT_GT(stackLines, 0) << capture.Dump();
    ASSERT_TRUE(ComputeUntilSet("got"));
    EXPECT_EQ(Text("got"), "old");
}

TEST_F(DownloadComponentTest, FailureThenDoneAndDoneAfterSuccess)
{
    server.Route("/ok", LoopbackHttpServer::Body("ok"));
    // No route exists for /missing, so that request fails and must run failure and then done, but
    // not success. The second request has only a done function; it sets finished, and as it is
    // delivered last, the trace is complete by then.
    Run("trace = ''\n"
        "GameEngine.Downloader:AddDownload{url = base .. '/missing',\n"
        "  success = function() trace = trace .. 'success;' end,\n"
        "  failure = function() trace = trace .. 'failure;' end,\n"
        "  done = function() trace = trace .. 'done;' end}\n"
        "GameEngine.Downloader:AddDownload{url = base .. '/ok',\n"
        "  done = function() trace = trace .. 'done ok;'; finished = true end}");
    ASSERT_TRUE(ComputeUntilSet("finished"));
    EXPECT_EQ(Text("trace"), "failure;done;done ok;");
}

TEST_F(DownloadComponentTest, PriorityAndCookiesOfTheTable)
{
    // Atomic because the test thread sets it while the server's handler polls it.
    std::atomic<bool> blockerOpen{false};
    server.Route("/blocker", [&](const RecordedRequest&, Poco::Net::HTTPServerResponse& response) {
        // Holding this answer back keeps the downloader busy, so the requests queued meanwhile
        // have to wait and be sorted by priority.
        GAFTest::WaitUntil([&] { return blockerOpen.load(); });
        response.sendBuffer("b", 1);
    });
    server.Route("/cookies", [](const RecordedRequest& request, Poco::Net::HTTPServerResponse& response) {
        std::string echo;
        // Echoes the cookies in the order received, so the test can check both the names and the
        // values; the Lua number 2 has to arrive as the text 2.
        for (const auto& cookie : request.cookies)
            echo += cookie.first + "=" + cookie.second + ";";
        response.sendBuffer(echo.data(), echo.size());
    });
    Run("order = ''\n"
        "GameEngine.Downloader:AddDownload{url = base .. '/blocker'}");
    // Wait until the blocker has reached the server. Queuing earlier could let the late request be
    // taken up before the urgent one is there to compete with it.
    ASSERT_TRUE(GAFTest::WaitUntil([&] { return server.CountFor("/blocker") == 1; }));
    // Both URLs reach the same route, as the query is not part of the match. The late one is
    // queued first with the default priority, the other second with priority 0, so the expected
    // order "first;late;" can only come from the priority.
    Run("GameEngine.Downloader:AddDownload{url = base .. '/cookies?late', success = function(r) order = order .. 'late;' end}\n"
        "GameEngine.Downloader:AddDownload{url = base .. '/cookies', priority = 0, cookies = {a = '1', b = 2},\n"
        "  success = function(r) order = order .. 'first;'; echoed = r.content end}");
    blockerOpen = true;
    // The sentinel ends after both requests, so the single frame below delivers both.
    WaitForDownloader();
    engine->ComputeFrame();
    EXPECT_EQ(Text("order"), "first;late;");
    EXPECT_EQ(Text("echoed"), "a=1;b=2;");
}

TEST_F(DownloadComponentTest, WaitEndRunsTheFunctionsAtOnceAndLaterReturnsAtOnce)
{
    server.Route("/now", LoopbackHttpServer::Body("now"));
    // No frame is computed in this test, so got can only be set by WaitEnd itself. The script
    // copies it into during straight after the first call; the second call must return although
    // nothing is left to wait for.
    Run("d = GameEngine.Downloader:AddDownload{url = base .. '/now', success = function(r) got = r.content end}\n"
        "d:WaitEnd()\n"
        "during = got\n"
        "d:WaitEnd()");
    EXPECT_EQ(Text("during"), "now");
}

// The request stays for WaitEnd while the script holds its table, and is freed
// once the table is collected.
TEST_F(DownloadComponentTest, DeliveredRequestLivesAsLongAsItsTable)
{
    server.Route("/kept", LoopbackHttpServer::Body("kept"));
    Run("d = GameEngine.Downloader:AddDownload{url = base .. '/kept', success = function(r) got = r.content end}\n"
        "d:WaitEnd()");
    ASSERT_EQ(Text("got"), "kept");
    // The script's table keeps the native request as a light userdata under __object. Lua does not
    // own such a pointer, so it may be used only while the table is alive.
    auto* const request = static_cast<GAF::UrlToDownload*>(state->GetGlobals()["d"]["__object"].GetLightUserData());
    ASSERT_NE(request, nullptr);
    // A slot dies with the request's signals.
    auto token = std::make_shared<int>(0);
    // Once the local token is reset, the connected slot holds its only strong reference. The weak
    // pointer therefore expires exactly when the slot is destroyed, which shows the end of the
    // request without touching freed memory.
    const std::weak_ptr<int> watched = token;
    request->done.connect([token](GAF::UrlToDownload*) {});
    token.reset();
    // The global d still refers to the table, so a full collection must leave the request alive
    // and WaitEnd callable.
    Run("collectgarbage('collect')\n"
        "d:WaitEnd()");
    EXPECT_FALSE(watched.expired());
    // With d cleared the table is garbage, and collecting it has to free the request as well.
    Run("d = nil\n"
        "collectgarbage('collect')");
    EXPECT_TRUE(watched.expired());
}

TEST_F(DownloadComponentTest, OneFailingDeliveryDoesNotDropTheOthersOfThePass)
{
    server.Route("/one", LoopbackHttpServer::Body("1"));
    server.Route("/two", LoopbackHttpServer::Body("2"));
    Run("trace = ''\n"
        "GameEngine.Downloader:AddDownload{url = base .. '/one', success = function() error('broken handler') end,\n"
        "  done = function() trace = trace .. 'done one;' end}\n"
        "GameEngine.Downloader:AddDownload{url = base .. '/two', success = function(r) trace = trace .. r.content end}");
    // Both answers are in before the only frame, so they fall into the same delivery pass, which
    // is where an error in one could cost the other.
    WaitForDownloader();
    TST::LogCapture capture;
    engine->ComputeFrame();
    // The error in the first success function must skip neither its own done function nor the
    // second request.
    EXPECT_EQ(Text("trace"), "done one;2");
    EXPECT_TRUE(capture.Contains("Exception stack trace:", "ERROR"));
}

TEST_F(DownloadComponentTest, ReleasedComponentDeliversNothingMore)
{
    server.Route("/late", LoopbackHttpServer::Body("late"));
    Run("GameEngine.Downloader:AddDownload{url = base .. '/late', done = function() called = true end}");
    // The download is complete but not delivered, so only the Release below stands between the
    // answer and the script.
    WaitForDownloader();
    GAF::DownloadComponent* const downloads = engine->FindComponent<GAF::DownloadComponent>();
    ASSERT_NE(downloads, nullptr);
    downloads->Release();
    engine->ComputeFrame();
    EXPECT_TRUE(IsNil("called"));
}

TEST_F(DownloadComponentTest, WatcherSlotsHearStartsBeforeAnswersAndOneFailingSlotStopsNothing)
{
    server.Route("/w", LoopbackHttpServer::Body("w"));
    // The broken slot is connected first, so the second one hears the start only if the error is
    // contained.
    Run("events = ''\n"
        "GameEngine.FileDownloaderWatcher:ConnectOnDownloadTextureStarted(function(u) error('broken slot') end)\n"
        "GameEngine.FileDownloaderWatcher:ConnectOnDownloadTextureStarted(function(u) events = events .. 'started;' end)\n"
        "GameEngine.FileDownloaderWatcher:ConnectOnDownloadTextureFinished(function(u) events = events .. 'finished ' .. u .. ';' end)\n"
        "GameEngine.Downloader:AddDownload{url = base .. '/w'}");
    // This queues the sentinel, so the watcher sees two downloads: two starts, then two finishes
    // in order. The broken slot runs once for each start, hence two logged errors below.
    WaitForDownloader();
    TST::LogCapture capture;
    engine->ComputeFrame();
    EXPECT_EQ(Text("events"), "started;started;finished " + server.Url("/w") + ";finished " + server.Url("/sentinel") + ";");
    EXPECT_EQ(capture.Count("Exception stack trace:", "ERROR"), 2);
}

TEST_F(DownloadComponentTest, AnArgumentWithoutUrlIsALuaError)
{
    // Neither call names a URL: the first table lacks the url member, and the second call passes a
    // function where the URL belongs. Both have to surface as script errors.
    EXPECT_NE(state->DoString("GameEngine.Downloader:AddDownload{success = function() end}"), 0);
    EXPECT_NE(state->DoString("GameEngine.Downloader:AddDownload(function() end)"), 0);
}
