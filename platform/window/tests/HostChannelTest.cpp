// The channel to a host program: the test plays the host on the socket and
// its thread is the game's window thread.
#include "platform/window/HostChannel.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "platform/window/NativeWindow.h"
#include "platform/winconst/WinConstants.h"

namespace {

constexpr uint32_t kLuaTag = 0x4C756100;
constexpr uint32_t kJavaScriptTag = 0x4A530000;
constexpr uint32_t kHostId = 4242;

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

std::vector<std::pair<uint32_t, std::string>> received;
int closeMessages = 0;

int32_t GameProcedure(WND::WindowHandle, uint32_t message, uint32_t, uint32_t lParam)
{
    if (message == WIN::WM_COPYDATA) {
        uint32_t tag = 0;
        std::vector<uint8_t> block;
        if (WND::QueryCopyData(lParam, tag, block))
            received.emplace_back(tag, std::string(block.begin(), block.end()));
    } else if (message == WIN::WM_CLOSE) {
        ++closeMessages;
    }
    return 0;
}

std::string Block(const std::string& text)
{
    std::string block;
    for (int shift = 0; shift < 32; shift += 8)
        block.push_back(static_cast<char>(text.size() >> shift));
    return block + text;
}

std::string Frame(uint32_t tag, const std::string& text)
{
    std::string frame;
    for (int shift = 0; shift < 32; shift += 8)
        frame.push_back(static_cast<char>(tag >> shift));
    return frame + Block(text);
}

sockaddr_un Address(const std::string& path)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, path.c_str());
    return address;
}

class HostChannelTest : public testing::Test
{
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/lumen-host-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        runtimeDir = pattern;
        setenv("XDG_RUNTIME_DIR", runtimeDir.c_str(), 1);
        ASSERT_TRUE(WND::Initialize()) << WND::GetLastError();
        WND::SetLogSink(CollectReport);
        game = WND::CreateMessageWindow("game");
        WND::SetWindowProcedure(game, GameProcedure);
        received.clear();
        closeMessages = 0;
        std::lock_guard<std::mutex> lock(reportsMutex);
        reports.clear();
    }

    void TearDown() override
    {
        if (hostFd >= 0)
            close(hostFd);
        if (listenFd >= 0)
            close(listenFd);
        WND::DestroyWindow(game);
        WND::SetLogSink(nullptr);
        std::system(("rm -rf '" + runtimeDir + "'").c_str());
        unsetenv("XDG_RUNTIME_DIR");
    }

    void Listen()
    {
        const std::string path = WND::GetHostSocketPath(kHostId);
        ASSERT_EQ(path, runtimeDir + "/host-4242.sock");
        listenFd = socket(AF_UNIX, SOCK_SEQPACKET, 0);
        const sockaddr_un address = Address(path);
        ASSERT_EQ(bind(listenFd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);
        ASSERT_EQ(listen(listenFd, 1), 0);
    }

    // Listens, opens the game's end and takes the connection.
    void Connect(WND::HostChannel& channel)
    {
        Listen();
        ASSERT_TRUE(channel.Open(kHostId, getpid()));
        hostFd = accept(listenFd, nullptr, nullptr);
        ASSERT_GE(hostFd, 0);
    }

    void HostSends(const std::string& packet)
    {
        ASSERT_EQ(send(hostFd, packet.data(), packet.size(), MSG_NOSIGNAL), static_cast<ssize_t>(packet.size()));
    }

    std::string HostReceives()
    {
        pollfd p{hostFd, POLLIN, 0};
        if (poll(&p, 1, 5000) <= 0)
            return "<nothing>";
        char buffer[256];
        const ssize_t n = recv(hostFd, buffer, sizeof(buffer), 0);
        return n > 0 ? std::string(buffer, static_cast<std::size_t>(n)) : "<closed>";
    }

    // Runs the window thread's messages until `done` or the time is up.
    void PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(30))
    {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (!done() && std::chrono::steady_clock::now() < deadline) {
            WND::Message m;
            while (WND::PeekMessage(m))
                WND::DispatchMessage(m);
            usleep(1000);
        }
    }

    std::string runtimeDir;
    WND::WindowHandle game = 0;
    int listenFd = -1;
    int hostFd = -1;
};

TEST(HostFrameTest, LengthFieldMustMatchThePacket)
{
    const std::pair<std::string, WND::HostFrameStatus> rows[] = {
        {Frame(kLuaTag, "print(1)"), WND::HostFrameStatus::Complete},
        {Frame(kLuaTag, ""), WND::HostFrameStatus::Complete},
        {std::string("\x00\x61\x75", 3), WND::HostFrameStatus::Short},
        {Frame(kLuaTag, "abc").substr(0, 9), WND::HostFrameStatus::Short},
        {Frame(kLuaTag, "abc") + "d", WND::HostFrameStatus::TrailingBytes},
        {std::string("\x00\x61\x75\x4C\xFF\xFF\xFF\xFF", 8), WND::HostFrameStatus::Short},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::PrintToString(row.first));
        uint32_t tag = 0;
        std::vector<uint8_t> block;
        const auto* bytes = reinterpret_cast<const uint8_t*>(row.first.data());
        EXPECT_EQ(WND::ParseHostFrame(bytes, row.first.size(), tag, block), row.second);
        if (row.second == WND::HostFrameStatus::Complete) {
            EXPECT_EQ(tag, kLuaTag);
            EXPECT_EQ(std::string(block.begin(), block.end()), row.first.substr(4));
            EXPECT_EQ(WND::BuildHostFrame(tag, block), std::vector<uint8_t>(bytes, bytes + row.first.size()));
        }
    }
    EXPECT_TRUE(WND::BuildHostFrame(kJavaScriptTag, {5, 0, 0, 0, 'x'}).empty());
    EXPECT_TRUE(WND::BuildHostFrame(kJavaScriptTag, {0, 0}).empty());
}

