/*
 * Listens on a free loopback port and records the packets clients send, without ever answering.
 * One thread, started by the constructor, accepts connections, gathers each one's bytes until
 * whole packets can be decoded, and then publishes the messages and their counts under the mutex.
 * The query methods take the same mutex and the waiting ones sleep on the condition variable that
 * the thread signals, so a caller can connect, send and then wait for a count. The destructor
 * stops the thread before it closes the listening socket.
 */
#include "library/dev/src/onlineframework/testing/FakeRealTimeServer.h"

#include <ace/INET_Addr.h>
#include <ace/SOCK_Acceptor.h>
#include <ace/SOCK_Stream.h>

#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <stdexcept>

namespace OnlineFramework {
namespace Testing {

namespace {

// Read low byte first, so on the wire a packet begins with C2 and then B7.
constexpr std::uint16_t kMagic = 0xB7C2;
// Each flag but the wide count announces an optional header field. The wide count only changes the
// size of the list's counter and has no effect without the list flag.
constexpr std::uint16_t kServiceCodeFlag = 0x10;
constexpr std::uint16_t kListFlag = 0x20;
constexpr std::uint16_t kCorrelatorFlag = 0x40;
constexpr std::uint16_t kWideCountFlag = 0x800;
constexpr std::uint16_t kExtraWordFlag = 0x1000;
// Stays below what a client can send in a frame; more is a broken stream.
constexpr std::size_t kPendingLimit = 1 << 20;

// Puts the value together byte by byte, so alignment and the machine's byte order do not matter:
// C2 B7 gives 0xB7C2. The unsigned char cast stops a byte such as C2 from being sign-extended. The
// caller must have checked that sizeof(T) bytes are there.
template <class T>
T ReadLittle(const char* bytes)
{
    T value = 0;
    for (std::size_t i = 0; i < sizeof(T); ++i)
        value |= static_cast<T>(static_cast<T>(static_cast<unsigned char>(bytes[i])) << (8 * i));
    return value;
}

} // namespace

FakeRealTimeServer::FakeRealTimeServer()
{
    ACE_SOCK_Acceptor acceptor;
    // Port 0 lets the system choose a free one, so several servers can run side by side. The
    // number chosen is read back below.
    ACE_INET_Addr address(static_cast<u_short>(0), "127.0.0.1");
    if (acceptor.open(address, 1) != 0)
        throw std::runtime_error("The fake real-time server cannot listen");
    ACE_INET_Addr bound;
    acceptor.get_local_addr(bound);
    port = bound.get_port_number();
    // The thread owns the handle from here on.
    listener = acceptor.get_handle();
    // Detaches the acceptor from the socket, which the destructor of this class closes.
    acceptor.set_handle(ACE_INVALID_HANDLE);
    // Started last, because Run uses the listener at once and the port should be known before
    // anything can connect.
    thread = std::thread([this] { Run(); });
}

FakeRealTimeServer::~FakeRealTimeServer()
{
    // Run looks at the flag at least after each poll time-out of 10 ms. The join must come before
    // the close, or the thread could still poll a closed handle.
    stopping = true;
    if (thread.joinable())
        thread.join();
    if (listener >= 0)
        ::close(listener);
}

// The list of clients is local to this thread and needs no lock. Only the counters and packets
// shared with callers do.
void FakeRealTimeServer::Run()
{
    std::vector<std::unique_ptr<Connection>> clients;
    while (!stopping) {
        std::vector<pollfd> handles;
        // The listener is always entry 0, so client i sits at entry i + 1. The array is rebuilt on
        // each pass to follow clients that came or went.
        handles.push_back({listener, POLLIN, 0});
        for (const auto& client : clients)
            handles.push_back({client->handle, POLLIN, 0});
        // A time-out or a failed poll goes back to the loop condition, which is how the stop flag
        // gets noticed on a quiet socket.
        if (::poll(handles.data(), handles.size(), 10) <= 0)
            continue;
        if (handles[0].revents & POLLIN) {
            const int accepted = ::accept(listener, nullptr, nullptr);
            if (accepted >= 0) {
                // Appended after the poll array was built, so this client has no entry yet and is
                // first read on the next pass. The loop below therefore runs over handles, not
                // clients.
                clients.push_back(std::make_unique<Connection>(Connection{accepted, std::string()}));
                std::lock_guard<std::mutex> lock(mutex);
                ++connections;
                changed.notify_all();
            }
        }
        for (std::size_t i = 1; i < handles.size(); ++i)
            if (handles[i].revents & (POLLIN | POLLHUP | POLLERR))
                Receive(*clients[i - 1]);
        // Receive marks a closed client with handle -1. Erasing waits until all were read, since
        // removing one earlier would shift the indexes that tie clients to poll entries.
        for (auto it = clients.begin(); it != clients.end();) {
            if ((*it)->handle < 0)
                it = clients.erase(it);
            else
                ++it;
        }
    }
    for (const auto& client : clients)
        if (client->handle >= 0)
            ::close(client->handle);
}

// One read may hold part of a packet or several, so bytes collect in pending and whole packets are
// cut from its front.
void FakeRealTimeServer::Receive(Connection& connection)
{
    char buffer[4096];
    const ssize_t received = ::recv(connection.handle, buffer, sizeof buffer, 0);
    // 0 means the peer closed and a negative result an error. Either way the client ends, and an
    // unfinished packet is dropped without being counted as undecodable.
    if (received <= 0) {
        ::close(connection.handle);
        connection.handle = -1;
        return;
    }
    connection.pending.append(buffer, static_cast<std::size_t>(received));
    std::vector<RealTimePacket> decoded;
    std::size_t bad = 0;
    while (!connection.pending.empty()) {
        const int size = DecodePacket(connection.pending.data(), connection.pending.size(), decoded);
        if (size == 0)
            break;
        // After a bad packet there is no known place to resume, so all buffered bytes go. Packets
        // decoded before it still count, and the connection stays open.
        if (size < 0) {
            ++bad;
            connection.pending.clear();
            break;
        }
        connection.pending.erase(0, static_cast<std::size_t>(size));
    }
    if (connection.pending.size() > kPendingLimit) {
        ++bad;
        connection.pending.clear();
    }
    // Decoding is done by now, so the lock is held only to publish. Counts and packets change
    // together, and no caller sees one without the other.
    std::lock_guard<std::mutex> lock(mutex);
    undecodable += bad;
    for (RealTimePacket& packet : decoded) {
        // Counted before the move, which would leave the packet's service code unspecified.
        ++counts[{packet.type, packet.serviceCode}];
        packets.push_back(std::move(packet));
    }
    changed.notify_all();
}

// Returns the bytes used, 0 if more are needed, or -1 if they cannot be a packet; out changes only
// on success. The smallest packet with one empty message has no optional fields and takes 13
// bytes: magic 2, length 2, zero byte 1, flags 2, sequence number 2, message count 1 and message
// head 3, with 9 in the length field.
int FakeRealTimeServer::DecodePacket(const char* bytes, std::size_t size, std::vector<RealTimePacket>& out)
{
    if (size < 2)
        return 0;
    // Tested as soon as two bytes are there, so a wrong start is refused without waiting for a
    // length.
    if (ReadLittle<std::uint16_t>(bytes) != kMagic)
        return -1;
    if (size < 4)
        return 0;
    const std::size_t length = ReadLittle<std::uint16_t>(bytes + 2);
    const std::size_t total = 4 + length;
    if (size < total)
        return 0;
    // The zero byte after the length, then the session header.
    std::size_t at = 5;
    // A length of 0 makes total 4, and total - at would wrap around to a huge unsigned number, so
    // it must be ruled out first.
    if (length < 1 || total - at < 2)
        return -1;
    RealTimePacket header;
    header.flags = ReadLittle<std::uint16_t>(bytes + at);
    at += 2;
    if (header.flags & kServiceCodeFlag) {
        if (total - at < 3)
            return -1;
        header.serviceCode.assign(bytes + at, 3);
        at += 3;
    }
    if (total - at < 2)
        return -1;
    at += 2; // sequence number
    // The list is stepped over, not kept: its counter takes one or two bytes and each entry four,
    // so three entries with a narrow counter skip 13 bytes.
    if (header.flags & kListFlag) {
        const std::size_t width = (header.flags & kWideCountFlag) ? 2 : 1;
        if (total - at < width)
            return -1;
        const std::size_t entries =
            width == 2 ? ReadLittle<std::uint16_t>(bytes + at) : static_cast<unsigned char>(bytes[at]);
        at += width;
        if (total - at < 4 * entries)
            return -1;
        at += 4 * entries;
    }
    if (header.flags & kCorrelatorFlag) {
        if (total - at < 4)
            return -1;
        header.correlator = ReadLittle<std::uint32_t>(bytes + at);
        at += 4;
    }
    if (header.flags & kExtraWordFlag) {
        if (total - at < 4)
            return -1;
        at += 4;
    }
    if (total - at < 1)
        return -1;
    const std::size_t count = static_cast<unsigned char>(bytes[at++]);
    // Messages gather here first, so a packet that breaks halfway adds nothing to out.
    std::vector<RealTimePacket> messages;
    for (std::size_t i = 0; i < count; ++i) {
        if (total - at < 3)
            return -1;
        const std::size_t bodyLength = ReadLittle<std::uint16_t>(bytes + at);
        // Every message in the packet takes over the flags, service code and correlator of the
        // shared header.
        RealTimePacket message = header;
        message.type = static_cast<std::uint8_t>(bytes[at + 2]);
        at += 3;
        if (total - at < bodyLength)
            return -1;
        message.body.assign(bytes + at, bodyLength);
        at += bodyLength;
        messages.push_back(std::move(message));
    }
    // The messages must fill the stated length exactly; leftover bytes make the whole packet bad.
    if (at != total)
        return -1;
    for (RealTimePacket& message : messages)
        out.push_back(std::move(message));
    return static_cast<int>(total);
}

// Counts connections accepted since the start, so a client that has closed is still included.
std::size_t FakeRealTimeServer::CountConnections() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return connections;
}

// With anyCode set, serviceCode is ignored and the type's counts are added up over all codes.
std::size_t FakeRealTimeServer::Count(std::uint8_t type, const std::string& serviceCode, bool anyCode) const
{
    std::lock_guard<std::mutex> lock(mutex);
    std::size_t total = 0;
    for (const auto& [key, count] : counts)
        if (key.first == type && (anyCode || key.second == serviceCode))
            total += count;
    return total;
}

std::map<std::pair<std::uint8_t, std::string>, std::size_t> FakeRealTimeServer::GetCounts() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return counts;
}

