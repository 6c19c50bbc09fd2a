// The download thread against a real HTTP server on the loopback interface.
#include "library/dev/src/gaf/FileDownloader.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <Poco/Net/Context.h>
#include <Poco/Net/HTTPRequestHandler.h>
#include <Poco/Net/HTTPRequestHandlerFactory.h>
#include <Poco/Net/HTTPServer.h>
#include <Poco/Net/HTTPServerResponse.h>
#include <Poco/Net/SecureServerSocket.h>

#include "library/dev/src/gaf/DownloadMemoryCache.h"
#include "library/dev/src/gaf/DownloadOwner.h"
#include "library/dev/src/gaf/FileDownloaderWatcherComponent.h"
#include "library/dev/src/gaf/tests/support/DownloadTestSupport.h"
#include "library/dev/src/gaf/tests/support/LoopbackHttpServer.h"
#include "library/dev/src/sys/GarbageCollector.h"
#include "library/dev/src/testsupport/Descriptors.h"
#include "library/dev/src/testsupport/LogCapture.h"
#include "library/dev/src/testsupport/TempDir.h"
#include "library/dev/src/testsupport/ToolRun.h"

namespace {

using GAFTest::LoopbackHttpServer;
using GAFTest::MakeRequest;
using GAFTest::Outcome;
using GAFTest::RecordedRequest;

// The match is on level and on the start of the message, because the reason after the prefix
// differs from failure to failure. A message shorter than the prefix compares unequal, so short
// lines need no check of their own.
bool HasLineStartingWith(const TST::LogCapture& capture, const std::string& prefix, const std::string& level)
{
    for (const TST::LogEntry& entry : capture.Entries())
        if (entry.level == level && entry.message.compare(0, prefix.size(), prefix) == 0)
            return true;
    return false;
}

// Holds a handler until opened, so that requests pile up in the queue.
class Gate
{
public:
    void Open() { open = true; }
    // Polls every 5 ms for at most 2000 turns, about 10 s, so a test that fails before opening the
    // gate does not leave the handler waiting for good. A false from the server's Sleep ends the
    // wait at once; the caller then gets false with the gate still shut.
    bool WaitOpen(LoopbackHttpServer& server)
    {
        for (int i = 0; i < 2000 && !open; ++i)
            if (!server.Sleep(5))
                return false;
        // After the last turn this tells a gate that was opened from one whose 10 s ran out.
        return open;
    }

private:
    // Atomic because the test's thread, or one it starts, opens the gate while a handler's thread
    // polls it.
    std::atomic<bool> open{false};
};

class TestOwner : public GAF::DownloadOwner
{
};

// Tells when it is deleted, to see references given back.
class TracedRequest : public GAF::UrlToDownload
{
public:
    // The counter is kept by reference, so it must outlive the request, including the references
    // the downloader still holds to it.
    TracedRequest(const std::string& url, std::atomic<int>& deleted) : UrlToDownload(url), deleted(deleted) {}

protected:
    // Protected, so a test cannot delete the request directly: it goes when its last reference is
    // given back, and that is what the count shows.
    ~TracedRequest() override { ++deleted; }

private:
    std::atomic<int>& deleted;
};

class FileDownloaderTest : public ::testing::Test
{
protected:
    // A downloader of its own for each test, so that a cache, watcher, delay or proxy setting from
    // one test does not reach the next.
    void SetUp() override { downloader = &GAFTest::FreshDownloader(); }
    // The downloader goes first because it may still point to the cache when a failed assertion
    // left the test before its SetCache(nullptr). The loop then gives back however many references
    // the test took with GetInstance, until there is no instance left to carry results into the
    // next test.
    void TearDown() override
    {
        GAFTest::ReleaseDownloader();
        while (GAF::DownloadMemoryCache::PeekInstance())
            GAF::DownloadMemoryCache::ReleaseInstance();
    }

    // Queues a request and hands back just its outcome. Tests that need a time-out, an owner,
    // cookies or a later cancel build the request themselves, since those need the request
    // pointer, and settings must be made before AddDownload lets a download thread take it.
    std::shared_ptr<Outcome> Download(const std::string& url, uint32_t priority = GAF::UrlToDownload::kDefaultPriority)
    {
        auto outcome = std::make_shared<Outcome>();
        GAF::UrlToDownload* const request = MakeRequest(url, outcome);
        request->SetPriority(priority);
        downloader->AddDownload(request, priority);
        return outcome;
    }

    // Routes a handler that waits for the gate before it answers.
    void RouteBlocker(Gate& gate)
    {
        // The gate is captured by reference and the wait goes through the fixture's server, so a
        // server that is stopping ends the wait instead of being held up by it.
        server.Route("/blocker", [this, &gate](const RecordedRequest&, Poco::Net::HTTPServerResponse& response) {
            gate.WaitOpen(server);
            response.sendBuffer("b", 1);
        });
    }

    // The paths in the order the server recorded them. Since downloads from one server run one at
    // a time, this is also the order in which the downloader took them from its queue.
    std::vector<std::string> ServedPaths() const
    {
        std::vector<std::string> paths;
        for (const RecordedRequest& request : server.Requests())
            paths.push_back(request.path);
        return paths;
    }

    // Members are destroyed after TearDown has run, so the downloader is released while the server
    // it talks to still exists.
    LoopbackHttpServer server;
    GAF::FileDownloader* downloader = nullptr;
};

} // namespace

// The number is a position in the queue, not a rank. With the blocker out of the queue it grows as
// [a], [a b], [c a b], [c d a b], [c d a b e]: 0 goes to the front, 1 behind it, and a position
// past the end, 4294967295 or 99, appends. A rank would have put /e with 99 ahead of /b.
TEST_F(FileDownloaderTest, PriorityIsTheQueueIndexAndZeroIsServedFirst)
{
    Gate gate;
    RouteBlocker(gate);
    for (const char* path : {"/a", "/b", "/c", "/d", "/e"})
        server.Route(path, LoopbackHttpServer::Body(path));
    // The blocker must have reached the server before anything else is queued. Were it still in
    // the queue, /c at position 0 would go ahead of it and the positions below would shift by one.
    const auto blocker = Download(server.Url("/blocker"));
    ASSERT_TRUE(GAFTest::WaitUntil([&] { return server.CountFor("/blocker") == 1; }));
    Download(server.Url("/a"));
    Download(server.Url("/b"), 4294967295u);
    Download(server.Url("/c"), 0);
    Download(server.Url("/d"), 1);
    const auto last = Download(server.Url("/e"), 99);
    gate.Open();
    // /e is at the end of the queue, so when it is done the other five requests have been recorded
    // and the paths can be compared.
    ASSERT_TRUE(last->WaitDone());
    EXPECT_EQ(ServedPaths(), (std::vector<std::string>{"/blocker", "/c", "/d", "/a", "/b", "/e"}));
}

