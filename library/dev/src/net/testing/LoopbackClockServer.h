#pragma once

#include <atomic>
#include <cstdint>
#include <thread>

#include <ace/INET_Addr.h>
#include <ace/SOCK_Dgram.h>

namespace NETTEST {

// A UDP clock server on 127.0.0.1 at a port the system chooses: answers
// every clock request with its own body, the server times set to its clock,
// the network clock + 5000 ms (or answers nothing). Serves on a thread of
// its own.
class LoopbackClockServer
{
public:
    static constexpr std::uint64_t kAheadMs = 5000;
    // The server's clock, which a synchronised client follows.
    static std::uint64_t GetTime();

    explicit LoopbackClockServer(bool answer);
    ~LoopbackClockServer();
    LoopbackClockServer(const LoopbackClockServer&) = delete;
    LoopbackClockServer& operator=(const LoopbackClockServer&) = delete;

    ACE_INET_Addr GetAddress() const { return ACE_INET_Addr(address.get_port_number(), "127.0.0.1"); }
    int CountRequests() const { return requests; }

private:
    void Serve();

    bool answering;
    ACE_SOCK_Dgram socket;
    ACE_INET_Addr address;
    std::thread thread;
    std::atomic<bool> stop{false};
    std::atomic<int> requests{0};
};

} // namespace NETTEST
