#pragma once

#include <array>
#include <cstdint>

namespace MESSAGE {

// The service code of a zone: 'Z', the low byte, the high byte, then a 0.
// The id bytes may be 0, so the code is always copied as three bytes.
std::array<char, 4> ZoneCodeFromZoneId(std::uint16_t zoneId);

} // namespace MESSAGE
