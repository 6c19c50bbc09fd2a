#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "library/dev/src/net/Data.h"

namespace BriskServer {

struct CannedData;

// One player of a starting match, as its start-load record names it.
struct StartLoadPlayer
{
    std::uint32_t avatarId = 0;
    // 1-based; 0 counts as the first team.
    std::uint16_t team = 0;
    std::uint16_t position = 0;
};

// A sport's first match message: the body the match host sends each player
// after its entry. A sport of lobby.json opens rooms once its "writer" names
// one of these; the others stay closed.
using StartLoadWriter = NET::Data (*)(const CannedData& data, const std::vector<StartLoadPlayer>& players);

// By the name lobby.json gives.
const std::map<std::string, StartLoadWriter>& StartLoadWriters();
// Null for a name without a writer.
StartLoadWriter FindStartLoadWriter(const std::string& name);

// A race's finish as one player's result message gives it.
struct RaceFinish
{
    std::uint32_t avatarId = 0;
    double seconds = 0.0;
};
// A race sport's result body read by the writer's name: false for a sport
// that is no race, or a body that does not read (then `error` says why).
// A time that is not finite reads as a body that does not.
bool ReadRaceFinish(const std::string& writer, const NET::Data& body, RaceFinish& finish, std::string& error);
// The same body with another time, the sport's own fields after it kept as
// they came; false (and why) for a body ReadRaceFinish refuses.
bool RewriteRaceFinish(const std::string& writer, const NET::Data& body, double seconds, NET::Data& out,
                       std::string& error);
bool IsRaceWriter(const std::string& writer);

} // namespace BriskServer
