#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "library/dev/src/sys/Random.h"

namespace BriskServer {

// Every random value and id of the stand-in comes from here: one generator,
// seeded by the deterministic mode's seed or else by the system, and one
// counter a kind of id.
class Randomness
{
public:
    // deterministic: seeded by `seed`; otherwise by the system's entropy.
    Randomness(bool deterministic, std::uint32_t seed);

    bool IsDeterministic() const { return deterministic; }
    std::uint32_t NextUInt32() { return generator.NextUInt32(); }
    // [0, n); 0 for n 0.
    std::uint32_t Next(std::uint32_t n) { return generator.Rand(n); }
    // 1, 2, ... per kind.
    std::uint32_t NextId(const std::string& kind) { return ++counters[kind]; }

private:
    bool deterministic;
    SYS::RndGenerator generator;
    std::map<std::string, std::uint32_t> counters;
};

} // namespace BriskServer
