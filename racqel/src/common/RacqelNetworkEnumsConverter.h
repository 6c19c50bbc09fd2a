#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>

class SYS_Option;

namespace Arbor {
namespace Common {
namespace Racqel {

// The tennis values that travel as numbers and appear as texts in scripts and
// game options: game types, tie-break options, grounds, and players a side.
class RacqelNetworkEnumsConverter
{
public:
    using Table = std::map<std::int32_t, std::string>;
    using Venues = std::array<std::string, 4>;

    // Made on first use with the venues of the running game's configuration.
    static const RacqelNetworkEnumsConverter& GetInstance();

    explicit RacqelNetworkEnumsConverter(const Venues& venues);

    // [RacqelGrounds] Venue1 ... Venue4; a missing key gives its own name.
    static Venues ReadVenues(SYS_Option* configuration);

    // Value to text: the table's first text for a value it does not hold.
    const std::string& GameTypeToString(std::int32_t value) const;
    const std::string& TieBreakToString(std::int32_t value) const;
    const std::string& GroundTypeToString(std::int32_t value) const;
    // Text to value: exact comparison, lowest value first; 0 when none.
    std::int32_t StringToGameType(const std::string& text) const;
    std::int32_t StringToTieBreak(const std::string& text) const;
    std::int32_t StringToGroundType(const std::string& text) const;
    // 1 for a game type not in the table.
    std::uint16_t GetPlayersPerSide(std::int32_t gameType) const;

private:
    static const std::string& ToText(const Table& table, std::int32_t value);
    static std::int32_t ToValue(const Table& table, const std::string& text);

    Table gameTypes;
    Table tieBreaks;
    Table grounds;
    std::map<std::int32_t, std::uint16_t> playersPerSide;
};

} // namespace Racqel
} // namespace Common
} // namespace Arbor
