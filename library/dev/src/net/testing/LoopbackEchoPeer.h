#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include <ace/INET_Addr.h>
#include <ace/SOCK_Acceptor.h>
#include <ace/SOCK_Stream.h>

namespace NETTEST {

// A TCP peer on 127.0.0.1 that accepts one connection and sends back every
// byte it receives, on a thread of its own, until stopped or disconnected.
// With echo off it only counts what it receives.
class LoopbackEchoPeer
{
public:
    explicit LoopbackEchoPeer(bool echo = true);
    ~LoopbackEchoPeer();
    LoopbackEchoPeer(const LoopbackEchoPeer&) = delete;
    LoopbackEchoPeer& operator=(const LoopbackEchoPeer&) = delete;

    const ACE_INET_Addr& GetAddress() const { return address; }
    bool IsConnected() const { return connected.load(); }
    // The connection ended: closed by the other side.
    bool HasDisconnected() const { return disconnected.load(); }
    std::uint64_t CountReceivedBytes() const { return received.load(); }
    void Stop();

private:
    class Worker;
    void Serve();

    ACE_SOCK_Acceptor acceptor;
    ACE_SOCK_Stream stream;
    ACE_INET_Addr address;
    bool echo;
    std::atomic<bool> stopping{false};
    std::atomic<bool> connected{false};
    std::atomic<bool> disconnected{false};
    std::atomic<std::uint64_t> received{0};
    std::unique_ptr<Worker> worker;
};

} // namespace NETTEST
