#pragma once

#include <cstdint>

namespace SYS {

// MT19937, bit for bit as the reference implementation of Matsumoto and
// Nishimura, with the reference derived outputs. Not thread-safe: one user
// thread per generator.
class RndGenerator
{
public:
    RndGenerator() = default;
    virtual ~RndGenerator() = default;

    void Seed(std::uint32_t seed);
    void SeedByArray(const std::uint32_t* keys, std::uint32_t count);

    // An unseeded generator seeds itself with 5489 first.
    std::uint32_t NextUInt32();
    std::uint32_t NextInt31();
    double NextClosed(); // [0, 1]
    double NextReal();   // [0, 1)
    double NextOpen();   // (0, 1)
    double NextReal53(); // [0, 1), 53-bit resolution
    // [0, n); Rand(0) is 0.
    std::uint32_t Rand(std::uint32_t n);

private:
    static const int stateSize = 624;

    void Twist();

    std::uint32_t state[stateSize] = {};
    int next = stateSize + 1; // not seeded yet
};

// The process-wide generator, for callers that need no replayable sequence.
// Used on the loop thread.
RndGenerator& GetRndGenerator();

void RndSeed(std::uint32_t seed);
std::uint32_t RndUInt32();
double RndReal();                                          // [0, 1)
std::uint32_t Rnd(std::uint32_t n);                        // [0, n)
int RndInt(int low, int high);                             // [low, high)
float RndFloat(float high);                                // [0, high)
float RndFloat(float low, float high);                     // [low, high)
float RndSteppedFloat(float low, float high, std::uint32_t steps); // [low, high) in steps

} // namespace SYS
