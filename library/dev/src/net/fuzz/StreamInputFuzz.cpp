// The bytes of a TCP stream reach a connected handler's input buffer in
// chunks cut anywhere: whatever the bytes, no read outside the buffer, no
// message that was not sent, and the handler stays in service.
//
// Input: records of a little-endian 2-byte length and that many bytes of
// stream.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <ace/INET_Addr.h>
#include <log4cxx/logger.h>

#include "net/ConnectedEventHandler.h"
#include "net/Message.h"
#include "net/NetLog.h"
#include "net/NetworkInterface.h"
#include "net/Protocol.h"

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

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    NET::GetLogger()->setLevel(log4cxx::Level::getOff());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const std::unique_ptr<NET::Protocol> protocol = NET::Protocol::CreateDefault();
    RecordingInterface owner;
    NET::ConnectedEventHandlerTCP handler(&owner, 16384, 0x20000, protocol.get(), false);
    std::string sent;
    std::size_t at = 0;
    while (at + 2 <= size) {
        std::size_t length = data[at] | std::size_t(data[at + 1]) << 8;
        at += 2;
        if (length > size - at)
            length = size - at;
        const char* const bytes = reinterpret_cast<const char*>(data + at);
        handler.ReceiveBytes(bytes, static_cast<std::uint32_t>(length));
        sent.append(bytes, length);
        at += length;
        if (handler.GetHeld() > handler.GetCapacity() || handler.GetCapacity() > handler.GetMaxInputSize())
            __builtin_trap();
    }
    for (const std::string& body : owner.bodies)
        if (sent.find(body) == std::string::npos)
            __builtin_trap();
    return 0;
}
