// HTTPS downloads against a loopback server whose certificates come from an
// authority made for the test: the name is checked inside the handshake, also
// when signals interrupt the download thread's reads and writes.
#include "library/dev/src/gaf/FileDownloader.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "library/dev/src/gaf/tests/support/DownloadTestSupport.h"
#include "library/dev/src/gaf/tests/support/TlsTestSupport.h"
#include "library/dev/src/testsupport/TempDir.h"

namespace {

using GAFTest::MakeRequest;
using GAFTest::Outcome;
using GAFTest::SlowHandshakeServer;
using GAFTest::TestAuthority;
using GAFTest::ThreadSignaller;

// Each test gets its own downloader from SetUp and hands it back in TearDown. Fetch sends one
// request through it and blocks until the outcome is reported, so requests run one after another.
class FileDownloaderTlsTest : public ::testing::Test
{
protected:
    void SetUp() override { downloader = &GAFTest::FreshDownloader(); }
    void TearDown() override { GAFTest::ReleaseDownloader(); }

    std::shared_ptr<Outcome> Fetch(const std::string& url)
    {
        auto outcome = std::make_shared<Outcome>();
        GAF::UrlToDownload* const request = MakeRequest(url, outcome);
        request->SetTimeOut(30);
        downloader->AddDownload(request, request->GetPriority());
        // A wait that runs out is recorded as a failure with its url, and the caller still gets
        // the outcome to inspect.
        EXPECT_TRUE(outcome->WaitDone(60000)) << url;
        return outcome;
    }

    GAF::FileDownloader* downloader = nullptr;
};

TEST_F(FileDownloaderTlsTest, AWrongNameIsRefusedEveryTimeEvenWhenSignalsInterruptTheHandshake)
{
    TST::TempDir folder;
    TestAuthority authority(folder);
    ASSERT_TRUE(authority.IsMade());
    // The authority has to be trusted here too: otherwise a refusal could come from the unknown
    // issuer and would say nothing about the name.
    const TST::ScopedEnv trusted("SSL_CERT_FILE", authority.Path("ca.pem").c_str());
    ThreadSignaller signaller("GAF::FileDown");
    SlowHandshakeServer wrong(authority.Path("wrong.key"), authority.Path("wrong.pem"), signaller);
    const std::string port = std::to_string(wrong.Port());
    int refused = 0;
    // Even rounds use the address and odd ones the host name, 25 of each.
    for (int i = 0; i < 50; ++i) {
        // Loopback is checked like any host, by name and by address.
        const std::string url = (i % 2 ? "https://localhost:" : "https://127.0.0.1:") + port + "/page";
        const auto outcome = Fetch(url);
        EXPECT_EQ(outcome->successes, 0) << url;
        // A request that reported nothing, or reported twice, is not counted, so the total of 50
        // also checks for one report per request.
        if (outcome->failures == 1 && outcome->successes == 0)
            ++refused;
    }
    EXPECT_EQ(refused, 50);
    // More than five signals per handshake on average, which shows that the interruptions took
    // place.
    EXPECT_GT(signaller.Sent(), 250);
}

TEST_F(FileDownloaderTlsTest, TheRightNameIsAcceptedEvenWhenSignalsInterruptTheHandshake)
{
    TST::TempDir folder;
    TestAuthority authority(folder);
    ASSERT_TRUE(authority.IsMade());
    const TST::ScopedEnv trusted("SSL_CERT_FILE", authority.Path("ca.pem").c_str());
    ThreadSignaller signaller("GAF::FileDown");
    SlowHandshakeServer right(authority.Path("right.key"), authority.Path("right.pem"), signaller);
    const std::string port = std::to_string(right.Port());
    for (int i = 0; i < 20; ++i) {
        const std::string url = (i % 2 ? "https://localhost:" : "https://127.0.0.1:") + port + "/page";
        const auto outcome = Fetch(url);
        EXPECT_EQ(outcome->successes, 1) << url;
        EXPECT_EQ(outcome->content, "ok") << url;
    }
    // One handshake for each of the 20 fetches: a reused connection or a repeated handshake would
    // change the count.
    EXPECT_EQ(right.Handshakes(), 20);
}

} // namespace
