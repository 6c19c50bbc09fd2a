/*
 * Translates race kinds to names and back through one ordered table, which is filled by the
 * constructor and only read afterwards.
 */
#include "common/AlpenaNetworkEnumsConverter.h"

namespace Arbor {
namespace Common {
namespace Alpena {

const AlpenaNetworkEnumsConverter& AlpenaNetworkEnumsConverter::GetInstance()
{
    static const AlpenaNetworkEnumsConverter converter;
    return converter;
}

AlpenaNetworkEnumsConverter::AlpenaNetworkEnumsConverter()
    : gameTypes{{0, "SuperG"}, {1, "Downhill"}, {2, "TimeTrial"}, {7, "TimeChallenge"}}
{
}

AlpenaNetworkEnumsConverter::~AlpenaNetworkEnumsConverter() = default;

const std::string& AlpenaNetworkEnumsConverter::GameTypeToString(std::int32_t value) const
{
    const auto found = gameTypes.find(value);
    // The first entry has the lowest key, 0, so an unknown kind such as 3 yields "SuperG", and
    // converting that back gives 0, not 3.
    return found != gameTypes.end() ? found->second : gameTypes.begin()->second;
}

std::int32_t AlpenaNetworkEnumsConverter::StringToGameType(const std::string& text) const
{
    for (const auto& [value, name] : gameTypes)
        if (name == text)
            return value;
    return 0;
}

} // namespace Alpena
} // namespace Common
} // namespace Arbor
