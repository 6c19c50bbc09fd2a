// The bytes of a TCP stream reach a connected handler in chunks cut
// anywhere, through its injection path and through a real socket pair read
// by handle_input; the same chunks reach a multicast handler as datagrams.
// Whatever the bytes: no read outside the buffers, no message that was not
// sent, and the buffers stay within their maximum.
//
// Input: records of a little-endian 2-byte length and that many bytes of
// stream.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <ace/INET_Addr.h>
#include <log4cxx/logger.h>

#include "library/dev/src/net/ConnectedEventHandler.h"
#include "library/dev/src/net/MCastEventHandler.h"
#include "library/dev/src/net/Message.h"
#include "library/dev/src/net/NetLog.h"
#include "library/dev/src/net/NetworkInterface.h"
#include "library/dev/src/net/Protocol.h"

namespace {

class RecordingInterface : public NET::NetworkInterface
{
public:
    std::uint32_t FindOrCreateStreamId(const NET::SessionLayer&, const ACE_INET_Addr&, NET::EventHandler*) override
    {
        return 1;
    }
    bool ReadPacket(std::uint32_t, NET::Message& message) override
    {
        for (const auto& entry : message.GetApplicationLayer().GetMessages())
            bodies.emplace_back(entry.second.GetBytes(), entry.second.GetSize());
        return true;
    }

    std::vector<std::string> bodies;
};

void CheckBuffer(const NET::EventHandler& handler)
{
    if (handler.GetHeld() > handler.GetCapacity() || handler.GetCapacity() > handler.GetMaxInputSize())
        __builtin_trap();
}

void CheckBodies(const RecordingInterface& owner, const std::string& sent)
{
    for (const std::string& body : owner.bodies)
        if (sent.find(body) == std::string::npos)
            __builtin_trap();
}

// Reads what waits on the socket; false once the handler ended the stream.
bool ReadAll(NET::ConnectedEventHandlerTCP& handler, int fd)
{
    for (;;) {
        int waiting = 0;
        if (::ioctl(fd, FIONREAD, &waiting) == -1 || waiting <= 0)
            return true;
        if (handler.handle_input(fd) == -1)
            return false;
        CheckBuffer(handler);
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    NET::GetLogger()->setLevel(log4cxx::Level::getOff());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const std::unique_ptr<NET::Protocol> protocol = NET::Protocol::CreateDefault();
    std::vector<std::string> chunks;
    for (std::size_t at = 0; at + 2 <= size;) {
        std::size_t length = data[at] | std::size_t(data[at + 1]) << 8;
        at += 2;
        if (length > size - at)
            length = size - at;
        chunks.emplace_back(reinterpret_cast<const char*>(data + at), length);
        at += length;
    }
    std::string sent;
    for (const std::string& chunk : chunks)
        sent += chunk;

    {
        RecordingInterface owner;
        NET::ConnectedEventHandlerTCP handler(&owner, 16384, 0x20000, protocol.get(), false);
        for (const std::string& chunk : chunks) {
            handler.ReceiveBytes(chunk.data(), static_cast<std::uint32_t>(chunk.size()));
            CheckBuffer(handler);
        }
        CheckBodies(owner, sent);
    }

    int fds[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, fds) == 0) {
        RecordingInterface owner;
        {
            NET::ConnectedEventHandlerTCP handler(&owner, 16384, 0x20000, protocol.get(), false);
            handler.AttachHandle(fds[0]);
            bool open = true;
            for (const std::string& chunk : chunks) {
                if (!open)
                    break;
                std::size_t written = 0;
                while (open && written < chunk.size()) {
                    const ssize_t n = ::send(fds[1], chunk.data() + written, chunk.size() - written,
                                             MSG_DONTWAIT | MSG_NOSIGNAL);
                    if (n > 0)
                        written += static_cast<std::size_t>(n);
                    open = ReadAll(handler, fds[0]);
                    if (n <= 0 && open && written < chunk.size()) {
                        // Nothing fitted and nothing was read: the reader is stuck.
                        int waiting = 0;
                        ::ioctl(fds[0], FIONREAD, &waiting);
                        if (waiting > 0)
                            __builtin_trap();
                    }
                }
            }
        }
        ::close(fds[0]);
        ::close(fds[1]);
        CheckBodies(owner, sent);
    }

    {
        RecordingInterface owner;
        NET::MCastEventHandler handler(&owner, 16384, protocol.get(), 0x20000);
        const ACE_INET_Addr sender(4000, "127.0.0.1");
        for (const std::string& chunk : chunks) {
            handler.ReceiveDatagram(chunk.data(), static_cast<std::uint32_t>(chunk.size()), sender);
            CheckBuffer(handler);
        }
        CheckBodies(owner, sent);
    }
    return 0;
}
