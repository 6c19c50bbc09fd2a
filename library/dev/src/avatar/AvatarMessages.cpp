#include "library/dev/src/avatar/AvatarMessages.h"

namespace MESSAGE {

ChangeLookMessage::~ChangeLookMessage() = default;

SetCharacteristicsMessage::~SetCharacteristicsMessage() = default;

std::vector<std::uint8_t> PackTreeState(const std::string& bits)
{
    std::vector<std::uint8_t> bytes((bits.size() + 7) / 8, 0);
    for (std::size_t i = 0; i < bits.size(); ++i)
        if (bits[i] == '1')
            bytes[i / 8] = static_cast<std::uint8_t>(bytes[i / 8] | (1u << (i % 8)));
    return bytes;
}

} // namespace MESSAGE
