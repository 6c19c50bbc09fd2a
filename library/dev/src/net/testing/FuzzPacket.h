#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "library/dev/src/net/Data.h"
#include "library/dev/src/net/Message.h"

namespace NETTEST {

// A received packet from fuzz input: byte 0 picks the type among `types`,
// bit 7 of byte 1 puts a session correlator from bytes 2 to 5, the rest is
// the body. Byte 1's other bits are the caller's. Needs two bytes.
inline NET::Message FuzzPacket(const std::uint8_t* data, std::size_t size, const std::uint8_t* types,
                               std::size_t typeCount)
{
    std::size_t at = 2;
    NET::Message packet;
    if ((data[1] & 0x80) && size >= 6) {
        std::uint32_t correlator;
        std::memcpy(&correlator, data + 2, 4);
        packet.GetSessionLayer().SetCorrelator(correlator);
        at = 6;
    }
    packet.GetApplicationLayer().AddMessage(
        types[data[0] % typeCount],
        NET::Data(static_cast<unsigned int>(size - at), reinterpret_cast<const char*>(data + at)));
    return packet;
}

} // namespace NETTEST
