#pragma once

#include <cstdint>
#include <string>

namespace NET {
class Message;
}

namespace P2P {

// c0 * 65535 + c1 * 255 + c2 of the first three characters as signed chars,
// in signed arithmetic; a shorter destination counts its missing characters
// as 0. Identifies a server and stands for the destination in logs.
std::uint32_t DestinationCodeValue(const std::string& destination);

// The destination's first three characters (missing ones 0) as the
// message's session service code, with flag 0x10.
void SetDestinationServiceCode(const NET::Message& message, const std::string& destination);

} // namespace P2P