// Returns a copy, which the caller can go through while the thread keeps adding packets.
std::vector<RealTimePacket> FakeRealTimeServer::GetPackets() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return packets;
}

std::size_t FakeRealTimeServer::CountUndecodable() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return undecodable;
}

// Adds up over all service codes and returns at once if the count was already reached, as counts
// are never reset. A false result means the time ran out first.
bool FakeRealTimeServer::WaitForCount(std::uint8_t type, std::size_t count, unsigned int timeoutMs) const
{
    std::unique_lock<std::mutex> lock(mutex);
    return changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] {
        std::size_t total = 0;
        for (const auto& [key, n] : counts)
            if (key.first == type)
                total += n;
        return total >= count;
    });
}

// Binds a port the system picks and closes it again, which yields a number where nothing was
// listening at that moment. It returns 0 if no port could be opened.
unsigned short ClosedLoopbackPort()
{
    ACE_SOCK_Acceptor acceptor;
    ACE_INET_Addr address(static_cast<u_short>(0), "127.0.0.1");
    if (acceptor.open(address, 1) != 0)
        return 0;
    ACE_INET_Addr bound;
    acceptor.get_local_addr(bound);
    acceptor.close();
    return bound.get_port_number();
}

// Waits on the running total of accepted connections, so a client that connected and left before
// the call still counts.
bool FakeRealTimeServer::WaitForConnections(std::size_t count, unsigned int timeoutMs) const
{
    std::unique_lock<std::mutex> lock(mutex);
    return changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return connections >= count; });
}

} // namespace Testing
} // namespace OnlineFramework
