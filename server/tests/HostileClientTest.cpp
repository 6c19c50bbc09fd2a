#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <ace/Reactor.h>
#include <ace/Select_Reactor.h>
#include <gtest/gtest.h>

#include "library/dev/src/net/ClientNetworkInterface.h"
#include "library/dev/src/net/Message.h"
#include "library/dev/src/net/Protocol.h"
#include "server/tests/RoadSupport.h"
#include "server/testing/ServerProcess.h"
#include "server/testing/ServerThread.h"
#include "library/dev/src/testsupport/LogCapture.h"
#include "library/dev/src/testsupport/ToolRun.h"

namespace {

using Clock = std::chrono::steady_clock;

// A plain socket to 127.0.0.1, closed with the object.
class RawSocket
{
public:
    explicit RawSocket(std::uint16_t port, int receiveBuffer = 0)
    {
        descriptor = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (receiveBuffer > 0)
            ::setsockopt(descriptor, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        connected = ::connect(descriptor, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    }
    ~RawSocket() { ::close(descriptor); }
    RawSocket(const RawSocket&) = delete;
    RawSocket& operator=(const RawSocket&) = delete;

    bool IsConnected() const { return connected; }
    int Get() const { return descriptor; }
    bool Send(const std::string& bytes) const
    {
        return ::send(descriptor, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
    }
    // What arrives until the peer closes, or false after `milliseconds`.
    bool ReadUntilClosed(std::string& out, int milliseconds) const
    {
        const Clock::time_point end = Clock::now() + std::chrono::milliseconds(milliseconds);
        char buffer[4096];
        while (Clock::now() < end) {
            pollfd wanted{descriptor, POLLIN, 0};
            if (::poll(&wanted, 1, 100) <= 0)
                continue;
            const ssize_t got = ::recv(descriptor, buffer, sizeof buffer, 0);
            if (got <= 0)
                return true;
            out.append(buffer, static_cast<std::size_t>(got));
        }
        return false;
    }

private:
    int descriptor = -1;
    bool connected = false;
};

class HostileClientTest : public ::testing::Test
{
protected:
    void StartServer(std::uint32_t sessionLimit = 64, std::uint32_t loginDeadlineMs = 5000)
    {
        BriskServer::CannedData data;
        std::string file, reason;
        ASSERT_TRUE(BriskServer::LoadCannedData(BRISK_SERVER_DATA_DIR, data, file, reason)) << reason;
        data.server.sessionLimit = sessionLimit;
        data.server.loginDeadlineMs = loginDeadlineMs;
        server = std::make_unique<BriskServer::ServerThread>(BriskServer::ServerOptions(), data);
        ASSERT_TRUE(server->Start(reason)) << reason;
    }
    ~HostileClientTest() override
    {
        client.CloseAll();
        if (server)
            server->Stop();
    }
    std::uint32_t Connect()
    {
        return client.ConnectTCP(ACE_INET_Addr(server->GetPort(), "127.0.0.1"), false, nullptr, 2000);
    }
    bool PumpUntil(const std::function<bool()>& condition, int milliseconds)
    {
        return BriskServerTest::PumpUntil(
            [this] {
                client.HandleEvents(ACE_Time_Value(0, 2000));
                client.HandleQueuedMessages();
            },
            condition, milliseconds);
    }
    int CountContaining(const std::string& text, const std::string& level) const
    {
        int count = 0;
        for (const TST::LogEntry& entry : log.Entries())
            count += entry.level == level && entry.message.find(text) != std::string::npos;
        return count;
    }

    // What a rate-limited warning told in all: one for each line written
    // as `line`, and the count of each summary line `line` + ": N more ...".
    int CountTold(const std::string& line) const
    {
        int told = 0;
        for (const TST::LogEntry& entry : log.Entries()) {
            if (entry.level != "WARN")
                continue;
            if (entry.message == line)
                ++told;
            else if (entry.message.rfind(line + ": ", 0) == 0)
                told += std::atoi(entry.message.c_str() + line.size() + 2);
        }
        return told;
    }
    int CountLines(const std::string& line) const
    {
        int lines = 0;
        for (const TST::LogEntry& entry : log.Entries())
            lines += entry.level == "WARN" && entry.message.rfind(line, 0) == 0;
        return lines;
    }

    TST::LogCapture log;
    ACE_Reactor reactor{new ACE_Select_Reactor, true};
    NET::ClientNetworkInterface client{&reactor};
    std::unique_ptr<BriskServer::ServerThread> server;
};

// Streams that never log in take the places of those still to log in, not
// of the logged-in sessions, and give them up once overdue: however many
// such streams come, a newer one is accepted again.
TEST_F(HostileClientTest, StreamsThatNeverLogInCannotLockNewOnesOut)
{
    StartServer(3, 200);
    for (int i = 0; i < 3; ++i)
        ASSERT_NE(Connect(), 0u);
    ASSERT_TRUE(PumpUntil([&] { return log.Contains("session 3 connected"); }, 10000)) << log.Dump();

    // Fresh ones keep their places (the next is refused) until one is overdue.
    std::vector<std::uint32_t> later;
    ASSERT_TRUE(PumpUntil(
        [&] {
            if (log.Contains("session 1 closed: not logged in within 200 ms", "WARN", "Quarrow.Server"))
                return true;
            later.push_back(Connect());
            return false;
        },
        30000))
        << log.Dump();
    EXPECT_TRUE(PumpUntil([&] { return log.Contains("session 1 closed"); }, 10000)) << log.Dump();
    EXPECT_TRUE(PumpUntil([&] { return log.Contains("session 4 connected"); }, 10000)) << log.Dump();
}

// Half-sent requests on every HTTP thread lose their connections after the
// request time limit; a whole request is answered meanwhile or right after.
TEST_F(HostileClientTest, HalfSentHttpRequestsDoNotBlockTheListener)
{
    StartServer();
    const std::uint16_t port = server->GetServer().GetHttpPort();
    std::vector<std::unique_ptr<RawSocket>> stalled;
    for (int i = 0; i < 12; ++i) {
        stalled.push_back(std::make_unique<RawSocket>(port));
        ASSERT_TRUE(stalled.back()->IsConnected());
        ASSERT_TRUE(stalled.back()->Send("GET /services/net/perform HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Half: "));
    }
    RawSocket whole(port);
    ASSERT_TRUE(whole.Send("GET /nowhere HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n"));
    std::string answer;
    ASSERT_TRUE(whole.ReadUntilClosed(answer, 30000)) << "the whole request was not answered";
    EXPECT_EQ(answer.rfind("HTTP/1.1 404", 0), 0u) << answer;
    for (const auto& socket : stalled) {
        std::string nothing;
        EXPECT_TRUE(socket->ReadUntilClosed(nothing, 30000));
        EXPECT_EQ(nothing, "") << "a cut-off request is not answered";
    }
    EXPECT_TRUE(PumpUntil([&] { return CountContaining("http request not received within 5000 ms", "WARN") > 0; }, 5000))
        << log.Dump();
    EXPECT_EQ(CountContaining("http 405", "WARN"), 0) << "no half request reached a handler";
}

// A flood of streams beyond the limits is refused with one line a second:
// the summaries that follow count every refused stream.
TEST_F(HostileClientTest, RefusedStreamsAreWarnedOfOnceASecond)
{
    StartServer(1, 600000);
    RawSocket first(server->GetPort());
    ASSERT_TRUE(PumpUntil([&] { return log.Contains("session 1 connected"); }, 10000)) << log.Dump();
    const Clock::time_point start = Clock::now();
    const int refused = 150;
    for (int i = 0; i < refused; ++i) {
        RawSocket newcomer(server->GetPort());
        ASSERT_TRUE(newcomer.IsConnected());
        std::string nothing;
        ASSERT_TRUE(newcomer.ReadUntilClosed(nothing, 10000)) << "stream " << i << " was not refused";
    }
    ASSERT_TRUE(PumpUntil([&] { return CountTold("session limit reached") == refused; }, 10000)) << log.Dump();
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(Clock::now() - start).count();
    EXPECT_LE(CountLines("session limit reached"), 2 + seconds) << log.Dump();
    EXPECT_FALSE(log.Contains("session 2 connected"));
}

// A hundred connections sitting on half a request hold no serving thread:
// a whole request is answered at once, each half one is closed unanswered
// at the request time limit of its accept, not after its turn in a queue,
// and the warnings are a few lines that count all of them.
TEST_F(HostileClientTest, AHundredHalfSentRequestsDoNotDelayAWholeOne)
{
    StartServer();
    const std::uint16_t port = server->GetServer().GetHttpPort();
    const Clock::time_point start = Clock::now();
    std::vector<std::unique_ptr<RawSocket>> stalled;
    for (int i = 0; i < 100; ++i) {
        stalled.push_back(std::make_unique<RawSocket>(port));
        ASSERT_TRUE(stalled.back()->IsConnected());
        ASSERT_TRUE(stalled.back()->Send(i % 2 == 0 ? "GET /launcher/launcher.php HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                                                    : "POST /services/net/perform HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                                                      "Content-Length: 100\r\n\r\nhalf a body"));
    }
    const Clock::time_point asked = Clock::now();
    RawSocket whole(port);
    ASSERT_TRUE(whole.Send("GET /nowhere HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n"));
    std::string answer;
    ASSERT_TRUE(whole.ReadUntilClosed(answer, 30000));
    EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - asked).count(), 5000);
    EXPECT_EQ(answer.rfind("HTTP/1.1 404", 0), 0u) << answer;

    // 5 s after the accepts, with room for a busy machine.
    const Clock::time_point limit = start + std::chrono::seconds(15);
    for (const auto& socket : stalled) {
        std::string nothing;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(limit - Clock::now()).count();
        EXPECT_TRUE(socket->ReadUntilClosed(nothing, static_cast<int>(std::max<long long>(left, 0))));
        EXPECT_EQ(nothing, "") << "a cut-off request is not answered";
    }
    const std::string line = "http request not received within 5000 ms";
    EXPECT_TRUE(PumpUntil([&] { return CountTold(line + ": connection closed") + CountTold(line) == 100; }, 10000))
        << log.Dump();
    EXPECT_LE(CountLines(line), 4) << log.Dump();
    EXPECT_EQ(CountContaining("http 4", "WARN") + CountContaining("http 200", "INFO"), 0)
        << "no half request reached a handler";
}

// Between requests a kept-alive connection waits without a thread: twenty
// idle ones delay no newcomer, each still takes its next request, and two
// requests sent in one go are both answered.
TEST_F(HostileClientTest, KeptAliveConnectionsWaitWithoutAThread)
{
    StartServer();
    const std::uint16_t port = server->GetServer().GetHttpPort();
    const std::string request = "GET /nowhere HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    const auto answers = [](const RawSocket& socket, std::size_t count) {
        std::string got;
        char buffer[4096];
        const Clock::time_point end = Clock::now() + std::chrono::seconds(30);
        std::size_t found = 0;
        while (found < count && Clock::now() < end) {
            pollfd wanted{socket.Get(), POLLIN, 0};
            if (::poll(&wanted, 1, 100) <= 0)
                continue;
            const ssize_t read = ::recv(socket.Get(), buffer, sizeof buffer, 0);
            if (read <= 0)
                break;
            got.append(buffer, static_cast<std::size_t>(read));
            found = 0;
            for (std::size_t at = got.find("HTTP/1.1 404"); at != std::string::npos;
                 at = got.find("HTTP/1.1 404", at + 1))
                ++found;
        }
        return found;
    };
    // Each answered in turn while the ones before it stay open, idle: a
    // thread held by each would make the ninth wait for the first's time-out.
    const Clock::time_point start = Clock::now();
    std::vector<std::unique_ptr<RawSocket>> idle;
    for (int i = 0; i < 20; ++i) {
        idle.push_back(std::make_unique<RawSocket>(port));
        ASSERT_TRUE(idle.back()->Send(request));
        ASSERT_EQ(answers(*idle.back(), 1), 1u) << "connection " << i;
    }
    EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count(), 4000)
        << "a connection waited for a thread";

