// The bounds of the downloader against servers that never end: a deadline, a
// minimum rate, and a memory budget across all downloads.
#include "library/dev/src/gaf/FileDownloader.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <Poco/Net/HTTPServerResponse.h>
#include <Poco/Net/ServerSocket.h>

#include "library/dev/src/gaf/DownloadOwner.h"
#include "library/dev/src/gaf/tests/support/DownloadTestSupport.h"
#include "library/dev/src/gaf/tests/support/LoopbackHttpServer.h"
#include "library/dev/src/testsupport/LogCapture.h"

namespace {

using GAFTest::LoopbackHttpServer;
using GAFTest::MakeRequest;
using GAFTest::Outcome;
using Clock = std::chrono::steady_clock;

// The ERROR line of a failed download of url; empty when there is none.
std::string FailureLine(const TST::LogCapture& capture, const std::string& url)
{
    const std::string start = "Exception trying to download " + url + ": ";
    for (const TST::LogEntry& entry : capture.Entries())
        if (entry.level == "ERROR" && entry.message.compare(0, start.size(), start) == 0)
            return entry.message;
    return std::string();
}

std::size_t ResidentBytes()
{
    std::ifstream statm("/proc/self/statm");
    std::size_t size = 0, resident = 0;
    statm >> size >> resident;
    return resident * static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
}

// The largest resident size seen while it lives.
class PeakMemory
{
public:
    PeakMemory() : base(ResidentBytes()), peak(base)
    {
        sampler = std::thread([this] {
            while (!done) {
                peak = std::max<std::size_t>(peak, ResidentBytes());
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        });
    }
    ~PeakMemory() { Stop(); }
    std::size_t Growth()
    {
        Stop();
        return peak > base ? peak - base : 0;
    }

private:
    void Stop()
    {
        done = true;
        if (sampler.joinable())
            sampler.join();
    }

    const std::size_t base;
    std::atomic<std::size_t> peak;
    std::atomic<bool> done{false};
    std::thread sampler;
};

class TestOwner : public GAF::DownloadOwner
{
};

class FileDownloaderLimitsTest : public ::testing::Test
{
protected:
    void SetUp() override { downloader = &GAFTest::FreshDownloader(); }
    void TearDown() override { GAFTest::ReleaseDownloader(); }

    std::shared_ptr<Outcome> Download(const std::string& url, uint32_t timeOut = 60)
    {
        auto outcome = std::make_shared<Outcome>();
        GAF::UrlToDownload* const request = MakeRequest(url, outcome);
        request->SetTimeOut(timeOut);
        downloader->AddDownload(request, request->GetPriority());
        return outcome;
    }

    static std::string Peer(uint16_t port) { return "127.0.0.1:" + std::to_string(port); }

