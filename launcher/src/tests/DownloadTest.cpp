#include "launcher/src/Download.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "launcher/src/tests/support/LauncherFixture.h"
#include "library/dev/src/gaf/tests/support/TlsTestSupport.h"

namespace {

using Launcher::DownloadFile;
using Launcher::GetLastDownloadError;

// Accepts everything; answers a fixed size check at the end.
class CountingMonitor : public Launcher::IDownloadMonitor
{
public:
    explicit CountingMonitor(int64_t accepted = -1) : accepted(accepted) {}
    bool OnDownloadProgress(int64_t received, int64_t total) override
    {
        lastReceived = received;
        lastTotal = total;
        ++progressCalls;
        return received <= abortAfter;
    }
    bool OnDownloadComplete(int64_t size) override
    {
        completedSize = size;
        return accepted < 0 || size == accepted;
    }

    int64_t accepted;
    int64_t abortAfter = INT64_MAX;
    int64_t lastReceived = -2;
    int64_t lastTotal = -2;
    int64_t completedSize = -1;
    int progressCalls = 0;
};

class DownloadTest : public testing::Test
{
protected:
    std::string Destination(const std::string& name) const { return dir.Join(name); }
    bool Exists(const std::string& name) const { return std::filesystem::exists(dir.Join(name)); }

