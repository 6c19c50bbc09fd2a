#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace OnlineFramework {
namespace Testing {

// One application message of a client packet as the fake read it.
struct RealTimePacket
{
    std::uint16_t flags = 0;
    // Empty without the service-code flag.
    std::string serviceCode;
    std::uint32_t correlator = 0;
    std::uint8_t type = 0;
    std::string body;
};

// The real-time server side of the main connection on 127.0.0.1 at an
// ephemeral port: accepts TCP clients, reads the default "NET" stack with a
// decoder of its own (so the client's codecs are checked, not reused), and
// counts the messages by type and service code. It answers nothing.
class FakeRealTimeServer
{
public:
    FakeRealTimeServer();
    ~FakeRealTimeServer();
    FakeRealTimeServer(const FakeRealTimeServer&) = delete;
    FakeRealTimeServer& operator=(const FakeRealTimeServer&) = delete;

    unsigned short GetPort() const { return port; }

    std::size_t CountConnections() const;
    // Messages of the type, with that service code unless `anyCode`.
    std::size_t Count(std::uint8_t type, const std::string& serviceCode, bool anyCode = false) const;
    std::map<std::pair<std::uint8_t, std::string>, std::size_t> GetCounts() const;
    std::vector<RealTimePacket> GetPackets() const;
    std::size_t CountUndecodable() const;
    // True when that many messages of the type (any code) arrived in time.
    bool WaitForCount(std::uint8_t type, std::size_t count, unsigned int timeoutMs) const;
    bool WaitForConnections(std::size_t count, unsigned int timeoutMs) const;

    // The packet at the front of the bytes: its size, 0 while incomplete,
    // -1 when it is not a packet of the stack; its messages appended.
    static int DecodePacket(const char* bytes, std::size_t size, std::vector<RealTimePacket>& out);

private:
    struct Connection
    {
        int handle;
        std::string pending;
    };

    void Run();
    void Receive(Connection& connection);

    int listener = -1;
    unsigned short port = 0;
    std::atomic<bool> stopping{false};
    mutable std::mutex mutex;
    mutable std::condition_variable changed;
    std::size_t connections = 0;
    std::size_t undecodable = 0;
    std::map<std::pair<std::uint8_t, std::string>, std::size_t> counts;
    std::vector<RealTimePacket> packets;
    std::thread thread;
};

// A port on 127.0.0.1 where nothing listens (the system's pick, closed again).
unsigned short ClosedLoopbackPort();

} // namespace Testing
} // namespace OnlineFramework