    GAF::FileDownloader* downloader = nullptr;
};

// Endless bodies of 256 KiB blocks, past the largest body accepted.
LoopbackHttpServer::Handler EndlessBody()
{
    return [](const GAFTest::RecordedRequest&, Poco::Net::HTTPServerResponse& response) {
        response.setKeepAlive(false);
        std::ostream& out = response.send();
        const std::string block(256 * 1024, 'e');
        for (std::size_t sent = 0; sent < GAF::FileDownloader::kMaxBodyBytes + 2 * block.size() && out;
             sent += block.size()) {
            out.write(block.data(), static_cast<std::streamsize>(block.size()));
            out.flush();
        }
    };
}

} // namespace

// One byte every 50 ms, in the body or in the headers, outlasts any per-read
// time-out; the deadline or the minimum rate ends it, with the host named.
TEST_F(FileDownloaderLimitsTest, ATricklingServerIsStoppedByTheDeadlineOrTheMinimumRate)
{
    using Trickle = GAFTest::TrickleHttpServer;
    struct Row
    {
        const char* name;
        Trickle::Mode mode;
        std::chrono::milliseconds deadline;
        uint32_t rate;
        std::string reason;
    };
    const Row rows[] = {
        {"deadline, body", Trickle::kBody, std::chrono::milliseconds(1500), 0, " stopped at its deadline of 1.5 s"},
        {"deadline, headers", Trickle::kHeaders, std::chrono::milliseconds(1500), 0,
         " stopped at its deadline of 1.5 s"},
        // Cut at the deadline, the body would look whole.
        {"deadline, unframed body", Trickle::kUnframedBody, std::chrono::milliseconds(1500), 0,
         " stopped at its deadline of 1.5 s"},
        {"rate, body", Trickle::kBody, std::chrono::milliseconds(0), 200,
         " stopped: @ bytes in the last 1 s, below the minimum rate of 200 bytes/s"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Trickle trickle(50, row.mode);
        downloader->SetDeadline(row.deadline);
        downloader->SetMinimumRate(row.rate, std::chrono::seconds(1));
        TST::LogCapture capture;
        const auto start = Clock::now();
        const auto outcome = Download(trickle.Url("/never-ends"));
        ASSERT_TRUE(outcome->WaitDone(30000)) << "still downloading after 30 s";
        const auto lasted = Clock::now() - start;
        EXPECT_LT(lasted, std::chrono::seconds(15));
        EXPECT_EQ(outcome->failures, 1);
        EXPECT_GE(lasted, row.deadline);
        const std::string line = FailureLine(capture, trickle.Url("/never-ends"));
        std::string reason = row.reason;
        const std::size_t count = reason.find('@');
        if (count != std::string::npos) {
            // About 20 bytes a second arrive; the count is whatever came in the window.
            const std::size_t begin = line.find(" stopped: ");
            ASSERT_NE(begin, std::string::npos) << capture.Dump();
            const std::size_t digits = line.find(' ', begin + 10);
            reason.replace(count, 1, line.substr(begin + 10, digits - begin - 10));
        }
        EXPECT_NE(line.find(": download from " + Peer(trickle.Port()) + reason + " in "), std::string::npos)
            << capture.Dump();
    }
}

// More stalled hosts than download threads: each frees its thread at the
// deadline, so a good host's download waits no longer than that.
TEST_F(FileDownloaderLimitsTest, StalledHostsFreeTheirThreadsAtTheDeadline)
{
    downloader->SetDeadline(std::chrono::seconds(2));
    std::vector<std::unique_ptr<Poco::Net::ServerSocket>> silent;
    std::vector<std::shared_ptr<Outcome>> stalled;
    TST::LogCapture capture;
    for (unsigned i = 0; i < GAF::FileDownloader::kMaxDownloadThreads + 4; ++i) {
        // Connections are taken into the backlog and never answered.
        silent.push_back(std::make_unique<Poco::Net::ServerSocket>(Poco::Net::SocketAddress("127.0.0.1", 0), 4));
        stalled.push_back(Download("http://127.0.0.1:" + std::to_string(silent.back()->address().port()) + "/x"));
    }
    LoopbackHttpServer good;
    good.Route("/page", LoopbackHttpServer::Body("good"));
    const auto start = Clock::now();
    const auto outcome = Download(good.Url("/page"));
    // The requests' own time-out is 60 s: without the deadline, this waits for it.
    ASSERT_TRUE(outcome->WaitDone(30000));
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(30));
    EXPECT_EQ(outcome->content, "good");
    for (std::size_t i = 0; i < stalled.size(); ++i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(stalled[i]->WaitDone(30000));
        EXPECT_EQ(stalled[i]->failures, 1);
        const std::string url = "http://127.0.0.1:" + std::to_string(silent[i]->address().port()) + "/x";
        EXPECT_NE(FailureLine(capture, url).find("download from " + Peer(silent[i]->address().port()) +
                                                 " stopped at its deadline of 2 s"),
                  std::string::npos);
    }
}

// Twelve hosts sending endless bodies at once: without a budget each would
// hold up to the largest body (64 MiB) before it is refused.
TEST_F(FileDownloaderLimitsTest, EndlessBodiesFromManyHostsStayWithinTheMemoryBudget)
{
    const std::size_t budget = 16u << 20;
    downloader->SetMemoryBudget(budget);
    std::vector<std::unique_ptr<LoopbackHttpServer>> hosts;
    for (int i = 0; i < 12; ++i) {
        hosts.push_back(std::make_unique<LoopbackHttpServer>());
        hosts.back()->Route("/endless", EndlessBody());
    }
    TST::LogCapture capture;
    std::vector<std::shared_ptr<Outcome>> outcomes;
    PeakMemory memory;
    for (const auto& host : hosts)
        outcomes.push_back(Download(host->Url("/endless")));
    for (const auto& outcome : outcomes) {
        ASSERT_TRUE(outcome->WaitDone(60000));
        EXPECT_EQ(outcome->failures, 1);
    }
    const std::size_t growth = memory.Growth();
    // The servers' threads take some; the collector's heap keeps the buffers
    // that the growing bodies left behind for a while.
    // The address sanitizer holds freed blocks in its quarantine (256 MB)
    // before their memory is used again.
    std::size_t slack = 48u << 20;
#if defined(__SANITIZE_ADDRESS__)
    slack += std::size_t(256) << 20;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    slack += std::size_t(256) << 20;
#endif
#endif
    EXPECT_LT(growth, 4 * budget + slack) << "12 bodies of 64 MiB would take about 800 MB";
    int overBudget = 0;
    for (const auto& host : hosts)
        overBudget += FailureLine(capture, host->Url("/endless"))
                          .find("Download memory budget of " + std::to_string(budget) + " bytes used up") !=
                      std::string::npos;
    EXPECT_GE(overBudget, 1) << capture.Dump();
    EXPECT_EQ(downloader->GetHeldBytes(), 0u) << "every refused body gives its memory back";
}

// A result that waits for its owner is still held by the downloader: it
// counts until the owner collects it.
TEST_F(FileDownloaderLimitsTest, AResultWaitingForItsOwnerCountsUntilDelivered)
{
    downloader->SetMemoryBudget(1u << 20);
    LoopbackHttpServer host;
    const std::string body(600000, 'b');
    host.Route("/body", LoopbackHttpServer::Body(body));
    TestOwner owner;
    auto waiting = std::make_shared<Outcome>();
    GAF::UrlToDownload* const request = MakeRequest(host.Url("/body"), waiting, false);
    request->SetOwner(&owner);
    downloader->AddDownload(request, request->GetPriority());
    ASSERT_TRUE(GAFTest::WaitUntil([&] { return downloader->GetHeldBytes() == body.size(); }));

    TST::LogCapture capture;
    const auto refused = Download(host.Url("/body"));
    ASSERT_TRUE(refused->WaitDone());
    EXPECT_EQ(refused->failures, 1);
    EXPECT_NE(FailureLine(capture, host.Url("/body")).find("Download memory budget of 1048576 bytes used up"),
              std::string::npos)
        << capture.Dump();

    owner.ProcessFinishedDownloads();
    EXPECT_EQ(waiting->content, body);
    EXPECT_EQ(downloader->GetHeldBytes(), 0u);
    const auto next = Download(host.Url("/body"));
    ASSERT_TRUE(next->WaitDone());
    EXPECT_EQ(next->content, body);
}
