#include <chrono>
#include <cstdint>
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

#include "net/ClientNetworkInterface.h"
#include "net/Message.h"
#include "net/Protocol.h"
#include "server/tests/RoadSupport.h"
#include "server/testing/ServerProcess.h"
#include "server/testing/ServerThread.h"
#include "testsupport/LogCapture.h"
#include "testsupport/ToolRun.h"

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
