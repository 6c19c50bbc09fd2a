#include "launcher/src/DownloadThread.h"

#include <atomic>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "launcher/src/LauncherApp.h"
#include "launcher/src/XmlDocument.h"
#include "launcher/src/tests/support/LauncherFixture.h"

namespace {

using Launcher::PackageList;
using Launcher::UpdatePackage;
using LauncherTest::WaitUntil;

class DownloadThreadTest : public testing::Test
{
protected:
    DownloadThreadTest()
        : here(program.Path()), app(program.Join("Launcher"), {}),
          thread(app, view, [this] { ++downloaded; })
    {
    }

    UpdatePackage Update(const std::string& name, int length, int from, int to)
    {
        UpdatePackage p;
        p.url = server.Url("/" + name);
        p.name = name;
        p.localFile = program.Join(name);
        p.length = length;
        p.from = from;
        p.to = to;
        return p;
    }
    int StateOf(const std::string& name)
    {
        std::lock_guard<std::mutex> lock(thread.QueueMutex());
        for (const UpdatePackage& p : thread.Queue())
            if (p.name == name)
                return p.state;
        return -1;
    }
    void Queue(PackageList list)
    {
        int64_t installed = -1;
        thread.QueuePackages(std::move(list), installed);
        EXPECT_EQ(installed, 0);
    }
    void SetNotification(const std::string& event, const std::string& path)
    {
        std::string escaped;
        for (const char c : server.Url(path))
            escaped += c == '&' ? std::string("&amp;") : std::string(1, c);
        Launcher::XmlDocument document;
        ASSERT_TRUE(document.LoadBytes("<n>" + escaped + "</n>"));
        app.SetNotificationUrl(event, document.SelectSingleNode("/n"));
    }

    LauncherTest::UserEnvironment user;
    LauncherTest::LogRecorder log;
    LauncherTest::FixtureServer server;
    TST::TempDir program;
    TST::ScopedCurrentDir here;
    LauncherTest::RecordingView view;
    Launcher::CLauncherApp app;
    std::atomic<int> downloaded{0};
    Launcher::CDownloadThread thread;
};

TEST_F(DownloadThreadTest, PackagesArriveInOrderWithProgressAndEvents)
{
    SetNotification("download_started", "/started?from=%1&name=%2&to=%3&ref=%4&ts=%5");
    SetNotification("download_finished", "/finished?name=%2&elapsed=%5");
    server.Serve("/patch_1229.zip", std::string(1000, 'a'));
    server.Serve("/patch_1230.zip", std::string(3000, 'b'));
    Queue({Update("patch_1229.zip", 1000, 1228, 1229), Update("patch_1230.zip", 3000, 1229, 1230)});
    ASSERT_TRUE(WaitUntil([&] { return downloaded == 2; }));

    EXPECT_EQ(StateOf("patch_1229.zip"), Launcher::kPackageDownloaded);
    EXPECT_EQ(StateOf("patch_1230.zip"), Launcher::kPackageDownloaded);
    EXPECT_EQ(program.ReadFile("patch_1230.zip"), std::string(3000, 'b'));
    const auto progress = view.DownloadProgress();
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.front(), (std::pair<int64_t, int64_t>(0, 4000)));
    EXPECT_EQ(progress.back(), (std::pair<int64_t, int64_t>(4000, 4000)));
    EXPECT_EQ(view.InstallProgress().front(), (std::pair<int64_t, int64_t>(0, 4000)));
    EXPECT_TRUE(log.Has("Download finished (size:3000)"));
    const auto started = server.RequestsFor("/started");
    ASSERT_EQ(started.size(), 2u);
    EXPECT_EQ(started[0].uri, "/started?from=1228&name=patch_1229.zip&to=1229&ref=&ts=");
    EXPECT_TRUE(WaitUntil([&] { return server.CountFor("/finished") == 2; }));
    EXPECT_TRUE(view.Messages().empty());
}