// Two downloads of one address: the first fills the cache from the network, the second must come
// from the cache alone, which the far-off Expires date makes possible.
TEST_F(FileDownloaderTest, SuccessCarriesBodyHeadersAndDatesThenDone)
{
    server.Route("/page", LoopbackHttpServer::Body("<html/>", "text/html",
                                                   {{"Last-Modified", "Tue, 15 Nov 1994 12:45:26 GMT"},
                                                    {"ETag", "\"v1\""},
                                                    {"Expires", "Thu, 01 Dec 2094 16:00:00 GMT"}}));
    // This takes a reference that TearDown gives back. The downloader is told of the cache before
    // the first download, or that result would not be stored.
    GAF::DownloadMemoryCache* const cache = GAF::DownloadMemoryCache::GetInstance();
    downloader->SetCache(cache);
    downloader->SetAcceptLanguage("pt-br");
    const auto outcome = Download(server.Url("/page"));
    ASSERT_TRUE(outcome->WaitDone());
    EXPECT_EQ(outcome->successes, 1);
    EXPECT_EQ(outcome->failures, 0);
    EXPECT_EQ(outcome->content, "<html/>");
    EXPECT_EQ(outcome->contentType, "text/html");
    EXPECT_EQ(outcome->entityTag, "\"v1\"");
    EXPECT_EQ(server.Requests().at(0).Header("Accept-Language"), "pt-br");

    // Looks into the cache itself, to show that the dates of the answer were parsed and kept and
    // not merely passed to the callbacks.
    const GAF::DownloadResult* const stored = cache->Find(server.Url("/page"));
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(GAF::FormatHttpDate(stored->GetLastModified()), "Tue, 15 Nov 1994 12:45:26 GMT");
    EXPECT_FALSE(stored->IsExpired());

    // A fresh cached result is delivered without a request and the watcher
    // hears nothing of it.
    GAF::FileDownloaderWatcherComponent watcher;
    downloader->SetWatcher(&watcher);
    std::vector<std::string> started;
    watcher.GetStartedSignal().connect([&started](const std::string& url) { started.push_back(url); });
    const auto again = Download(server.Url("/page"));
    ASSERT_TRUE(again->WaitDone());
    // The watcher passes events on in its step, so without this call the list would be empty even
    // if a start had been queued, and the check below would prove nothing.
    watcher.Compute();
    EXPECT_EQ(again->content, "<html/>");
    EXPECT_TRUE(again->fromCache);
    EXPECT_EQ(server.CountFor("/page"), 1u);
    EXPECT_TRUE(started.empty());
    // The watcher is a local and dies before TearDown releases the downloader, so the downloader
    // has to let go of it here.
    downloader->ClearWatcher();
    downloader->SetCache(nullptr);
}

// The watcher's step runs every frame: it tells what the downloader queued,
// in order, and with nothing queued it takes nothing from the heap.
TEST(FileDownloaderWatcherTest, EachStepTellsTheQueuedUrlsInOrderAndAnEmptyOneTakesNoHeapBlock)
{
    GAF::FileDownloaderWatcherComponent watcher;
    std::vector<std::string> heard;
    watcher.GetStartedSignal().connect([&heard](const std::string& url) { heard.push_back("started " + url); });
    watcher.GetAnsweredSignal().connect([&heard](const std::string& url) { heard.push_back("answered " + url); });
    watcher.OnDownloadStarted("a");
    watcher.OnDownloadAnswered("c");
    watcher.OnDownloadStarted("b");
    watcher.Compute();
    // Order holds within each kind, not across them: queued as started a, answered c, started b,
    // the step tells both starts first and then the answer.
    EXPECT_EQ(heard, (std::vector<std::string>{"started a", "started b", "answered c"}));
    // A second step adds nothing to the three entries, so each event is told once.
    watcher.Compute();
    EXPECT_EQ(heard.size(), 3u);
    // The count starts after two steps have run, so anything taken while events were queued and
    // told is outside it. It covers this thread alone, the one that runs Compute, and 50 empty
    // steps must leave it unchanged.
    const std::uint64_t before = SYS::GarbageCollector::CountBytesTakenOnThisThread();
    for (int i = 0; i < 50; ++i)
        watcher.Compute();
    EXPECT_EQ(SYS::GarbageCollector::CountBytesTakenOnThisThread() - before, 0u);
}

// The first answer carries a date and a tag but no Expires, so it is stored yet stale. The second
// download must send both back as If-Modified-Since and If-None-Match, and take the 304 as leave
// to deliver the stored body.
TEST_F(FileDownloaderTest, ExpiredCachedResultIsAskedForConditionallyAnd304DeliversIt)
{
    int served = 0;
    server.Route("/doc", [&served](const RecordedRequest& request, Poco::Net::HTTPServerResponse& response) {
        // The first request gets the full answer whatever it sends. A later one gets a 304 only
        // with the right tag; without it the full answer goes out again, and the header checks
        // below would tell.
        if (++served > 1 && request.Header("If-None-Match") == "\"e1\"") {
            response.setStatus(Poco::Net::HTTPResponse::HTTP_NOT_MODIFIED);
            response.setContentLength(0);
            response.send();
            return;
        }
        // No Expires: the result is expired at once.
        response.set("Last-Modified", "Wed, 21 Oct 2015 07:28:00 GMT");
        response.set("ETag", "\"e1\"");
        response.sendBuffer("body", 4);
    });
    downloader->SetCache(GAF::DownloadMemoryCache::GetInstance());
    // Waits for the end of the first download: until its result is stored, the second has no date
    // or tag to ask with.
    ASSERT_TRUE(Download(server.Url("/doc"))->WaitDone());
    const auto second = Download(server.Url("/doc"));
    ASSERT_TRUE(second->WaitDone());
    EXPECT_EQ(second->successes, 1);
    // A 304 has no body, so these four bytes can only be those stored from the first answer, and
    // the caller sees an ordinary success.
    EXPECT_EQ(second->content, "body");
    const std::vector<RecordedRequest> requests = server.Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_FALSE(requests[0].HasHeader("If-Modified-Since"));
    EXPECT_EQ(requests[1].Header("If-Modified-Since"), "Wed, 21 Oct 2015 07:28:00 GMT");
    EXPECT_EQ(requests[1].Header("If-None-Match"), "\"e1\"");
    downloader->SetCache(nullptr);
}