    // Well within their keep-alive time.
    ASSERT_TRUE(idle[19]->Send(request));
    EXPECT_EQ(answers(*idle[19], 1), 1u) << "a kept-alive connection takes its next request";
    ASSERT_TRUE(idle[18]->Send(request + request));
    EXPECT_EQ(answers(*idle[18], 2), 2u) << "both requests of one send are answered";
}

std::string LagProbePacket(std::size_t bodySize)
{
    NET::Message message;
    const std::string body(bodySize, 'x');
    message.GetApplicationLayer().AddMessage(206, NET::Data(static_cast<unsigned int>(body.size()), body.data()));
    const std::unique_ptr<NET::Protocol> protocol = NET::Protocol::CreateDefault();
    std::string packet(protocol->GetPacketSize(message), '\0');
    if (!protocol->WritePacket(message, &packet[0], static_cast<unsigned int>(packet.size())))
        return std::string();
    return packet;
}

// A peer that sends and never reads fills its output: the stream is
// dropped with one line instead of an error line for each answer lost.
TEST_F(HostileClientTest, AStreamThatNeverReadsIsDroppedWithOneLine)
{
    StartServer();
    RawSocket reader(server->GetPort(), 4096);
    ASSERT_TRUE(reader.IsConnected());
    ASSERT_TRUE(PumpUntil([&] { return log.Contains("session 1 connected"); }, 10000)) << log.Dump();
    const std::string packet = LagProbePacket(8000);
    ASSERT_FALSE(packet.empty());
    ::fcntl(reader.Get(), F_SETFL, ::fcntl(reader.Get(), F_GETFL) | O_NONBLOCK);
    std::size_t offset = 0;
    const Clock::time_point end = Clock::now() + std::chrono::seconds(60);
    bool closed = false;
    while (!closed && Clock::now() < end) {
        const ssize_t sent = ::send(reader.Get(), packet.data() + offset, packet.size() - offset, MSG_NOSIGNAL);
        if (sent > 0) {
            offset = (offset + static_cast<std::size_t>(sent)) % packet.size();
            continue;
        }
        if (sent < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
            break;
        closed = log.Contains("session 1 closed");
        pollfd wanted{reader.Get(), POLLOUT, 0};
        ::poll(&wanted, 1, 50);
    }
    EXPECT_TRUE(PumpUntil([&] { return log.Contains("session 1 closed"); }, 30000)) << log.Dump();
    EXPECT_EQ(CountContaining("session 1 closed: its peer reads nothing and its output is full", "WARN"), 1);
    EXPECT_EQ(CountContaining("discarding", "ERROR") + CountContaining("Buffer full", "ERROR"), 0);
}

std::vector<std::string> InheritableDescriptors(pid_t pid)
{
    std::vector<std::string> found;
    const std::string folder = "/proc/" + std::to_string(pid) + "/fd";
    DIR* const directory = ::opendir(folder.c_str());
    if (!directory)
        return found;
    while (const dirent* const entry = ::readdir(directory)) {
        if (entry->d_name[0] < '0' || entry->d_name[0] > '9')
            continue;
        char target[256] = {};
        if (::readlink((folder + "/" + entry->d_name).c_str(), target, sizeof target - 1) < 0)
            continue;
        const std::string what = target;
        // What the test runner hands down (standard streams, its pipes) is not the server's.
        if (what.rfind("socket:", 0) != 0 && what.rfind("anon_inode:", 0) != 0)
            continue;
        const TST::CommandRun flags =
            TST::RunCommand("awk '/^flags/ {print $2}' /proc/" + std::to_string(pid) + "/fdinfo/" + entry->d_name);
        const unsigned long value = std::strtoul(flags.output.c_str(), nullptr, 8);
        if (flags.status == 0 && !flags.output.empty() && (value & 02000000) == 0)
            found.push_back(std::string(entry->d_name) + " " + what);
    }
    ::closedir(directory);
    return found;
}

// Programs started beside the server inherit none of its sockets, nor the
// descriptors of its waits, and --help is an answer, not an error.
TEST_F(HostileClientTest, TheProgramsDescriptorsAreClosedOnExecAndHelpEndsWithZero)
{
    const TST::CommandRun help = TST::RunCommand("'" BRISK_SERVER_PROGRAM "' --help");
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.output.find("usage: brisk-server"), std::string::npos) << help.output;

    BriskServer::ServerProcess process;
    ASSERT_TRUE(process.Start()) << process.GetStandardError();
    // A kept-alive HTTP connection and a main stream are open while looking.
    RawSocket http(process.GetHttpPort());
    ASSERT_TRUE(http.Send("GET /nowhere HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"));
    char buffer[64];
    pollfd wanted{http.Get(), POLLIN, 0};
    ASSERT_EQ(::poll(&wanted, 1, 30000), 1);
    ASSERT_GT(::recv(http.Get(), buffer, sizeof buffer, 0), 0);
    RawSocket stream(process.GetPort());
    ASSERT_TRUE(process.WaitForLine("session 1 connected", 30000)) << process.GetStandardError();
    const std::vector<std::string> inheritable = InheritableDescriptors(process.GetPid());
    EXPECT_TRUE(inheritable.empty()) << ::testing::PrintToString(inheritable);
    EXPECT_EQ(process.Stop(), 0) << process.GetStandardError();
}

} // namespace
