/*
 * Runs the command channel end to end: a CommandServer listens on a Unix socket and SendCommand,
 * or a raw socket, plays the client. Servers started with a window deliver commands to its
 * procedure, so the test thread pumps messages while a helper thread sends; servers started with a
 * handler answer without a pump. The fixture points the runtime and cache folders at fresh
 * temporary ones through the environment, which decides where a socket lands, and gathers reports
 * through the log sink so that tests can match their text.
 */
#include "platform/window/CommandChannel.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "platform/window/NativeWindow.h"
#include "platform/winconst/WinConstants.h"

namespace {

// Servers and senders work on other threads, so a report may arrive while the test reads the list;
// each access to it takes this lock.
std::mutex reportsMutex;
std::vector<std::pair<int, std::string>> reports;

void CollectReport(int level, const std::string& text)
{
    std::lock_guard<std::mutex> lock(reportsMutex);
    reports.emplace_back(level, text);
}

// A report beginning so, at `level` (any when negative).
bool Reported(const std::string& start, int level = -1)
{
    std::lock_guard<std::mutex> lock(reportsMutex);
    for (const auto& r : reports)
        if (r.second.compare(0, start.size(), start) == 0 && (level < 0 || r.first == level))
            return true;
    return false;
}

std::string AllReports()
{
    std::lock_guard<std::mutex> lock(reportsMutex);
    std::string text;
    for (const auto& r : reports)
        text += std::to_string(r.first) + ": " + r.second + "\n";
    return text;
}

// "/run/x/App.dde" gives "/run/x". A path without a slash comes back whole, since rfind then
// yields npos.
std::string FolderOf(const std::string& path)
{
    return path.substr(0, path.rfind('/'));
}

// lstat does not follow links, so a link whose target is gone still counts as existing.
bool Exists(const std::string& path)
{
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

// Spells out the name of the record file, which carries the host name, so that tests can plant a
// record or look for one. The zeroed buffer and the size less one keep the host name terminated
// even when it is cut.
std::string RecordPath(const std::string& folder)
{
    char host[256] = {};
    gethostname(host, sizeof host - 1);
    return folder + "/Brisk-command-folder-" + host;
}

const char kPrivatePrefix[] = "/tmp/Brisk-dde-";

// True for a real folder of the current user, with mode 0700, named by the prefix and six more
// characters, as mkdtemp makes them: 15 + 6 = 21 characters in all. The sizeof of the prefix
// counts its closing zero, hence the - 1. With lstat, a link to a folder fails the S_ISDIR check.
bool IsPrivateFolderPath(const std::string& folder)
{
    struct stat st;
    return folder.compare(0, sizeof kPrivatePrefix - 1, kPrivatePrefix) == 0 &&
           folder.size() == sizeof kPrivatePrefix - 1 + 6 && lstat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) &&
           st.st_uid == getuid() && (st.st_mode & 0777) == 0700;
}

// Filled by the window procedure while the test thread dispatches messages, so it needs no lock.
// Tests read it after pumping has ended.
std::vector<std::string> executed;

int32_t RecordingProcedure(WND::WindowHandle, uint32_t message, uint32_t, uint32_t lParam)
{
    if (message == WIN::WM_DDE_EXECUTE) {
        std::string command;
        if (WND::QueryCommand(lParam, command))
            executed.push_back(command);
        // The acknowledgement is what makes the sender's result Acknowledged. A procedure that
        // leaves it out, such as DefaultWindowProcedure, makes it NotAcknowledged.
        WND::AcknowledgeCommand(lParam);
    }
    return 0;
}

// The test thread is the window thread: it pumps while a helper sends.
class CommandChannelTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp writes the final name into the array, so it must be writable. The folder it
        // makes has mode 0700, which the channel asks of a runtime folder; the tests that loosen
        // this expect a refusal.
        char pattern[] = "/tmp/lumen-dde-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        runtimeDir = pattern;
        setenv("XDG_RUNTIME_DIR", runtimeDir.c_str(), 1);
        // Where the private folder is recorded without a runtime folder.
        char cachePattern[] = "/tmp/lumen-cache-XXXXXX";
        ASSERT_NE(mkdtemp(cachePattern), nullptr);
        cacheDir = cachePattern;
        setenv("XDG_CACHE_HOME", cacheDir.c_str(), 1);
        ASSERT_TRUE(WND::Initialize()) << WND::GetLastError();
        WND::SetLogSink(CollectReport);
        target = WND::CreateMessageWindow("commands");
        WND::SetWindowProcedure(target, RecordingProcedure);
        executed.clear();
        std::lock_guard<std::mutex> lock(reportsMutex);
        reports.clear();
    }

    // Servers are locals of the test bodies, so they are destroyed before the window and the
    // folders they use go away.
    void TearDown() override
    {
        WND::DestroyWindow(target);
        WND::SetLogSink(nullptr);
        std::system(("rm -rf '" + runtimeDir + "' '" + cacheDir + "'").c_str());
        unsetenv("XDG_RUNTIME_DIR");
        unsetenv("XDG_CACHE_HOME");
    }

    // Alternates waits of 1 ms with draining the message queue, so that a command sent by the
    // helper gets dispatched on this thread. The ten seconds limit the pumping alone: get() still
    // blocks until the helper returns, so the helper needs a timeout of its own, such as the 3000
    // ms in Send.
    template <typename T>
    T PumpUntil(std::future<T>& result)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (result.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready &&
               std::chrono::steady_clock::now() < deadline) {
            WND::Message m;
            while (WND::PeekMessage(m))
                WND::DispatchMessage(m);
        }
        return result.get();
    }

    // Sends from a helper thread because a window's answer comes from this thread's pump; a direct
    // call would block the very thread that has to answer. Tests call SendCommand directly where a
    // handler answers or no answer is expected. The strings are captured by value, so the helper
    // owns its copies.
    WND::CommandResult Send(const std::string& app, const std::string& topic, const std::string& command)
    {
        auto result = std::async(std::launch::async, [=] { return WND::SendCommand(app, topic, command, 3000); });
        return PumpUntil(result);
    }

    std::string runtimeDir;
    std::string cacheDir;
    WND::WindowHandle target = 0;
};