// No cache is set here, so a 304 leaves nothing to deliver. It must end like any other error
// status, with a warning and a failure, and not as a success with an empty body.
TEST_F(FileDownloaderTest, NotModifiedWithoutACachedResultIsAFailure)
{
    server.Route("/nm", LoopbackHttpServer::Status(304));
    TST::LogCapture capture;
    const auto outcome = Download(server.Url("/nm"));
    ASSERT_TRUE(outcome->WaitDone());
    EXPECT_EQ(outcome->failures, 1);
    EXPECT_TRUE(capture.Contains("Error 304 trying to download " + server.Url("/nm"), "WARN", "Quarrow.GAF"));
}

// The path has no route, and the server answers such paths with 404. Done fires once after a
// failure too, so a caller may rely on it to clean up in either case.
TEST_F(FileDownloaderTest, NotFoundWarnsAndFailsThenDone)
{
    TST::LogCapture capture;
    const auto outcome = Download(server.Url("/missing"));
    ASSERT_TRUE(outcome->WaitDone());
    EXPECT_EQ(outcome->successes, 0);
    EXPECT_EQ(outcome->failures, 1);
    EXPECT_EQ(outcome->dones, 1);
    EXPECT_TRUE(capture.Contains("Error 404 trying to download " + server.Url("/missing"), "WARN", "Quarrow.GAF"));
}

// The chain covers three forms of Location: "found" is resolved against /other, the next is a full
// address, and "/target?x=1" replaces the path and brings a query. The request ends up knowing the
// last address, not the one first asked for.
TEST_F(FileDownloaderTest, RedirectsAreFollowedRelativeOrAbsolute)
{
    server.Route("/target", LoopbackHttpServer::Body("arrived"));
    server.Route("/moved", LoopbackHttpServer::Status(301, {{"Location", "/target?x=1"}}));
    server.Route("/found", LoopbackHttpServer::Status(302, {{"Location", server.Url("/moved")}}));
    server.Route("/other", LoopbackHttpServer::Status(303, {{"Location", "found"}}));
    const auto outcome = Download(server.Url("/other"));
    ASSERT_TRUE(outcome->WaitDone());
    EXPECT_EQ(outcome->successes, 1);
    EXPECT_EQ(outcome->content, "arrived");
    EXPECT_EQ(outcome->url, server.Url("/target?x=1"));
}

// Without a Location there is no next address, so this is logged as an error of its own kind, and
// the body of the 302 must not pass for a success.
TEST_F(FileDownloaderTest, RedirectWithoutLocationIsLoggedAndReportedAsFailure)
{
    server.Route("/nowhere", LoopbackHttpServer::Status(302));
    TST::LogCapture capture;
    const auto outcome = Download(server.Url("/nowhere"));
    ASSERT_TRUE(outcome->WaitDone());
    EXPECT_TRUE(capture.Contains("Received code 302 for " + server.Url("/nowhere") + ", but no Location header",
                                 "ERROR", "Quarrow.GAF"));
    EXPECT_EQ(outcome->successes, 0);
    EXPECT_EQ(outcome->failures, 1);
}

TEST_F(FileDownloaderTest, RedirectLoopIsStoppedAfterTenRedirects)
{
    server.Route("/loop", LoopbackHttpServer::Status(302, {{"Location", "/loop"}}));
    TST::LogCapture capture;
    const auto outcome = Download(server.Url("/loop"));
    ASSERT_TRUE(outcome->WaitDone());
    EXPECT_EQ(outcome->failures, 1);
    // The first request plus ten followed redirects make 11; the redirect in the eleventh answer
    // is the one refused.
    EXPECT_EQ(server.CountFor("/loop"), 11u);
    EXPECT_TRUE(capture.Contains("Too many redirects (10) for " + server.Url("/loop"), "ERROR", "Quarrow.GAF"));
}

TEST_F(FileDownloaderTest, CookiesOfTheRequestAreSent)
{
    server.Route("/cookies", [](const RecordedRequest& request, Poco::Net::HTTPServerResponse& response) {
        std::string echo;
        for (const auto& cookie : request.cookies)
            echo += cookie.first + "=" + cookie.second + ";";
        response.sendBuffer(echo.data(), echo.size());
    });
    auto outcome = std::make_shared<Outcome>();
    GAF::UrlToDownload* const request = MakeRequest(server.Url("/cookies"), outcome);
    request->AddCookie("session", "abc");
    request->AddCookie("b", "2");
    downloader->AddDownload(request, request->GetPriority());
    ASSERT_TRUE(outcome->WaitDone());
    // The cookies are expected in order of name, b before session, although session was added
    // first.
    EXPECT_EQ(outcome->content, "b=2;session=abc;");
}

TEST_F(FileDownloaderTest, SlowServerFailsAfterTheRequestsTimeOut)
{
    // The slow answer waits until the server stops: only the time-out ends the download.
    const auto answered = std::make_shared<std::atomic<bool>>(false);
    // The flag is shared by value because this handler may still be asleep when the test's body
    // returns: it wakes when the fixture's server stops, and writes the flag then.
    server.Route("/slow", [this, answered](const RecordedRequest&, Poco::Net::HTTPServerResponse& response) {
        server.Sleep(120000);
        *answered = true;
        response.sendBuffer("late", 4);
    });
    // And one whose system accepts connections it never reads nor answers,
    // plain or for a TLS handshake.
    Poco::Net::ServerSocket silent(Poco::Net::SocketAddress("127.0.0.1", 0), 1);
    const std::string silentPort = std::to_string(silent.address().port());
    // Three places to stall: waiting for the answer of a server that read the request, waiting on
    // a connection that was never accepted by the program, and waiting inside the TLS handshake
    // before any request can be sent. The time-out has to cover each.
    for (const std::string& url : {server.Url("/slow"), "http://127.0.0.1:" + silentPort + "/never",
                                   "https://127.0.0.1:" + silentPort + "/never"}) {
        SCOPED_TRACE(url);
        TST::LogCapture capture;
        auto outcome = std::make_shared<Outcome>();
        GAF::UrlToDownload* const request = MakeRequest(url, outcome);
        // In seconds, and set before AddDownload, since a download thread may take the request as
        // soon as it is queued.
        request->SetTimeOut(1);
        downloader->AddDownload(request, request->GetPriority());
        ASSERT_TRUE(outcome->WaitDone());
        EXPECT_EQ(outcome->failures, 1);
        EXPECT_FALSE(*answered) << "the download lasted until the answer";
        EXPECT_TRUE(HasLineStartingWith(capture, "Exception trying to download " + url + ": ", "ERROR"));
    }
}