TEST_F(DownloadThreadTest, AWrongLengthFailsAfterASecondAttemptPastTheCache)
{
    SetNotification("download_failed", "/failed?name=%2&code=%6");
    server.Serve("/patch_1229.zip", std::string(900, 'a'));
    server.Serve("/patch_1230.zip", std::string(10, 'b'));
    Queue({Update("patch_1229.zip", 1000, 1228, 1229), Update("patch_1230.zip", 10, 1229, 1230)});
    ASSERT_TRUE(view.WaitForMessages(1));

    EXPECT_EQ(view.Messages()[0], "An error occured during the download of 'patch_1229.zip'!\r\nBad Length. [#80090004]"
                                  "\r\n\r\nIn some cases, it might be necessary to close the Windows session\r\nor "
                                  "restart the computer to fix the problem.");
    const auto requests = server.RequestsFor("/patch_1229.zip");
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1].Header("Cache-Control"), "no-cache");
    EXPECT_TRUE(WaitUntil([&] { return server.CountFor("/failed") == 1; }));
    EXPECT_EQ(server.RequestsFor("/failed")[0].uri, "/failed?name=patch_1229.zip&code=2148073476");
    // The queue waits: the failed package is queued again, the next one untouched.
    EXPECT_EQ(StateOf("patch_1229.zip"), Launcher::kPackageQueued);
    EXPECT_EQ(StateOf("patch_1230.zip"), Launcher::kPackageQueued);
    EXPECT_EQ(server.CountFor("/patch_1230.zip"), 0u);
    EXPECT_FALSE(std::filesystem::exists(program.Join("patch_1229.zip")));
    EXPECT_EQ(downloaded, 0);
}

TEST_F(DownloadThreadTest, ADependencyOfAnotherSizeIsAcceptedAndTheTotalFollows)
{
    server.Serve("/dxwebsetup.exe", std::string(1500, 'd'));
    UpdatePackage dependency = Update("dxwebsetup.exe", 1000, 1230, -1);
    dependency.manualPage = "http://vendor/page";
    Queue({dependency});
    ASSERT_TRUE(WaitUntil([&] { return downloaded == 1; }));
    EXPECT_EQ(view.DownloadProgress().back(), (std::pair<int64_t, int64_t>(1000, 1500)))
        << "the downloaded bytes count the table's length, the total the real one";
    EXPECT_EQ(program.ReadFile("dxwebsetup.exe").size(), 1500u);
    EXPECT_TRUE(view.Messages().empty());
}

TEST_F(DownloadThreadTest, QueuingAgainKeepsWhatIsDownloadingOrDownloaded)
{
    const std::string body(200000, 'r');
    server.ServeSlowly("/patch_1229.zip", body, 20, 20);
    server.Serve("/patch_1230.zip", std::string(50, 's'));
    const PackageList list = {Update("patch_1229.zip", 200000, 1228, 1229), Update("patch_1230.zip", 50, 1229, 1230)};
    Queue(list);
    ASSERT_TRUE(WaitUntil([&] { return view.DownloadProgress().size() > 3; }));
    Queue(list);
    ASSERT_TRUE(WaitUntil([&] { return downloaded == 2; }));
    EXPECT_EQ(server.CountFor("/patch_1229.zip"), 1u) << "the running download went on";
    EXPECT_EQ(program.ReadFile("patch_1229.zip"), body);

    // Both downloaded: a new feed listing the first again fetches only the new one.
    server.Serve("/patch_1231.zip", std::string(70, 't'));
    Queue({Update("patch_1229.zip", 200000, 1228, 1229), Update("patch_1231.zip", 70, 1229, 1231)});
    ASSERT_TRUE(WaitUntil([&] { return downloaded == 3; }));
    EXPECT_EQ(server.CountFor("/patch_1229.zip"), 1u);
    EXPECT_EQ(server.CountFor("/patch_1231.zip"), 1u);
    EXPECT_TRUE(std::filesystem::exists(program.Join("patch_1229.zip")));
    EXPECT_FALSE(std::filesystem::exists(program.Join("patch_1230.zip"))) << "dropped from the feed: deleted";
    EXPECT_EQ(view.DownloadProgress().back(), (std::pair<int64_t, int64_t>(200070, 200070)));
}

TEST_F(DownloadThreadTest, AStoppedDownloadLeavesNoFile)
{
    SetNotification("download_aborted", "/aborted?name=%2");
    server.ServeSlowly("/patch_1229.zip", std::string(200000, 'r'), 50, 50);
    Queue({Update("patch_1229.zip", 200000, 1228, 1229)});
    ASSERT_TRUE(WaitUntil([&] { return view.DownloadProgress().size() > 2; }));
    thread.Stop();
    EXPECT_FALSE(std::filesystem::exists(program.Join("patch_1229.zip")));
    EXPECT_FALSE(std::filesystem::exists(program.Join("patch_1229.zip.part")));
    EXPECT_EQ(server.CountFor("/aborted"), 1u);
    EXPECT_TRUE(log.Has("Download aborted"));
    EXPECT_EQ(downloaded, 0);
}

} // namespace
