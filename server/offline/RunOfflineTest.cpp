// ./run.sh on the built tree: with no option the client runs against the
// stand-in from build/offline/data and is ended through its command channel;
// a configured remote server replaces the stand-in.
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>
#include <unistd.h>

#include <gtest/gtest.h>

#include "library/dev/src/testsupport/TempDir.h"
#include "library/dev/src/testsupport/ToolRun.h"

namespace {

namespace fs = std::filesystem;

const char* const kDeliverableStatus =
    "git -C '" LUMEN_SOURCE_DIR "' status --porcelain --untracked-files=all -- deliverable 2>/dev/null";

std::string ReadWhole(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The running client whose working directory is `folder` (or, with `prefix`,
// begins with it): its command line (arguments joined by blanks), or empty.
std::string FindClientIn(const std::string& folder, pid_t& found, bool prefix = false, std::string* cwdFound = nullptr)
{
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator("/proc", error)) {
        const std::string pid = entry.path().filename().string();
        if (pid.find_first_not_of("0123456789") != std::string::npos)
            continue;
        const fs::path exe = fs::read_symlink(entry.path() / "exe", error);
        if (error || exe.filename() != "LumenfieldPark")
            continue;
        const fs::path cwd = fs::read_symlink(entry.path() / "cwd", error);
        if (error || (prefix ? cwd.string().rfind(folder, 0) != 0 : cwd != fs::path(folder)))
            continue;
        if (cwdFound)
            *cwdFound = cwd.string();
        std::string line = ReadWhole((entry.path() / "cmdline").string());
        for (char& c : line)
            if (c == '\0')
                c = ' ';
        found = static_cast<pid_t>(std::atoi(pid.c_str()));
        return line;
    }
    return std::string();
}

// One ./run.sh in the background, headless, with a home and a command
// channel of its own; its output and exit status land in files.
struct BackgroundRun
{
    BackgroundRun(const std::string& build, const std::string& extraEnvironment)
        : runtime(TST::MakePrivateRuntimeFolder()), output(home.Join("run.out")), status(home.Join("run.status"))
    {
        const std::string environment =
            "env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy XDG_RUNTIME_DIR='" + runtime
            + "' HOME='" + home.Path() + "' XDG_DATA_HOME='" + home.Join("data") + "' XDG_CONFIG_HOME='"
            + home.Join("config") + "' LUMEN_BUILD_DIR='" + build + "' LUMEN_RUN_NO_BUILD=1 " + extraEnvironment + " ";
        // Its streams are not the test's: CTest would wait for a left-over run.
        const std::string command = "(" + environment + "'" LUMEN_SOURCE_DIR "/run.sh' >'" + output + "' 2>&1; echo $? >'"
                                    + status + ".part'; mv '" + status + ".part' '" + status
                                    + "') </dev/null >/dev/null 2>&1 &";
        started = std::system(command.c_str()) == 0;
    }
    // Sends the client the quit through its command channel until it lands.
    bool Quit(const std::string& build, std::chrono::steady_clock::time_point end) const
    {
        const std::string quit =
            "XDG_RUNTIME_DIR='" + runtime + "' '" + build + "/bin/brisk-command' '[Quit]' >/dev/null 2>&1";
        while (std::chrono::steady_clock::now() < end) {
            if (std::system(quit.c_str()) == 0)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
        return false;
    }
    std::string WaitStatus(std::chrono::steady_clock::time_point end) const
    {
        while (ReadWhole(status).empty() && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        return ReadWhole(status);
    }

    TST::TempDir home;
    std::string runtime, output, status;
    bool started = false;
};

// A client or a stand-in still running (a zombie's command line is empty).
bool Alive(pid_t pid)
{
    const std::string line = ReadWhole("/proc/" + std::to_string(pid) + "/cmdline");
    return line.find("LumenfieldPark") != std::string::npos || line.find("brisk-server") != std::string::npos;
}

// A second ./run.sh while the first client plays joins its stand-in from a
// data folder of its own, so that two players meet; the stand-in stays until
// both clients have ended.
TEST(RunOfflineTest, ASecondRunJoinsTheStandInOfTheFirst)
{
    const std::string build = LUMEN_BUILD_DIR;
    TST::TempDir folder;
    const std::string run = fs::canonical(folder.Path()).string() + "/offline";
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(90);
    pid_t firstClient = 0, secondClient = 0, server = 0;
    // A failed run must not outlive the test, whichever check stopped it.
    struct Reaper
    {
        std::vector<const pid_t*> pids;
        ~Reaper()
        {
            for (const pid_t* pid : pids)
                if (*pid > 0 && Alive(*pid))
                    ::kill(*pid, SIGTERM);
        }
    } reaper{{&firstClient, &secondClient, &server}};
    BackgroundRun first(build, "LUMEN_RUN_DIR='" + run + "'");
    ASSERT_TRUE(first.started);
    while (FindClientIn(run + "/data", firstClient).empty() && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ASSERT_GT(firstClient, 0) << ReadWhole(first.output);
    server = static_cast<pid_t>(std::atoi(ReadWhole(run + "/brisk-server.pid").c_str()));
    ASSERT_GT(server, 0);

    BackgroundRun second(build, "LUMEN_RUN_DIR='" + run + "'");
    ASSERT_TRUE(second.started);
    std::string secondFolder;
    while (FindClientIn(run + "/data-", secondClient, true, &secondFolder).empty()
           && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ASSERT_GT(secondClient, 0) << ReadWhole(second.output);
    // The same stand-in: what it wrote for its clients (the address and
    // ports, the login key), no second server.
    for (const char* written : {"offline.cfg", "key.pb", "launcher-offline.cfg"}) {
        EXPECT_FALSE(ReadWhole(run + "/data/" + written).empty()) << written;
        EXPECT_EQ(ReadWhole(secondFolder + "/" + written), ReadWhole(run + "/data/" + written)) << written;
    }
    EXPECT_EQ(std::atoi(ReadWhole(run + "/brisk-server.pid").c_str()), server);
    EXPECT_NE(ReadWhole(second.output).find("run.sh: joining the stand-in"), std::string::npos)
        << ReadWhole(second.output);

    // The first player leaves: the second still has its server.
    EXPECT_TRUE(first.Quit(build, end));
    while (Alive(firstClient) && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(Alive(firstClient));
    EXPECT_TRUE(Alive(server)) << "the stand-in went with the first client";
    EXPECT_TRUE(ReadWhole(first.status).empty()) << "the first run ended before the second client";

    EXPECT_TRUE(second.Quit(build, end));
    EXPECT_EQ(second.WaitStatus(end), "0\n") << ReadWhole(second.output);
    EXPECT_EQ(first.WaitStatus(end), "0\n") << ReadWhole(first.output);
    EXPECT_FALSE(fs::exists(secondFolder)) << "the second client's data folder is left";
    while (Alive(server) && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(Alive(server)) << "the server of the run is left";
}

TEST(RunOfflineTest, TheClientRunsAgainstTheStandInAndTheServerGoesWithIt)
{
    const std::string build = LUMEN_BUILD_DIR;
    const std::string data = fs::canonical(build).string() + "/offline/data";
    TST::TempDir home;
    // Socket paths must stay short: the runtime folder is not under the home.
    const std::string runtime = TST::MakePrivateRuntimeFolder();
    const std::string environment = "env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy"
                                    " XDG_RUNTIME_DIR='" + runtime + "' HOME='" + home.Path() + "' XDG_DATA_HOME='"
                                    + home.Join("data") + "' XDG_CONFIG_HOME='" + home.Join("config")
                                    + "' LUMEN_BUILD_DIR='" + build + "' LUMEN_RUN_NO_BUILD=1 ";
    const std::string output = home.Join("run.out");
    const std::string status = home.Join("run.status");

    // Edits of the checkout's own are no fault of the run: only what changes counts.
    const TST::CommandRun before = TST::RunCommand(kDeliverableStatus);

    // run.sh in the background; its status lands in a file.
    // Its streams are not the test's: CTest would wait for a left-over run.
    const std::string command = "(" + environment + "'" LUMEN_SOURCE_DIR "/run.sh' >'" + output
                                + "' 2>&1; echo $? >'" + status + ".part'; mv '" + status + ".part' '" + status
                                + "') </dev/null >/dev/null 2>&1 &";
    ASSERT_EQ(std::system(command.c_str()), 0);

    std::string client;
    pid_t clientPid = 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (client.empty() && std::chrono::steady_clock::now() < end) {
        client = FindClientIn(data, clientPid);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ASSERT_FALSE(client.empty()) << ReadWhole(output);
    EXPECT_NE(client.find(" --overridecfg=offline.cfg"), std::string::npos) << client;
    EXPECT_NE(ReadWhole(data + "/offline.cfg").find("Name = 127.0.0.1"), std::string::npos);
    const pid_t server = static_cast<pid_t>(std::atoi(ReadWhole(build + "/offline/brisk-server.pid").c_str()));
    ASSERT_GT(server, 0);

    // The command channel serves once the client is up; the quit is sent until it lands.
    const std::string quit = "XDG_RUNTIME_DIR='" + runtime + "' '" + build + "/bin/brisk-command' '[Quit]' >/dev/null 2>&1";
    bool sent = false;
    while (!sent && std::chrono::steady_clock::now() < end) {
        sent = std::system(quit.c_str()) == 0;
        if (!sent)
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    EXPECT_TRUE(sent) << ReadWhole(output);
    while (ReadWhole(status).empty() && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(ReadWhole(status), "0\n") << ReadWhole(output);
    if (ReadWhole(status).empty()) {
        // The run did not end: end it, so that it outlives no failed test.
        if (clientPid > 0)
            ::kill(clientPid, SIGTERM);
        ::kill(server, SIGTERM);
    }

    // Gone, or at most a zombie nobody reaps (not ours): its command line is empty then.
    const std::string cmdline = ReadWhole("/proc/" + std::to_string(server) + "/cmdline");
    EXPECT_EQ(cmdline.find("brisk-server"), std::string::npos) << "the server of the run is left";

    const TST::CommandRun after = TST::RunCommand(kDeliverableStatus);
    if (before.status == 0) {
        EXPECT_EQ(after.output, before.output) << "nothing is written into deliverable/";
    }
}

// Which road run.sh takes, read from the [Server] Name the client will use:
// an overlay's first, then the chosen configuration's, then brisk.cfg's.
TEST(RunOfflineTest, ARemoteServerNamedByTheConfigurationReplacesTheStandIn)
{
    TST::TempDir folder;
    const auto write = [&folder](const std::string& name, const std::string& text) {
        std::ofstream(folder.Join(name)) << text;
        return folder.Join(name);
    };
    const std::string remote =
        write("remote.cfg", "[General]\nName = elsewhere\n[Server]\n// Name = commented\nName = \"game.example.org\"\n"
                            "[Other]\nName = other\n");
    const std::string loopback = write("loopback.cfg", "[Server]\nName = 127.0.0.1\n");
    const std::string silent = write("silent.cfg", "[General]\nTitle = x\n");
    struct Case
    {
        std::string options, road;
    };
    const Case cases[] = {
        {"", "stand-in"},
        {"--offline", "stand-in"},
        {"--overridecfg=" + remote, "server game.example.org"},
        {"--overridecfg " + remote + " --nosound", "server game.example.org"},
        {"--overridecfg=" + loopback, "stand-in"},
        {"--overridecfg=" + silent, "stand-in"},
        {"--briskcfg=" + remote, "server game.example.org"},
        {"--briskcfg=" + remote + " --overridecfg=" + loopback, "stand-in"},
        {"--briskcfg=" + remote + " --overridecfg=" + silent, "server game.example.org"},
    };
    for (const Case& c : cases) {
        const TST::CommandRun run =
            TST::RunCommand("LUMEN_RUN_DRY=1 '" LUMEN_SOURCE_DIR "/run.sh' " + c.options + " 2>&1");
        EXPECT_EQ(run.status, 0) << c.options;
        EXPECT_EQ(run.output, "run.sh: " + c.road + "\n") << c.options;
    }
}

} // namespace
