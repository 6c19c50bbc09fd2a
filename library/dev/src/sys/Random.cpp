/*
 * Produces pseudo-random numbers from a state of 624 words. Seeding fills the state and marks it
 * used up, so the next draw first runs Twist, which renews every word; NextUInt32 then hands the
 * words out one by one, mixed by shifts. The other outputs derive from NextUInt32, and the free
 * functions share one generator, so a call to one moves the sequence on for the rest.
 */
#include "library/dev/src/sys/Random.h"

namespace SYS {

namespace {

const int middleDistance = 397;
const std::uint32_t matrixA = 0x9908B0DFu;
const std::uint32_t upperMask = 0x80000000u;
const std::uint32_t lowerMask = 0x7FFFFFFFu;

} // namespace

void RndGenerator::Seed(std::uint32_t seed)
{
    state[0] = seed;
    for (int i = 1; i < stateSize; ++i)
        state[i] = 1812433253u * (state[i - 1] ^ (state[i - 1] >> 30)) + std::uint32_t(i);
    next = stateSize;
}

void RndGenerator::SeedByArray(const std::uint32_t* keys, std::uint32_t count)
{
    // A fixed start makes the result depend on the keys alone, not on earlier draws.
    Seed(19650218u);
    int i = 1;
    std::uint32_t j = 0;
    // The reference reads keys[0] even for an empty array: an empty key
    // contributes 0 instead.
    for (std::uint32_t k = (stateSize > int(count) ? std::uint32_t(stateSize) : count); k; --k) {
        const std::uint32_t key = count ? keys[j] : 0;
        state[i] = (state[i] ^ ((state[i - 1] ^ (state[i - 1] >> 30)) * 1664525u)) + key + j;
        ++i;
        ++j;
        if (i >= stateSize) {
            // Word 1 comes next and mixes in its predecessor, so word 0 must first take over the
            // last word's value.
            state[0] = state[stateSize - 1];
            i = 1;
        }
        if (j >= count)
            j = 0;
    }
    for (int k = stateSize - 1; k; --k) {
        state[i] = (state[i] ^ ((state[i - 1] ^ (state[i - 1] >> 30)) * 1566083941u)) - std::uint32_t(i);
        ++i;
        if (i >= stateSize) {
            state[0] = state[stateSize - 1];
            i = 1;
        }
    }
    // One set bit keeps the state from being all zero, which Twist could never leave.
    state[0] = 0x80000000u;
    next = stateSize;
}

void RndGenerator::Twist()
{
    static const std::uint32_t mag01[2] = {0u, matrixA};
    int kk = 0;
    // Words 0 to 226 mix with the word 397 places on, which is not renewed yet.
    for (; kk < stateSize - middleDistance; ++kk) {
        const std::uint32_t y = (state[kk] & upperMask) | (state[kk + 1] & lowerMask);
        state[kk] = state[kk + middleDistance] ^ (y >> 1) ^ mag01[y & 1u];
    }
    // From word 227 on that index would pass the end, so it wraps: word 227 uses word 0, already
    // renewed in this pass.
    for (; kk < stateSize - 1; ++kk) {
        const std::uint32_t y = (state[kk] & upperMask) | (state[kk + 1] & lowerMask);
        state[kk] = state[kk + (middleDistance - stateSize)] ^ (y >> 1) ^ mag01[y & 1u];
    }
    const std::uint32_t y = (state[stateSize - 1] & upperMask) | (state[0] & lowerMask);
    state[stateSize - 1] = state[middleDistance - 1] ^ (y >> 1) ^ mag01[y & 1u];
    next = 0;
}

std::uint32_t RndGenerator::NextUInt32()
{
    if (next >= stateSize) {
        // 625 means never seeded; at 624 the words are merely used up, and seeding again would
        // repeat the sequence.
        if (next == stateSize + 1)
            Seed(5489u);
        Twist();
    }
    std::uint32_t y = state[next++];
    y ^= (y >> 11);
    y ^= (y << 7) & 0x9D2C5680u;
    y ^= (y << 15) & 0xEFC60000u;
    y ^= (y >> 18);
    return y;
}

std::uint32_t RndGenerator::NextInt31()
{
    return NextUInt32() >> 1;
}

double RndGenerator::NextClosed()
{
    return NextUInt32() * (1.0 / 4294967295.0);
}

double RndGenerator::NextReal()
{
    return NextUInt32() * (1.0 / 4294967296.0);
}

double RndGenerator::NextOpen()
{
    return (double(NextUInt32()) + 0.5) * (1.0 / 4294967296.0);
}

double RndGenerator::NextReal53()
{
    // 27 bits and 26 bits make 53: a is moved up by 2^26 and the sum divided by 2^53.
    const std::uint32_t a = NextUInt32() >> 5;
    const std::uint32_t b = NextUInt32() >> 6;
    return (a * 67108864.0 + b) * (1.0 / 9007199254740992.0);
}

std::uint32_t RndGenerator::Rand(std::uint32_t n)
{
    // output × 2^-32 × n truncated, exactly (the product needs 64 bits).
    return std::uint32_t((std::uint64_t(NextUInt32()) * n) >> 32);
}

RndGenerator& GetRndGenerator()
{
    static RndGenerator generator;
    return generator;
}

void RndSeed(std::uint32_t seed)
{
    GetRndGenerator().Seed(seed);
}

std::uint32_t RndUInt32()
{
    return GetRndGenerator().NextUInt32();
}

double RndReal()
{
    return GetRndGenerator().NextReal();
}

std::uint32_t Rnd(std::uint32_t n)
{
    return GetRndGenerator().Rand(n);
}

int RndInt(int low, int high)
{
    // Unsigned arithmetic lets a range wider than int wrap without overflow. Bounds -5 and 5 give
    // Rnd(10), so -5 to 4; equal bounds give low.
    return int(std::uint32_t(low) + Rnd(std::uint32_t(high) - std::uint32_t(low)));
}

float RndFloat(float high)
{
    return high * float(RndReal());
}

float RndFloat(float low, float high)
{
    return low + float(RndReal()) * (high - low);
}

float RndSteppedFloat(float low, float high, std::uint32_t steps)
{
    // No steps would divide 0 by 0.
    if (steps == 0)
        return low;
    // From 0 to 1 in 4 steps the results are 0, 0.25, 0.5 and 0.75.
    return low + (float(Rnd(steps)) / float(steps)) * (high - low);
}

} // namespace SYS
