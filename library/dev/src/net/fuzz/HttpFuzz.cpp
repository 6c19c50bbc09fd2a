// HTTP responses arrive from the back end and proxies: the transport judges
// arbitrary bytes, never sizes a packet beyond them, and a packet it sizes
// reads within its own bytes.
#include <cstddef>
#include <cstdint>
#include <memory>

#include <log4cxx/logger.h>

#include "library/dev/src/net/HttpTransportProtocol.h"
#include "library/dev/src/net/Message.h"
#include "library/dev/src/net/NetLog.h"
#include "library/dev/src/net/Protocol.h"

// Silences the logger once, then drives each input through the HTTP code from the cheapest
// question to the fullest: validity, packet size, header parsing, the transport's layer read and a
// whole packet read through a protocol stack. Results are held to upper bounds, so zero or
// negative returns pass as refusals, and a broken bound traps, which the fuzzer reports as a
// crash. The transport and the stack are static and shared by later inputs; layers and messages
// are new each time.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    NET::GetLogger()->setLevel(log4cxx::Level::getOff());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const NET::Http_TransportProtocol transport("h", 80, false, "/p");
    static const NET::Protocol protocol(std::make_unique<NET::Http_TransportProtocol>("h", 80, false, "/p"),
                                        std::make_unique<NET::Brisk_SessionProtocol>(),
                                        std::make_unique<NET::Brisk_ApplicationProtocolT<unsigned int>>());
    if (size > 0x40000)
        return 0;
    const char* const bytes = reinterpret_cast<const char*>(data);
    const unsigned int length = static_cast<unsigned int>(size);

    transport.BufferContainsValidData(bytes, length);
    // kUnusableLength is a marker, not a size, so the bound exempts it.
    const unsigned int packetSize = transport.GetPacketSize(bytes, length);
    if (packetSize != NET::TransportProtocol::kUnusableLength && packetSize > length)
        __builtin_trap();
    unsigned int headerLength = 0, bodyLength = 0;
    const int parsed = NET::HttpParser::ParseBuffer(bytes, length, headerLength, bodyLength);
    // The length is cast to int because an unsigned comparison would turn a return of -1 into
    // 4294967295 and trap. The sum is taken in 64 bits so that it cannot wrap: a return of 120
    // needs, say, header 100 and body 20.
    if (parsed > int(length) || (parsed > 0 && std::uint64_t(headerLength) + bodyLength != unsigned(parsed)))
        __builtin_trap();
    std::unique_ptr<NET::TransportLayer> layer;
    const int header = transport.Read(bytes, length, layer);
    if (header > int(length))
        __builtin_trap();

    NET::Message message;
    const int read = protocol.ReadPacket(bytes, length, message);
    if (read > int(length))
        __builtin_trap();
    return 0;
}