TEST_F(CommandChannelTest, CommandsReachTheWindowAndAreAcknowledged)
{
    WND::CommandServer server;
    ASSERT_TRUE(server.Start("Vyr-{TEST}", "System", target));
    // Braces and the hyphen pass into the file name unchanged; SocketPathFollowsTheApplicationName
    // shows what gets replaced.
    EXPECT_EQ(server.GetPath(), runtimeDir + "/Vyr-{TEST}.dde");

    EXPECT_EQ(Send("Vyr-{TEST}", "System", "[Quit]"), WND::CommandResult::Acknowledged);
    EXPECT_EQ(Send("Vyr-{TEST}", "System", "[SetForeground]"), WND::CommandResult::Acknowledged);
    EXPECT_EQ(executed, (std::vector<std::string>{"[Quit]", "[SetForeground]"}));

    struct stat st;
    ASSERT_EQ(stat(server.GetPath().c_str(), &st), 0);
    // Only the owner may read and write the socket file, whatever the umask of the test run.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(CommandChannelTest, OtherTopicsAndApplicationsAreNotServed)
{
    WND::CommandServer server;
    ASSERT_TRUE(server.Start("Vyr-{TEST}", "System", target));
    // A server runs for this application but under another topic, so the sender reaches it and
    // gets no acknowledgement. In the next line no socket exists for the name, which is a
    // different result.
    EXPECT_EQ(Send("Vyr-{TEST}", "Other", "[Quit]"), WND::CommandResult::NotAcknowledged);
    EXPECT_EQ(Send("Vyr-{OTHER}", "System", "[Quit]"), WND::CommandResult::NoServer);
    EXPECT_TRUE(executed.empty());
}

TEST_F(CommandChannelTest, OversizedRequestIsDroppedWithAReport)
{
    WND::CommandServer server;
    ASSERT_TRUE(server.Start("Vyr-{TEST}", "System", target));
    EXPECT_EQ(WND::SendCommand("Vyr-{TEST}", "System", std::string(5000, 'x')), WND::CommandResult::Failed);

    // A raw peer that ignores the limit.
    auto result = std::async(std::launch::async, [path = server.GetPath()] {
        const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strcpy(address.sun_path, path.c_str());
        if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0)
            return std::string("connect failed");
        // 7 bytes of topic line and 6000 of command, 6007 in all. The server may close the
        // connection while they are still being sent, and MSG_NOSIGNAL turns the SIGPIPE this
        // could raise into an error of send, which is ignored.
        const std::string request = "System\n" + std::string(6000, 'y');
        const ssize_t sent = send(fd, request.data(), request.size(), MSG_NOSIGNAL);
        (void)sent;
        // Ends the request while keeping the reading side open for an answer.
        shutdown(fd, SHUT_WR);
        char answer[8] = {};
        // End of stream (0) and a reset connection (-1) both become the empty string below, which
        // here means no answer. A failed connect returns its own text, so it cannot pass for a
        // refusal.
        const ssize_t n = recv(fd, answer, sizeof(answer), 0);
        close(fd);
        return std::string(answer, n > 0 ? static_cast<std::size_t>(n) : 0);
    });
    EXPECT_EQ(PumpUntil(result), "");
    EXPECT_TRUE(executed.empty());
    EXPECT_TRUE(Reported("Dropped incomplete or oversized command request"));

    // The server goes on serving.
    EXPECT_EQ(Send("Vyr-{TEST}", "System", "[Quit]"), WND::CommandResult::Acknowledged);
}

