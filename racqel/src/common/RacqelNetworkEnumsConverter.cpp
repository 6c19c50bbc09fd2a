/*
 * Translates tennis values between their numbers and texts through tables that are filled once, in
 * the constructor. Four ground names come from the configuration of the running game, read by
 * ReadVenues when GetInstance is first called; the other texts are fixed. Lookups do not fail: an
 * unknown number or text falls back to a default.
 */
#include "racqel/src/common/RacqelNetworkEnumsConverter.h"

#include "racqel/src/common/RacqelLog.h"
#include "library/dev/src/gaf/GameInitializer.h"
#include "library/dev/src/gaf/Starter.h"
#include "library/dev/src/sys/Option.h"

namespace Arbor {
namespace Common {
namespace Racqel {

namespace {

// Null when there is no starter or it has no current initializer; ReadVenues accepts that and uses
// the key names.
SYS_Option* RunningConfiguration()
{
    GAF::Starter* const starter = GAF::Starter::PeekInstance();
    GAF::GameInitializer* const initializer = starter ? starter->GetCurrentInitializer() : nullptr;
    return initializer ? &initializer->GetOptions() : nullptr;
}

} // namespace

const RacqelNetworkEnumsConverter& RacqelNetworkEnumsConverter::GetInstance()
{
    // The venues are fixed by the first call. Called before an initializer is current, it keeps
    // "Venue1" to "Venue4" for the rest of the run.
    static const RacqelNetworkEnumsConverter converter(ReadVenues(RunningConfiguration()));
    return converter;
}

RacqelNetworkEnumsConverter::Venues RacqelNetworkEnumsConverter::ReadVenues(SYS_Option* configuration)
{
    Venues venues;
    // The configuration is shared: its reader keeps the section it was on.
    const std::string previousSection = configuration ? configuration->GetSectionName() : std::string();
    const bool hasSection = configuration && configuration->SetSection("RacqelGrounds");
    // Indices count from 0 and keys from 1: venues[0] is read from "Venue1". An empty configured
    // value is treated like a missing key.
    for (std::size_t i = 0; i < venues.size(); ++i) {
        const std::string key = "Venue" + std::to_string(i + 1);
        if (hasSection && configuration->HasKey(key))
            venues[i] = configuration->GetString(key, key);
        // The venues are deployment data: without them the courts keep
        // distinct names, so that texts still find their values.
        if (venues[i].empty()) {
            SYS_LOG_WARN(::Racqel::GetLogger(), "RacqelNetworkEnumsConverter", "No %s in [RacqelGrounds]",
                         key.c_str());
            venues[i] = key;
        }
    }
    if (hasSection && !previousSection.empty())
        configuration->SetSection(previousSection);
    return venues;
}

// The venue order matters: ground 7 is the second venue's name with "Training" joined on without a
// space, such as "Venue2Training", and ground 8 is the fourth venue.
RacqelNetworkEnumsConverter::RacqelNetworkEnumsConverter(const Venues& venues)
    : gameTypes{{0, "1v1"}, {1, "2v2"}, {10, "Instantiated"}},
      tieBreaks{{0, "yes"}, {1, "no min"}, {2, "2 games diff"}},
      grounds{{0, "Synthetic"}, {1, "Clay"},     {2, "Grass"},
              {3, venues[0]},   {4, venues[1]},  {5, venues[2]},
              {6, "Training"},  {7, venues[1] + "Training"}, {8, venues[3]}},
      playersPerSide{{0, 1}, {1, 2}, {10, 1}}
{
}

// The fallback needs a table with at least one row. As the map is ordered by key, it is the text
// of the lowest value: game type 5 gives "1v1".
const std::string& RacqelNetworkEnumsConverter::ToText(const Table& table, std::int32_t value)
{
    const auto found = table.find(value);
    return found != table.end() ? found->second : table.begin()->second;
}

// An unknown text gives 0, the same as the first row's text, so callers cannot tell the two apart.
// If two venues share a name, the lower ground number is returned.
std::int32_t RacqelNetworkEnumsConverter::ToValue(const Table& table, const std::string& text)
{
    for (const auto& row : table) {
        if (row.second == text)
            return row.first;
    }
    return 0;
}

const std::string& RacqelNetworkEnumsConverter::GameTypeToString(std::int32_t value) const
{
    return ToText(gameTypes, value);
}

const std::string& RacqelNetworkEnumsConverter::TieBreakToString(std::int32_t value) const
{
    return ToText(tieBreaks, value);
}

const std::string& RacqelNetworkEnumsConverter::GroundTypeToString(std::int32_t value) const
{
    return ToText(grounds, value);
}

std::int32_t RacqelNetworkEnumsConverter::StringToGameType(const std::string& text) const
{
    return ToValue(gameTypes, text);
}

std::int32_t RacqelNetworkEnumsConverter::StringToTieBreak(const std::string& text) const
{
    return ToValue(tieBreaks, text);
}

std::int32_t RacqelNetworkEnumsConverter::StringToGroundType(const std::string& text) const
{
    return ToValue(grounds, text);
}

std::uint16_t RacqelNetworkEnumsConverter::GetPlayersPerSide(std::int32_t gameType) const
{
    const auto found = playersPerSide.find(gameType);
    return found != playersPerSide.end() ? found->second : 1;
}

} // namespace Racqel
} // namespace Common
} // namespace Arbor
