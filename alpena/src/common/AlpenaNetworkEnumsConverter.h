#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace Arbor {
namespace Common {
namespace Alpena {

// The ski race kinds between their numbers and their names.
class AlpenaNetworkEnumsConverter
{
public:
    using Table = std::map<std::int32_t, std::string>;

    // Made and filled on first use.
    static const AlpenaNetworkEnumsConverter& GetInstance();

    AlpenaNetworkEnumsConverter();
    virtual ~AlpenaNetworkEnumsConverter();

    // "SuperG" for a kind without a name.
    const std::string& GameTypeToString(std::int32_t value) const;
    // Exact comparison, lowest kind first; 0 when no name matches.
    std::int32_t StringToGameType(const std::string& text) const;

private:
    Table gameTypes;
};

} // namespace Alpena
} // namespace Common
} // namespace Arbor
