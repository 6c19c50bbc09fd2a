// Packets arrive from the network: the codecs judge arbitrary bytes, and a
// packet they accept frames again to the same bytes and the same layers.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include <log4cxx/logger.h>

#include "library/dev/src/net/Message.h"
#include "library/dev/src/net/NetLog.h"
#include "library/dev/src/net/Protocol.h"

namespace {

// Runs each input through two protocol stacks, the default one and one built with other template
// widths. The session and application parsers first get the raw input from its first byte, without
// a transport having framed it, and need only stay within its length. CheckReframing then takes
// each stack through read, size, write and read again; it returns quietly when the first read
// gives zero or less, and past that any difference in size, bytes or layers traps. Bytes after the
// packet are ignored there.
void CheckReframing(const NET::Protocol& protocol, const char* bytes, unsigned int size)
{
    NET::Message message;
    const int read = protocol.ReadPacket(bytes, size, message);
    if (read <= 0)
        return;
    const unsigned int packetSize = protocol.GetPacketSize(message);
    if (packetSize != unsigned(read))
        __builtin_trap();
    // The comparison below runs in two parts: for a 12-byte packet, offsets 0 to 3 and then 5 to
    // 11. Its count, packetSize - 5, is unsigned, so it relies on an accepted packet having at
    // least five bytes.
    std::vector<char> framed(packetSize);
    if (!protocol.WritePacket(message, framed.data(), packetSize))
        __builtin_trap();
    // All but the zero byte, whose received value is not looked at.
    if (std::memcmp(framed.data(), bytes, 4) != 0 || std::memcmp(framed.data() + 5, bytes + 5, packetSize - 5) != 0)
        __builtin_trap();
    NET::Message again;
    if (protocol.ReadPacket(framed.data(), packetSize, again) != read)
        __builtin_trap();
    if (again.GetTransportLayer().GetLength() != message.GetTransportLayer().GetLength()
        || again.GetSessionLayer() != message.GetSessionLayer()
        || !(again.GetApplicationLayer() == message.GetApplicationLayer()))
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    NET::GetLogger()->setLevel(log4cxx::Level::getOff());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const std::unique_ptr<NET::Protocol> narrow = NET::Protocol::CreateDefault();
    static const NET::Protocol wide(std::make_unique<NET::Brisk_TransportProtocolT<unsigned short>>(),
                                    std::make_unique<NET::Brisk_SessionProtocol>(),
                                    std::make_unique<NET::Brisk_ApplicationProtocolT<unsigned int>>());
    // The limit is 131072 bytes, so inputs may be longer than the 65535 an unsigned short can
    // state.
    if (size > 0x20000)
        return 0;
    const char* const bytes = reinterpret_cast<const char*>(data);
    const unsigned int length = static_cast<unsigned int>(size);

    const NET::TransportProtocol& transport = narrow->GetTransportProtocol();
    transport.IsValid(bytes, length);
    const unsigned int packetSize = transport.GetPacketSize(bytes, length);
    // No value is exempt from this bound, so a refusal too must come back as a number no larger
    // than the input.
    if (packetSize > length)
        __builtin_trap();
    std::unique_ptr<NET::TransportLayer> transportLayer;
    transport.Read(bytes, length, transportLayer);
    std::unique_ptr<NET::SessionLayer> sessionLayer;
    const int sessionSize = narrow->GetSessionProtocol().Parse(bytes, length, sessionLayer);
    std::unique_ptr<NET::ApplicationLayer> applicationLayer;
    const int narrowSize = narrow->GetApplicationProtocol().Parse(bytes, length, applicationLayer);
    // The layer pointer may still hold the narrow parse's result, so this also covers parsing into
    // a pointer already in use.
    const int wideSize = wide.GetApplicationProtocol().Parse(bytes, length, applicationLayer);
    if (sessionSize > int(length) || narrowSize > int(length) || wideSize > int(length))
        __builtin_trap();

    CheckReframing(*narrow, bytes, length);
    CheckReframing(wide, bytes, length);
    return 0;
}
