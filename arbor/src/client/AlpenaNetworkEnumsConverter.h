#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace Arbor {
namespace Common {
namespace Alpena {

// The ski race kinds between their numbers and their names, for the client
// core's game information and the ski module above it.
class AlpenaNetworkEnumsConverter
{
public:
    using Table = std::map<std::int32_t, std::string>;

    // Made and filled on first use.
    static const AlpenaNetworkEnumsConverter& GetInstance()
    {
        static const AlpenaNetworkEnumsConverter converter;
        return converter;
    }

    AlpenaNetworkEnumsConverter()
        : gameTypes{{0, "SuperG"}, {1, "Downhill"}, {2, "TimeTrial"}, {7, "TimeChallenge"}}
    {
    }
    virtual ~AlpenaNetworkEnumsConverter() = default;

    // "SuperG" for a kind without a name.
    const std::string& GameTypeToString(std::int32_t value) const
    {
        const auto found = gameTypes.find(value);
        return found != gameTypes.end() ? found->second : gameTypes.begin()->second;
    }
    // Exact comparison, lowest kind first; 0 when no name matches.
    std::int32_t StringToGameType(const std::string& text) const
    {
        for (const auto& [value, name] : gameTypes)
            if (name == text)
                return value;
        return 0;
    }

private:
    Table gameTypes;
};

} // namespace Alpena
} // namespace Common
} // namespace Arbor
