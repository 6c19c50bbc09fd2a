/*
 * Sends and receives framed packets over one socket, driven by reactor events. Send appends a
 * packet to the output buffer and asks for WRITE events, which drain it through handle_output.
 * Incoming bytes collect in the input buffer through handle_input, and Deliver cuts them into
 * packets and passes their messages to the callback. Both directions rely on one layout: header,
 * message count, then a length, type and body for each message.
 */
#include "library/dev/src/net/testing/RawReactorPeer.h"

#include <cerrno>
#include <cstring>
#include <utility>

#include <sys/socket.h>

#include <ace/Reactor.h>

namespace NETTEST {

namespace {

const std::uint16_t kMagic = 0xB7C2;
const std::size_t kFixedHeader = 4;

std::uint16_t Get16(const char* at)
{
    std::uint16_t value;
    std::memcpy(&value, at, 2);
    return value;
}

void Put16(char* at, std::size_t value)
{
    const std::uint16_t v = static_cast<std::uint16_t>(value);
    std::memcpy(at, &v, 2);
}

} // namespace

// Works backwards from the end of a packet that holds one message: 30 framed bytes with a 10-byte
// body have a 14-byte tail, so the first 16 are returned. A packet no longer than its tail gives
// an empty string.
std::string HeaderOf(const std::string& framed, std::size_t bodySize)
{
    // The count, a 16-bit length and the type come before the body.
    const std::size_t tail = 1 + 2 + 1 + bodySize;
    return framed.size() > tail ? framed.substr(0, framed.size() - tail) : std::string();
}

RawReactorPeer::RawReactorPeer(ACE_Reactor* reactor_, ACE_SOCK_Stream& socket_, std::string header_,
                               Arrival arrival_)
    : ACE_Event_Handler(reactor_)
    , socket(socket_.get_handle())
    , header(std::move(header_))
    , arrival(std::move(arrival_))
    , input(64 * 1024, '\0')
{
    // The caller's stream gives up its handle here, so the descriptor has one owner and is closed
    // once, by the destructor.
    socket_.set_handle(ACE_INVALID_HANDLE);
    socket.enable(ACE_NONBLOCK);
    reactor()->register_handler(this, ACE_Event_Handler::READ_MASK);
}

RawReactorPeer::~RawReactorPeer()
{
    // Removal comes before the close because the reactor finds the registration through
    // get_handle(). DONT_CALL keeps it from calling handle_close on an object being destroyed.
    reactor()->remove_handler(this, ACE_Event_Handler::ALL_EVENTS_MASK | ACE_Event_Handler::DONT_CALL);
    socket.close();
}

ACE_HANDLE RawReactorPeer::get_handle() const
{
    return socket.get_handle();
}

void RawReactorPeer::Send(std::uint8_t type, const char* body, std::size_t size)
{
    const std::size_t start = output.size();
    const std::size_t packet = header.size() + 1 + 2 + 1 + size;
    // Growing the string may move it, so the write pointer is taken afterwards, and the send
    // progress is kept as an offset instead of a pointer.
    output.resize(start + packet);
    char* out = &output[start];
    std::memcpy(out, header.data(), header.size());
    Put16(out, kMagic);
    // The length field leaves out the magic and itself: a 16-byte header and a 10-byte body make a
    // 30-byte packet, and the field holds 26.
    Put16(out + 2, packet - kFixedHeader);
    out += header.size();
    out[0] = 1;
    Put16(out + 1, size);
    out[3] = static_cast<char>(type);
    std::memcpy(out + 4, body, size);
    // While earlier output is still pending the WRITE registration is in place, and the new bytes
    // simply follow the old ones.
    if (!writing) {
        writing = true;
        reactor()->register_handler(this, ACE_Event_Handler::WRITE_MASK);
    }
}

int RawReactorPeer::handle_output(ACE_HANDLE)
{
    const ssize_t done = socket.send(output.data() + written, output.size() - written, MSG_NOSIGNAL);
    // After a partial or failed send the offset marks what is left, and the next WRITE event
    // carries on from there.
    if (done > 0)
        written += static_cast<std::size_t>(done);
    if (written == output.size()) {
        output.clear();
        written = 0;
        writing = false;
        // An idle socket is nearly always writable, so staying registered would make the reactor
        // call back without end.
        reactor()->remove_handler(this, ACE_Event_Handler::WRITE_MASK | ACE_Event_Handler::DONT_CALL);
    }
    return 0;
}

int RawReactorPeer::handle_input(ACE_HANDLE)
{
    // A full buffer must grow before the read, since a zero-length recv returns 0 and would be
    // taken for a close. The largest packet is 65535 + 4 bytes, just over the initial 65536.
    if (held == input.size())
        input.resize(input.size() * 2);
    const ssize_t done = socket.recv(&input[held], input.size() - held);
    // Closed, or failed: off the reactor, which would report it again and again.
    if (done == 0 || (done < 0 && errno != EWOULDBLOCK && errno != EAGAIN && errno != EINTR))
        return -1;
    if (done < 0)
        return 0;
    held += static_cast<std::size_t>(done);
    Deliver();
    return 0;
}

void RawReactorPeer::Deliver()
{
    std::size_t at = 0;
    while (held - at >= kFixedHeader) {
        const char* const packet = input.data() + at;
        // Without the magic the next packet boundary is unknown, so everything buffered is
        // discarded.
        if (Get16(packet) != kMagic) {
            ++badPackets;
            held = at = 0;
            break;
        }
        const std::size_t size = Get16(packet + 2) + kFixedHeader;
        if (held - at < size)
            break;
        // Every message found before any is handed on, the bodies copied
        // into one block, as a received packet keeps them.
        struct Found
        {
            std::size_t offset, size;
            std::uint8_t type;
        } found[255];
        std::size_t position = header.size();
        // The count is a single byte, so it cannot exceed the 255 slots of the array.
        const std::size_t count = position < size ? static_cast<unsigned char>(packet[position]) : 0;
        ++position;
        std::size_t complete = 0, room = 0;
        for (; complete < count && position + 3 <= size; ++complete) {
            const std::size_t length = Get16(packet + position);
            if (position + 3 + length > size)
                break;
            found[complete] = {position + 3, length, static_cast<std::uint8_t>(packet[position + 2])};
            position += 3 + length;
            // Rounds up to a multiple of 16: a 5-byte body takes 16 bytes and a 17-byte one takes
            // 32.
            room += (length + 15) & ~std::size_t(15);
        }
        // The messages must fill the packet exactly, or none of them is delivered. The packet size
        // is still known, so reading goes on with the next packet.
        if (complete != count || position != size) {
            ++badPackets;
        } else {
            if (bodies.size() < room)
                bodies.resize(room);
            std::size_t offset = 0;
            for (std::size_t i = 0; i < complete; ++i) {
                std::memcpy(&bodies[offset], packet + found[i].offset, found[i].size);
                offset += (found[i].size + 15) & ~std::size_t(15);
            }
            offset = 0;
            // The block is reused for the next packet, so a callback that wants to keep a body has
            // to copy it.
            for (std::size_t i = 0; i < complete; ++i) {
                if (arrival)
                    arrival(found[i].type, bodies.data() + offset, found[i].size);
                offset += (found[i].size + 15) & ~std::size_t(15);
            }
        }
        at += size;
    }
    // Moves the incomplete packet to the front, where the next read appends to it.
    if (at) {
        std::memmove(&input[0], input.data() + at, held - at);
        held -= at;
    }
}

} // namespace NETTEST