    LauncherTest::UserEnvironment user;
    LauncherTest::FixtureServer server;
    TST::TempDir dir;
    LauncherTest::LogRecorder log;
};

TEST_F(DownloadTest, AFileArrivesWholeThroughRedirects)
{
    const std::string body(300000, 'b');
    server.Serve("/files/patch.zip", body);
    server.Redirect("/old/patch.zip", "/moved/patch.zip");
    server.Redirect("/moved/patch.zip", server.Url("/files/patch.zip"));

    CountingMonitor monitor(300000);
    ASSERT_TRUE(DownloadFile(server.Url("/old/patch.zip"), Destination("patch.zip"), &monitor));
    EXPECT_EQ(GetLastDownloadError(), Launcher::kDownloadOk);
    EXPECT_EQ(dir.ReadFile("patch.zip"), body);
    EXPECT_FALSE(Exists("patch.zip.part"));
    EXPECT_EQ(monitor.lastReceived, 300000);
    EXPECT_EQ(monitor.lastTotal, 300000);
    EXPECT_EQ(monitor.completedSize, 300000);
    EXPECT_GT(monitor.progressCalls, 2);
    EXPECT_EQ(log.Find("Downloading "), "Downloading " + server.Url("/old/patch.zip") + " to \"" +
                                            Destination("patch.zip") + "\"\n");
    EXPECT_TRUE(log.Has("Download finished (size:300000)"));

    // Without a monitor: one attempt, no progress.
    server.Serve("/Launcher.xml", "<launcher/>");
    ASSERT_TRUE(DownloadFile(server.Url("/Launcher.xml?cur=1&lang=en-US"), Destination("Launcher.xml")));
    EXPECT_EQ(dir.ReadFile("Launcher.xml"), "<launcher/>");
}

TEST_F(DownloadTest, FailuresGiveTheirCodesAndLeaveNoFile)
{
    server.Fail("/missing", 404);
    server.Serve("/short", "abc");
    server.ServeWrongLength("/early-close", std::string(100, 'x'), 5000);
    for (int i = 0; i < 6; ++i)
        server.Redirect("/loop" + std::to_string(i), "/loop" + std::to_string(i + 1));
    server.Serve("/loop6", "end");
    server.Redirect("/to-ftp", "ftp://127.0.0.1/file");
    struct Case
    {
        std::string url;
        uint32_t code;
    };
    const std::vector<Case> cases = {
        {server.Url("/missing"), Launcher::kDownloadBadStatus},
        {server.Url("/early-close"), Launcher::kDownloadBadLength},
        {server.Url("/loop0"), Launcher::kDownloadBadStatus}, // six redirects: one too many
        {server.Url("/to-ftp"), Launcher::kDownloadNoHost},
        {"ftp://127.0.0.1/file", Launcher::kDownloadNoHost},
        {"not an address", Launcher::kDownloadNoHost},
        {LauncherTest::DeadUrl("/x"), Launcher::kDownloadNoHost},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(DownloadFile(c.url, Destination("out"))) << c.url;
        EXPECT_EQ(GetLastDownloadError(), c.code) << c.url;
        EXPECT_FALSE(Exists("out")) << c.url;
        EXPECT_FALSE(Exists("out.part")) << c.url;
    }
    ASSERT_TRUE(DownloadFile(server.Url("/loop1"), Destination("out")));
    EXPECT_EQ(dir.ReadFile("out"), "end");

    // A refused size: tried again past the caches, then the bad-length code,
    // and the file that was there stays as it was.
    dir.WriteFile("kept", "old");
    CountingMonitor refuses(10);
    EXPECT_FALSE(DownloadFile(server.Url("/short"), Destination("kept"), &refuses));
    EXPECT_EQ(GetLastDownloadError(), Launcher::kDownloadBadLength);
    EXPECT_EQ(dir.ReadFile("kept"), "old");
    const auto requests = server.RequestsFor("/short");
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_FALSE(requests[0].HasHeader("Cache-Control"));
    EXPECT_EQ(requests[1].Header("Cache-Control"), "no-cache");
    EXPECT_TRUE(log.Has("Download failed (0x80090004)"));
}

TEST_F(DownloadTest, EveryDownloadHasASizeLimitWithOrWithoutALength)
{
    server.ServeEndless("/endless-chunked", true);
    server.ServeEndless("/endless", false);
    server.ServeWrongLength("/huge", "x", static_cast<std::size_t>(Launcher::kMaxFileDownloadBytes) + 1);
    for (const std::string path : {"/endless-chunked", "/endless", "/huge"}) {
        SCOPED_TRACE(path);
        EXPECT_FALSE(DownloadFile(server.Url(path), Destination("out")));
        EXPECT_EQ(GetLastDownloadError(), Launcher::kDownloadBadLength);
        EXPECT_FALSE(Exists("out"));
        EXPECT_FALSE(Exists("out.part"));
        EXPECT_TRUE(log.Has("Download of " + server.Url(path) + " refused: ")) << path;
    }
    // A signature is small; a package may be large but not without end.
    server.Serve("/file.exe.sig", std::string(Launcher::kMaxSignatureDownloadBytes + 1, 's'));
    EXPECT_FALSE(DownloadFile(server.Url("/file.exe.sig"), Destination("sig"), nullptr,
                              Launcher::kMaxSignatureDownloadBytes));
    EXPECT_EQ(GetLastDownloadError(), Launcher::kDownloadBadLength);
    server.Serve("/small.sig", std::string(512, 's'));
    EXPECT_TRUE(DownloadFile(server.Url("/small.sig"), Destination("sig"), nullptr,
                             Launcher::kMaxSignatureDownloadBytes));
    CountingMonitor monitor;
    EXPECT_FALSE(DownloadFile(server.Url("/endless"), Destination("package"), &monitor, 1024 * 1024));
    EXPECT_EQ(GetLastDownloadError(), Launcher::kDownloadBadLength);
    EXPECT_LE(monitor.lastReceived, 1024 * 1024);
    EXPECT_FALSE(Exists("package.part"));
}

// The name is checked inside the handshake, loopback included, also when
// signals interrupt the downloading thread's reads.
TEST_F(DownloadTest, HttpsChecksTheCertificatesNameEvenWhenSignalsInterruptTheHandshake)
{
    TST::TempDir certificates;
    GAFTest::TestAuthority authority(certificates);
    ASSERT_TRUE(authority.IsMade());
    const TST::ScopedEnv trusted("SSL_CERT_FILE", authority.Path("ca.pem").c_str());
    GAFTest::ThreadSignaller signaller(static_cast<pid_t>(syscall(SYS_gettid)));
    GAFTest::SlowHandshakeServer wrong(authority.Path("wrong.key"), authority.Path("wrong.pem"), signaller);
    GAFTest::SlowHandshakeServer right(authority.Path("right.key"), authority.Path("right.pem"), signaller);
    for (int i = 0; i < 10; ++i) {
        const std::string host = i % 2 ? "https://localhost:" : "https://127.0.0.1:";
        EXPECT_FALSE(DownloadFile(host + std::to_string(wrong.Port()) + "/Launcher.xml", Destination("wrong")));
        EXPECT_NE(GetLastDownloadError(), Launcher::kDownloadOk);
        EXPECT_FALSE(Exists("wrong"));
        ASSERT_TRUE(DownloadFile(host + std::to_string(right.Port()) + "/Launcher.xml", Destination("right")));
        EXPECT_EQ(dir.ReadFile("right"), "ok");
    }
    EXPECT_EQ(right.Handshakes(), 10);
}

// A server that sends a byte every 50 ms outlasts any per-read time-out: the
// settings' deadline or minimum rate ends the download and the log names the
// host. Packages have a deadline of their own.
TEST_F(DownloadTest, ATricklingServerIsStoppedByTheSettingsBounds)
{
    struct Row
    {
        const char* settings;
        bool package;
        std::string reason;
        int attempts;
    };
    const Row rows[] = {
        {"DownloadDeadline=1\nPackageDeadline=600\nDownloadMinimumRate=0\n", false, " stopped at its deadline of 1 s",
         1},
        {"DownloadDeadline=600\nPackageDeadline=1\nDownloadMinimumRate=0\n", true, " stopped at its deadline of 1 s", 2},
        {"DownloadDeadline=0\nDownloadMinimumRate=200\nDownloadRateWindow=1\n", false,
         " bytes in the last 1 s, below the minimum rate of 200 bytes/s", 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.settings);
        user.WriteSettings(row.settings);
        GAFTest::TrickleHttpServer trickle(50);
        CountingMonitor monitor;
        const auto start = std::chrono::steady_clock::now();
        EXPECT_FALSE(DownloadFile(trickle.Url("/Launcher.xml"), Destination("slow"), row.package ? &monitor : nullptr));
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(15));
        EXPECT_EQ(GetLastDownloadError(), Launcher::kDownloadTimeout);
        EXPECT_FALSE(Exists("slow"));
        EXPECT_FALSE(Exists("slow.part"));
        int stopped = 0;
        const std::string begin = "Download of " + trickle.Url("/Launcher.xml") + " stopped: download from 127.0.0.1:" +
                                  std::to_string(trickle.Port());
        for (const std::string& line : log.Lines())
            stopped += line.compare(0, begin.size(), begin) == 0 && line.find(row.reason) != std::string::npos;
        EXPECT_EQ(stopped, row.attempts);
        EXPECT_EQ(trickle.Accepted(), row.attempts);
    }
}