TEST_F(HostChannelTest, FramesTravelBothWaysInOrder)
{
    WND::HostChannel channel;
    Connect(channel);
    const WND::WindowHandle host = channel.GetHostWindow();
    ASSERT_TRUE(WND::IsWindow(host));

    // Before the game's pump has named its window the frames wait.
    HostSends(Frame(kLuaTag, "first = 1"));
    HostSends(Frame(kLuaTag, "second = 2"));
    PumpUntil([] { return false; }, std::chrono::milliseconds(100));
    EXPECT_TRUE(received.empty());
    WND::SendMessage(host, WND::kHostThreadMessage, WND::GetCurrentThreadId(), game);
    HostSends(Frame(0x1234, "other tag"));
    PumpUntil([] { return received.size() >= 3; });
    const std::vector<std::pair<uint32_t, std::string>> expected = {
        {kLuaTag, Block("first = 1")}, {kLuaTag, Block("second = 2")}, {0x1234, Block("other tag")}};
    EXPECT_EQ(received, expected);

    // What the game sends its host window goes out as one frame.
    const std::string script = Block("alert('hi')");
    ASSERT_TRUE(WND::SendCopyData(host, game, kJavaScriptTag, std::vector<uint8_t>(script.begin(), script.end())));
    EXPECT_EQ(HostReceives(), Frame(kJavaScriptTag, "alert('hi')"));
}

TEST_F(HostChannelTest, MalformedFramesAreDroppedWithAReport)
{
    WND::HostChannel channel;
    Connect(channel);
    WND::SendMessage(channel.GetHostWindow(), WND::kHostThreadMessage, 0, game);
    HostSends(std::string("\x00\x61\x75", 3));
    HostSends(Frame(kLuaTag, "cut short").substr(0, 12));
    HostSends(Frame(kLuaTag, "long") + "tail");
    HostSends(Frame(kLuaTag, "kept = true"));
    PumpUntil([] { return !received.empty(); });
    EXPECT_EQ(received, (std::vector<std::pair<uint32_t, std::string>>{{kLuaTag, Block("kept = true")}}));
    EXPECT_TRUE(Reported("Dropped a short host frame of 3 bytes"));
    EXPECT_TRUE(Reported("Dropped a short host frame of 12 bytes"));
    EXPECT_TRUE(Reported("Dropped a host frame of 16 bytes: longer than its length field"));

    // The game refuses to put a block with a wrong length field on the wire.
    ASSERT_TRUE(WND::SendCopyData(channel.GetHostWindow(), game, kJavaScriptTag, {9, 0, 0, 0, 'x'}));
    EXPECT_TRUE(Reported("Not sending a malformed block to the host"));
}

TEST_F(HostChannelTest, HostClosingClosesTheGame)
{
    WND::HostChannel channel;
    Connect(channel);
    WND::SendMessage(channel.GetHostWindow(), WND::kHostThreadMessage, 0, game);
    close(hostFd);
    hostFd = -1;
    PumpUntil([] { return closeMessages > 0; });
    EXPECT_EQ(closeMessages, 1);
    EXPECT_TRUE(Reported("The host closed its channel"));
    channel.Close();
    EXPECT_FALSE(channel.IsOpen());
}

TEST_F(HostChannelTest, OnlyTheProcessThatStartedTheGameIsItsHost)
{
    Listen();
    WND::HostChannel channel;
    EXPECT_FALSE(channel.Open(kHostId, getppid()));
    EXPECT_TRUE(Reported("Refused host channel of process " + std::to_string(getpid())));
    EXPECT_FALSE(channel.IsOpen());
    EXPECT_EQ(channel.GetHostWindow(), 0u);

    EXPECT_FALSE(channel.Open(kHostId + 1, getpid()));
    EXPECT_TRUE(Reported("Cannot reach the host on " + runtimeDir + "/host-4243.sock"));
}

TEST_F(HostChannelTest, PeerOfAnotherUserIsRefused)
{
    if (getuid() != 0)
        GTEST_SKIP() << "needs root to listen as another user";
    // Bound here, listened on by a child of another user: the credentials the
    // game sees are those of the process that listens.
    const std::string path = WND::GetHostSocketPath(kHostId);
    listenFd = socket(AF_UNIX, SOCK_SEQPACKET, 0);
    const sockaddr_un address = Address(path);
    ASSERT_EQ(bind(listenFd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    if (child == 0) {
        if (setuid(65534) != 0 || listen(listenFd, 1) != 0)
            _exit(2);
        const char go = 1;
        if (write(ready[1], &go, 1) != 1)
            _exit(3);
        pollfd p{listenFd, POLLIN, 0};
        if (poll(&p, 1, 5000) == 1) {
            const int fd = accept(listenFd, nullptr, nullptr);
            const std::string frame = Frame(kLuaTag, "stolen = true");
            const ssize_t sent = send(fd, frame.data(), frame.size(), MSG_NOSIGNAL);
            (void)sent;
        }
        _exit(0);
    }
    char go = 0;
    ASSERT_EQ(read(ready[0], &go, 1), 1);
    WND::HostChannel channel;
    EXPECT_FALSE(channel.Open(kHostId, child));
    int status = 0;
    waitpid(child, &status, 0);
    close(ready[0]);
    close(ready[1]);
    EXPECT_TRUE(Reported("Refused host channel of user 65534"));
    PumpUntil([] { return false; }, std::chrono::milliseconds(100));
    EXPECT_TRUE(received.empty());
}

} // namespace