// Two requests go to a server that never answers and one to a server that does. The good one must
// finish while the first two are still pending, the first on the wire and the second waiting its
// turn behind it.
TEST_F(FileDownloaderTest, AStalledServerHoldsUpOnlyItsOwnDownloads)
{
    Poco::Net::ServerSocket silent(Poco::Net::SocketAddress("127.0.0.1", 0), 1);
    const std::string stalledUrl = "http://127.0.0.1:" + std::to_string(silent.address().port()) + "/never";
    auto stalled = std::make_shared<Outcome>();
    GAF::UrlToDownload* const request = MakeRequest(stalledUrl, stalled);
    request->SetTimeOut(30);
    downloader->AddDownload(request, request->GetPriority());
    auto sameServer = std::make_shared<Outcome>();
    GAF::UrlToDownload* const second = MakeRequest(stalledUrl, sameServer);
    second->SetTimeOut(30);
    downloader->AddDownload(second, second->GetPriority());

    server.Route("/other", LoopbackHttpServer::Body("other"));
    const auto other = Download(server.Url("/other"));
    ASSERT_TRUE(other->WaitDone());
    EXPECT_EQ(other->content, "other");
    // Done while the stalled downloads still wait, well inside their time-out:
    // the stalled server's own downloads wait their turn, one at a time.
    EXPECT_EQ(stalled->successes + stalled->failures, 0);
    // Both counts must still be zero: a failure here would mean that the stalled download ran into
    // its 30 s, and the good one could then have finished merely by waiting for that.
    EXPECT_EQ(sameServer->successes + sameServer->failures, 0);
    // Cancelled while both are pending, so the test does not sit out their 30 s time-outs.
    downloader->CancelDownload(request);
    downloader->CancelDownload(second);
}

// With two more stalled servers than threads made at start, each of those threads is taken. The
// good download can finish in time only if the downloader makes further threads when the present
// ones are busy.
TEST_F(FileDownloaderTest, MoreStalledServersThanThreadsHoldUpNoOtherServer)
{
    // More stalled servers than the threads made at start, each with a request.
    std::vector<std::unique_ptr<Poco::Net::ServerSocket>> silent;
    std::vector<GAF::UrlToDownload*> stalled;
    std::vector<std::shared_ptr<Outcome>> stalledOutcomes;
    for (unsigned i = 0; i < GAF::FileDownloader::kInitialDownloadThreads + 2; ++i) {
        // Port 0 lets the system pick a free port. Each socket thus counts as a different server,
        // which matters because downloads from the same server would queue behind one another and
        // occupy a single thread.
        silent.push_back(std::make_unique<Poco::Net::ServerSocket>(Poco::Net::SocketAddress("127.0.0.1", 0), 1));
        stalledOutcomes.push_back(std::make_shared<Outcome>());
        GAF::UrlToDownload* const request = MakeRequest(
            "http://127.0.0.1:" + std::to_string(silent.back()->address().port()) + "/never", stalledOutcomes.back());
        request->SetTimeOut(60);
        downloader->AddDownload(request, request->GetPriority());
        stalled.push_back(request);
    }
    server.Route("/other", LoopbackHttpServer::Body("other"));
    const auto other = Download(server.Url("/other"));
    // Half of the 60 s the stalled requests may take: a good download that had to wait for one of
    // them to time out would miss this.
    ASSERT_TRUE(other->WaitDone(30000));
    EXPECT_EQ(other->content, "other");
    for (const auto& outcome : stalledOutcomes)
        EXPECT_EQ(outcome->successes + outcome->failures, 0);
    for (GAF::UrlToDownload* const request : stalled)
        downloader->CancelDownload(request);
}

// The limit must hold in three situations: chunks without a total, a body that ends only with the
// connection, and a length announced in advance.
TEST_F(FileDownloaderTest, BodiesLargerThanTheLimitAreRefusedWithOrWithoutALength)
{
    const auto endless = [](bool chunked) {
        return [chunked](const RecordedRequest&, Poco::Net::HTTPServerResponse& response) {
            if (chunked)
                response.setChunkedTransferEncoding(true);
            // Without chunks or a length, the close of the connection is what marks the end of the
            // body, so the connection cannot be kept for another request.
            response.setKeepAlive(false);
            std::ostream& out = response.send();
            const std::string block(256 * 1024, 'e');
            // Past the limit, then the server stops, should the client not go.
            for (std::size_t sent = 0; sent < GAF::FileDownloader::kMaxBodyBytes + 2 * block.size() && out;
                 sent += block.size()) {
                out.write(block.data(), static_cast<std::streamsize>(block.size()));
                out.flush();
            }
        };
    };
    server.Route("/endless-chunked", endless(true));
    server.Route("/endless", endless(false));
    server.Route("/huge", [](const RecordedRequest&, Poco::Net::HTTPServerResponse& response) {
        // One byte over the limit is announced and a single byte sent. The error looked for below
        // is the one about the size, so the announced length has to be judged before the short
        // body can fail as truncated.
        response.setContentLength64(GAF::FileDownloader::kMaxBodyBytes + 1);
        response.setKeepAlive(false);
        response.send() << "x";
    });
    for (const std::string path : {"/endless-chunked", "/endless", "/huge"}) {
        SCOPED_TRACE(path);
        TST::LogCapture capture;
        const auto outcome = Download(server.Url(path));
        // A longer wait than usual, since the two endless bodies are read up to the limit before
        // they are refused.
        ASSERT_TRUE(outcome->WaitDone(60000));
        EXPECT_EQ(outcome->successes, 0);
        EXPECT_EQ(outcome->failures, 1);
        // The text about the size follows the prefix and the address in the line, so it is
        // searched for anywhere in the message.
        bool named = false;
        for (const TST::LogEntry& entry : capture.Entries())
            named |= entry.level == "ERROR" &&
                     entry.message.find("Body larger than " + std::to_string(GAF::FileDownloader::kMaxBodyBytes) +
                                        " bytes") != std::string::npos;
        EXPECT_TRUE(named) << capture.Dump();
    }
}

