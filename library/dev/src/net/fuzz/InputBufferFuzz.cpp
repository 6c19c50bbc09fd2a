// Datagrams from the network reach a shared UDP handler's input buffer: two
// senders' datagrams, interleaved, must never make a message of one appear
// on the other's stream, whatever the bytes.
//
// Input: records of one byte (bit 0: the sender), a little-endian 2-byte
// length and that many bytes of datagram.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <ace/INET_Addr.h>
#include <log4cxx/logger.h>

#include "library/dev/src/net/ClientIdentification.h"
#include "library/dev/src/net/EventHandler.h"
#include "library/dev/src/net/Message.h"
#include "library/dev/src/net/NetLog.h"
#include "library/dev/src/net/NetworkInterface.h"
#include "library/dev/src/net/Protocol.h"

namespace {

class RecordingInterface : public NET::NetworkInterface
{
public:
    std::uint32_t FindOrCreateStreamId(const NET::SessionLayer&, const ACE_INET_Addr& sender,
                                       NET::EventHandler*) override
    {
        return sender.get_port_number() == 5001 ? 1 : 2;
    }
    bool ReadPacket(std::uint32_t streamId, NET::Message& message) override
    {
        for (const auto& entry : message.GetApplicationLayer().GetMessages())
            bodies.emplace_back(streamId, std::string(entry.second.GetBytes(), entry.second.GetSize()));
        return true;
    }

    std::vector<std::pair<std::uint32_t, std::string>> bodies;
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    NET::GetLogger()->setLevel(log4cxx::Level::getOff());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const std::unique_ptr<NET::Protocol> protocol = NET::Protocol::CreateDefault();
    static const ACE_INET_Addr senders[2] = {ACE_INET_Addr(5001, "127.0.0.1"), ACE_INET_Addr(5002, "127.0.0.1")};
    RecordingInterface owner;
    NET::UnconnectedEventHandler handler(16384, &owner, protocol.get());
    // Everything each sender sent, in order.
    std::string sent[2];
    std::size_t at = 0;
    while (at + 3 <= size) {
        const unsigned sender = data[at] & 1;
        std::size_t length = data[at + 1] | std::size_t(data[at + 2]) << 8;
        at += 3;
        if (length > size - at)
            length = size - at;
        const char* const bytes = reinterpret_cast<const char*>(data + at);
        handler.ReceiveDatagram(bytes, static_cast<std::uint32_t>(length), senders[sender]);
        sent[sender].append(bytes, length);
        at += length;
        if (handler.GetHeld() > handler.GetCapacity())
            __builtin_trap();
    }
    for (const auto& body : owner.bodies) {
        if (body.first != 1 && body.first != 2)
            __builtin_trap();
        if (sent[body.first - 1].find(body.second) == std::string::npos)
            __builtin_trap();
    }
    return 0;
}
