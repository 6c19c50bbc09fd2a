/*
 * Packs a zone id low byte first: 0x0102 gives 'Z', 2, 1, 0.
 */
#include "library/dev/src/msg/ZoneCode.h"

namespace MESSAGE {

std::array<char, 4> ZoneCodeFromZoneId(std::uint16_t zoneId)
{
    return {'Z', static_cast<char>(zoneId & 0xFF), static_cast<char>(zoneId >> 8), 0};
}

} // namespace MESSAGE