TEST_F(CommandChannelTest, PeerOfAnotherUserIsRefused)
{
    if (getuid() != 0)
        GTEST_SKIP() << "needs root to connect as another user";
    WND::CommandServer server;
    ASSERT_TRUE(server.Start("Vyr-{TEST}", "System", target));
    // Open the file system path so that only the credential check stands in the way.
    chmod(runtimeDir.c_str(), 0777);
    chmod(server.GetPath().c_str(), 0777);

    auto result = std::async(std::launch::async, [path = server.GetPath()] {
        // setuid would change the user of the whole test process, so a child process takes on the
        // other user. It leaves through _exit, which skips the exit handlers and buffers inherited
        // from the test. Its codes are 0 for no answer, 1 for an answer, 2 for a failed setuid and
        // 3 for a failed connect. The parent waits on the helper thread, leaving the test thread
        // free to pump.
        const pid_t child = fork();
        if (child == 0) {
            if (setuid(65534) != 0)
                _exit(2);
            const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            std::strcpy(address.sun_path, path.c_str());
            if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0)
                _exit(3);
            const char request[] = "System\n[Quit]";
            if (send(fd, request, sizeof(request) - 1, MSG_NOSIGNAL) < 0) {
                // Already closed by the server: refused.
            }
            shutdown(fd, SHUT_WR);
            char answer[8];
            _exit(recv(fd, answer, sizeof(answer), 0) > 0 ? 1 : 0);
        }
        int status = 0;
        waitpid(child, &status, 0);
        // A child ended by a signal gives -1, so it cannot be mistaken for the expected 0.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    });
    EXPECT_EQ(PumpUntil(result), 0);
    EXPECT_TRUE(executed.empty());
    EXPECT_TRUE(Reported("Refused command from user 65534"));
}

TEST_F(CommandChannelTest, StaleSocketIsReplacedButALiveOneIsKept)
{
    const std::string path = WND::GetCommandSocketPath("Vyr-{TEST}");
    {
        // A socket file nobody listens on any more.
        const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strcpy(address.sun_path, path.c_str());
        // bind creates the socket file and close does not remove it, so the file stays with no
        // listener behind it, as after a crash.
        ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
        close(fd);
    }
    WND::CommandServer first;
    ASSERT_TRUE(first.Start("Vyr-{TEST}", "System", target));

    WND::CommandServer second;
    // Same name and folder, hence the same path, but this time a server is listening there. The
    // send below shows that the failed start left the first server's socket in place.
    EXPECT_FALSE(second.Start("Vyr-{TEST}", "System", target));
    EXPECT_TRUE(Reported("Command socket " + path + " not available"));
    EXPECT_EQ(Send("Vyr-{TEST}", "System", "[Quit]"), WND::CommandResult::Acknowledged);

    first.Stop();
    EXPECT_NE(access(path.c_str(), F_OK), 0);
    // With the socket file gone there is nothing to connect to, so this direct call needs no pump.
    EXPECT_EQ(WND::SendCommand("Vyr-{TEST}", "System", "[Quit]"), WND::CommandResult::NoServer);
}

TEST_F(CommandChannelTest, SocketPathFollowsTheApplicationName)
{
    // Slashes and spaces become underscores, so a name cannot lead out of the folder, while dots
    // stay. A leading dot gets an underscore in front, and an empty name has no path. 200
    // characters alone exceed the 107 bytes a socket path may have, so no folder, however short,
    // could hold that name.
    EXPECT_EQ(WND::GetCommandSocketPath("a/../b c"), runtimeDir + "/a_.._b_c.dde");
    EXPECT_EQ(WND::GetCommandSocketPath(".hidden"), runtimeDir + "/_.hidden.dde");
    EXPECT_EQ(WND::GetCommandSocketPath(""), "");
    EXPECT_EQ(WND::GetCommandSocketPath(std::string(200, 'n')), "");
}

// Nobody else can make the channel's folder first: a runtime folder that is
// not the user's alone is refused with an ERROR naming it, and the server
// goes on in a private folder of a random name, which senders find alike.
TEST_F(CommandChannelTest, ARuntimeFolderNotPrivateToTheUserIsRefusedAndAPrivateOneServes)
{
    // One way in which a runtime folder is not the user's alone. `described` is the part of the
    // report that must name the owner or mode found, and needsRoot marks a case that has to give
    // the folder to another user.
    struct Case
    {
        const char* name;
        bool needsRoot;
        uid_t owner;
        mode_t mode;
        const char* described;
    };
    const Case cases[] = {
        {"open to others", false, getuid(), 0755, "mode 0755"},
        {"of another owner", true, 65534, 0700, "owner 65534, mode 0700"},
    };
    for (const Case& c : cases) {
        if (c.needsRoot && getuid() != 0)
            continue;
        {
            std::lock_guard<std::mutex> lock(reportsMutex);
            // Without this a report from the previous case could satisfy the checks of this one.
            reports.clear();
        }
        ASSERT_EQ(chown(runtimeDir.c_str(), c.owner, 0), 0);
        ASSERT_EQ(chmod(runtimeDir.c_str(), c.mode), 0);

        WND::CommandServer server;
        ASSERT_TRUE(server.Start("Vyr-{TEST}", "System", target)) << c.name;
        const std::string folder = FolderOf(server.GetPath());
        EXPECT_TRUE(IsPrivateFolderPath(folder)) << c.name << ": " << server.GetPath();
        EXPECT_TRUE(Reported("Runtime folder " + runtimeDir + " is not private to user " + std::to_string(getuid()),
                             3))
            << c.name << "\n" << AllReports();
        EXPECT_NE(AllReports().find(c.described), std::string::npos) << c.name << "\n" << AllReports();
        // A sender works out the path by itself, so it must arrive at the same private folder as
        // the server.
        EXPECT_EQ(WND::GetCommandSocketPath("Vyr-{TEST}"), server.GetPath()) << c.name;
        EXPECT_EQ(Send("Vyr-{TEST}", "System", "[Quit]"), WND::CommandResult::Acknowledged) << c.name;
        // Nothing went into the refused folder.
        EXPECT_FALSE(Exists(runtimeDir + "/Vyr-{TEST}.dde")) << c.name;

        server.Stop();
        // This was the folder's last server, so stopping it removes the folder along with the
        // socket.
        EXPECT_FALSE(Exists(folder)) << c.name;
        // Makes the folder private again, so the next case starts from the fixture's state and
        // differs in its own fault alone.
        ASSERT_EQ(chown(runtimeDir.c_str(), getuid(), 0), 0);
        ASSERT_EQ(chmod(runtimeDir.c_str(), 0700), 0);
    }
}

// A recorded private folder that another user made in its place (after a
// clean-up of /tmp, say) is refused with an ERROR naming it and left alone;
// a fresh one serves.
TEST_F(CommandChannelTest, ARecordedFolderOfAnotherOwnerIsRefusedAndAFreshOneServes)
{
    if (getuid() != 0)
        GTEST_SKIP() << "needs root to make a folder of another owner";
    // With no runtime folder the record is looked up in the Brisk folder under XDG_CACHE_HOME,
    // which is where the lines below plant one.
    unsetenv("XDG_RUNTIME_DIR");
    char foreign[] = "/tmp/Brisk-dde-XXXXXX";
    ASSERT_NE(mkdtemp(foreign), nullptr);
    ASSERT_EQ(chown(foreign, 65534, 65534), 0);
    ASSERT_EQ(mkdir((cacheDir + "/Brisk").c_str(), 0700), 0);
    {
        // The block closes the stream, so the record is on disk before the server starts and reads
        // it.
        std::ofstream record(RecordPath(cacheDir + "/Brisk"));
        record << foreign << "\n";
    }

    WND::CommandServer server;
    ASSERT_TRUE(server.Start("Vyr-{TEST}", "System", target));
    const std::string folder = FolderOf(server.GetPath());
    EXPECT_NE(folder, foreign);
    EXPECT_TRUE(IsPrivateFolderPath(folder)) << server.GetPath();
    EXPECT_TRUE(Reported(std::string("Command folder ") + foreign + " is not private to user 0 (owner 65534, mode 0700)"
                                                                    ": refused",
                         3))
        << AllReports();
    EXPECT_EQ(Send("Vyr-{TEST}", "System", "[Quit]"), WND::CommandResult::Acknowledged);

    struct stat st;
    // The refused folder still has its owner and holds no socket, so the server neither took it
    // over nor wrote into it.
    ASSERT_EQ(lstat(foreign, &st), 0);
    EXPECT_EQ(st.st_uid, 65534u);
    EXPECT_FALSE(Exists(std::string(foreign) + "/Vyr-{TEST}.dde"));
    server.Stop();
    EXPECT_FALSE(Exists(folder));
    // The folder lies outside those TearDown deletes, so it is removed here.
    rmdir(foreign);
}

// Without a runtime folder: every start of the user meets the same private
// folder, an instance that ended without cleaning up leaves no second one,
// and the last server of the folder removes it: none pile up.
TEST_F(CommandChannelTest, PrivateFoldersDoNotPileUp)
{
    unsetenv("XDG_RUNTIME_DIR");
    // 0x8000 is the positive status a sender reads as Acknowledged. A handler needs no window, so
    // the child processes below can serve without a message pump.
    const auto handler = [](const std::string&) -> uint16_t { return 0x8000; };
    // A process that serves `app` and stops, or ends without cleaning up;
    // the path it served on.
    const auto runServer = [&handler](const std::string& app, bool crashes) {
        int pipeFds[2];
        if (pipe(pipeFds) != 0)
            return std::string();
        // The child is a process of its own, so that it can end with its server still running. It
        // passes its path back through the pipe, as its memory is not shared with the test.
        const pid_t child = fork();
        if (child == 0) {
            WND::CommandServer server;
            if (!server.Start(app, "System", handler))
                _exit(2);
            const std::string path = server.GetPath();
            if (write(pipeFds[1], path.data(), path.size()) != static_cast<ssize_t>(path.size()))
                _exit(3);
            if (crashes)
                _exit(0); // no Stop: the socket file stays behind
            server.Stop();
            _exit(0);
        }
        // The parent must drop its copy of the writing end: otherwise read would wait forever if
        // the child exited without writing, because the pipe would still have a writer.
        close(pipeFds[1]);
        char path[256] = {};
        const ssize_t n = read(pipeFds[0], path, sizeof path - 1);
        close(pipeFds[0]);
        int status = 0;
        waitpid(child, &status, 0);
        // Any failure in the child, or a path that did not arrive, becomes an empty string, which
        // the callers check for.
        return WIFEXITED(status) && WEXITSTATUS(status) == 0 && n > 0 ? std::string(path) : std::string();
    };
    std::vector<std::string> seen;
    // Every other run ends without cleaning up; the last one cleans up.
    const int kRuns = 13;
    // Run 0 makes a folder and removes it. Run 1 leaves one behind, run 2 takes it over and
    // removes it, and so on in pairs up to runs 11 and 12. That makes 1 + 6 = 7 different folders
    // for 13 runs, the (13 + 1) / 2 expected below.
    for (int run = 0; run < kRuns; ++run) {
        const bool crashes = run % 2 == 1;
        const std::string path = runServer("Vyr-{RUN}", crashes);
        ASSERT_FALSE(path.empty()) << "run " << run;
        const std::string folder = FolderOf(path);
        EXPECT_EQ(Exists(folder), crashes) << "run " << run << ": " << folder;
        if (std::find(seen.begin(), seen.end(), folder) == seen.end())
            seen.push_back(folder);
    }
    // Each run after a crash took over the folder left behind.
    EXPECT_EQ(seen.size(), static_cast<std::size_t>(kRuns + 1) / 2) << AllReports();
    for (const std::string& folder : seen)
        EXPECT_FALSE(Exists(folder)) << folder;

    // The socket of an application that ended without cleaning up and did
    // not come back keeps no folder alive.
    const std::string gone = runServer("Vyr-{GONE}", true);
    ASSERT_FALSE(gone.empty());

    // Two applications share the folder: it goes with the last of them.
    WND::CommandServer first, second;
    ASSERT_TRUE(first.Start("Vyr-{ONE}", "System", handler));
    ASSERT_TRUE(second.Start("Vyr-{TWO}", "System", handler));
    const std::string folder = FolderOf(first.GetPath());
    EXPECT_EQ(FolderOf(second.GetPath()), folder);
    // The folder left by the ended process was taken over, with its dead socket still inside.
    EXPECT_EQ(FolderOf(gone), folder);
    // The second server still listens in the folder, so it stays. When that one stops, the dead
    // socket of the ended application is all that is left, and it does not keep the folder.
    first.Stop();
    EXPECT_TRUE(Exists(folder));
    EXPECT_EQ(WND::SendCommand("Vyr-{TWO}", "System", "x", 1000), WND::CommandResult::Acknowledged);
    second.Stop();
    EXPECT_FALSE(Exists(folder));
    EXPECT_EQ(WND::GetCommandSocketPath("Vyr-{TWO}"), "");
    EXPECT_EQ(WND::SendCommand("Vyr-{TWO}", "System", "x", 1000), WND::CommandResult::NoServer);

    // Servers starting at once meet in one folder: one of them serves.
    std::vector<std::unique_ptr<WND::CommandServer>> racing;
    std::vector<std::future<bool>> started;
    for (int i = 0; i < 4; ++i)
        racing.emplace_back(new WND::CommandServer);
    // The tasks hold references to elements of the vector, so it is filled completely first:
    // growing it later would move the pointers from under them.
    for (auto& server : racing)
        started.push_back(std::async(std::launch::async, [&server, handler] {
            return server->Start("Vyr-{RACE}", "System", handler);
        }));
    // get() waits for each start to finish. The four share one application name and so one socket
    // path: whichever comes first serves, and the other three must report failure.
    int serving = 0;
    for (auto& result : started)
        serving += result.get() ? 1 : 0;
    EXPECT_EQ(serving, 1);
    // Destroys the servers without calling Stop, and the check below expects the folder to be gone
    // all the same.
    racing.clear();
    EXPECT_EQ(WND::GetCommandSocketPath("Vyr-{RACE}"), "");
}


TEST_F(CommandChannelTest, UnhandledCommandIsClosedWithoutAnswer)
{
    // Replaces the recording procedure with one that consumes nothing. The command is still
    // delivered, but nobody acknowledges it.
    WND::SetWindowProcedure(target, WND::DefaultWindowProcedure);
    WND::CommandServer server;
    ASSERT_TRUE(server.Start("Vyr-{TEST}", "System", target));
    EXPECT_EQ(Send("Vyr-{TEST}", "System", "[Quit]"), WND::CommandResult::NotAcknowledged);
}

} // namespace

