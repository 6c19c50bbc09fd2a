#include "library/dev/src/p2p/Destination.h"

#include "library/dev/src/net/Message.h"

namespace P2P {

namespace {

// Peers supply destinations: one shorter than three characters is padded
// with 0 rather than read past its end.
void DestinationCodeBytes(const std::string& destination, char (&code)[3])
{
    for (std::size_t i = 0; i < 3; ++i)
        code[i] = i < destination.size() ? destination[i] : 0;
}

} // namespace

std::uint32_t DestinationCodeValue(const std::string& destination)
{
    char code[3];
    DestinationCodeBytes(destination, code);
    const std::int32_t value = static_cast<std::int8_t>(code[0]) * 65535 + static_cast<std::int8_t>(code[1]) * 255
                               + static_cast<std::int8_t>(code[2]);
    return static_cast<std::uint32_t>(value);
}

void SetDestinationServiceCode(const NET::Message& message, const std::string& destination)
{
    char code[3];
    DestinationCodeBytes(destination, code);
    message.GetSessionLayer().SetServiceCode(code);
}

} // namespace P2P