// A refused certificate is told apart from an unreachable host: its own code,
// and OpenSSL's reason in the log and for the message.
TEST_F(DownloadTest, ARefusedCertificateIsNamedWithItsReason)
{
    TST::TempDir certificates;
    GAFTest::TestAuthority authority(certificates);
    ASSERT_TRUE(authority.IsMade());
    GAFTest::ThreadSignaller signaller(static_cast<pid_t>(syscall(SYS_gettid)));
    GAFTest::SlowHandshakeServer wrong(authority.Path("wrong.key"), authority.Path("wrong.pem"), signaller);
    GAFTest::SlowHandshakeServer right(authority.Path("right.key"), authority.Path("right.pem"), signaller);
    struct Row
    {
        const char* name;
        std::string trusted;
        uint16_t port;
        std::string reason;
    };
    const Row rows[] = {
        {"another host's", authority.Path("ca.pem"), wrong.Port(), "IP address mismatch (certificate of other.example)"},
        {"an unknown authority's", certificates.Join("none.pem"), right.Port(),
         "unable to get local issuer certificate (certificate of localhost)"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const TST::ScopedEnv trusted("SSL_CERT_FILE", row.trusted.c_str());
        const std::string peer = "127.0.0.1:" + std::to_string(row.port);
        EXPECT_FALSE(DownloadFile("https://" + peer + "/Launcher.xml", Destination("refused")));
        EXPECT_EQ(GetLastDownloadError(), Launcher::kDownloadBadCertificate);
        EXPECT_EQ(Launcher::GetLastDownloadFailure().host, "127.0.0.1");
        EXPECT_EQ(Launcher::GetLastDownloadFailure().reason, row.reason);
        EXPECT_TRUE(log.Has("Certificate of " + peer + " refused: " + row.reason + "\n"));
        EXPECT_FALSE(Exists("refused"));
    }
    // Any other failure forgets the reason.
    EXPECT_FALSE(DownloadFile(LauncherTest::DeadUrl("/x"), Destination("dead")));
    EXPECT_EQ(GetLastDownloadError(), Launcher::kDownloadNoHost);
    EXPECT_EQ(Launcher::GetLastDownloadFailure().reason, "");
}

TEST_F(DownloadTest, AMonitorThatAbortsEndsAtOnce)
{
    server.Serve("/big", std::string(400000, 'z'));
    CountingMonitor monitor;
    monitor.abortAfter = 100000;
    EXPECT_FALSE(DownloadFile(server.Url("/big"), Destination("big"), &monitor));
    EXPECT_EQ(GetLastDownloadError(), Launcher::kDownloadAborted);
    EXPECT_EQ(server.CountFor("/big"), 1u) << "no second attempt after an abort";
    EXPECT_FALSE(Exists("big"));
    EXPECT_FALSE(Exists("big.part"));
    EXPECT_TRUE(log.Has("Download aborted"));
}

TEST_F(DownloadTest, RequestsOnceAndKnowsLoopbackHosts)
{
    server.Fail("/event", 500);
    EXPECT_TRUE(Launcher::RequestOnce(server.Url("/event?x=1"), 1000)) << "any answer counts";
    EXPECT_EQ(server.CountFor("/event"), 1u);
    EXPECT_FALSE(Launcher::RequestOnce(LauncherTest::DeadUrl("/"), 1000));
    EXPECT_FALSE(Launcher::RequestOnce("file:///etc/passwd", 1000));

    EXPECT_TRUE(Launcher::IsLoopbackAddress("http://127.0.0.1:8080/x"));
    EXPECT_TRUE(Launcher::IsLoopbackAddress("http://localhost/x"));
    EXPECT_FALSE(Launcher::IsLoopbackAddress("http://example.org/x"));
    EXPECT_EQ(Launcher::FileNameOfUrl("http://u/a/patch_1230.exe?x=/y#z"), "patch_1230.exe");
    EXPECT_EQ(Launcher::FileNameOfUrl("http://u/a/"), "");
    EXPECT_EQ(Launcher::DownloadErrorText(0x800C0005), "The system cannot locate the resource specified.");
    EXPECT_EQ(Launcher::DownloadErrorText(0x12345678), "");
}

TEST_F(DownloadTest, DemonstrationModeReplacesDownloads)
{
    TST::ScopedCurrentDir here(dir.Path());
    dir.WriteFile("Launcher.xml", "<launcher>demo</launcher>");
    dir.WriteFile("skin.jpg", "jpeg");
    Launcher::SetDemoNumber(3);
    EXPECT_TRUE(DownloadFile("http://nowhere.invalid/launcher/launcher.php?cur=1", Destination("got.xml")));
    EXPECT_EQ(dir.ReadFile("got.xml"), "<launcher>demo</launcher>");
    EXPECT_TRUE(DownloadFile("http://nowhere.invalid/img/skin.jpg", Destination("got.jpg")));
    EXPECT_EQ(dir.ReadFile("got.jpg"), "jpeg");
    EXPECT_TRUE(DownloadFile("http://nowhere.invalid/other.txt", Destination("none"))) << "nothing fetched";
    EXPECT_FALSE(Exists("none"));
    Launcher::SetDemoNumber(0);
    EXPECT_TRUE(server.Requests().empty());
}

} // namespace
