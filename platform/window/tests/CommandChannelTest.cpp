#include "window/CommandChannel.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <future>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "window/NativeWindow.h"
#include "winconst/WinConstants.h"

namespace {

std::mutex reportsMutex;
std::vector<std::string> reports;

void CollectReport(int, const std::string& text)
{
    std::lock_guard<std::mutex> lock(reportsMutex);
    reports.push_back(text);
}

bool Reported(const std::string& start)
{
    std::lock_guard<std::mutex> lock(reportsMutex);
    for (const std::string& r : reports)
        if (r.compare(0, start.size(), start) == 0)
            return true;
    return false;
}

std::vector<std::string> executed;

int32_t RecordingProcedure(WND::WindowHandle, uint32_t message, uint32_t, uint32_t lParam)
{
    if (message == WIN::WM_DDE_EXECUTE) {
        std::string command;
        if (WND::QueryCommand(lParam, command))
            executed.push_back(command);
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
        char pattern[] = "/tmp/lumen-dde-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        runtimeDir = pattern;
        setenv("XDG_RUNTIME_DIR", runtimeDir.c_str(), 1);
        ASSERT_TRUE(WND::Initialize()) << WND::GetLastError();
        WND::SetLogSink(CollectReport);
        target = WND::CreateMessageWindow("commands");
        WND::SetWindowProcedure(target, RecordingProcedure);
        executed.clear();
        std::lock_guard<std::mutex> lock(reportsMutex);
        reports.clear();
    }

    void TearDown() override
    {
        WND::DestroyWindow(target);
        WND::SetLogSink(nullptr);
        std::system(("rm -rf '" + runtimeDir + "'").c_str());
        unsetenv("XDG_RUNTIME_DIR");
    }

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

    WND::CommandResult Send(const std::string& app, const std::string& topic, const std::string& command)
    {
        auto result = std::async(std::launch::async, [=] { return WND::SendCommand(app, topic, command, 3000); });
        return PumpUntil(result);
    }

    std::string runtimeDir;
    WND::WindowHandle target = 0;
};

TEST_F(CommandChannelTest, CommandsReachTheWindowAndAreAcknowledged)
{
    WND::CommandServer server;
    ASSERT_TRUE(server.Start("Vyr-{TEST}", "System", target));
    EXPECT_EQ(server.GetPath(), runtimeDir + "/Vyr-{TEST}.dde");

    EXPECT_EQ(Send("Vyr-{TEST}", "System", "[Quit]"), WND::CommandResult::Acknowledged);
    EXPECT_EQ(Send("Vyr-{TEST}", "System", "[SetForeground]"), WND::CommandResult::Acknowledged);
    EXPECT_EQ(executed, (std::vector<std::string>{"[Quit]", "[SetForeground]"}));

    struct stat st;
    ASSERT_EQ(stat(server.GetPath().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(CommandChannelTest, OtherTopicsAndApplicationsAreNotServed)
{
    WND::CommandServer server;
    ASSERT_TRUE(server.Start("Vyr-{TEST}", "System", target));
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
        const std::string request = "System\n" + std::string(6000, 'y');
        const ssize_t sent = send(fd, request.data(), request.size(), MSG_NOSIGNAL);
        (void)sent;
        shutdown(fd, SHUT_WR);
        char answer[8] = {};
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
        ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
        close(fd);
    }
    WND::CommandServer first;
    ASSERT_TRUE(first.Start("Vyr-{TEST}", "System", target));

    WND::CommandServer second;
    EXPECT_FALSE(second.Start("Vyr-{TEST}", "System", target));
    EXPECT_TRUE(Reported("Command socket " + path + " not available"));
    EXPECT_EQ(Send("Vyr-{TEST}", "System", "[Quit]"), WND::CommandResult::Acknowledged);

    first.Stop();
    EXPECT_NE(access(path.c_str(), F_OK), 0);
    EXPECT_EQ(WND::SendCommand("Vyr-{TEST}", "System", "[Quit]"), WND::CommandResult::NoServer);
}

TEST_F(CommandChannelTest, SocketPathFollowsTheApplicationName)
{
    EXPECT_EQ(WND::GetCommandSocketPath("a/../b c"), runtimeDir + "/a_.._b_c.dde");
    EXPECT_EQ(WND::GetCommandSocketPath(".hidden"), runtimeDir + "/_.hidden.dde");
    EXPECT_EQ(WND::GetCommandSocketPath(""), "");
    EXPECT_EQ(WND::GetCommandSocketPath(std::string(200, 'n')), "");

    // A runtime folder others can enter is not used.
    chmod(runtimeDir.c_str(), 0755);
    EXPECT_EQ(WND::GetCommandSocketPath("app"), "/tmp/Brisk-dde-" + std::to_string(getuid()) + "/app.dde");
    chmod(runtimeDir.c_str(), 0700);
}

TEST_F(CommandChannelTest, UnhandledCommandIsClosedWithoutAnswer)
{
    WND::SetWindowProcedure(target, WND::DefaultWindowProcedure);
    WND::CommandServer server;
    ASSERT_TRUE(server.Start("Vyr-{TEST}", "System", target));
    EXPECT_EQ(Send("Vyr-{TEST}", "System", "[Quit]"), WND::CommandResult::NotAcknowledged);
}

} // namespace

TEST_F(CommandChannelTest, HandlerServerAnswersItsStatusFromAThreadPerRequest)
{
    std::mutex seenMutex;
    std::vector<std::string> seen;
    WND::CommandServer server;
    ASSERT_TRUE(server.Start("Vyr-{HANDLER}", "system", [&](const std::string& command) -> uint16_t {
        std::lock_guard<std::mutex> lock(seenMutex);
        seen.push_back(command);
        return command == "refuse" ? 0x0000 : 0x8000;
    }));

    uint16_t status = 1;
    EXPECT_EQ(WND::SendCommand("Vyr-{HANDLER}", "system", "activate", 1000, status), WND::CommandResult::Acknowledged);
    EXPECT_EQ(status, 0x8000);
    EXPECT_EQ(WND::SendCommand("Vyr-{HANDLER}", "system", "refuse", 1000, status), WND::CommandResult::Acknowledged);
    EXPECT_EQ(status, 0x0000);
    // The plain form keeps its meaning: only a positive status acknowledges.
    EXPECT_EQ(WND::SendCommand("Vyr-{HANDLER}", "system", "refuse", 1000), WND::CommandResult::NotAcknowledged);
    EXPECT_EQ(WND::SendCommand("Vyr-{HANDLER}", "other", "activate", 1000, status), WND::CommandResult::NotAcknowledged);
    EXPECT_EQ(status, 0);
    server.Stop();
    std::lock_guard<std::mutex> lock(seenMutex);
    EXPECT_EQ(seen, (std::vector<std::string>{"activate", "refuse", "refuse"}));
}

TEST_F(CommandChannelTest, WindowServerAnswerReadsAsPositiveStatus)
{
    WND::CommandServer server;
    ASSERT_TRUE(server.Start("Vyr-{TEST}", "System", target));
    uint16_t status = 0;
    auto result = std::async(std::launch::async,
                             [&] { return WND::SendCommand("Vyr-{TEST}", "System", "[Quit]", 3000, status); });
    EXPECT_EQ(PumpUntil(result), WND::CommandResult::Acknowledged);
    EXPECT_EQ(status, 0x8000);

    uint16_t parsed = 0;
    EXPECT_TRUE(WND::ParseCommandAnswer("ACK 8001\n", parsed));
    EXPECT_EQ(parsed, 0x8001);
    for (const char* bad : {"ACK", "ACK 80\n", "ACK 80G0\n", "NAK 8000\n", "ACK 8000"})
        EXPECT_FALSE(WND::ParseCommandAnswer(bad, parsed)) << bad;
}

namespace {

// A runtime folder so deep that no socket address holds the path: the
// short private folder serves instead, and the report says so.
TEST_F(CommandChannelTest, ADeepRuntimeFolderFallsBackToTheShortOneWithAReport)
{
    const std::string deep = runtimeDir + "/" + std::string(100, 'd');
    const std::string other = runtimeDir + "/" + std::string(100, 'e');
    ASSERT_EQ(mkdir(deep.c_str(), 0700), 0);
    ASSERT_EQ(mkdir(other.c_str(), 0700), 0);
    setenv("XDG_RUNTIME_DIR", other.c_str(), 1);
    const std::string otherPath = WND::GetCommandSocketPath("Vyr-{DEEP}");
    setenv("XDG_RUNTIME_DIR", deep.c_str(), 1);
    const std::string expected = WND::GetCommandSocketPath("Vyr-{DEEP}");
    // Short, private, named after the runtime folder: the same for every
    // process of that folder, another for another folder (session).
    const std::string prefix = "/tmp/Brisk-dde-" + std::to_string(getuid()) + "-";
    ASSERT_EQ(expected.compare(0, prefix.size(), prefix), 0) << expected;
    EXPECT_EQ(expected.size(), prefix.size() + 8 + std::string("/Vyr-{DEEP}.dde").size()) << expected;
    EXPECT_EQ(WND::GetCommandSocketPath("Vyr-{DEEP}"), expected);
    EXPECT_NE(otherPath, expected);
    EXPECT_TRUE(Reported("Command socket path " + deep + "/Vyr-{DEEP}.dde is longer than 107 bytes: using " + expected));

    WND::CommandServer server;
    ASSERT_TRUE(server.Start("Vyr-{DEEP}", "System", target));
    EXPECT_EQ(server.GetPath(), expected);
    EXPECT_EQ(Send("Vyr-{DEEP}", "System", "[Quit]"), WND::CommandResult::Acknowledged);
    EXPECT_EQ(executed, std::vector<std::string>{"[Quit]"});
}

} // namespace