// Each answer breaks HTTP in its own way, and each must give one failure, no success and a logged
// reason. A partial body must not be delivered as if it were whole.
TEST_F(FileDownloaderTest, BrokenAnswersAreFailuresNeverCrashes)
{
    struct Row
    {
        const char* what;
        std::string answer;
    };
    // Raw bytes, since a proper HTTP server would not send these. The chunk size "10" is
    // hexadecimal, so 16 bytes are promised and 3 come. A length of -1 is a case apart from -5, as
    // Poco uses -1 for an unknown length and could take the ten bytes as a body that ends with the
    // connection.
    const Row rows[] = {
        {"body longer than its length", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\n0123456789abcdef"},
        {"truncated body", "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n0123456789"},
        {"connection dropped before any answer", ""},
        {"headers cut", "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n"},
        {"garbage", "\x01\x02 not http at all\r\n\r\n"},
        {"truncated chunks", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n10\r\nabc"},
        {"bad chunk size", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\nabc\r\n0\r\n\r\n"},
        {"negative length", "HTTP/1.1 200 OK\r\nContent-Length: -5\r\n\r\n0123456789"},
        {"length -1", "HTTP/1.1 200 OK\r\nContent-Length: -1\r\n\r\n0123456789"},
        {"length that is no number", "HTTP/1.1 200 OK\r\nContent-Length: 1x\r\n\r\n0123456789"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        TST::LogCapture capture;
        // A new server, and so a new address, for each row; the log line checked below names that
        // address.
        GAFTest::RawHttpServer raw(row.answer);
        const auto outcome = Download(raw.Url("/x"));
        ASSERT_TRUE(outcome->WaitDone());
        EXPECT_EQ(outcome->successes, 0);
        EXPECT_EQ(outcome->failures, 1);
        // With its reason.
        EXPECT_TRUE(HasLineStartingWith(capture, "Exception trying to download " + raw.Url("/x") + ": ", "ERROR"));
    }
    // The thread goes on with the next request.
    server.Route("/fine", LoopbackHttpServer::Body("fine"));
    // The ten failures above must not have cost the downloader its ability to serve: a normal
    // download still succeeds.
    const auto fine = Download(server.Url("/fine"));
    ASSERT_TRUE(fine->WaitDone());
    EXPECT_EQ(fine->content, "fine");
}

TEST_F(FileDownloaderTest, UnreachableOrUnsupportedUrlsFailWithTheExceptionLine)
{
    std::string closedPort;
    {
        // The server lives just long enough to be given a port. Once it is destroyed nothing
        // listens there, so connecting is refused.
        LoopbackHttpServer gone;
        closedPort = gone.Url("/x");
    }
    // The failures come at different stages: connecting, choosing a protocol for the scheme, and
    // parsing an address without a host. They are to be reported alike.
    for (const std::string& url : {closedPort, std::string("ftp://127.0.0.1/file"), std::string("http://")}) {
        SCOPED_TRACE(url);
        TST::LogCapture capture;
        const auto outcome = Download(url);
        ASSERT_TRUE(outcome->WaitDone());
        EXPECT_EQ(outcome->failures, 1);
        EXPECT_TRUE(HasLineStartingWith(capture, "Exception trying to download " + url + ": ", "ERROR"));
    }
}

// A request with an owner is fetched by a download thread, but its callbacks wait until that owner
// calls ProcessFinishedDownloads, and they run on the thread that makes the call.
TEST_F(FileDownloaderTest, OwnersCollectTheirDownloadsOnTheirOwnThread)
{
    server.Route("/owned", LoopbackHttpServer::Body("mine"));
    TestOwner owner, other;
    auto outcome = std::make_shared<Outcome>();
    std::thread::id firedOn;
    // The last argument turns off delivery on the downloader's thread; otherwise the callbacks
    // would fire there without waiting for the owner.
    GAF::UrlToDownload* const request = MakeRequest(server.Url("/owned"), outcome, false);
    request->done.connect([&firedOn](GAF::UrlToDownload*) { firedOn = std::this_thread::get_id(); });
    request->SetOwner(&owner);
    downloader->AddDownload(request, request->GetPriority());
    // A request after it, delivered on the downloader thread, tells when the first is finished.
    ASSERT_TRUE(Download(server.Url("/owned"))->WaitDone());
    // Finished but not delivered. Both downloads are from the same server and run in turn, so the
    // end of the second proves the end of the first.
    EXPECT_EQ(outcome->Dones(), 0);
    // Another owner's call must neither deliver nor use up a result that is not its own.
    other.ProcessFinishedDownloads();
    EXPECT_EQ(outcome->Dones(), 0);
    owner.ProcessFinishedDownloads();
    EXPECT_EQ(outcome->Dones(), 1);
    EXPECT_EQ(outcome->content, "mine");
    EXPECT_EQ(firedOn, std::this_thread::get_id());
}

// One request is fetched and waits for its owner, the other is still in the queue behind the
// blocker. Destroying the owner must drop both, give back their references and fire no callback.
TEST_F(FileDownloaderTest, CancellingAnOwnerDropsQueuedAndUndeliveredDownloads)
{
    Gate gate;
    RouteBlocker(gate);
    server.Route("/one", LoopbackHttpServer::Body("1"));
    std::atomic<int> deleted{0};
    auto finishedOutcome = std::make_shared<Outcome>();
    auto queuedOutcome = std::make_shared<Outcome>();
    {
        TestOwner owner;
        GAF::UrlToDownload* const finishedRequest = new TracedRequest(server.Url("/one"), deleted);
        finishedRequest->SetDeliverOnDownloaderThread(false);
        finishedRequest->SetOwner(&owner);
        finishedRequest->done.connect([finishedOutcome](GAF::UrlToDownload*) { ++finishedOutcome->dones; });
        downloader->AddDownload(finishedRequest, finishedRequest->GetPriority());
        // This download from the same server ends after the owned one, so the first request is
        // known to be finished and waiting before the blocker is sent.
        ASSERT_TRUE(Download(server.Url("/one"))->WaitDone());

        const auto blocker = Download(server.Url("/blocker"));
        ASSERT_TRUE(GAFTest::WaitUntil([&] { return server.CountFor("/blocker") == 1; }));
        GAF::UrlToDownload* const queuedRequest = new TracedRequest(server.Url("/one"), deleted);
        queuedRequest->SetDeliverOnDownloaderThread(false);
        queuedRequest->SetOwner(&owner);
        queuedRequest->done.connect([queuedOutcome](GAF::UrlToDownload*) { ++queuedOutcome->dones; });
        downloader->AddDownload(queuedRequest, queuedRequest->GetPriority());
        // The owner's destruction cancels both.
    }
    // Checked while the gate is still shut: both references are given back as the owner is
    // destroyed, not later when the queue moves on.
    EXPECT_EQ(deleted, 2);
    gate.Open();
    ASSERT_TRUE(Download(server.Url("/one"))->WaitDone());
    // A new owner, possibly at the same address, receives nothing.
    TestOwner later;
    later.ProcessFinishedDownloads();
    EXPECT_EQ(finishedOutcome->dones, 0);
    EXPECT_EQ(queuedOutcome->dones, 0);
    // Three requests: the finished one, the one that showed it was finished, and the one after the
    // gate opened. The queued request was cancelled before it went out; had it been sent, there
    // would be four.
    EXPECT_EQ(server.CountFor("/one"), 3u);
}

// The cancel comes while the body is half received. The thread may go on reading, but neither
// success nor done may fire afterwards, and the downloader must give back its reference.
TEST_F(FileDownloaderTest, CancellingTheCurrentRequestAfterItsAnswerSuppressesItsCallbacks)
{
    Gate gate;
    server.Route("/stream", [this, &gate](const RecordedRequest&, Poco::Net::HTTPServerResponse& response) {
        response.setChunkedTransferEncoding(true);
        std::ostream& out = response.send();
        out << "first part";
        // Without the flush the headers and first part could stay in the buffer, and the
        // downloader would not report an answer while the gate is shut.
        out.flush();
        gate.WaitOpen(server);
        out << " and the rest";
    });
    GAF::FileDownloaderWatcherComponent watcher;
    downloader->SetWatcher(&watcher);
    bool answered = false;
    watcher.GetAnsweredSignal().connect([&answered](const std::string&) { answered = true; });
    auto outcome = std::make_shared<Outcome>();
    GAF::UrlToDownload* const request = MakeRequest(server.Url("/stream"), outcome);
    // The test keeps a reference of its own, so that the request can still be looked at after the
    // downloader has dropped it.
    request->AddReference();
    downloader->AddDownload(request, request->GetPriority());
    // The step must run on each turn, since the watcher passes the answer on from Compute. The
    // signal therefore fires on this thread, and a plain bool is enough.
    ASSERT_TRUE(GAFTest::WaitUntil([&] {
        watcher.Compute();
        return answered;
    }));
    downloader->CancelDownload(request);
    gate.Open();
    // Comes from the same server, so it starts after the cancelled transfer is over. From here on,
    // a callback that was going to fire would have done so.
    ASSERT_TRUE(Download(server.Url("/stream"))->WaitDone());
    EXPECT_EQ(outcome->Dones(), 0);
    EXPECT_EQ(outcome->successes, 0);
    // The one reference left is the test's own.
    EXPECT_EQ(request->GetReferenceCount(), 1);
    request->RemoveReference();
    downloader->ClearWatcher();
}

// Behind the blocker the queue is x, y, z. WaitEnd(z) must bring z to the front, sleep until it is
// finished and deliver it on this thread, leaving x and y for their owner to collect.
TEST_F(FileDownloaderTest, WaitEndMovesTheRequestToTheFrontAndDeliversItOnTheWaitingThread)
{
    Gate gate;
    RouteBlocker(gate);
    for (const char* path : {"/x", "/y", "/z"})
        server.Route(path, LoopbackHttpServer::Body(path));
    TestOwner owner;
    const auto blocker = Download(server.Url("/blocker"));
    ASSERT_TRUE(GAFTest::WaitUntil([&] { return server.CountFor("/blocker") == 1; }));
    std::vector<std::shared_ptr<Outcome>> outcomes;
    GAF::UrlToDownload* last = nullptr;
    for (const char* path : {"/x", "/y", "/z"}) {
        outcomes.push_back(std::make_shared<Outcome>());
        last = MakeRequest(server.Url(path), outcomes.back(), false);
        last->SetOwner(&owner);
        downloader->AddDownload(last, last->GetPriority());
    }
    // Delivery may drop the downloader's last reference, yet the request is used again below for
    // the second WaitEnd.
    last->AddReference();
    // WaitEnd blocks this thread, so another has to open the gate. The 200 ms give WaitEnd time to
    // move /z first; with the gate opened at once, /x could be taken before it.
    std::thread opener([&gate] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        gate.Open();
    });
    downloader->WaitEnd(last);
    // Joined before any assertion that can leave the test, because destroying a thread that was
    // not joined ends the program.
    opener.join();
    EXPECT_EQ(outcomes[2]->Dones(), 1);
    EXPECT_EQ(outcomes[2]->content, "/z");
    // Finished downloads are not all delivered by WaitEnd: /x belongs to the same owner and still
    // has to wait for ProcessFinishedDownloads.
    EXPECT_EQ(outcomes[0]->Dones(), 0);
    // Already ended: returns at once.
    downloader->WaitEnd(last);
    last->RemoveReference();
    // This second /x goes to the end of the queue, so when it is done the owned /x and /y are
    // finished too and can be collected below.
    ASSERT_TRUE(Download(server.Url("/x"))->WaitDone());
    const std::vector<std::string> paths = ServedPaths();
    ASSERT_GE(paths.size(), 3u);
    EXPECT_EQ(paths[1], "/z");
    owner.ProcessFinishedDownloads();
    EXPECT_EQ(outcomes[0]->Dones(), 1);
    EXPECT_EQ(outcomes[1]->Dones(), 1);
}

TEST_F(FileDownloaderTest, DownloadDelayPausesForAShareOfTheTransferTime)
{
    // The first of two downloads takes 1.5 s, the second none: the pause
    // after the first is its share of 1.5 s. A loaded machine only lengthens
    // a pause, and the margins around a pause of none are a second wide.
    std::mutex timesMutex;
    std::vector<std::chrono::steady_clock::time_point> arrivals, departures;
    server.Route("/timed", [&](const RecordedRequest&, Poco::Net::HTTPServerResponse& response) {
        bool first = false;
        {
            std::lock_guard<std::mutex> lock(timesMutex);
            arrivals.push_back(std::chrono::steady_clock::now());
            // The order of arrival decides which request is slow, as both ask for the same path.
            // The lock ends before the sleep, so it is not held for 1.5 s.
            first = arrivals.size() == 1;
        }
        if (first)
            server.Sleep(1500);
        response.sendBuffer("t", 1);
        std::lock_guard<std::mutex> lock(timesMutex);
        departures.push_back(std::chrono::steady_clock::now());
    });
    // Gives the time between the end of the first answer and the arrival of the second request.
    // The delay is a percentage of the transfer time: with 50 and a first transfer of 1.5 s the
    // pause is about 750 ms, and with 0 there is none.
    const auto gapMs = [&](uint32_t delay) {
        {
            std::lock_guard<std::mutex> lock(timesMutex);
            // Emptied for each measurement, since the handler takes the first entry as the sign to
            // be slow and the indexes 0 and 1 below count from here.
            arrivals.clear();
            departures.clear();
        }
        downloader->SetDownloadDelay(delay);
        Download(server.Url("/timed"));
        EXPECT_TRUE(Download(server.Url("/timed"))->WaitDone());
        std::lock_guard<std::mutex> lock(timesMutex);
        return std::chrono::duration<double, std::milli>(arrivals.at(1) - departures.at(0)).count();
    };
    // Half of at least 1.5 s.
    EXPECT_GE(gapMs(50), 700.0);
    EXPECT_LT(gapMs(0), 750.0) << "no delay set, yet a pause after the download";
}

TEST_F(FileDownloaderTest, DetectedProxyCarriesTheRequestsUnlessIgnored)
{
    LoopbackHttpServer proxy;
    proxy.Route("/", LoopbackHttpServer::Body("via proxy"));
    server.Route("/direct", LoopbackHttpServer::Body("direct"));
    const TST::ScopedEnv lower("http_proxy", ("http://127.0.0.1:" + std::to_string(proxy.Port())).c_str());
    const TST::ScopedEnv upper("HTTP_PROXY", nullptr);
    // The proxy is read from the environment when the downloader is made, and SetUp made one
    // before the variables were set. It has to be released and made anew for the detection to see
    // them.
    GAFTest::ReleaseDownloader();
    downloader = &GAF::FileDownloader::Get();
    downloader->SetDownloadDelay(0);
    EXPECT_EQ(downloader->GetProxyHost(), "127.0.0.1");
    EXPECT_EQ(downloader->GetProxyPort(), proxy.Port());

    const auto proxied = Download(server.Url("/direct"));
    ASSERT_TRUE(proxied->WaitDone());
    ASSERT_EQ(proxy.Requests().size(), 1u);
    // A request through a proxy names the full address in its first line, not just the path, and
    // the real server must not have been contacted at all.
    EXPECT_EQ(proxy.Requests()[0].uri, server.Url("/direct"));
    EXPECT_EQ(server.CountFor("/direct"), 0u);

    downloader->SetIgnoreHttpProxy(true);
    const auto direct = Download(server.Url("/direct"));
    ASSERT_TRUE(direct->WaitDone());
    EXPECT_EQ(direct->content, "direct");
    // Still one request: once the proxy is ignored, the second download went straight to the
    // server, on the downloader already in use.
    EXPECT_EQ(proxy.Requests().size(), 1u);
}

TEST_F(FileDownloaderTest, WatcherHearsTheStartBeforeTheAnswer)
{
    server.Route("/watched", LoopbackHttpServer::Body("w"));
    GAF::FileDownloaderWatcherComponent watcher;
    downloader->SetWatcher(&watcher);
    std::vector<std::string> events;
    watcher.GetStartedSignal().connect([&events](const std::string& url) { events.push_back("started " + url); });
    watcher.GetAnsweredSignal().connect([&events](const std::string& url) { events.push_back("answered " + url); });
    ASSERT_TRUE(Download(server.Url("/watched"))->WaitDone());
    ASSERT_TRUE(Download(server.Url("/missing"))->WaitDone());
    watcher.Compute();
    // A single step after both downloads tells the two starts and then the two answers. The 404 is
    // there as well: an answer is any response from the server, not just a success.
    EXPECT_EQ(events, (std::vector<std::string>{"started " + server.Url("/watched"), "started " + server.Url("/missing"),
                                                "answered " + server.Url("/watched"),
                                                "answered " + server.Url("/missing")}));
    downloader->ClearWatcher();
}

TEST_F(FileDownloaderTest, CanKeepInCacheAsksWithHead)
{
    server.Route("/kept", LoopbackHttpServer::Status(200));
    server.Route("/private", LoopbackHttpServer::Status(200, {{"Pragma", "no-cache"}}));
    EXPECT_TRUE(downloader->CanKeepInCache(server.Url("/kept")));
    EXPECT_FALSE(downloader->CanKeepInCache(server.Url("/private")));
    EXPECT_FALSE(downloader->CanKeepInCache(server.Url("/gone")));
    EXPECT_EQ(server.Requests().at(0).method, "HEAD");
}

namespace {

// An HTTPS server on 127.0.0.1 with a certificate of its own for
// "localhost", made for the test and trusted by no system.
class LoopbackHttpsServer
{
public:
    // `hold`, when given, runs before each answer.
    explicit LoopbackHttpsServer(const TST::TempDir& folder, std::function<void()> hold = {})
        : certificate(folder.Join("cert.pem")), key(folder.Join("key.pem")), hold(std::move(hold))
    {
        // The command runs in a shell, so the paths are quoted and must hold no single quote. The
        // key has no passphrase, which lets the server load it without asking. The name in the
        // certificate is localhost, matching the host in Url.
        made = TST::RunCommand("openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=localhost "
                               "-addext subjectAltName=DNS:localhost -keyout '" +
                               key + "' -out '" + certificate + "' 2>/dev/null")
                   .status == 0;
        // Without a certificate no server is made and IsRunning stays false; tests assert it
        // before they use the address.
        if (!made)
            return;
        Poco::Net::Context::Ptr context = new Poco::Net::Context(Poco::Net::Context::TLS_SERVER_USE, key, certificate,
                                                                 "", Poco::Net::Context::VERIFY_NONE);
        Poco::Net::SecureServerSocket socket(Poco::Net::SocketAddress("127.0.0.1", 0), 64, context);
        port = socket.address().port();
        // The member is passed, not the parameter of the same name: the parameter has been moved
        // from and ends with the constructor, while the factory and its handlers keep a reference.
        // The HTTP server takes ownership of the factory.
        server = std::make_unique<Poco::Net::HTTPServer>(new Factory(this->hold), socket, new Poco::Net::HTTPServerParams);
        server->start();
    }
    // Connections still open are aborted instead of waited for. The server may be missing when the
    // certificate could not be made.
    ~LoopbackHttpsServer()
    {
        if (server)
            server->stopAll(true);
    }

    bool IsRunning() const { return made && server; }
    const std::string& Certificate() const { return certificate; }
    uint16_t Port() const { return port; }
    std::string Url(const std::string& path) const { return "https://localhost:" + std::to_string(port) + path; }

private:
    class Handler : public Poco::Net::HTTPRequestHandler
    {
    public:
        explicit Handler(const std::function<void()>& hold) : hold(hold) {}
        void handleRequest(Poco::Net::HTTPServerRequest&, Poco::Net::HTTPServerResponse& response) override
        {
            // Tests that need no pause pass nothing, and calling an empty std::function would
            // throw.
            if (hold)
                hold();
            response.sendBuffer("over tls", 8);
        }

    private:
        const std::function<void()>& hold;
    };
    class Factory : public Poco::Net::HTTPRequestHandlerFactory
    {
    public:
        explicit Factory(const std::function<void()>& hold) : hold(hold) {}
        Poco::Net::HTTPRequestHandler* createRequestHandler(const Poco::Net::HTTPServerRequest&) override
        {
            return new Handler(hold);
        }

    private:
        const std::function<void()>& hold;
    };

    std::string certificate;
    std::string key;
    // Declared before the server and so destroyed after it: handlers refer to this function for as
    // long as they run.
    std::function<void()> hold;
    bool made = false;
    uint16_t port = 0;
    std::unique_ptr<Poco::Net::HTTPServer> server;
};

// The same server and address are tried twice, with just the trusted authorities changed. The
// second try must fail, so the trust of the first may not carry over to it.
TEST_F(FileDownloaderTest, HttpsIsFetchedWithTheCertificateVerified)
{
    TST::TempDir folder;
    LoopbackHttpsServer secure(folder);
    ASSERT_TRUE(secure.IsRunning());
    {
        // Trusted as an authority: fetched.
        const TST::ScopedEnv trusted("SSL_CERT_FILE", secure.Certificate().c_str());
        const auto outcome = Download(secure.Url("/page"));
        ASSERT_TRUE(outcome->WaitDone());
        EXPECT_EQ(outcome->successes, 1);
        EXPECT_EQ(outcome->content, "over tls");
    }
    {
        // Only the system's authorities, which never signed it: a failure with its reason.
        const TST::ScopedEnv system("SSL_CERT_FILE", folder.Join("none.pem").c_str());
        TST::LogCapture capture;
        const auto outcome = Download(secure.Url("/page"));
        ASSERT_TRUE(outcome->WaitDone());
        EXPECT_EQ(outcome->successes, 0);
        EXPECT_EQ(outcome->failures, 1);
        // The reason must speak of the certificate, so that a refused connection or a time-out
        // does not pass for a failed verification. The first letter is left out to match either
        // case.
        bool reason = false;
        for (const TST::LogEntry& entry : capture.Entries())
            reason |= entry.level == "ERROR" &&
                      entry.message.rfind("Exception trying to download " + secure.Url("/page") + ": ", 0) == 0 &&
                      entry.message.find("ertificate") != std::string::npos;
        EXPECT_TRUE(reason) << capture.Dump();
    }
}

// A program the client starts while a download is on the wire (a browser, a
// bug report sender) must not inherit the download's connection.
TEST_F(FileDownloaderTest, ADownloadsConnectionIsNotInheritedByStartedPrograms)
{
    // These two are declared before the HTTPS server, which is destroyed first, so its handlers do
    // not outlive what the hold refers to.
    std::atomic<int> held{0};
    std::atomic<bool> release{false};
    const auto hold = [&] {
        ++held;
        // Until released: a ceiling only, should the test fail before it lets go.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!release && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    };
    server.Route("/held", [&](const RecordedRequest&, Poco::Net::HTTPServerResponse& response) {
        hold();
        response.sendBuffer("held", 4);
    });
    TST::TempDir folder;
    LoopbackHttpsServer secure(folder, hold);
    ASSERT_TRUE(secure.IsRunning());
    // Both rows run under this setting; the plain one does not depend on it.
    const TST::ScopedEnv trusted("SSL_CERT_FILE", secure.Certificate().c_str());

    const struct
    {
        std::string url;
        uint16_t port;
    } rows[] = {{server.Url("/held"), server.Port()}, {secure.Url("/held"), secure.Port()}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.url);
        // Reset before the download is queued. With release still true from the first row, the
        // second handler would let go at once and the connection could be gone before it is
        // examined.
        held = 0;
        release = false;
        const auto outcome = Download(row.url);
        // When the handler has been entered, the request has arrived and its answer is held back,
        // so the connection is certainly open while the sockets are examined. After the answer an
        // empty list could just mean that it was closed.
        ASSERT_TRUE(GAFTest::WaitUntil([&] { return held == 1; }));
        EXPECT_TRUE(TST::InheritableSocketsConnectedTo(row.port).empty());
        release = true;
        ASSERT_TRUE(outcome->WaitDone());
        // The transfer must still succeed, which shows that the connection examined above was a
        // working one, over TLS as well as plain.
        EXPECT_EQ(outcome->successes, 1);
    }
}

} // namespace
