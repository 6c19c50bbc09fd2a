#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include <ace/Event_Handler.h>
#include <ace/SOCK_Stream.h>

class ACE_Reactor;

namespace NETTEST {

// The plain-ACE side of the benchmarks that set the network layer against
// the library it is built on: one non-blocking socket on a reactor, packets
// framed by hand into an output buffer that is written on WRITE events, and
// on READ events the bytes read into an input buffer, cut into whole packets
// (magic, 16-bit length) and their messages handed on, each body first copied
// out of the socket's buffer as a received packet keeps its bodies. It does
// what the handlers do for a stream, no more: no layers, no queues, no log.
class RawReactorPeer : public ACE_Event_Handler
{
public:
    // (type, body, size) for each message of each whole packet.
    using Arrival = std::function<void(std::uint8_t, const char*, std::size_t)>;

    // `header` is the bytes of a framed packet before its message count (the
    // transport and session headers), copied into every packet this peer
    // frames, its length patched. Takes `socket` over, non-blocking.
    RawReactorPeer(ACE_Reactor* reactor, ACE_SOCK_Stream& socket, std::string header, Arrival arrival);
    ~RawReactorPeer() override;
    RawReactorPeer(const RawReactorPeer&) = delete;
    RawReactorPeer& operator=(const RawReactorPeer&) = delete;

    // Frames one packet of one message into the output buffer; the bytes
    // leave on the next WRITE events.
    void Send(std::uint8_t type, const char* body, std::size_t size);
    // Packets that broke the framing (then the input is dropped).
    std::uint64_t CountBadPackets() const { return badPackets; }

    ACE_HANDLE get_handle() const override;
    int handle_input(ACE_HANDLE) override;
    int handle_output(ACE_HANDLE) override;

private:
    void Deliver();

    ACE_SOCK_Stream socket;
    const std::string header;
    Arrival arrival;
    std::string output;
    std::size_t written = 0;
    bool writing = false;
    std::string input;
    std::size_t held = 0;
    // The bodies of the packet being delivered, each at a multiple of 16.
    std::string bodies;
    std::uint64_t badPackets = 0;
};

// The header bytes of a framed packet before its message count, for RawReactorPeer.
std::string HeaderOf(const std::string& framed, std::size_t bodySize);

} // namespace NETTEST