TEST_F(CommandChannelTest, HandlerServerAnswersItsStatusFromAThreadPerRequest)
{
    // The handler runs on the server's threads while the test thread owns the list, so both sides
    // lock.
    std::mutex seenMutex;
    std::vector<std::string> seen;
    WND::CommandServer server;
    ASSERT_TRUE(server.Start("Vyr-{HANDLER}", "system", [&](const std::string& command) -> uint16_t {
        std::lock_guard<std::mutex> lock(seenMutex);
        seen.push_back(command);
        return command == "refuse" ? 0x0000 : 0x8000;
    }));

    // Starts at a value that neither answer has, so each comparison shows that the call wrote the
    // status.
    uint16_t status = 1;
    EXPECT_EQ(WND::SendCommand("Vyr-{HANDLER}", "system", "activate", 1000, status), WND::CommandResult::Acknowledged);
    EXPECT_EQ(status, 0x8000);
    // In the form with a status, Acknowledged means that an answer came, even a refusing one; the
    // status tells which.
    EXPECT_EQ(WND::SendCommand("Vyr-{HANDLER}", "system", "refuse", 1000, status), WND::CommandResult::Acknowledged);
    EXPECT_EQ(status, 0x0000);
    // The plain form keeps its meaning: only a positive status acknowledges.
    EXPECT_EQ(WND::SendCommand("Vyr-{HANDLER}", "system", "refuse", 1000), WND::CommandResult::NotAcknowledged);
    EXPECT_EQ(WND::SendCommand("Vyr-{HANDLER}", "other", "activate", 1000, status), WND::CommandResult::NotAcknowledged);
    // No answer came, so the status is 0, the same value as a refusal. Only the result tells the
    // two apart.
    EXPECT_EQ(status, 0);
    server.Stop();
    std::lock_guard<std::mutex> lock(seenMutex);
    // "refuse" is there twice because both forms of the call sent it. The "activate" for the other
    // topic is absent: it did not reach the handler.
    EXPECT_EQ(seen, (std::vector<std::string>{"activate", "refuse", "refuse"}));
}

TEST_F(CommandChannelTest, WindowServerAnswerReadsAsPositiveStatus)
{
    WND::CommandServer server;
    ASSERT_TRUE(server.Start("Vyr-{TEST}", "System", target));
    uint16_t status = 0;
    // The helper writes `status` through a reference. PumpUntil returns after get(), so the write
    // is finished before the test reads it.
    auto result = std::async(std::launch::async,
                             [&] { return WND::SendCommand("Vyr-{TEST}", "System", "[Quit]", 3000, status); });
    EXPECT_EQ(PumpUntil(result), WND::CommandResult::Acknowledged);
    EXPECT_EQ(status, 0x8000);

    // An answer is "ACK ", four hexadecimal digits and a newline. The rejected ones lack the
    // number, have two digits, contain a G, begin with another word or miss the newline.
    uint16_t parsed = 0;
    EXPECT_TRUE(WND::ParseCommandAnswer("ACK 8001\n", parsed));
    EXPECT_EQ(parsed, 0x8001);
    for (const char* bad : {"ACK", "ACK 80\n", "ACK 80G0\n", "NAK 8000\n", "ACK 8000"})
        EXPECT_FALSE(WND::ParseCommandAnswer(bad, parsed)) << bad;
}

namespace {

// A runtime folder so deep that no socket address holds the path: a short
// private folder, recorded in that runtime folder, serves instead, and the
// report says so. Another runtime folder (session) has another.
TEST_F(CommandChannelTest, ADeepRuntimeFolderFallsBackToAPrivateOneWithAReport)
{
    // The runtime folder's 21 characters, a slash and 100 letters make 122, already over the 107
    // bytes before the socket name is added. Both folders are made with mode 0700, so length is
    // the one reason to turn them down.
    const std::string deep = runtimeDir + "/" + std::string(100, 'd');
    const std::string other = runtimeDir + "/" + std::string(100, 'e');
    ASSERT_EQ(mkdir(deep.c_str(), 0700), 0);
    ASSERT_EQ(mkdir(other.c_str(), 0700), 0);
    setenv("XDG_RUNTIME_DIR", deep.c_str(), 1);
    // Finding the path makes nothing.
    EXPECT_EQ(WND::GetCommandSocketPath("Vyr-{DEEP}"), "");

    WND::CommandServer server;
    ASSERT_TRUE(server.Start("Vyr-{DEEP}", "System", target));
    const std::string path = server.GetPath();
    EXPECT_TRUE(IsPrivateFolderPath(FolderOf(path))) << path;
    EXPECT_EQ(path, FolderOf(path) + "/Vyr-{DEEP}.dde");
    // The record is an ordinary file, which the limit on socket paths does not touch, so it can
    // live in the deep folder and lead senders to the short one.
    EXPECT_TRUE(Exists(RecordPath(deep)));
    EXPECT_EQ(WND::GetCommandSocketPath("Vyr-{DEEP}"), path);
    EXPECT_TRUE(Reported("Command socket path " + deep + "/Vyr-{DEEP}.dde is longer than 107 bytes: using " + path, 2))
        << AllReports();
    EXPECT_EQ(Send("Vyr-{DEEP}", "System", "[Quit]"), WND::CommandResult::Acknowledged);
    EXPECT_EQ(executed, std::vector<std::string>{"[Quit]"});

    setenv("XDG_RUNTIME_DIR", other.c_str(), 1);
    // The other runtime folder holds no record yet, so the running server is not found from here.
    // The second server can therefore start under the same application name, in a folder of its
    // own.
    EXPECT_EQ(WND::GetCommandSocketPath("Vyr-{DEEP}"), "");
    WND::CommandServer second;
    ASSERT_TRUE(second.Start("Vyr-{DEEP}", "System", target));
    EXPECT_NE(FolderOf(second.GetPath()), FolderOf(path));
    second.Stop();
    // Each server is stopped while the environment names the runtime folder it was started under.
    setenv("XDG_RUNTIME_DIR", deep.c_str(), 1);
    server.Stop();
    EXPECT_FALSE(Exists(FolderOf(path)));
}

} // namespace
